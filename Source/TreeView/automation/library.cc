// The library file Arbora.so: its type library, its registration and the
// class factory of ASPTreeView, the one class clients create.

#include "Automation/server_exports.h"
#include "TreeView/automation/identifiers.h"
#include "TreeView/automation/module.h"
#include "TreeView/automation/tree_view_object.h"

ARBORA_SELF_REGISTER_MARKER();

namespace arbora {
namespace {

using automation::ClassRecord;
using automation::EnumConstant;
using automation::EnumRecord;
using automation::ReferencedLibrary;
using automation::TypeLibraryRecord;

constexpr EnumConstant kRelationship[] = {{"tvwChild", tvwChild}};
constexpr EnumConstant kLineStyle[] = {{"tvwTreeLines", tvwTreeLines},
                                       {"tvwRootLines", tvwRootLines}};
constexpr EnumConstant kStyle[] = {
    {"tvwTextOnly", tvwTextOnly},
    {"tvwPictureText", tvwPictureText},
    {"tvwPlusMinusText", tvwPlusMinusText},
    {"tvwPlusPictureText", tvwPlusPictureText},
    {"tvwTreelinesText", tvwTreelinesText},
    {"tvwTreelinesPictureText", tvwTreelinesPictureText},
    {"tvwTreelinesPlusMinusText", tvwTreelinesPlusMinusText},
    {"tvwTreelinesPlusMinusPictureText", tvwTreelinesPlusMinusPictureText},
};
constexpr EnumRecord kEnums[] = {
    {"ASPCCTreeRelationship", kRelationship},
    {"ASPCCTreeLineStyle", kLineStyle},
    {"ASPCCTreeStyle", kStyle},
};
constexpr ReferencedLibrary kReferences[] = {
    {"stdole", {2, 0}, "stdole2.tlb"},
    {"ASPTypeLibrary", {2, 0}, "ASP.DLL"},
};
constexpr automation::Guid kTreeViewAliases[] = {ids::kTreeViewInterfaceV0,
                                                 ids::kTreeViewInterfaceV1};

const TypeLibraryRecord& Record() {
  static const ClassRecord classes[] = {
      {ids::kTreeViewClass, &TreeViewObject::Table(), kTreeViewAliases, "Arbora.ASPTreeView",
       "Apartment"},
      {ids::kNodesClass, &NodesObject::Table(), {}, "", "Apartment"},
      {ids::kNodeClass, &NodeObject::Table(), {}, "", "Apartment"},
  };
  static const TypeLibraryRecord record{"Arbora",    ids::kLibrary, {6, 2}, 0,
                                        kReferences, classes,       kEnums};
  return record;
}

}  // namespace
}  // namespace arbora

using arbora::automation::Guid;
using arbora::automation::ToCode;

ARBORA_SERVER_ENTRY_POINTS(arbora::Record(), arbora::LibraryModule());

// Only ASPTreeView has a factory: collections and nodes come from a tree
// view, never from a client.
extern "C" ARBORA_SERVER_EXPORT uint32_t DllGetClassObject(const Guid* clsid, const Guid* iid,
                                                           void** out) {
  *out = nullptr;
  if (*clsid != arbora::ids::kTreeViewClass) {
    return ToCode(arbora::automation::errors::ClassNotAvailable(*clsid));
  }
  return arbora::automation::GetClassFactory<arbora::TreeViewObject>(arbora::LibraryModule(), *iid,
                                                                     out);
}

// The load entry: builds the three classes' tables while the library is
// loaded, so that a table that does not match its handlers stops the load
// instead of a page later. Unloading needs no step: the library keeps no
// state beyond its object count, which must be zero by then.
__attribute__((constructor)) static void LibraryLoaded() { arbora::Record(); }
