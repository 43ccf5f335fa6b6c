#include "Components/ADODB/connection_object.h"

#include <climits>

#include "Components/ADODB/ado_errors.h"
#include "Components/ADODB/command_text.h"
#include "Components/ADODB/connection_string.h"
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
using automation::StringView;
using automation::TableBuilder;
using automation::TableFor;
using automation::Variant;
using automation::VarType;
using T = automation::Type;

ErrorOr<Ref<ConnectionObject>> ConnectionObject::FromArgument(const Variant& value,
                                                              StringView source) {
  const Variant& v = value.Deref();
  if (v.type() == VarType::kDispatch && v.object() != nullptr) {
    auto connection = automation::QueryAs<IConnection>(*v.object());
    if (connection.ok()) {
      return Ref<ConnectionObject>(static_cast<ConnectionObject*>(connection->get()));
    }
  }
  if (v.type() == VarType::kString) {
    auto connection = automation::MakeRef<ConnectionObject>();
    ARBORA_TRY(
        connection->Open(v.text(), Variant::Missing(), Variant::Missing(), Variant::Missing()));
    return connection;
  }
  return errors::Make(errors::Number::kInvalidArgument, source);
}

ErrorOr<Database*> ConnectionObject::Opened(StringView source) const {
  if (!database_) return errors::Make(errors::Number::kInvalidConnection, source);
  return database_.get();
}

ErrorOr<Database::Outcome> ConnectionObject::Run(StringView text, int32_t command_type,
                                                 std::span<const Variant> params,
                                                 StringView source) {
  ARBORA_TRY_ASSIGN(Database * database, Opened(source));
  ARBORA_TRY_ASSIGN(const String sql, StatementFor(text, command_type, source));
  return database->Execute(sql, params);
}

Status ConnectionObject::SetConnectionString(const String& text) {
  if (database_) return errors::Make(errors::Number::kObjectOpen, errors::kConnection);
  connection_string_ = text;
  return Status();
}

ErrorOr<int32_t> ConnectionObject::State() const { return database_ ? adStateOpen : adStateClosed; }

Status ConnectionObject::Open(std::optional<String> connection_string, V, V, V) {
  if (database_) return errors::Make(errors::Number::kObjectOpen, errors::kConnection);
  if (connection_string) connection_string_ = *std::move(connection_string);
  ARBORA_TRY_ASSIGN(const std::string file, DataSourceOf(connection_string_));
  // A command timeout of 0 waits as long as it takes, here for a lock.
  const std::chrono::milliseconds busy = command_timeout_ == 0
                                             ? std::chrono::milliseconds(INT_MAX)
                                             : std::chrono::seconds(command_timeout_);
  ARBORA_TRY_ASSIGN(database_, Database::Open(file, busy));
  return Status();
}

Status ConnectionObject::Close() {
  if (!database_) return errors::Make(errors::Number::kObjectClosed, errors::kConnection);
  if (database_->transaction_level() > 0) {
    return errors::Make(errors::Number::kInTransaction, errors::kConnection);
  }
  database_.reset();
  return Status();
}

ErrorOr<Ref<IDispatch>> ConnectionObject::Execute(const String& text, V records_affected,
                                                  std::optional<int32_t> options) {
  const int32_t given = options.value_or(adCmdUnspecified);
  ARBORA_TRY_ASSIGN(Database::Outcome outcome,
                    Run(text, CommandTypeOf(given), {}, errors::kConnection));
  // Written back when the caller passed a variable by reference.
  automation::AssignThrough(records_affected, Variant::Long(outcome.records_affected));
  if (WantsNoRecords(given)) return Ref<IDispatch>();
  return Ref<IDispatch>(RecordsetObject::Of(Ref<ConnectionObject>(this), text,
                                            std::move(outcome.rows), adOpenForwardOnly,
                                            adLockReadOnly));
}

ErrorOr<int32_t> ConnectionObject::BeginTrans() {
  ARBORA_TRY_ASSIGN(Database * database, Opened(errors::kConnection));
  return database->Begin();
}

Status ConnectionObject::CommitTrans() {
  ARBORA_TRY_ASSIGN(Database * database, Opened(errors::kConnection));
  return database->Commit();
}

Status ConnectionObject::RollbackTrans() {
  ARBORA_TRY_ASSIGN(Database * database, Opened(errors::kConnection));
  return database->Rollback();
}

Status ConnectionObject::SetCommandTimeout(int32_t seconds) {
  if (seconds < 0) return errors::Make(errors::Number::kInvalidArgument, errors::kConnection);
  command_timeout_ = seconds;
  return Status();
}

Status ConnectionObject::SetConnectionTimeout(int32_t seconds) {
  if (seconds < 0) return errors::Make(errors::Number::kInvalidArgument, errors::kConnection);
  connection_timeout_ = seconds;
  return Status();
}

Status ConnectionObject::SetCursorLocation(int32_t location) {
  if (location != adUseServer && location != adUseClient) {
    return errors::Make(errors::Number::kInvalidArgument, errors::kConnection);
  }
  cursor_location_ = location;
  return Status();
}

const TableFor<ConnectionObject>& ConnectionObject::Table() {
  static const TableFor<ConnectionObject> table =
      TableBuilder<ConnectionObject>({.name = "Connection",
                                      .interface_name = "_Connection",
                                      .version = {2, 8},
                                      .creatable = automation::Creatable::kYes})
          .Member("ConnectionString", automation::kDispIdValue, T::String())
          .Get<&ConnectionObject::ConnectionString>()
          .Let<&ConnectionObject::SetConnectionString>()
          .Member("CommandTimeout", 2, T::Long())
          .Get<&ConnectionObject::CommandTimeout>()
          .Let<&ConnectionObject::SetCommandTimeout>()
          .Member("ConnectionTimeout", 3, T::Long())
          .Get<&ConnectionObject::ConnectionTimeout>()
          .Let<&ConnectionObject::SetConnectionTimeout>()
          .Member("Version", 4, T::String())
          .Get<&ConnectionObject::Version>()
          .Member("Close", 5, T::None())
          .Method<&ConnectionObject::Close>()
          .Member("Execute", 6, T::Interface("_Recordset"),
                  {{"CommandText", T::String()},
                   {"RecordsAffected", T::Variant(), Presence::kOptional, Passing::kByReference},
                   Param::Optional("Options", T::Long())})
          .Method<&ConnectionObject::Execute>()
          .Member("BeginTrans", 7, T::Long())
          .Method<&ConnectionObject::BeginTrans>()
          .Member("CommitTrans", 8, T::None())
          .Method<&ConnectionObject::CommitTrans>()
          .Member("RollbackTrans", 9, T::None())
          .Method<&ConnectionObject::RollbackTrans>()
          .Member("Open", 10, T::None(),
                  {Param::Optional("ConnectionString", T::String()), Param::Optional("UserID"),
                   Param::Optional("Password"), Param::Optional("Options")})
          .Method<&ConnectionObject::Open>()
          .Member("Provider", 12, T::String())
          .Get<&ConnectionObject::Provider>()
          .Member("CursorLocation", 13, T::Enum("CursorLocationEnum"))
          .Get<&ConnectionObject::CursorLocation>()
          .Let<&ConnectionObject::SetCursorLocation>()
          .Member("State", 14, T::Long())
          .Get<&ConnectionObject::State>()
          .Build();
  return table;
}

}  // namespace arbora::adodb
