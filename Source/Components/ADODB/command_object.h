#pragma once

// ADODB.Command: a statement with its parameters, run on a connection.
// Used on one thread; nothing is locked.

#include <optional>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "Components/ADODB/connection_object.h"
#include "Components/ADODB/interfaces.h"
#include "Components/ADODB/module.h"
#include "Components/ADODB/parameters_object.h"

namespace arbora::adodb {

class CommandObject final : public automation::DispatchObject<CommandObject, ICommand> {
 public:
  static const automation::TableFor<CommandObject>& Table();

  const automation::String& text() const { return text_; }

  // Runs the command with `parameters` (when given: a one-dimensional
  // array of values, or one value) else the Parameters collection's values. `connection`
  // in: the connection to run on, or null for the command's own; out: the
  // one used. Errors: 3709 without a connection; 3001 for an array that is
  // not a list of values; the statement's.
  automation::ErrorOr<Database::Outcome> Run(Ref<ConnectionObject>& connection,
                                             const automation::Variant& parameters);

 private:
  using V = const automation::Variant&;

  automation::ErrorOr<automation::Variant> ActiveConnection() const;
  automation::Status SetActiveConnection(V connection);
  automation::ErrorOr<automation::String> CommandText() const { return text_; }
  automation::Status SetCommandText(const automation::String& text);
  automation::ErrorOr<int32_t> CommandType() const { return type_; }
  automation::Status SetCommandType(int32_t type);
  automation::ErrorOr<int32_t> CommandTimeout() const { return timeout_; }
  automation::Status SetCommandTimeout(int32_t seconds);
  automation::ErrorOr<bool> Prepared() const { return prepared_; }
  automation::Status SetPrepared(bool prepared);
  // The Parameters collection; with an index, the parameter it names (so
  // that cmd.Parameters(0) and cmd(0) reach a parameter).
  automation::ErrorOr<automation::Variant> Parameters(V index) const;
  // cmd.Parameters("name") = value: the named parameter's Value. Errors:
  // 3001 without an index; 3265 for a parameter that is not there.
  automation::Status SetParameterValue(V index, V value);
  automation::ErrorOr<Ref<ParameterObject>> CreateParameter(
      const std::optional<automation::String>& name, std::optional<int32_t> type,
      std::optional<int32_t> direction, std::optional<int32_t> size, V value);
  automation::ErrorOr<Ref<automation::IDispatch>> Execute(V records_affected, V parameters,
                                                          std::optional<int32_t> options);

  Ref<ConnectionObject> connection_;
  automation::String text_;
  int32_t type_ = 8;  // adCmdUnknown
  int32_t timeout_ = 30;
  bool prepared_ = false;
  Ref<ParametersObject> parameters_ = automation::MakeRef<ParametersObject>();
  automation::ModuleLifetime lifetime_{LibraryModule()};
};

}  // namespace arbora::adodb
