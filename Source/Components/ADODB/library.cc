// The library file ADODB.so: its type library, its registration and the
// class factories of Connection, Command and Recordset, the classes
// clients create.

#include "Automation/server_exports.h"
#include "Components/ADODB/command_object.h"
#include "Components/ADODB/connection_object.h"
#include "Components/ADODB/constants.h"
#include "Components/ADODB/fields_object.h"
#include "Components/ADODB/identifiers.h"
#include "Components/ADODB/module.h"
#include "Components/ADODB/parameters_object.h"
#include "Components/ADODB/recordset_object.h"

ARBORA_SELF_REGISTER_MARKER();

namespace arbora::adodb {
namespace {

using automation::ClassRecord;
using automation::EnumConstant;
using automation::EnumRecord;
using automation::ReferencedLibrary;
using automation::TypeLibraryRecord;

#define ARBORA_CONSTANT(name) \
  { #name, name }

constexpr EnumConstant kCursorTypes[] = {
    ARBORA_CONSTANT(adOpenUnspecified), ARBORA_CONSTANT(adOpenForwardOnly),
    ARBORA_CONSTANT(adOpenKeyset),      ARBORA_CONSTANT(adOpenDynamic),
    ARBORA_CONSTANT(adOpenStatic),
};
constexpr EnumConstant kLockTypes[] = {
    ARBORA_CONSTANT(adLockUnspecified),     ARBORA_CONSTANT(adLockReadOnly),
    ARBORA_CONSTANT(adLockPessimistic),     ARBORA_CONSTANT(adLockOptimistic),
    ARBORA_CONSTANT(adLockBatchOptimistic),
};
constexpr EnumConstant kCursorLocations[] = {ARBORA_CONSTANT(adUseServer),
                                             ARBORA_CONSTANT(adUseClient)};
constexpr EnumConstant kCommandTypes[] = {
    ARBORA_CONSTANT(adCmdUnspecified), ARBORA_CONSTANT(adCmdText),    ARBORA_CONSTANT(adCmdTable),
    ARBORA_CONSTANT(adCmdStoredProc),  ARBORA_CONSTANT(adCmdUnknown), ARBORA_CONSTANT(adCmdFile),
    ARBORA_CONSTANT(adCmdTableDirect),
};
constexpr EnumConstant kExecuteOptions[] = {ARBORA_CONSTANT(adExecuteNoRecords)};
constexpr EnumConstant kObjectStates[] = {ARBORA_CONSTANT(adStateClosed),
                                          ARBORA_CONSTANT(adStateOpen)};
constexpr EnumConstant kPositions[] = {ARBORA_CONSTANT(adPosUnknown), ARBORA_CONSTANT(adPosBOF),
                                       ARBORA_CONSTANT(adPosEOF)};
constexpr EnumConstant kDataTypes[] = {
    ARBORA_CONSTANT(adEmpty),
    ARBORA_CONSTANT(adSmallInt),
    ARBORA_CONSTANT(adInteger),
    ARBORA_CONSTANT(adSingle),
    ARBORA_CONSTANT(adDouble),
    ARBORA_CONSTANT(adCurrency),
    ARBORA_CONSTANT(adDate),
    ARBORA_CONSTANT(adBSTR),
    ARBORA_CONSTANT(adBoolean),
    ARBORA_CONSTANT(adVariant),
    ARBORA_CONSTANT(adDecimal),
    ARBORA_CONSTANT(adTinyInt),
    ARBORA_CONSTANT(adUnsignedTinyInt),
    ARBORA_CONSTANT(adBigInt),
    ARBORA_CONSTANT(adBinary),
    ARBORA_CONSTANT(adChar),
    ARBORA_CONSTANT(adWChar),
    ARBORA_CONSTANT(adNumeric),
    ARBORA_CONSTANT(adDBDate),
    ARBORA_CONSTANT(adDBTime),
    ARBORA_CONSTANT(adDBTimeStamp),
    ARBORA_CONSTANT(adVarChar),
    ARBORA_CONSTANT(adLongVarChar),
    ARBORA_CONSTANT(adVarWChar),
    ARBORA_CONSTANT(adLongVarWChar),
    ARBORA_CONSTANT(adVarBinary),
    ARBORA_CONSTANT(adLongVarBinary),
};
constexpr EnumConstant kDirections[] = {
    ARBORA_CONSTANT(adParamUnknown),     ARBORA_CONSTANT(adParamInput),
    ARBORA_CONSTANT(adParamOutput),      ARBORA_CONSTANT(adParamInputOutput),
    ARBORA_CONSTANT(adParamReturnValue),
};
#undef ARBORA_CONSTANT

constexpr EnumRecord kEnums[] = {
    {"CursorTypeEnum", kCursorTypes},
    {"LockTypeEnum", kLockTypes},
    {"CursorLocationEnum", kCursorLocations},
    {"CommandTypeEnum", kCommandTypes},
    {"ExecuteOptionEnum", kExecuteOptions},
    {"ObjectStateEnum", kObjectStates},
    {"PositionEnum", kPositions},
    {"DataTypeEnum", kDataTypes},
    {"ParameterDirectionEnum", kDirections},
};
constexpr ReferencedLibrary kReferences[] = {{"stdole", {2, 0}, "stdole2.tlb"}};

const TypeLibraryRecord& Record() {
  static const ClassRecord classes[] = {
      {ids::kConnectionClass, &ConnectionObject::Table(), {}, "ADODB.Connection", "Apartment"},
      {ids::kCommandClass, &CommandObject::Table(), {}, "ADODB.Command", "Apartment"},
      {ids::kRecordsetClass, &RecordsetObject::Table(), {}, "ADODB.Recordset", "Apartment"},
      {ids::kParameterClass, &ParameterObject::Table(), {}, "", "Apartment"},
      {ids::kParametersClass, &ParametersObject::Table(), {}, "", "Apartment"},
      {ids::kFieldClass, &FieldObject::Table(), {}, "", "Apartment"},
      {ids::kFieldsClass, &FieldsObject::Table(), {}, "", "Apartment"},
  };
  static const TypeLibraryRecord record{"ADODB",     ids::kLibrary, {2, 8}, 0,
                                        kReferences, classes,       kEnums};
  return record;
}

}  // namespace
}  // namespace arbora::adodb

using arbora::automation::Guid;

ARBORA_SERVER_ENTRY_POINTS(arbora::adodb::Record(), arbora::adodb::LibraryModule());

// Fields, parameters and their collections come from the three classes,
// never from a client.
extern "C" ARBORA_SERVER_EXPORT uint32_t DllGetClassObject(const Guid* clsid, const Guid* iid,
                                                           void** out) {
  using namespace arbora::adodb;
  using arbora::automation::GetClassFactory;
  *out = nullptr;
  if (*clsid == ids::kConnectionClass) {
    return GetClassFactory<ConnectionObject>(LibraryModule(), *iid, out);
  }
  if (*clsid == ids::kCommandClass)
    return GetClassFactory<CommandObject>(LibraryModule(), *iid, out);
  if (*clsid == ids::kRecordsetClass) {
    return GetClassFactory<RecordsetObject>(LibraryModule(), *iid, out);
  }
  return arbora::automation::ToCode(arbora::automation::errors::ClassNotAvailable(*clsid));
}

// Builds every class's table while the library loads, so that a table that
// does not match its handlers stops the load instead of a page later.
__attribute__((constructor)) static void LibraryLoaded() { arbora::adodb::Record(); }
