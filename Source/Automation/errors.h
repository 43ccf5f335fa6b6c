#pragma once

// The runtime's error catalogue: the numbered errors scripts test for and
// the dispatch-level failures, made here so that numbers, descriptions and
// the source are the same everywhere. Errors of one area (registration and
// loading in registry_errors.h, and those of the layers above) are built in
// files of their own from these codes and kSource.
//
// Errors of the Automation error facility carry the code 0x800A0000 | number
// and the source "Arbora"; the dispatch-level errors carry the platform's own
// codes.

#include "Automation/status.h"

namespace arbora::automation::errors {

inline constexpr char16_t kSource[] = u"Arbora";

enum class Number : int32_t {
  kInvalidProcedureCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kTypeMismatch = 13,
  kObjectNotSet = 91,
  kUnsupportedMember = 438,
  kDuplicateKey = 457,
};

// 0x800A0000 | number.
constexpr StatusCode CodeOf(Number n) { return 0x800A0000u | static_cast<uint32_t>(n); }

Status Make(Number n);

// 5: an argument the member cannot use (a key that names nothing, a
// relative that is missing, a time limit that is not positive).
inline Status InvalidProcedureCall() { return Make(Number::kInvalidProcedureCall); }
// 6
inline Status Overflow() { return Make(Number::kOverflow); }
// 7: an allocation failed; see call_boundary.h for where it is made.
inline Status OutOfMemory() { return Make(Number::kOutOfMemory); }
// 9: a position out of range.
inline Status SubscriptOutOfRange() { return Make(Number::kSubscriptOutOfRange); }
// 13
inline Status TypeMismatch() { return Make(Number::kTypeMismatch); }
// 91
inline Status ObjectNotSet() { return Make(Number::kObjectNotSet); }
// 438: a name the object does not have, read, called or assigned.
inline Status UnsupportedMember() { return Make(Number::kUnsupportedMember); }
// The same, its description followed by ": 'name'", the name as the
// script spelled it.
Status UnsupportedMember(StringView name);
// 457
inline Status DuplicateKey() { return Make(Number::kDuplicateKey); }

// Dispatch-level failures, with the platform's status codes.
inline constexpr StatusCode kMemberNotFoundCode = 0x80020003u;
inline constexpr StatusCode kParamNotFoundCode = 0x80020004u;  // also the "omitted" marker
inline constexpr StatusCode kTypeMismatchDispCode = 0x80020005u;
inline constexpr StatusCode kUnknownNameCode = 0x80020006u;
inline constexpr StatusCode kBadParamCountCode = 0x8002000Eu;
inline constexpr StatusCode kParamNotOptionalCode = 0x8002000Fu;
inline constexpr StatusCode kNoInterfaceCode = 0x80004002u;
// The platform's unspecified-failure code.
inline constexpr StatusCode kFailCode = 0x80004005u;
// A script stopped by its host has no more specific code than that.
inline constexpr StatusCode kScriptTimedOutCode = kFailCode;

Status MemberNotFound();
Status UnknownName(StringView name);
Status BadParamCount();
Status ParamNotOptional();
Status NoInterface();
// "Script timed out": the work ran past its deadline (see deadline.h).
Status ScriptTimedOut();

}  // namespace arbora::automation::errors
