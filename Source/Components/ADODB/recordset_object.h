#pragma once

// ADODB.Recordset: the rows of a query, read into memory when it opens,
// and a position in them. Every cursor is therefore static: it moves both
// ways whatever CursorType says, and RecordCount is exact, except that a
// forward-only cursor (the default) answers -1 as the platform's does.
// Used on one thread; nothing is locked.

#include <memory>
#include <optional>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "Components/ADODB/connection_object.h"
#include "Components/ADODB/cursor.h"
#include "Components/ADODB/interfaces.h"
#include "Components/ADODB/module.h"

namespace arbora::adodb {

class RecordsetObject final : public automation::DispatchObject<RecordsetObject, IRecordset> {
 public:
  static const automation::TableFor<RecordsetObject>& Table();

  // A recordset of `connection` over `rows`: open at its first record, or
  // closed when `rows` is null (a statement that returns no rows).
  static Ref<RecordsetObject> Of(Ref<ConnectionObject> connection, automation::String source,
                                 std::shared_ptr<const RowSet> rows, int32_t cursor_type,
                                 int32_t lock_type);

  RecordsetObject() = default;

 private:
  using V = const automation::Variant&;

  // Source: SQL text, or a Command (its text, type, parameters and, when
  // `connection` is omitted, its connection). Errors: 3705 while open;
  // 3709 without a connection; the connection's and the statement's.
  automation::Status Open(V source, V connection, std::optional<int32_t> cursor_type,
                          std::optional<int32_t> lock_type, std::optional<int32_t> options);
  // Errors: 3704 while closed.
  automation::Status Close();
  automation::ErrorOr<int32_t> State() const;
  // Errors (these and the moves): 3704 while closed.
  automation::ErrorOr<bool> Eof() const;
  automation::ErrorOr<bool> Bof() const;
  automation::ErrorOr<int32_t> RecordCount() const;
  // Errors: 3021 when already at EOF (MoveNext) or BOF (MovePrevious).
  automation::Status MoveNext();
  automation::Status MovePrevious();
  automation::Status MoveFirst();
  automation::Status MoveLast();
  // Moves `count` records from the current one (from the first when
  // `start` is 1, adBookmarkFirst; from the last when 2). Errors: 3021
  // from BOF backwards or from EOF forwards; a move past either end stops
  // there.
  automation::Status Move(int32_t count, V start);
  // The Fields collection; with an index, the field it names (so that
  // rs("name") and rs(0) reach a field through the default member).
  automation::ErrorOr<Ref<automation::IDispatch>> Fields(V index) const;
  // Positions count from 1; adPosBOF / adPosEOF at the ends.
  automation::ErrorOr<int32_t> AbsolutePosition() const;
  // Errors: 3001 for a position outside 1..RecordCount.
  automation::Status SetAbsolutePosition(int32_t position);
  automation::ErrorOr<int32_t> PageSize() const { return page_size_; }
  // Errors: 3001 for a size below 1.
  automation::Status SetPageSize(int32_t size);
  // -1 for a forward-only cursor, like RecordCount.
  automation::ErrorOr<int32_t> PageCount() const;
  automation::ErrorOr<int32_t> AbsolutePage() const;
  // Moves to the page's first record. Errors: 3001 outside 1..PageCount.
  automation::Status SetAbsolutePage(int32_t page);
  // Up to `rows` records (adGetRowsRest, -1, or omitted: all the rest) from
  // `start` (omitted or adBookmarkCurrent: the current record;
  // adBookmarkFirst, adBookmarkLast) as a two-dimensional array indexed
  // (field, record), of every field or of `fields` (a name or position, or
  // an array of them). Leaves the cursor after the last record read.
  // Errors: 3021 without a current record; 3001 for a bad count or start;
  // 3265 for a field that is not there.
  automation::ErrorOr<automation::Variant> GetRows(std::optional<int32_t> rows, V start, V fields);
  // The rest of the rows from the current one as text (adClipString):
  // columns joined by `column_delimiter` (a tab), rows each ended by
  // `row_delimiter` (a carriage return), Null as `null_expr` (""); at most
  // `rows` rows when given. Leaves the cursor after the last row written.
  automation::ErrorOr<automation::String> GetString(
      std::optional<int32_t> format, std::optional<int32_t> rows,
      const std::optional<automation::String>& column, const std::optional<automation::String>& row,
      const std::optional<automation::String>& null_expr);
  automation::ErrorOr<automation::Variant> ActiveConnection() const;
  // A Connection object or a connection string. Errors: 3705 while open.
  automation::Status SetActiveConnection(V connection);
  automation::ErrorOr<automation::Variant> Source() const {
    return automation::Variant::Text(source_);
  }
  automation::Status SetSource(V source);
  automation::ErrorOr<int32_t> CursorType() const { return cursor_type_; }
  automation::Status SetCursorType(int32_t type);
  automation::ErrorOr<int32_t> LockType() const { return lock_type_; }
  automation::Status SetLockType(int32_t type);
  automation::ErrorOr<int32_t> CursorLocation() const { return cursor_location_; }
  automation::Status SetCursorLocation(int32_t location);

  automation::Status RequireClosed() const;

  std::shared_ptr<Cursor> cursor_ = std::make_shared<Cursor>();
  Ref<ConnectionObject> connection_;
  automation::String source_;
  // A Command given as Source by assignment, run by the next Open.
  Ref<automation::IDispatch> source_command_;
  int32_t cursor_type_ = 0;  // adOpenForwardOnly
  int32_t lock_type_ = 1;    // adLockReadOnly
  int32_t cursor_location_ = 2;
  int32_t page_size_ = 10;
  automation::ModuleLifetime lifetime_{LibraryModule()};
};

}  // namespace arbora::adodb
