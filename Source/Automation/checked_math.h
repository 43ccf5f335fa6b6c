#pragma once

// Signed 32-bit arithmetic that fails with the overflow error instead of
// wrapping. Counts, levels and positions are all computed through these.

#include <cstdint>

#include "Automation/errors.h"

namespace arbora::automation {

inline ErrorOr<int32_t> CheckedAdd(int32_t a, int32_t b) {
  int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) return errors::Overflow();
  return sum;
}

inline ErrorOr<int32_t> CheckedMultiply(int32_t a, int32_t b) {
  int32_t product;
  if (__builtin_mul_overflow(a, b, &product)) return errors::Overflow();
  return product;
}

}  // namespace arbora::automation
