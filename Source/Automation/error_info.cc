// The thread's error info (declared in server_library.h). It lives in the
// shared runtime, so a server library that leaves a Status here and the
// tool or host that called it see the same slot.

#include <optional>
#include <utility>

#include "Automation/errors.h"
#include "Automation/registry_errors.h"
#include "Automation/server_library.h"

namespace arbora::automation {

namespace {
// Empty when no failure was left, or it was taken.
thread_local std::optional<Status> left_behind;
}  // namespace

void SetErrorInfo(Status status) {
  if (status.ok()) {
    left_behind.reset();
  } else {
    left_behind = std::move(status);
  }
}

Status TakeErrorInfo(StatusCode code) {
  std::optional<Status> taken = std::exchange(left_behind, std::nullopt);
  if (code == kStatusOk) return Status();
  // Error info left for some other failure (one whose caller never took it)
  // does not describe this one.
  if (taken && taken->code() == code) return *std::move(taken);
  return Status(code, errors::DescriptionOfCode(code), errors::kSource);
}

}  // namespace arbora::automation
