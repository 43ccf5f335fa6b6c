#pragma once

// The dispatch interfaces of the library's classes. A Connection or
// Command handed back to the library (Recordset.Open's ActiveConnection,
// its Source) is recognised by asking it for these.

#include "Automation/dispatch.h"
#include "Automation/ref.h"
#include "Components/ADODB/identifiers.h"

namespace arbora::adodb {

using automation::Ref;

#define ARBORA_ADODB_INTERFACE(Name, id)           \
  class Name : public automation::IDispatch {      \
   public:                                         \
    static constexpr automation::Guid kIid = (id); \
                                                   \
   protected:                                      \
    ~Name() = default;                             \
  }

ARBORA_ADODB_INTERFACE(IConnection, ids::kConnectionInterface);
ARBORA_ADODB_INTERFACE(ICommand, ids::kCommandInterface);
ARBORA_ADODB_INTERFACE(IRecordset, ids::kRecordsetInterface);
ARBORA_ADODB_INTERFACE(IParameter, ids::kParameterInterface);
ARBORA_ADODB_INTERFACE(IParameters, ids::kParametersInterface);
ARBORA_ADODB_INTERFACE(IField, ids::kFieldInterface);
ARBORA_ADODB_INTERFACE(IFields, ids::kFieldsInterface);

#undef ARBORA_ADODB_INTERFACE

}  // namespace arbora::adodb
