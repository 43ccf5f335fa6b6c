#include "Components/ADODB/recordset_object.h"

#include <algorithm>

#include "Components/ADODB/command_object.h"
#include "Components/ADODB/command_text.h"
#include "Components/ADODB/constants.h"
#include "Components/ADODB/fields_object.h"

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
using automation::VarType;
using T = automation::Type;

namespace {

Status Invalid() { return errors::Make(errors::Number::kInvalidArgument, errors::kRecordset); }

// The Command `value` holds, or null.
CommandObject* CommandIn(const Variant& value) {
  const Variant& v = value.Deref();
  if (v.type() != VarType::kDispatch || v.object() == nullptr) return nullptr;
  auto command = automation::QueryAs<ICommand>(*v.object());
  return command.ok() ? static_cast<CommandObject*>(command->get()) : nullptr;
}

}  // namespace

Ref<RecordsetObject> RecordsetObject::Of(Ref<ConnectionObject> connection, String source,
                                         std::shared_ptr<const RowSet> rows, int32_t cursor_type,
                                         int32_t lock_type) {
  auto recordset = automation::MakeRef<RecordsetObject>();
  recordset->connection_ = std::move(connection);
  recordset->source_ = std::move(source);
  recordset->cursor_type_ = cursor_type;
  recordset->lock_type_ = lock_type;
  recordset->cursor_->rows = std::move(rows);
  recordset->cursor_->position = 0;
  return recordset;
}

Status RecordsetObject::RequireClosed() const {
  if (cursor_->open()) return errors::Make(errors::Number::kObjectOpen, errors::kRecordset);
  return Status();
}

Status RecordsetObject::Open(V source, V connection, std::optional<int32_t> cursor_type,
                             std::optional<int32_t> lock_type, std::optional<int32_t> options) {
  ARBORA_TRY(RequireClosed());
  if (cursor_type && *cursor_type != adOpenUnspecified) ARBORA_TRY(SetCursorType(*cursor_type));
  if (lock_type && *lock_type != adLockUnspecified) ARBORA_TRY(SetLockType(*lock_type));
  if (!connection.IsMissing()) ARBORA_TRY(SetActiveConnection(connection));
  if (!source.IsMissing()) ARBORA_TRY(SetSource(source));

  Database::Outcome outcome;
  if (source_command_) {
    CommandObject& command = static_cast<CommandObject&>(*source_command_);
    Ref<ConnectionObject> used = connection_;
    ARBORA_TRY_ASSIGN(outcome, command.Run(used, Variant::Missing()));
    connection_ = std::move(used);
  } else {
    if (!connection_) return errors::Make(errors::Number::kInvalidConnection, errors::kRecordset);
    ARBORA_TRY_ASSIGN(
        outcome, connection_->Run(source_, CommandTypeOf(options.value_or(adCmdUnspecified)), {},
                                  errors::kRecordset));
  }
  // A statement without rows leaves the recordset closed, as it was.
  cursor_->rows = std::move(outcome.rows);
  cursor_->position = 0;
  return Status();
}

Status RecordsetObject::Close() {
  ARBORA_TRY(cursor_->RequireOpen(errors::kRecordset));
  // Field objects taken before keep the rows they were taken from, and
  // find the cursor no longer over them.
  cursor_->rows.reset();
  cursor_->position = 0;
  return Status();
}

ErrorOr<int32_t> RecordsetObject::State() const {
  return cursor_->open() ? adStateOpen : adStateClosed;
}

ErrorOr<bool> RecordsetObject::Eof() const {
  ARBORA_TRY(cursor_->RequireOpen(errors::kRecordset));
  return cursor_->eof();
}

ErrorOr<bool> RecordsetObject::Bof() const {
  ARBORA_TRY(cursor_->RequireOpen(errors::kRecordset));
  return cursor_->bof();
}

ErrorOr<int32_t> RecordsetObject::RecordCount() const {
  ARBORA_TRY(cursor_->RequireOpen(errors::kRecordset));
  if (cursor_type_ == adOpenForwardOnly) return -1;
  return static_cast<int32_t>(cursor_->count());
}

Status RecordsetObject::MoveNext() {
  ARBORA_TRY(cursor_->RequireOpen(errors::kRecordset));
  if (cursor_->eof()) return errors::Make(errors::Number::kNoCurrentRecord, errors::kRecordset);
  ++cursor_->position;
  return Status();
}

Status RecordsetObject::MovePrevious() {
  ARBORA_TRY(cursor_->RequireOpen(errors::kRecordset));
  if (cursor_->bof()) return errors::Make(errors::Number::kNoCurrentRecord, errors::kRecordset);
  --cursor_->position;
  return Status();
}

Status RecordsetObject::MoveFirst() {
  ARBORA_TRY(cursor_->RequireOpen(errors::kRecordset));
  cursor_->position = 0;
  return Status();
}

Status RecordsetObject::MoveLast() {
  ARBORA_TRY(cursor_->RequireOpen(errors::kRecordset));
  cursor_->position = std::max<int64_t>(cursor_->count() - 1, 0);
  return Status();
}

Status RecordsetObject::Move(int32_t count, V start) {
  ARBORA_TRY(cursor_->RequireOpen(errors::kRecordset));
  int64_t from = cursor_->position;
  if (!start.IsMissing()) {
    ARBORA_TRY_ASSIGN(const int32_t bookmark, automation::ToLong(start));
    if (bookmark == 1) {
      from = 0;
    } else if (bookmark == 2) {
      from = cursor_->count() - 1;
    } else if (bookmark != 0) {
      return Invalid();
    }
  } else if ((count > 0 && cursor_->eof()) || (count < 0 && cursor_->bof())) {
    return errors::Make(errors::Number::kNoCurrentRecord, errors::kRecordset);
  }
  cursor_->position = std::clamp<int64_t>(from + count, -1, cursor_->count());
  return Status();
}

ErrorOr<Ref<IDispatch>> RecordsetObject::Fields(V index) const {
  auto fields = automation::MakeRef<FieldsObject>(cursor_);
  if (index.IsMissing()) return Ref<IDispatch>(std::move(fields));
  ARBORA_TRY_ASSIGN(Ref<FieldObject> field, fields->Item(index));
  return Ref<IDispatch>(std::move(field));
}

ErrorOr<int32_t> RecordsetObject::AbsolutePosition() const {
  ARBORA_TRY(cursor_->RequireOpen(errors::kRecordset));
  if (cursor_->eof()) return adPosEOF;
  if (cursor_->bof()) return adPosBOF;
  return static_cast<int32_t>(cursor_->position + 1);
}

Status RecordsetObject::SetAbsolutePosition(int32_t position) {
  ARBORA_TRY(cursor_->RequireOpen(errors::kRecordset));
  if (position < 1 || position > cursor_->count()) return Invalid();
  cursor_->position = position - 1;
  return Status();
}

Status RecordsetObject::SetPageSize(int32_t size) {
  if (size < 1) return Invalid();
  page_size_ = size;
  return Status();
}

ErrorOr<int32_t> RecordsetObject::PageCount() const {
  ARBORA_TRY(cursor_->RequireOpen(errors::kRecordset));
  if (cursor_type_ == adOpenForwardOnly) return -1;
  return static_cast<int32_t>((cursor_->count() + page_size_ - 1) / page_size_);
}

ErrorOr<int32_t> RecordsetObject::AbsolutePage() const {
  ARBORA_TRY(cursor_->RequireOpen(errors::kRecordset));
  if (cursor_->eof()) return adPosEOF;
  if (cursor_->bof()) return adPosBOF;
  return static_cast<int32_t>(cursor_->position / page_size_ + 1);
}

Status RecordsetObject::SetAbsolutePage(int32_t page) {
  ARBORA_TRY(cursor_->RequireOpen(errors::kRecordset));
  const int64_t first = (static_cast<int64_t>(page) - 1) * page_size_;
  if (page < 1 || first >= cursor_->count()) return Invalid();
  cursor_->position = first;
  return Status();
}

ErrorOr<Variant> RecordsetObject::GetRows(std::optional<int32_t> rows, V start, V fields) {
  ARBORA_TRY(cursor_->RequireOpen(errors::kRecordset));
  constexpr int32_t kRest = -1;
  if (rows && *rows < kRest) return Invalid();
  if (!start.IsMissing()) ARBORA_TRY(Move(0, start));
  ARBORA_TRY(cursor_->RequireRecord(errors::kRecordset));
  const RowSet& set = *cursor_->rows;

  std::vector<size_t> chosen;
  const Variant& wanted = fields.Deref();
  if (wanted.IsMissing()) {
    for (size_t f = 0; f < set.fields.size(); ++f) chosen.push_back(f);
  } else if (automation::IsArrayType(wanted.type())) {
    if (wanted.array().element() != automation::ArrayElement::kVariant) return Invalid();
    for (const Variant& name : wanted.array().variants()) {
      ARBORA_TRY_ASSIGN(const size_t f, FieldIndex(set, name, errors::kRecordset));
      chosen.push_back(f);
    }
  } else {
    ARBORA_TRY_ASSIGN(const size_t f, FieldIndex(set, wanted, errors::kRecordset));
    chosen.push_back(f);
  }

  const int64_t left = cursor_->count() - cursor_->position;
  const int64_t taken = rows && *rows > 0 ? std::min<int64_t>(*rows, left) : left;
  const automation::ArrayBound bounds[] = {{0, static_cast<uint32_t>(chosen.size())},
                                           {0, static_cast<uint32_t>(taken)}};
  ARBORA_TRY_ASSIGN(automation::SafeArray array,
                    automation::SafeArray::Create(automation::ArrayElement::kVariant, bounds));
  std::span<Variant> cells = array.mutable_variants();
  for (int64_t r = 0; r < taken; ++r, ++cursor_->position) {
    for (size_t f = 0; f < chosen.size(); ++f) {
      cells[f + chosen.size() * static_cast<size_t>(r)] =
          set.At(static_cast<size_t>(cursor_->position), chosen[f]);
    }
  }
  return Variant::Array(std::move(array));
}

ErrorOr<String> RecordsetObject::GetString(std::optional<int32_t> format,
                                           std::optional<int32_t> rows,
                                           const std::optional<String>& column,
                                           const std::optional<String>& row,
                                           const std::optional<String>& null_expr) {
  ARBORA_TRY(cursor_->RequireRecord(errors::kRecordset));
  constexpr int32_t kClipString = 2;
  if (format.value_or(kClipString) != kClipString || rows.value_or(0) < 0) return Invalid();
  const String column_delimiter = column.value_or(u"\t");
  const String row_delimiter = row.value_or(u"\r");
  const RowSet& set = *cursor_->rows;
  const int64_t last =
      rows && *rows > 0 ? std::min(cursor_->count(), cursor_->position + *rows) : cursor_->count();
  String text;
  for (; cursor_->position < last; ++cursor_->position) {
    for (size_t f = 0; f < set.fields.size(); ++f) {
      if (f > 0) text += column_delimiter;
      const Variant& value = set.At(static_cast<size_t>(cursor_->position), f);
      if (value.IsNull()) {
        text += null_expr.value_or(String());
      } else {
        ARBORA_TRY_ASSIGN(const String piece, automation::ToString(value));
        text += piece;
      }
    }
    text += row_delimiter;
  }
  return text;
}

ErrorOr<Variant> RecordsetObject::ActiveConnection() const {
  return Variant::Object(Ref<IDispatch>(connection_));
}

Status RecordsetObject::SetActiveConnection(V connection) {
  ARBORA_TRY(RequireClosed());
  if (connection.Deref().IsNothing()) {
    connection_.reset();
    return Status();
  }
  ARBORA_TRY_ASSIGN(connection_, ConnectionObject::FromArgument(connection, errors::kRecordset));
  return Status();
}

Status RecordsetObject::SetSource(V source) {
  ARBORA_TRY(RequireClosed());
  if (CommandObject* command = CommandIn(source)) {
    source_command_ = Ref<IDispatch>(command);
    source_ = command->text();
    return Status();
  }
  ARBORA_TRY_ASSIGN(source_, automation::ToString(source));
  source_command_.reset();
  return Status();
}

Status RecordsetObject::SetCursorType(int32_t type) {
  ARBORA_TRY(RequireClosed());
  if (type < adOpenForwardOnly || type > adOpenStatic) return Invalid();
  cursor_type_ = type;
  return Status();
}

Status RecordsetObject::SetLockType(int32_t type) {
  ARBORA_TRY(RequireClosed());
  if (type < adLockReadOnly || type > adLockBatchOptimistic) return Invalid();
  lock_type_ = type;
  return Status();
}

Status RecordsetObject::SetCursorLocation(int32_t location) {
  ARBORA_TRY(RequireClosed());
  if (location != adUseServer && location != adUseClient) return Invalid();
  cursor_location_ = location;
  return Status();
}

const TableFor<RecordsetObject>& RecordsetObject::Table() {
  static const TableFor<RecordsetObject> table =
      TableBuilder<RecordsetObject>({.name = "Recordset",
                                     .interface_name = "_Recordset",
                                     .version = {2, 8},
                                     .creatable = automation::Creatable::kYes})
          .Member("Fields", automation::kDispIdValue, T::Interface("Fields"),
                  {Param::Optional("Index")})
          .Get<&RecordsetObject::Fields>()
          .Member("AbsolutePage", 0x3E8, T::Long())
          .Get<&RecordsetObject::AbsolutePage>()
          .Let<&RecordsetObject::SetAbsolutePage>()
          .Member("ActiveConnection", 0x3E9, T::Variant())
          .Get<&RecordsetObject::ActiveConnection>()
          .Let<&RecordsetObject::SetActiveConnection>()
          .Set<&RecordsetObject::SetActiveConnection>()
          .Member("BOF", 0x3EB, T::Boolean())
          .Get<&RecordsetObject::Bof>()
          .Member("CursorType", 0x3ED, T::Enum("CursorTypeEnum"))
          .Get<&RecordsetObject::CursorType>()
          .Let<&RecordsetObject::SetCursorType>()
          .Member("EOF", 0x3EE, T::Boolean())
          .Get<&RecordsetObject::Eof>()
          .Member("LockType", 0x3F0, T::Enum("LockTypeEnum"))
          .Get<&RecordsetObject::LockType>()
          .Let<&RecordsetObject::SetLockType>()
          .Member("AbsolutePosition", 0x3F1, T::Long())
          .Get<&RecordsetObject::AbsolutePosition>()
          .Let<&RecordsetObject::SetAbsolutePosition>()
          .Member("PageCount", 0x3F3, T::Long())
          .Get<&RecordsetObject::PageCount>()
          .Member("PageSize", 0x3F4, T::Long())
          .Get<&RecordsetObject::PageSize>()
          .Let<&RecordsetObject::SetPageSize>()
          .Member("RecordCount", 0x3F6, T::Long())
          .Get<&RecordsetObject::RecordCount>()
          .Member("Source", 0x3F7, T::Variant())
          .Get<&RecordsetObject::Source>()
          .Let<&RecordsetObject::SetSource>()
          .Set<&RecordsetObject::SetSource>()
          .Member("Close", 0x3FA, T::None())
          .Method<&RecordsetObject::Close>()
          .Member("Move", 0x3FF, T::None(), {{"NumRecords", T::Long()}, Param::Optional("Start")})
          .Method<&RecordsetObject::Move>()
          .Member("MoveFirst", 0x400, T::None())
          .Method<&RecordsetObject::MoveFirst>()
          .Member("MoveLast", 0x401, T::None())
          .Method<&RecordsetObject::MoveLast>()
          .Member("MoveNext", 0x402, T::None())
          .Method<&RecordsetObject::MoveNext>()
          .Member("MovePrevious", 0x403, T::None())
          .Method<&RecordsetObject::MovePrevious>()
          .Member("GetRows", 0x404, T::Variant(),
                  {Param::Optional("Rows", T::Long()), Param::Optional("Start"),
                   Param::Optional("Fields")})
          .Method<&RecordsetObject::GetRows>()
          .Member("CursorLocation", 0x418, T::Enum("CursorLocationEnum"))
          .Get<&RecordsetObject::CursorLocation>()
          .Let<&RecordsetObject::SetCursorLocation>()
          .Member(
              "GetString", 0x41D, T::String(),
              {Param::Optional("StringFormat", T::Long()), Param::Optional("NumRows", T::Long()),
               Param::Optional("ColumnDelimeter", T::String()),
               Param::Optional("RowDelimeter", T::String()),
               Param::Optional("NullExpr", T::String())})
          .Method<&RecordsetObject::GetString>()
          .Member("Open", 0x3FB, T::None(),
                  {Param::Optional("Source"), Param::Optional("ActiveConnection"),
                   Param::Optional("CursorType", T::Enum("CursorTypeEnum")),
                   Param::Optional("LockType", T::Enum("LockTypeEnum")),
                   Param::Optional("Options", T::Long())})
          .Method<&RecordsetObject::Open>()
          .Member("State", 0x41E, T::Long())
          .Get<&RecordsetObject::State>()
          .Build();
  return table;
}

}  // namespace arbora::adodb
