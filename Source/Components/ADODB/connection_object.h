#pragma once

// ADODB.Connection: one SQLite database opened from a connection string
// (connection_string.h), statements run on it, and its transactions.
// Used on one thread at a time; nothing is locked.

#include <memory>
#include <optional>
#include <span>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "Components/ADODB/database.h"
#include "Components/ADODB/interfaces.h"
#include "Components/ADODB/module.h"

namespace arbora::adodb {

class ConnectionObject final : public automation::DispatchObject<ConnectionObject, IConnection> {
 public:
  static const automation::TableFor<ConnectionObject>& Table();

  // For the library's other classes, which take a connection as an
  // argument: a Connection object as it is, or a connection string opened
  // as a new connection. Errors, raised by `source`: 3001 for any other
  // value; Open's errors.
  static automation::ErrorOr<Ref<ConnectionObject>> FromArgument(const automation::Variant& value,
                                                                 automation::StringView source);

  // Runs `text` of `command_type` (command_text.h) with `params`. Errors,
  // raised by `source`: 3709 while closed; StatementFor's and
  // Database::Execute's errors.
  automation::ErrorOr<Database::Outcome> Run(automation::StringView text, int32_t command_type,
                                             std::span<const automation::Variant> params,
                                             automation::StringView source);

 private:
  using V = const automation::Variant&;

  automation::ErrorOr<automation::String> ConnectionString() const { return connection_string_; }
  // Errors: 3705 while open.
  automation::Status SetConnectionString(const automation::String& text);
  automation::ErrorOr<int32_t> State() const;
  // Errors: 3705 while open; the connection string's and the database's.
  automation::Status Open(std::optional<automation::String> connection_string, V user, V password,
                          V options);
  // Errors: 3704 while closed; 3246 inside a transaction.
  automation::Status Close();
  automation::ErrorOr<Ref<automation::IDispatch>> Execute(const automation::String& text,
                                                          V records_affected,
                                                          std::optional<int32_t> options);
  automation::ErrorOr<int32_t> BeginTrans();
  automation::Status CommitTrans();
  automation::Status RollbackTrans();
  automation::ErrorOr<int32_t> CommandTimeout() const { return command_timeout_; }
  automation::Status SetCommandTimeout(int32_t seconds);
  automation::ErrorOr<int32_t> ConnectionTimeout() const { return connection_timeout_; }
  automation::Status SetConnectionTimeout(int32_t seconds);
  automation::ErrorOr<int32_t> CursorLocation() const { return cursor_location_; }
  automation::Status SetCursorLocation(int32_t location);
  automation::ErrorOr<automation::String> Provider() const { return automation::String(u"SQLite"); }
  automation::ErrorOr<automation::String> Version() const { return automation::String(u"2.8"); }
  // Errors: 3709 while closed.
  automation::ErrorOr<Database*> Opened(automation::StringView source) const;

  automation::String connection_string_;
  std::unique_ptr<Database> database_;  // null while closed
  int32_t command_timeout_ = 30;
  int32_t connection_timeout_ = 15;
  int32_t cursor_location_ = 2;  // adUseServer
  automation::ModuleLifetime lifetime_{LibraryModule()};
};

}  // namespace arbora::adodb
