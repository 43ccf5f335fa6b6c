#include "Components/ADODB/command_object.h"

#include <vector>

#include "Components/ADODB/ado_errors.h"
#include "Components/ADODB/command_text.h"
#include "Components/ADODB/constants.h"
#include "Components/ADODB/recordset_object.h"

namespace arbora::adodb {

using automation::ErrorOr;
using automation::IDispatch;
using automation::Param;
using automation::Passing;
using automation::Presence;
using automation::Status;
using automation::String;
using automation::TableBuilder;
using automation::TableFor;
using automation::Variant;
using T = automation::Type;

ErrorOr<Database::Outcome> CommandObject::Run(Ref<ConnectionObject>& connection,
                                              const Variant& parameters) {
  if (!connection) connection = connection_;
  if (!connection) return errors::Make(errors::Number::kInvalidConnection, errors::kCommand);
  std::vector<Variant> values;
  const Variant& given = parameters.Deref();
  if (automation::IsArrayType(given.type())) {
    if (given.array().element() != automation::ArrayElement::kVariant ||
        given.array().dimensions() != 1) {
      return errors::Make(errors::Number::kInvalidArgument, errors::kCommand);
    }
    for (const Variant& value : given.array().variants()) values.push_back(value.Deref());
  } else if (!given.IsMissing()) {
    values.push_back(given);
  } else {
    values.reserve(parameters_->items().size());
    for (const Ref<ParameterObject>& parameter : parameters_->items()) {
      ARBORA_TRY_ASSIGN(Variant value, parameter->BoundValue());
      values.push_back(std::move(value));
    }
  }
  return connection->Run(text_, type_, values, errors::kCommand);
}

ErrorOr<Variant> CommandObject::ActiveConnection() const {
  return Variant::Object(Ref<IDispatch>(connection_));
}

Status CommandObject::SetActiveConnection(V connection) {
  if (connection.Deref().IsNothing()) {
    connection_.reset();
    return Status();
  }
  ARBORA_TRY_ASSIGN(connection_, ConnectionObject::FromArgument(connection, errors::kCommand));
  return Status();
}

ErrorOr<Variant> CommandObject::Parameters(V index) const {
  if (index.IsMissing()) return Variant::Object(Ref<IDispatch>(parameters_));
  ARBORA_TRY_ASSIGN(Ref<ParameterObject> parameter, parameters_->Item(index));
  return Variant::Object(Ref<IDispatch>(std::move(parameter)));
}

Status CommandObject::SetParameterValue(V index, V value) {
  if (index.IsMissing()) return errors::Make(errors::Number::kInvalidArgument, errors::kCommand);
  ARBORA_TRY_ASSIGN(Ref<ParameterObject> parameter, parameters_->Item(index));
  return parameter->SetValue(value);
}

Status CommandObject::SetCommandText(const String& text) {
  text_ = text;
  return Status();
}

Status CommandObject::SetCommandType(int32_t type) {
  if (CommandTypeOf(type) != type) {
    return errors::Make(errors::Number::kInvalidArgument, errors::kCommand);
  }
  type_ = type;
  return Status();
}

Status CommandObject::SetCommandTimeout(int32_t seconds) {
  if (seconds < 0) return errors::Make(errors::Number::kInvalidArgument, errors::kCommand);
  timeout_ = seconds;
  return Status();
}

Status CommandObject::SetPrepared(bool prepared) {
  prepared_ = prepared;
  return Status();
}

ErrorOr<Ref<ParameterObject>> CommandObject::CreateParameter(const std::optional<String>& name,
                                                             std::optional<int32_t> type,
                                                             std::optional<int32_t> direction,
                                                             std::optional<int32_t> size, V value) {
  if (direction && (*direction < adParamUnknown || *direction > adParamReturnValue)) {
    return errors::Make(errors::Number::kInvalidArgument, errors::kCommand);
  }
  if (size && *size < 0) return errors::Make(errors::Number::kInvalidArgument, errors::kCommand);
  ARBORA_TRY_ASSIGN(Variant plain, value.IsMissing() ? ErrorOr<Variant>(Variant())
                                                     : automation::ToPlainValue(value));
  return automation::MakeRef<ParameterObject>(name.value_or(String()), type.value_or(adEmpty),
                                              direction.value_or(adParamInput), size.value_or(0),
                                              std::move(plain));
}

ErrorOr<Ref<IDispatch>> CommandObject::Execute(V records_affected, V parameters,
                                               std::optional<int32_t> options) {
  const int32_t given = options.value_or(adCmdUnspecified);
  Ref<ConnectionObject> used;
  ARBORA_TRY_ASSIGN(Database::Outcome outcome, Run(used, parameters));
  automation::AssignThrough(records_affected, Variant::Long(outcome.records_affected));
  if (WantsNoRecords(given)) return Ref<IDispatch>();
  return Ref<IDispatch>(RecordsetObject::Of(std::move(used), text_, std::move(outcome.rows),
                                            adOpenForwardOnly, adLockReadOnly));
}

const TableFor<CommandObject>& CommandObject::Table() {
  static const TableFor<CommandObject> table =
      TableBuilder<CommandObject>({.name = "Command",
                                   .interface_name = "_Command",
                                   .version = {2, 8},
                                   .creatable = automation::Creatable::kYes})
          .Member("ActiveConnection", 1, T::Variant())
          .Get<&CommandObject::ActiveConnection>()
          .Let<&CommandObject::SetActiveConnection>()
          .Set<&CommandObject::SetActiveConnection>()
          .Member("CommandText", 2, T::String())
          .Get<&CommandObject::CommandText>()
          .Let<&CommandObject::SetCommandText>()
          .Member("CommandTimeout", 3, T::Long())
          .Get<&CommandObject::CommandTimeout>()
          .Let<&CommandObject::SetCommandTimeout>()
          .Member("Prepared", 4, T::Boolean())
          .Get<&CommandObject::Prepared>()
          .Let<&CommandObject::SetPrepared>()
          .Member("Execute", 5, T::Interface("_Recordset"),
                  {{"RecordsAffected", T::Variant(), Presence::kOptional, Passing::kByReference},
                   Param::Optional("Parameters"),
                   Param::Optional("Options", T::Long())})
          .Method<&CommandObject::Execute>()
          .Member("CreateParameter", 6, T::Interface("_Parameter"),
                  {Param::Optional("Name", T::String()),
                   Param::Optional("Type", T::Enum("DataTypeEnum")),
                   Param::Optional("Direction", T::Enum("ParameterDirectionEnum")),
                   Param::Optional("Size", T::Long()), Param::Optional("Value")})
          .Method<&CommandObject::CreateParameter>()
          .Member("CommandType", 7, T::Enum("CommandTypeEnum"))
          .Get<&CommandObject::CommandType>()
          .Let<&CommandObject::SetCommandType>()
          .Member("Parameters", automation::kDispIdValue, T::Variant(), {Param::Optional("Index")})
          .Get<&CommandObject::Parameters>()
          .Let<&CommandObject::SetParameterValue>()
          .Build();
  return table;
}

}  // namespace arbora::adodb
