#pragma once

// IDispatch: late-bound access to an object's members.
//
// A client resolves a member name to its identifier once (names compare
// without regard to letter case) and then invokes the identifier with one
// of the invoke kinds and positional arguments in natural order (first
// argument first). For a property let or set the value to assign is the last
// argument. Identifier 0 is the object's default member, -4 its enumerator.

#include <cstdint>
#include <span>

#include "Automation/unknown.h"

namespace arbora::automation {

class DispatchTable;
class Variant;

using DispId = int32_t;
inline constexpr DispId kDispIdValue = 0;
inline constexpr DispId kDispIdNewEnum = -4;
inline constexpr DispId kDispIdUnknown = -1;

// A set of invoke kinds. Script hosts often ask for "method or property get"
// at once (a call with parentheses whose result is used).
enum class InvokeKind : uint8_t {
  kMethod = 1,
  kPropertyGet = 2,
  kPropertyLet = 4,
  kPropertySet = 8,  // assignment by reference
};
constexpr InvokeKind operator|(InvokeKind a, InvokeKind b) {
  return static_cast<InvokeKind>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool Includes(InvokeKind set, InvokeKind kind) {
  return (static_cast<uint8_t>(set) & static_cast<uint8_t>(kind)) != 0;
}

class IDispatch : public IUnknown {
 public:
  static constexpr Guid kIid{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // The identifier of the member called `name`, or the unknown-name error.
  virtual ErrorOr<DispId> GetIdOfName(StringView name) noexcept = 0;

  // Invokes member `id`. Arguments may be by-reference variants; they are
  // read through and never written back unless the member says otherwise.
  // `result` may be null when the caller wants no result; on success it
  // holds the member's value (Empty for members without one).
  // Errors: member-not-found for an unknown identifier or a kind the member
  // does not have; bad-param-count, param-not-optional and type-mismatch for
  // unusable arguments; whatever the member itself reports.
  virtual Status Invoke(DispId id, InvokeKind kind, std::span<const Variant> args,
                        Variant* result) noexcept = 0;

  // The description of the object's members (names, parameters, which of
  // get, let, set and method each has), for clients that must choose an
  // invoke kind before they invoke; null when the object has none. It
  // outlives the object.
  virtual const DispatchTable* TypeInfo() const noexcept { return nullptr; }

 protected:
  ~IDispatch() = default;
};

}  // namespace arbora::automation
