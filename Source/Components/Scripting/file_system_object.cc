#include "Components/Scripting/file_system_object.h"

#include <sys/stat.h>

#include <cerrno>

#include "Automation/file_access.h"
#include "Components/Scripting/file_facts.h"
#include "Components/Scripting/path_names.h"
#include "Components/Scripting/scripting_errors.h"

namespace arbora::scripting {

using automation::Param;
using automation::Presence;
using automation::Status;
using automation::TableBuilder;
using automation::TableFor;
using automation::Type;

namespace {
// What a path names when it names a file (`folder` false) or a folder.
automation::ErrorOr<FoundEntry> Expect(const automation::String& path, bool folder) {
  automation::ErrorOr<FoundEntry> found = LookAt(FileSystemPathOf(path));
  const Status missing = folder ? automation::PathNotFound() : errors::FileNotFound();
  if (!found.ok()) {
    const Status s = std::move(found).status();
    // Outside stays a refusal; every other failure means nothing is there.
    return s.number() == automation::PermissionDenied().number() ? s : missing;
  }
  if (found->facts.folder != folder) return missing;
  return found;
}
}  // namespace

automation::ErrorOr<Ref<FolderObject>> FileSystemObject::GetFolder(const String& path) {
  ARBORA_TRY_ASSIGN(FoundEntry found, Expect(path, true));
  return automation::MakeRef<FolderObject>(std::move(found.path));
}

automation::ErrorOr<Ref<FileObject>> FileSystemObject::GetFile(const String& path) {
  ARBORA_TRY_ASSIGN(FoundEntry found, Expect(path, false));
  return automation::MakeRef<FileObject>(std::move(found.path));
}

automation::ErrorOr<bool> FileSystemObject::FileExists(const String& path) {
  return Expect(path, false).ok();
}

automation::ErrorOr<bool> FileSystemObject::FolderExists(const String& path) {
  return Expect(path, true).ok();
}

automation::ErrorOr<Ref<TextStreamObject>> FileSystemObject::OpenTextFile(
    const String& path, std::optional<int32_t> mode, std::optional<bool> create,
    std::optional<int32_t> format) {
  return TextStreamObject::Open(FileSystemPathOf(path),
                                mode.value_or(static_cast<int32_t>(IoMode::kForReading)),
                                create.value_or(false), format.value_or(0));
}

automation::ErrorOr<Ref<TextStreamObject>> FileSystemObject::CreateTextFile(
    const String& path, std::optional<bool> overwrite, std::optional<bool> unicode) {
  return TextStreamObject::Create(FileSystemPathOf(path), overwrite.value_or(true),
                                  unicode.value_or(false));
}

Status FileSystemObject::DeleteFile(const String& path, std::optional<bool>) {
  return RemoveFile(FileSystemPathOf(path));
}

automation::ErrorOr<Ref<FolderObject>> FileSystemObject::CreateFolder(const String& path) {
  ARBORA_TRY_ASSIGN(automation::AllowedEntry entry,
                    automation::OpenAllowedEntry(FileSystemPathOf(path)));
  if (::mkdirat(entry.folder.get(), entry.name.c_str(), 0777) != 0) {
    return errno == ENOENT ? automation::PathNotFound() : errors::FromErrno(errno);
  }
  return automation::MakeRef<FolderObject>(std::move(entry.path));
}

automation::ErrorOr<automation::String> FileSystemObject::GetAbsolutePathName(const String& path) {
  ARBORA_TRY_ASSIGN(const std::filesystem::path resolved,
                    automation::ResolveAllowedPath(FileSystemPathOf(path)));
  return automation::FromUtf8(resolved.string());
}

automation::ErrorOr<automation::String> FileSystemObject::GetFileName(const String& path) {
  return FileNameOf(path);
}
automation::ErrorOr<automation::String> FileSystemObject::GetBaseName(const String& path) {
  return BaseNameOf(path);
}
automation::ErrorOr<automation::String> FileSystemObject::GetExtensionName(const String& path) {
  return ExtensionNameOf(path);
}
automation::ErrorOr<automation::String> FileSystemObject::GetParentFolderName(const String& path) {
  return ParentFolderNameOf(path);
}
automation::ErrorOr<automation::String> FileSystemObject::BuildPath(const String& path,
                                                                    const String& name) {
  return BuildPathOf(path, name);
}

const TableFor<FileSystemObject>& FileSystemObject::Table() {
  const Param path{"Path", Type::String()};
  auto optional = [](const char* name, Type type) {
    return Param{name, std::move(type), Presence::kOptional};
  };
  static const TableFor<FileSystemObject> table =
      TableBuilder<FileSystemObject>({.name = "FileSystemObject",
                                      .interface_name = "IFileSystem",
                                      .version = {1, 0},
                                      .creatable = automation::Creatable::kYes})
          .Member("BuildPath", 0x2710, Type::String(), {path, {"Name", Type::String()}})
          .Method<&FileSystemObject::BuildPath>()
          .Member("GetParentFolderName", 0x2712, Type::String(), {path})
          .Method<&FileSystemObject::GetParentFolderName>()
          .Member("GetFileName", 0x2713, Type::String(), {path})
          .Method<&FileSystemObject::GetFileName>()
          .Member("GetBaseName", 0x2714, Type::String(), {path})
          .Method<&FileSystemObject::GetBaseName>()
          .Member("GetExtensionName", 0x2715, Type::String(), {path})
          .Method<&FileSystemObject::GetExtensionName>()
          .Member("GetAbsolutePathName", 0x2716, Type::String(), {path})
          .Method<&FileSystemObject::GetAbsolutePathName>()
          .Member("FileExists", 0x2718, Type::Boolean(), {{"FileSpec", Type::String()}})
          .Method<&FileSystemObject::FileExists>()
          .Member("FolderExists", 0x2719, Type::Boolean(), {{"FolderSpec", Type::String()}})
          .Method<&FileSystemObject::FolderExists>()
          .Member("GetFile", 0x271B, Type::Interface("IFile"), {{"FilePath", Type::String()}})
          .Method<&FileSystemObject::GetFile>()
          .Member("GetFolder", 0x271C, Type::Interface("IFolder"), {{"FolderPath", Type::String()}})
          .Method<&FileSystemObject::GetFolder>()
          .Member("DeleteFile", 0x4B0, Type::None(),
                  {{"FileSpec", Type::String()}, optional("Force", Type::Boolean())})
          .Method<&FileSystemObject::DeleteFile>()
          .Member("CreateFolder", 0x4B8, Type::Interface("IFolder"), {path})
          .Method<&FileSystemObject::CreateFolder>()
          .Member("CreateTextFile", 0x44D, Type::Interface("ITextStream"),
                  {{"FileName", Type::String()},
                   optional("Overwrite", Type::Boolean()),
                   optional("Unicode", Type::Boolean())})
          .Method<&FileSystemObject::CreateTextFile>()
          .Member("OpenTextFile", 0x44C, Type::Interface("ITextStream"),
                  {{"FileName", Type::String()},
                   optional("IOMode", Type::Enum("IOMode")),
                   optional("Create", Type::Boolean()),
                   optional("Format", Type::Enum("Tristate"))})
          .Method<&FileSystemObject::OpenTextFile>()
          .Build();
  return table;
}

}  // namespace arbora::scripting
