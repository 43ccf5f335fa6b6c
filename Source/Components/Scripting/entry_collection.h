#pragma once

// Folders and Files: the sub folders or the files of a folder, as they were
// when the collection was made, in name order. Item(name) finds one by its
// exact name, else by its name without regard to ASCII letter case (pages
// written for a file system that ignores case name files loosely).
//
// Used by one page on one thread; nothing is locked.

#include <filesystem>
#include <vector>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "Automation/enumerator.h"
#include "Components/Scripting/interfaces.h"
#include "Components/Scripting/module.h"

namespace arbora::scripting {

enum class EntryKind : uint8_t { kFolders, kFiles };

template <EntryKind kKind>
class EntryCollection final
    : public automation::DispatchObject<
          EntryCollection<kKind>,
          std::conditional_t<kKind == EntryKind::kFolders, IFolderCollection, IFileCollection>> {
 public:
  static const automation::TableFor<EntryCollection>& Table();
  // REQUIRES: every path is canonical.
  explicit EntryCollection(std::vector<std::filesystem::path> paths) : paths_(std::move(paths)) {}

 private:
  automation::ErrorOr<int32_t> Count() const { return static_cast<int32_t>(paths_.size()); }
  // 76 (folders) or 53 (files) for a name not in the collection.
  automation::ErrorOr<Ref<automation::IDispatch>> Item(const automation::Variant& name) const;
  automation::ErrorOr<Ref<automation::IEnumVariant>> NewEnum() const;

  std::vector<std::filesystem::path> paths_;
  automation::ModuleLifetime lifetime_{LibraryModule()};
};

using FolderCollection = EntryCollection<EntryKind::kFolders>;
using FileCollection = EntryCollection<EntryKind::kFiles>;

}  // namespace arbora::scripting
