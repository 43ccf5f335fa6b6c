#pragma once

// File and Folder: a file or folder at a canonical path inside the allowed
// folders. Their properties are read from the file system at each call, so
// they follow changes; one whose file has gone answers 53 (a file) or 76
// (a folder). Path is the default member.
//
// Used by one page on one thread; nothing is locked.

#include <filesystem>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "Components/Scripting/entry_collection.h"
#include "Components/Scripting/interfaces.h"
#include "Components/Scripting/module.h"
#include "Components/Scripting/text_stream_object.h"

namespace arbora::scripting {

class FileObject final : public automation::DispatchObject<FileObject, IFile> {
 public:
  static const automation::TableFor<FileObject>& Table();
  // REQUIRES: `path` is canonical.
  explicit FileObject(std::filesystem::path path) : path_(std::move(path)) {}

  // The members File and Folder share, public for the table part they share.
  automation::ErrorOr<automation::String> Name() const;
  automation::ErrorOr<automation::String> Path() const;
  automation::ErrorOr<automation::Variant> Size() const;
  automation::ErrorOr<automation::Variant> DateLastModified() const;

 private:
  // The extension in capitals and " File" ("TXT File"), or "File".
  automation::ErrorOr<automation::String> Type() const;
  automation::ErrorOr<Ref<TextStreamObject>> OpenAsTextStream(std::optional<int32_t> mode,
                                                              std::optional<int32_t> format);

  std::filesystem::path path_;
  automation::ModuleLifetime lifetime_{LibraryModule()};
};

class FolderObject final : public automation::DispatchObject<FolderObject, IFolder> {
 public:
  static const automation::TableFor<FolderObject>& Table();
  // REQUIRES: `path` is canonical.
  explicit FolderObject(std::filesystem::path path) : path_(std::move(path)) {}

  automation::ErrorOr<automation::String> Name() const;
  automation::ErrorOr<automation::String> Path() const;
  // Every regular file below it, links not followed.
  automation::ErrorOr<automation::Variant> Size() const;
  automation::ErrorOr<automation::Variant> DateLastModified() const;

 private:
  // The folders and files in it now, by name.
  automation::ErrorOr<Ref<FolderCollection>> SubFolders() const;
  automation::ErrorOr<Ref<FileCollection>> Files() const;

  std::filesystem::path path_;
  automation::ModuleLifetime lifetime_{LibraryModule()};
};

// A byte count as a script number: Long while it fits, else Double.
automation::Variant SizeValue(uint64_t size);

}  // namespace arbora::scripting
