// ADODB.so as a client sees it: registered in a temporary registry and
// reached only through late-bound calls, against a database in a temporary
// folder.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "Automation/create_object.h"
#include "Automation/date_text.h"
#include "Automation/dispatch_object.h"
#include "Automation/registry.h"
#include "Automation/server_loader.h"

namespace arbora::adodb {
namespace {

using automation::ErrorOr;
using automation::IDispatch;
using automation::InvokeKind;
using automation::Ref;
using automation::String;
using automation::Variant;

class Adodb : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "arbora-adodb-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    automation::SetRegistryLocation(folder_ + "/registry.db");
    auto loaded = automation::LoadServerLibrary(ADODB_LIBRARY);
    ASSERT_TRUE(loaded.ok()) << automation::ToUtf8(loaded.status().description());
    server_ = loaded.value();
    ASSERT_TRUE(automation::StatusFromCode(server_.register_server()).ok());
    connection_ = Create(u"ADODB.Connection");
    ASSERT_TRUE(Call(*connection_, u"Open", {Text(ConnectionString())}).ok());
    ASSERT_TRUE(Exec("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, price REAL, "
                     "note TEXT)")
                    .ok());
    ASSERT_TRUE(Exec("INSERT INTO items VALUES (1, 'apple', 1.5, NULL), (2, 'pear', 2, 'ripe'), "
                     "(3, 'plum', 3000000000, '')")
                    .ok());
  }
  void TearDown() override {
    connection_.reset();
    std::filesystem::remove_all(folder_);
  }

  std::string ConnectionString() const {
    return "Provider=SQLite;Data Source=" + folder_ + "/site.db";
  }
  static Variant Text(std::string_view utf8) { return Variant::Text(automation::FromUtf8(utf8)); }
  static Ref<IDispatch> Create(automation::StringView prog_id) {
    auto made = automation::CreateObject(prog_id);
    EXPECT_TRUE(made.ok()) << automation::ToUtf8(made.status().description());
    return made.ok() ? *made : nullptr;
  }
  static ErrorOr<Variant> Call(IDispatch& object, automation::StringView name,
                               std::vector<Variant> args = {}) {
    return automation::InvokeByName(object, name, InvokeKind::kMethod | InvokeKind::kPropertyGet,
                                    args);
  }
  static Variant Get(IDispatch& object, automation::StringView name,
                     std::vector<Variant> args = {}) {
    auto got = automation::GetProperty(object, name, args);
    EXPECT_TRUE(got.ok()) << automation::ToUtf8(name) << ": "
                          << automation::ToUtf8(got.status().description());
    return got.ok() ? *got : Variant();
  }
  ErrorOr<Variant> Exec(std::string_view sql) {
    return Call(*connection_, u"Execute", {Text(sql)});
  }
  // The recordset of `sql`, opened with `cursor_type`.
  Ref<IDispatch> Query(std::string_view sql, int32_t cursor_type = 0) {
    Ref<IDispatch> rs = Create(u"ADODB.Recordset");
    auto opened =
        Call(*rs, u"Open", {Text(sql), Variant::Object(connection_), Variant::Long(cursor_type)});
    EXPECT_TRUE(opened.ok()) << automation::ToUtf8(opened.status().description());
    return rs;
  }
  // Field `index` of the current record, as text ("Null" for Null).
  static std::string Value(IDispatch& rs, Variant index) {
    Variant field = Get(rs, u"Fields", {std::move(index)});
    if (field.object() == nullptr) return "?";
    Variant value = Get(*field.object(), u"Value");
    if (value.IsNull()) return "Null";
    auto text = automation::ToString(value);
    return text.ok() ? automation::ToUtf8(*text) : "?";
  }
  static bool Eof(IDispatch& rs) { return Get(rs, u"EOF").boolean() != 0; }

  std::string folder_;
  automation::LoadedServer server_;
  Ref<IDispatch> connection_;
};

TEST_F(Adodb, LoopsOverRowsWithFieldsByNameAndPositionAndValuesTyped) {
  Ref<IDispatch> rs = Query("SELECT id, name, price, note FROM items ORDER BY id");
  EXPECT_TRUE(Get(*rs, u"BOF").boolean() == 0);
  std::string seen;
  while (!Eof(*rs)) {
    seen += Value(*rs, Variant::Long(0)) + ":" + Value(*rs, Text("NAME")) + ":" +
            Value(*rs, Text("price")) + ":" + Value(*rs, Variant::Integer(3)) + "|";
    ASSERT_TRUE(Call(*rs, u"MoveNext").ok());
  }
  EXPECT_EQ(seen, "1:apple:1.5:Null|2:pear:2:ripe|3:plum:3000000000:|");

  ASSERT_TRUE(Call(*rs, u"MoveFirst").ok());
  Variant fields = Get(*rs, u"Fields");
  EXPECT_EQ(Get(*fields.object(), u"Count").long_value(), 4);
  Variant id = Get(*fields.object(), u"Item", {Variant::Long(0)});
  EXPECT_EQ(Get(*id.object(), u"Value").type(), automation::VarType::kLong);
  EXPECT_EQ(Get(*id.object(), u"Type").long_value(), 3);  // adInteger
  Variant name = Get(*fields.object(), u"Item", {Text("name")});
  EXPECT_EQ(automation::ToUtf8(Get(*name.object(), u"Name").text()), "name");
  EXPECT_EQ(Get(*name.object(), u"Type").long_value(), 202);  // adVarWChar
  // A field taken once follows the cursor.
  ASSERT_TRUE(Call(*rs, u"MoveLast").ok());
  EXPECT_EQ(automation::ToUtf8(Get(*name.object(), u"Value").text()), "plum");
  // 3000000000 does not fit a Long.
  EXPECT_EQ(Get(*Get(*rs, u"Fields", {Variant::Long(0)}).object(), u"Value").long_value(), 3);
  EXPECT_EQ(Get(*Get(*rs, u"Fields", {Text("price")}).object(), u"Value").type(),
            automation::VarType::kDouble);
}

TEST_F(Adodb, MovingPastTheEndsRaises3021AndAClosedRecordset3704) {
  Ref<IDispatch> rs = Query("SELECT name FROM items WHERE id = 1");
  ASSERT_TRUE(Call(*rs, u"MoveNext").ok());
  EXPECT_TRUE(Eof(*rs));
  for (const char16_t* step : {u"MoveNext", u"Fields"}) {
    auto s =
        step == std::u16string_view(u"Fields")
            ? automation::GetProperty(*Get(*rs, u"Fields", {Variant::Long(0)}).object(), u"Value")
            : Call(*rs, step);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.status().code(), 0x800A0BCDu);
    EXPECT_EQ(automation::ToUtf8(s.status().description()),
              "Either BOF or EOF is True, or the current record has been deleted. Requested "
              "operation requires a current record.");
  }
  ASSERT_TRUE(Call(*rs, u"MovePrevious").ok());
  ASSERT_TRUE(Call(*rs, u"MovePrevious").ok());
  EXPECT_TRUE(Get(*rs, u"BOF").boolean() != 0);
  EXPECT_EQ(Call(*rs, u"MovePrevious").status().code(), 0x800A0BCDu);

  ASSERT_TRUE(Call(*rs, u"Close").ok());
  EXPECT_EQ(Get(*rs, u"State").long_value(), 0);
  EXPECT_EQ(automation::GetProperty(*rs, u"EOF").status().code(), 0x800A0E78u);
  EXPECT_EQ(Call(*rs, u"Close").status().number(), 3704);

  Ref<IDispatch> empty = Query("SELECT name FROM items WHERE id = 99");
  EXPECT_TRUE(Eof(*empty) && Get(*empty, u"BOF").boolean() != 0);
}

TEST_F(Adodb, RecordCountIsMinusOneForwardOnlyAndExactForStaticWithPaging) {
  EXPECT_EQ(Get(*Query("SELECT * FROM items"), u"RecordCount").long_value(), -1);
  Ref<IDispatch> rs = Query("SELECT * FROM items", 3);
  EXPECT_EQ(Get(*rs, u"RecordCount").long_value(), 3);
  ASSERT_TRUE(automation::LetProperty(*rs, u"PageSize", Variant::Long(2)).ok());
  EXPECT_EQ(Get(*rs, u"PageCount").long_value(), 2);
  ASSERT_TRUE(automation::LetProperty(*rs, u"AbsolutePage", Variant::Long(2)).ok());
  EXPECT_EQ(Get(*rs, u"AbsolutePosition").long_value(), 3);
  EXPECT_EQ(Call(*rs, u"GetString",
                 {Variant::Long(2), Variant::Missing(), Text(","), Text(";"), Text("-")})
                ->text(),
            u"3,plum,3000000000,;");
}

TEST_F(Adodb, ParametersBindHostileTextVerbatimAndLeaveTheTableIntact) {
  const std::vector<std::string> hostile = {"O'Brien",       "x'; DROP TABLE items; --",
                                            "' OR 1=1 --",   "a;b",
                                            "/* c */ \"q\"", "\xC3\xA9t\xC3\xA9"};
  Ref<IDispatch> command = Create(u"ADODB.Command");
  ASSERT_TRUE(automation::InvokeByName(*command, u"ActiveConnection", InvokeKind::kPropertySet,
                                       std::vector{Variant::Object(connection_)})
                  .ok());
  ASSERT_TRUE(automation::LetProperty(*command, u"CommandText",
                                      Text("INSERT INTO items (id, name) VALUES (?, ?)"))
                  .ok());
  Variant parameters = Get(*command, u"Parameters");
  auto id = Call(*command, u"CreateParameter",
                 {Text("id"), Variant::Long(3), Variant::Long(1), Variant::Long(0), Variant()});
  auto name = Call(*command, u"CreateParameter",
                   {Text("name"), Variant::Long(202), Variant::Long(1), Variant::Long(255)});
  ASSERT_TRUE(id.ok() && name.ok());
  ASSERT_TRUE(Call(*parameters.object(), u"Append", {*id}).ok());
  ASSERT_TRUE(Call(*parameters.object(), u"Append", {*name}).ok());
  EXPECT_EQ(Call(*parameters.object(), u"Append", {*id}).status().number(), 3367);
  EXPECT_EQ(Get(*parameters.object(), u"Count").long_value(), 2);
  for (size_t i = 0; i < hostile.size(); ++i) {
    ASSERT_TRUE(
        automation::LetProperty(*id->object(), u"Value", Text(std::to_string(10 + i))).ok());
    ASSERT_TRUE(automation::LetProperty(*Get(*command, u"Parameters", {Text("NAME")}).object(),
                                        u"Value", Text(hostile[i]))
                    .ok());
    ASSERT_TRUE(Call(*command, u"Execute").ok());
  }
  Ref<IDispatch> rs = Query("SELECT id, name FROM items WHERE id >= 10 ORDER BY id");
  for (size_t i = 0; i < hostile.size(); ++i) {
    ASSERT_FALSE(Eof(*rs));
    EXPECT_EQ(Value(*rs, Variant::Long(0)), std::to_string(10 + i));
    EXPECT_EQ(Value(*rs, Variant::Long(1)), hostile[i]);
    ASSERT_TRUE(Call(*rs, u"MoveNext").ok());
  }
  EXPECT_TRUE(Eof(*rs));
  EXPECT_EQ(Get(*Query("SELECT count(*) FROM items", 3), u"Fields", {Variant::Long(0)}).type(),
            automation::VarType::kDispatch);
  EXPECT_EQ(Value(*Query("SELECT count(*) FROM items"), Variant::Long(0)), "9");

  // A placeholder without a value is the provider's error, not a NULL.
  ASSERT_TRUE(Call(*parameters.object(), u"Delete", {Variant::Long(1)}).ok());
  EXPECT_EQ(Call(*command, u"Execute").status().code(), 0x80040E10u);
}

TEST_F(Adodb, ProviderErrorsCarrySQLitesMessage) {
  auto bad = Exec("SELEC name FROM items");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.status().code(), 0x80040E14u);
  EXPECT_EQ(automation::ToUtf8(bad.status().description()), "near \"SELEC\": syntax error");
  auto missing = Exec("SELECT nope FROM items");
  EXPECT_EQ(automation::ToUtf8(missing.status().description()), "no such column: nope");
  auto duplicate = Exec("INSERT INTO items (id) VALUES (1)");
  EXPECT_EQ(duplicate.status().code(), 0x80040E2Fu);
  EXPECT_EQ(automation::ToUtf8(duplicate.status().description()),
            "UNIQUE constraint failed: items.id");
}

TEST_F(Adodb, ConnectionStringsAndStates) {
  struct Case {
    std::string text;
    int32_t number;  // 0: opens
  };
  const std::vector<Case> cases = {
      {"Provider=SQLite;Data Source=" + folder_ + "/a.db", 0},
      {" provider = sqlite ; data source = '" + folder_ + "/b;c.db' ;", 0},
      {"Provider=SQLite;Data Source=\"" + folder_ + "/d.db\"", 0},
      {"Provider=SQLOLEDB;Data Source=x", 3706},
      {"Data Source=" + folder_ + "/e.db", 3706},
      {"Provider=SQLite", -2147467259},  // 0x80004005: no Data Source
      {"Provider=SQLite;Data Source=" + folder_ + "/no/such/folder/x.db", -2147467259},
  };
  for (const Case& c : cases) {
    Ref<IDispatch> connection = Create(u"ADODB.Connection");
    auto opened = Call(*connection, u"Open", {Text(c.text)});
    EXPECT_EQ(opened.ok() ? 0 : opened.status().number(), c.number) << c.text;
    EXPECT_EQ(Get(*connection, u"State").long_value(), c.number == 0 ? 1 : 0) << c.text;
  }
  EXPECT_EQ(Call(*connection_, u"Open", {Text(ConnectionString())}).status().number(), 3705);
  ASSERT_TRUE(Call(*connection_, u"Close").ok());
  EXPECT_EQ(Exec("SELECT 1").status().number(), 3709);
  EXPECT_EQ(Call(*connection_, u"Close").status().number(), 3704);
}

TEST_F(Adodb, TransactionsCommitRollBackAndNest) {
  const auto count = [&] { return Value(*Query("SELECT count(*) FROM items"), Variant::Long(0)); };
  EXPECT_EQ(Call(*connection_, u"BeginTrans")->long_value(), 1);
  ASSERT_TRUE(Exec("DELETE FROM items WHERE id = 1").ok());
  EXPECT_EQ(Call(*connection_, u"BeginTrans")->long_value(), 2);
  ASSERT_TRUE(Exec("DELETE FROM items").ok());
  EXPECT_EQ(count(), "0");
  ASSERT_TRUE(Call(*connection_, u"RollbackTrans").ok());
  EXPECT_EQ(count(), "2");
  EXPECT_EQ(Call(*connection_, u"Close").status().number(), 3246);
  ASSERT_TRUE(Call(*connection_, u"RollbackTrans").ok());
  EXPECT_EQ(count(), "3");
  EXPECT_EQ(Call(*connection_, u"CommitTrans").status().code(), 0x8004D00Eu);

  ASSERT_TRUE(Call(*connection_, u"BeginTrans").ok());
  ASSERT_TRUE(Exec("DELETE FROM items WHERE id = 1").ok());
  ASSERT_TRUE(Call(*connection_, u"CommitTrans").ok());
  // Another connection to the file sees what was committed.
  Ref<IDispatch> other = Create(u"ADODB.Connection");
  ASSERT_TRUE(Call(*other, u"Open", {Text(ConnectionString())}).ok());
  auto rs = Call(*other, u"Execute", {Text("SELECT count(*) FROM items")});
  ASSERT_TRUE(rs.ok());
  EXPECT_EQ(Value(*rs->object(), Variant::Long(0)), "2");
}

TEST_F(Adodb, StatementsWithoutRowsGiveAClosedRecordsetAndTablesOpenByName) {
  auto done = Exec("UPDATE items SET note = 'x'");
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(Get(*done->object(), u"State").long_value(), 0);
  auto none =
      Call(*connection_, u"Execute",
           {Text("DELETE FROM items WHERE id = 3"), Variant::Missing(), Variant::Long(1 | 128)});
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->IsNothing());
  auto table =
      Call(*connection_, u"Execute", {Text("items"), Variant::Missing(), Variant::Long(2)});
  ASSERT_TRUE(table.ok()) << automation::ToUtf8(table.status().description());
  EXPECT_EQ(Value(*table->object(), Text("note")), "x");
}

TEST_F(Adodb, RecordsetOpensFromACommandAndFromAConnectionString) {
  Ref<IDispatch> command = Create(u"ADODB.Command");
  ASSERT_TRUE(
      automation::LetProperty(*command, u"ActiveConnection", Text(ConnectionString())).ok());
  ASSERT_TRUE(
      automation::LetProperty(*command, u"CommandText", Text("SELECT name FROM items WHERE id = ?"))
          .ok());
  // One value given to Execute stands for the parameters.
  auto direct = Call(*command, u"Execute", {Variant::Missing(), Variant::Long(2)});
  ASSERT_TRUE(direct.ok()) << automation::ToUtf8(direct.status().description());
  EXPECT_EQ(Value(*direct->object(), Variant::Long(0)), "pear");

  auto p = Call(
      *command, u"CreateParameter",
      {Variant::Missing(), Variant::Long(3), Variant::Long(1), Variant::Long(4), Variant::Long(3)});
  ASSERT_TRUE(Call(*Get(*command, u"Parameters").object(), u"Append", {*p}).ok());
  Ref<IDispatch> rs = Create(u"ADODB.Recordset");
  ASSERT_TRUE(Call(*rs, u"Open", {Variant::Object(command)}).ok());
  EXPECT_EQ(Value(*rs, Variant::Long(0)), "plum");

  Ref<IDispatch> own = Create(u"ADODB.Recordset");
  ASSERT_TRUE(
      Call(*own, u"Open", {Text("SELECT name FROM items ORDER BY id"), Text(ConnectionString())})
          .ok());
  EXPECT_EQ(Value(*own, Variant::Long(0)), "apple");
  EXPECT_EQ(Call(*Create(u"ADODB.Recordset"), u"Open", {Text("SELECT 1")}).status().number(), 3709);
}

TEST_F(Adodb, GetRowsIsFieldsByRecordsAndArraysCrossAsBlobsAndParameterLists) {
  Ref<IDispatch> rs = Query("SELECT id, name FROM items ORDER BY id", 3);
  ASSERT_TRUE(Call(*rs, u"MoveNext").ok());
  auto rows = Call(*rs, u"GetRows");
  ASSERT_TRUE(rows.ok()) << automation::ToUtf8(rows.status().description());
  const automation::SafeArray& all = rows->array();
  ASSERT_EQ(all.dimensions(), 2);
  EXPECT_EQ(all.bound(0).count, 2u);
  EXPECT_EQ(all.bound(1).count, 2u);
  const int32_t at[] = {1, 1};  // (field 1, record 1): the third row's name
  EXPECT_EQ(all.variants()[*all.FlatIndex(at)].text(), u"plum");
  EXPECT_TRUE(Eof(*rs));
  EXPECT_EQ(Call(*rs, u"GetRows").status().number(), 3021);
  // One row from the first, of the fields a list names.
  auto names = Call(*rs, u"GetRows",
                    {Variant::Long(1), Variant::Long(1),
                     Variant::Array(automation::SafeArray::Vector({Text("name")}))});
  ASSERT_TRUE(names.ok());
  EXPECT_EQ(names->array().size(), 1u);
  EXPECT_EQ(names->array().variants()[0].text(), u"apple");

  // Blobs, dates and a list of values given to Command.Execute; the count
  // of changed rows comes back through a writable reference.
  ASSERT_TRUE(Exec("CREATE TABLE things (data BLOB, at TEXT, n INTEGER)").ok());
  Ref<IDispatch> command = Create(u"ADODB.Command");
  ASSERT_TRUE(automation::InvokeByName(*command, u"ActiveConnection", InvokeKind::kPropertySet,
                                       std::vector{Variant::Object(connection_)})
                  .ok());
  ASSERT_TRUE(
      automation::LetProperty(*command, u"CommandText", Text("INSERT INTO things VALUES (?, ?, ?)"))
          .ok());
  const uint8_t bytes[] = {0, 1, 0xFF};
  const Variant values = Variant::Array(automation::SafeArray::Vector(
      {Variant::Array(automation::SafeArray::Bytes(bytes)),
       Variant::Date(automation::SerialDay(2024, 12, 24) + automation::TimeFraction(15, 4, 5)),
       Variant::Bool(true)}));
  Variant affected;
  ASSERT_TRUE(Call(*command, u"Execute", {Variant::WritableReference(&affected), values}).ok());
  EXPECT_EQ(affected.long_value(), 1);
  Ref<IDispatch> things = Query("SELECT data, at, n FROM things");
  Variant blob = Get(*Get(*things, u"Fields", {Variant::Long(0)}).object(), u"Value");
  ASSERT_TRUE(automation::IsArrayType(blob.type()));
  EXPECT_EQ(std::vector<uint8_t>(blob.array().bytes().begin(), blob.array().bytes().end()),
            std::vector<uint8_t>(std::begin(bytes), std::end(bytes)));
  EXPECT_EQ(Get(*Get(*things, u"Fields", {Variant::Long(0)}).object(), u"Type").long_value(),
            205);  // adLongVarBinary
  EXPECT_EQ(Value(*things, Variant::Long(1)), "2024-12-24 15:04:05");
  EXPECT_EQ(Value(*things, Variant::Long(2)), "1");

  Variant changed;
  ASSERT_TRUE(
      Call(*connection_, u"Execute",
           {Text("UPDATE items SET note = 'n' WHERE id < 3"), Variant::WritableReference(&changed)})
          .ok());
  EXPECT_EQ(changed.long_value(), 2);
}

}  // namespace
}  // namespace arbora::adodb
