// The library's published surface, row by row: every member's name,
// identifier, entries in order, hidden flag and parameters, the classes'
// versions and creatability, and the enumerations, as DllGetTypeLibrary
// describes them (the description arbora-typelib prints).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Automation/server_loader.h"

namespace arbora {
namespace {

using automation::InvokeKind;

struct Row {
  const char* name;
  int32_t dispid;
  const char* kinds;  // entry kinds in order, blank-separated
  bool hidden;
  const char* params;  // "name:type[:opt][:ref]" blank-separated
  const char* returns;
};

struct ClassRows {
  const char* name;
  const char* interface_name;
  const char* version;
  bool creatable;
  std::vector<Row> rows;
};

const std::vector<ClassRows>& Expected() {
  static const std::vector<ClassRows> expected = {
      {"ASPTreeView",
       "_ASPTreeView",
       "1.2",
       true,
       {
           {"SingleSelect", 0x6803003B, "propput propget", false, "", "Boolean"},
           {"PathSeparator", 0x6803003A, "propput propget", false, "", "String"},
           {"AutoScrolling", 0x68030038, "propput propget", false, "", "Boolean"},
           {"ImagePath", 0x68030037, "propput propget", false, "", "String"},
           {"Class", 0x68030036, "propput propget", false, "", "String"},
           {"Style", 0x68030035, "propput propget", false, "", "ASPCCTreeStyle"},
           {"LineStyle", 0x68030034, "propput propget", false, "", "ASPCCTreeLineStyle"},
           {"Nodes", 0x68030033, "propget propputref", false, "", "ASPNodes"},
           {"SelectedItem", 0x68030032, "propget", false, "", "ASPNode"},
           {"OnStartPage", 0x6003003C, "method", true, "ASPScriptingContext:ScriptingContext:ref",
            "void"},
           {"OnEndPage", 0x6003003D, "method", true, "", "void"},
           {"Show", 0x6003003F, "method", false, "", "Variant"},
           {"ViewSource", 0x60030041, "method", false, "", "String"},
           {"QueryString", 0x68030042, "propput", false, "", "String"},
       }},
      {"ASPNodes",
       "_ASPNodes",
       "1.0",
       false,
       {
           {"Add", 0x60030001, "method", false,
            "Relative:Variant:opt:ref Relationship:ASPCCTreeRelationship:opt:ref "
            "Key:Variant:opt:ref Text:Variant:opt:ref Image:Variant:opt:ref "
            "ExpandedImage:Variant:opt:ref URL:Variant:opt:ref Target:Variant:opt:ref "
            "ToolTipText:Variant:opt:ref",
            "ASPNode"},
           {"Item", 0, "propget", false, "vntIndexKey:Variant:ref", "ASPNode"},
           {"Count", 0x68030000, "propget", false, "", "Long"},
           {"Remove", 0x60030002, "method", false, "vntIndexKey:Variant:ref", "void"},
           {"NewEnum", -4, "propget", true, "", "IUnknown"},
       }},
      {"ASPNode",
       "_ASPNode",
       "1.1",
       false,
       {
           {"Index", 0x68030023, "propget", false, "", "Long"},
           {"Child", 0x68030022, "propget", false, "", "ASPNode"},
           {"Parent", 0x68030021, "propget", false, "", "ASPNode"},
           {"Root", 0x68030020, "propget", false, "", "ASPNode"},
           {"Expanded", 0x6803001F, "propget", false, "", "Boolean"},
           {"Bold", 0x6803001E, "propget propput", false, "", "Boolean"},
           {"ExpandedImage", 0x6803001D, "propput propget", false, "", "String"},
           {"FullPath", 0x6803001C, "propget", false, "", "String"},
           {"ForeColor", 0x6803001B, "propget propput", false, "", "String"},
           {"Children", 0x68030019, "propget", false, "", "Long"},
           {"Target", 0x68030018, "propput propget", false, "", "String"},
           {"URL", 0x68030017, "propput propget", false, "", "String"},
           {"Image", 0x68030016, "propput propget", false, "", "String"},
           {"Text", 0, "propput propget", false, "", "String"},
           {"Key", 0x68030015, "propput propget", false, "", "String"},
           {"ToolTipText", 0x68030014, "propput propget", false, "", "String"},
           {"EnsureVisible", 0x60030026, "method", false, "", "void"},
           {"DHTML", 0x6803002C, "propput propget", false, "", "String"},
       }},
  };
  return expected;
}

std::string Kinds(const automation::MemberInfo& m) {
  std::string out;
  for (InvokeKind k : m.kinds) {
    if (!out.empty()) out += ' ';
    out += automation::KindName(k);
  }
  return out;
}

std::string Params(const automation::MemberInfo& m) {
  std::string out;
  for (const automation::Param& p : m.params) {
    if (!out.empty()) out += ' ';
    out += p.name + ":" + std::string(automation::TypeName(p.type));
    if (p.presence == automation::Presence::kOptional) out += ":opt";
    if (p.passing == automation::Passing::kByReference) out += ":ref";
  }
  return out;
}

TEST(TypeLibrary, MatchesThePublishedSurface) {
  auto loaded = automation::LoadServerLibrary(ARBORA_LIBRARY);
  ASSERT_TRUE(loaded.ok());
  const automation::TypeLibraryRecord& lib = *loaded->type_library;
  EXPECT_EQ(lib.name, "Arbora");
  EXPECT_EQ(lib.version.major, 6);
  EXPECT_EQ(lib.version.minor, 2);
  EXPECT_EQ(lib.locale, 0u);
  ASSERT_EQ(lib.references.size(), 2u);
  EXPECT_EQ(lib.references[0].file, "stdole2.tlb");
  EXPECT_EQ(lib.references[1].name, "ASPTypeLibrary");
  EXPECT_EQ(lib.references[1].file, "ASP.DLL");

  ASSERT_EQ(lib.classes.size(), Expected().size());
  for (size_t c = 0; c < lib.classes.size(); ++c) {
    const ClassRows& want = Expected()[c];
    const automation::DispatchTable& table = *lib.classes[c].table;
    SCOPED_TRACE(want.name);
    EXPECT_EQ(table.info().name, want.name);
    EXPECT_EQ(table.info().interface_name, want.interface_name);
    EXPECT_EQ(std::to_string(table.info().version.major) + "." +
                  std::to_string(table.info().version.minor),
              want.version);
    EXPECT_EQ(table.info().creatable == automation::Creatable::kYes, want.creatable);
    EXPECT_EQ(lib.classes[c].prog_id.empty(), !want.creatable);
    ASSERT_EQ(table.members().size(), want.rows.size());
    for (size_t i = 0; i < want.rows.size(); ++i) {
      const automation::MemberInfo& m = table.members()[i];
      const Row& r = want.rows[i];
      SCOPED_TRACE(r.name);
      EXPECT_EQ(m.name, r.name);
      EXPECT_EQ(m.id, r.dispid);
      EXPECT_EQ(Kinds(m), r.kinds);
      EXPECT_EQ(m.visibility == automation::Visibility::kHidden, r.hidden);
      EXPECT_EQ(Params(m), r.params);
      EXPECT_EQ(automation::TypeName(m.type), r.returns);
    }
  }
  EXPECT_EQ(lib.classes[0].prog_id, "Arbora.ASPTreeView");
  EXPECT_EQ(lib.classes[0].threading_model, "Apartment");
  EXPECT_EQ(lib.classes[0].interface_aliases.size(), 2u);

  struct Constant {
    const char* name;
    int32_t value;
  };
  const std::vector<std::pair<const char*, std::vector<Constant>>> enums = {
      {"ASPCCTreeRelationship", {{"tvwChild", 4}}},
      {"ASPCCTreeLineStyle", {{"tvwTreeLines", 0}, {"tvwRootLines", 1}}},
      {"ASPCCTreeStyle",
       {{"tvwTextOnly", 0},
        {"tvwPictureText", 1},
        {"tvwPlusMinusText", 2},
        {"tvwPlusPictureText", 3},
        {"tvwTreelinesText", 4},
        {"tvwTreelinesPictureText", 5},
        {"tvwTreelinesPlusMinusText", 6},
        {"tvwTreelinesPlusMinusPictureText", 7}}},
  };
  ASSERT_EQ(lib.enums.size(), enums.size());
  for (size_t e = 0; e < enums.size(); ++e) {
    EXPECT_EQ(lib.enums[e].name, enums[e].first);
    ASSERT_EQ(lib.enums[e].constants.size(), enums[e].second.size());
    for (size_t k = 0; k < enums[e].second.size(); ++k) {
      EXPECT_EQ(lib.enums[e].constants[k].name, enums[e].second[k].name);
      EXPECT_EQ(lib.enums[e].constants[k].value, enums[e].second[k].value);
    }
  }
}

}  // namespace
}  // namespace arbora
