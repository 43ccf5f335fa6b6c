#include "Components/Scripting/file_object.h"

#include <limits>
#include <utility>

#include "Base/ascii.h"
#include "Components/Scripting/file_facts.h"
#include "Components/Scripting/path_names.h"
#include "Components/Scripting/scripting_errors.h"

namespace arbora::scripting {

using automation::ErrorOr;
using automation::String;
using automation::TableBuilder;
using automation::TableFor;
using automation::Variant;

namespace {

// The facts of `path` when it is still a file (`folder` false) or a
// folder; else 53 or 76.
ErrorOr<FileFacts> StillThere(const std::filesystem::path& path, bool folder) {
  ErrorOr<FoundEntry> found = LookAt(path);
  if (!found.ok() || found->facts.folder != folder) {
    return folder ? automation::PathNotFound() : errors::FileNotFound();
  }
  return found->facts;
}

String PathText(const std::filesystem::path& path) { return automation::FromUtf8(path.string()); }

// Name, Path, Size and DateLastModified, which both classes declare alike.
template <class Self>
TableBuilder<Self> CommonMembers(TableBuilder<Self> builder) {
  using automation::Type;
  builder.Member("Path", automation::kDispIdValue, Type::String())
      .template Get<&Self::Path>()
      .Member("Name", 1000, Type::String())
      .template Get<&Self::Name>()
      .Member("Size", 1005, Type::Variant())
      .template Get<&Self::Size>()
      .Member("DateLastModified", 1008, Type::Variant())
      .template Get<&Self::DateLastModified>();
  return builder;
}

}  // namespace

Variant SizeValue(uint64_t size) {
  if (size <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    return Variant::Long(static_cast<int32_t>(size));
  }
  return Variant::Double(static_cast<double>(size));
}

ErrorOr<String> FileObject::Name() const { return FileNameOf(PathText(path_)); }
ErrorOr<String> FileObject::Path() const { return PathText(path_); }

ErrorOr<Variant> FileObject::Size() const {
  ARBORA_TRY_ASSIGN(const FileFacts facts, StillThere(path_, false));
  return SizeValue(facts.size);
}

ErrorOr<Variant> FileObject::DateLastModified() const {
  ARBORA_TRY_ASSIGN(const FileFacts facts, StillThere(path_, false));
  return DateOf(facts.modified);
}

ErrorOr<String> FileObject::Type() const {
  const String extension = ExtensionNameOf(PathText(path_));
  if (extension.empty()) return String(u"File");
  String type(extension);
  for (char16_t& c : type) c = base::ToUpperAscii(c);
  return type + u" File";
}

ErrorOr<Ref<TextStreamObject>> FileObject::OpenAsTextStream(std::optional<int32_t> mode,
                                                            std::optional<int32_t> format) {
  return TextStreamObject::Open(path_, mode.value_or(static_cast<int32_t>(IoMode::kForReading)),
                                false, format.value_or(0));
}

const TableFor<FileObject>& FileObject::Table() {
  using automation::Param;
  using automation::Presence;
  using automation::Type;
  static const TableFor<FileObject> table =
      CommonMembers(TableBuilder<FileObject>({.name = "File",
                                              .interface_name = "IFile",
                                              .version = {1, 0},
                                              .creatable = automation::Creatable::kNo}))
          .Member("Type", 1010, Type::String())
          .Get<&FileObject::Type>()
          .Member("OpenAsTextStream", 1100, Type::Interface("ITextStream"),
                  {{"IOMode", Type::Enum("IOMode"), Presence::kOptional},
                   {"Format", Type::Enum("Tristate"), Presence::kOptional}})
          .Method<&FileObject::OpenAsTextStream>()
          .Build();
  return table;
}

ErrorOr<String> FolderObject::Name() const { return FileNameOf(PathText(path_)); }
ErrorOr<String> FolderObject::Path() const { return PathText(path_); }

ErrorOr<Variant> FolderObject::Size() const {
  ARBORA_TRY_ASSIGN(const uint64_t size, FolderSize(path_));
  return SizeValue(size);
}

ErrorOr<Variant> FolderObject::DateLastModified() const {
  ARBORA_TRY_ASSIGN(const FileFacts facts, StillThere(path_, true));
  return DateOf(facts.modified);
}

namespace {
std::vector<std::filesystem::path> PathsOf(std::vector<FoundEntry> entries) {
  std::vector<std::filesystem::path> paths;
  paths.reserve(entries.size());
  for (FoundEntry& entry : entries) paths.push_back(std::move(entry.path));
  return paths;
}
}  // namespace

ErrorOr<Ref<FolderCollection>> FolderObject::SubFolders() const {
  ARBORA_TRY_ASSIGN(FolderListing listing, ListFolder(path_));
  return automation::MakeRef<FolderCollection>(PathsOf(std::move(listing.folders)));
}

ErrorOr<Ref<FileCollection>> FolderObject::Files() const {
  ARBORA_TRY_ASSIGN(FolderListing listing, ListFolder(path_));
  return automation::MakeRef<FileCollection>(PathsOf(std::move(listing.files)));
}

const TableFor<FolderObject>& FolderObject::Table() {
  using automation::Type;
  static const TableFor<FolderObject> table =
      CommonMembers(TableBuilder<FolderObject>({.name = "Folder",
                                                .interface_name = "IFolder",
                                                .version = {1, 0},
                                                .creatable = automation::Creatable::kNo}))
          .Member("SubFolders", 1108, Type::Interface("IFolderCollection"))
          .Get<&FolderObject::SubFolders>()
          .Member("Files", 1109, Type::Interface("IFileCollection"))
          .Get<&FolderObject::Files>()
          .Build();
  return table;
}

}  // namespace arbora::scripting
