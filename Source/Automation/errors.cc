#include "Automation/errors.h"

namespace arbora::automation::errors {

namespace {
const char16_t* DescriptionOf(Number n) {
  switch (n) {
    case Number::kInvalidProcedureCall:
      return u"Invalid procedure call or argument";
    case Number::kOverflow:
      return u"Overflow";
    case Number::kOutOfMemory:
      return u"Out of memory";
    case Number::kSubscriptOutOfRange:
      return u"Subscript out of range";
    case Number::kTypeMismatch:
      return u"Type mismatch";
    case Number::kObjectNotSet:
      return u"Object variable or With block variable not set";
    case Number::kUnsupportedMember:
      return u"Object doesn't support this property or method";
    case Number::kDuplicateKey:
      return u"This key is already associated with an element of this collection";
  }
  return u"Application-defined or object-defined error";
}
}  // namespace

Status Make(Number n) { return Status(CodeOf(n), DescriptionOf(n), kSource); }

Status UnsupportedMember(StringView name) {
  const Status plain = UnsupportedMember();
  return Status(plain.code(), plain.description() + u": '" + String(name) + u"'", kSource);
}

Status MemberNotFound() { return Status(kMemberNotFoundCode, u"Member not found.", kSource); }

Status UnknownName(StringView name) {
  return Status(kUnknownNameCode, u"Unknown name: " + String(name), kSource);
}

Status BadParamCount() {
  return Status(kBadParamCountCode, u"Invalid number of parameters.", kSource);
}

Status ParamNotOptional() {
  return Status(kParamNotOptionalCode, u"Parameter not optional.", kSource);
}

Status NoInterface() { return Status(kNoInterfaceCode, u"No such interface supported", kSource); }

Status ScriptTimedOut() { return Status(kScriptTimedOutCode, u"Script timed out", kSource); }

}  // namespace arbora::automation::errors
