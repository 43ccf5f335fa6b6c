// The library file Scripting.so: its type library, its registration and
// the class factories of Dictionary and FileSystemObject, the two classes
// clients create.

#include "Automation/server_exports.h"
#include "Components/Scripting/dictionary_object.h"
#include "Components/Scripting/entry_collection.h"
#include "Components/Scripting/file_object.h"
#include "Components/Scripting/file_system_object.h"
#include "Components/Scripting/identifiers.h"
#include "Components/Scripting/module.h"
#include "Components/Scripting/text_stream_object.h"

ARBORA_SELF_REGISTER_MARKER();

namespace arbora::scripting {
namespace {

using automation::ClassRecord;
using automation::EnumConstant;
using automation::EnumRecord;
using automation::ReferencedLibrary;
using automation::TypeLibraryRecord;

constexpr EnumConstant kCompareMethod[] = {
    {"BinaryCompare", 0}, {"TextCompare", 1}, {"DatabaseCompare", 2}};
constexpr EnumConstant kIoMode[] = {{"ForReading", 1}, {"ForWriting", 2}, {"ForAppending", 8}};
constexpr EnumConstant kTristate[] = {
    {"TristateTrue", -1}, {"TristateFalse", 0}, {"TristateUseDefault", -2}, {"TristateMixed", -2}};
constexpr EnumRecord kEnums[] = {
    {"CompareMethod", kCompareMethod},
    {"IOMode", kIoMode},
    {"Tristate", kTristate},
};
constexpr ReferencedLibrary kReferences[] = {{"stdole", {2, 0}, "stdole2.tlb"}};

const TypeLibraryRecord& Record() {
  static const ClassRecord classes[] = {
      {ids::kDictionaryClass, &DictionaryObject::Table(), {}, "Scripting.Dictionary", "Apartment"},
      {ids::kFileSystemClass,
       &FileSystemObject::Table(),
       {},
       "Scripting.FileSystemObject",
       "Apartment"},
      {ids::kFolderClass, &FolderObject::Table(), {}, "", "Apartment"},
      {ids::kFileClass, &FileObject::Table(), {}, "", "Apartment"},
      {ids::kFoldersClass, &FolderCollection::Table(), {}, "", "Apartment"},
      {ids::kFilesClass, &FileCollection::Table(), {}, "", "Apartment"},
      {ids::kTextStreamClass, &TextStreamObject::Table(), {}, "", "Apartment"},
  };
  static const TypeLibraryRecord record{"Scripting", ids::kLibrary, {1, 0}, 0,
                                        kReferences, classes,       kEnums};
  return record;
}

}  // namespace
}  // namespace arbora::scripting

ARBORA_SERVER_ENTRY_POINTS(arbora::scripting::Record(), arbora::scripting::LibraryModule());

// Folders, files, their collections and streams come from a
// FileSystemObject, never from a client.
extern "C" ARBORA_SERVER_EXPORT uint32_t DllGetClassObject(const arbora::automation::Guid* clsid,
                                                           const arbora::automation::Guid* iid,
                                                           void** out) {
  using namespace arbora::scripting;
  *out = nullptr;
  using arbora::automation::GetClassFactory;
  if (*clsid == ids::kDictionaryClass) {
    return GetClassFactory<DictionaryObject>(LibraryModule(), *iid, out);
  }
  if (*clsid == ids::kFileSystemClass) {
    return GetClassFactory<FileSystemObject>(LibraryModule(), *iid, out);
  }
  return arbora::automation::ToCode(arbora::automation::errors::ClassNotAvailable(*clsid));
}

// The load entry: builds every class's table while the library is loaded,
// so that a table that does not match its handlers stops the load instead
// of a page later.
__attribute__((constructor)) static void LibraryLoaded() { arbora::scripting::Record(); }
