#pragma once

// Scripting.FileSystemObject: files and folders by path, confined to the
// folders the server allows (Automation/file_access.h). A path outside
// them is refused with 70 "Permission denied", except by FileExists and
// FolderExists, which answer False: to a page nothing exists out there.
// Paths are read as path_names.h describes ("\" separates too); a relative
// path is taken against the first allowed folder.
//
// Used by one page on one thread; nothing is locked, and the object itself
// holds no state.

#include <optional>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "Components/Scripting/file_object.h"
#include "Components/Scripting/interfaces.h"
#include "Components/Scripting/module.h"
#include "Components/Scripting/text_stream_object.h"

namespace arbora::scripting {

class FileSystemObject final : public automation::DispatchObject<FileSystemObject, IFileSystem> {
 public:
  static const automation::TableFor<FileSystemObject>& Table();

 private:
  using String = automation::String;
  template <class T>
  using ErrorOr = automation::ErrorOr<T>;

  // 76 when no folder is there.
  ErrorOr<Ref<FolderObject>> GetFolder(const String& path);
  // 53 when no file is there.
  ErrorOr<Ref<FileObject>> GetFile(const String& path);
  ErrorOr<bool> FileExists(const String& path);
  ErrorOr<bool> FolderExists(const String& path);
  ErrorOr<Ref<TextStreamObject>> OpenTextFile(const String& path, std::optional<int32_t> mode,
                                              std::optional<bool> create,
                                              std::optional<int32_t> format);
  ErrorOr<Ref<TextStreamObject>> CreateTextFile(const String& path, std::optional<bool> overwrite,
                                                std::optional<bool> unicode);
  // 53 when no file is there (a folder included); a link is removed, not
  // what it leads to. Force is accepted and has no effect: permissions are
  // the server process's own.
  automation::Status DeleteFile(const String& path, std::optional<bool> force);
  // 58 when something is there already.
  ErrorOr<Ref<FolderObject>> CreateFolder(const String& path);
  // The canonical path, where it is allowed.
  ErrorOr<String> GetAbsolutePathName(const String& path);

  ErrorOr<String> GetFileName(const String& path);
  ErrorOr<String> GetBaseName(const String& path);
  ErrorOr<String> GetExtensionName(const String& path);
  ErrorOr<String> GetParentFolderName(const String& path);
  ErrorOr<String> BuildPath(const String& path, const String& name);

  automation::ModuleLifetime lifetime_{LibraryModule()};
};

}  // namespace arbora::scripting
