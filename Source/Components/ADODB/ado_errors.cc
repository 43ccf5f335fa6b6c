#include "Components/ADODB/ado_errors.h"

namespace arbora::adodb::errors {

namespace {

const char16_t* DescriptionOf(Number n) {
  switch (n) {
    case Number::kInvalidArgument:
      return u"Arguments are of the wrong type, are out of acceptable range, or are in conflict "
             u"with one another.";
    case Number::kNoCurrentRecord:
      return u"Either BOF or EOF is True, or the current record has been deleted. Requested "
             u"operation requires a current record.";
    case Number::kIllegalOperation:
      return u"Operation is not allowed in this context.";
    case Number::kInTransaction:
      return u"Connection object cannot be explicitly closed while in a transaction.";
    case Number::kFeatureNotAvailable:
      return u"Object or provider is not capable of performing requested operation.";
    case Number::kItemNotFound:
      return u"Item cannot be found in the collection corresponding to the requested name or "
             u"ordinal.";
    case Number::kObjectInCollection:
      return u"Object is already in collection. Cannot append.";
    case Number::kObjectClosed:
      return u"Operation is not allowed when the object is closed.";
    case Number::kObjectOpen:
      return u"Operation is not allowed when the object is open.";
    case Number::kProviderNotFound:
      return u"Provider cannot be found. It may not be properly installed.";
    case Number::kInvalidParamInfo:
      return u"Parameter object is improperly defined. Inconsistent or incomplete information "
             u"was provided.";
    case Number::kInvalidConnection:
      return u"The connection cannot be used to perform this operation. It is either closed or "
             u"invalid in this context.";
  }
  return u"";
}

}  // namespace

Status Make(Number n, StringView source) {
  return Status(0x800A0000u | static_cast<uint32_t>(n), DescriptionOf(n),
                automation::String(source));
}

Status Provider(StatusCode code, std::string_view description) {
  return Status(code, automation::FromUtf8(description), kProvider);
}

}  // namespace arbora::adodb::errors
