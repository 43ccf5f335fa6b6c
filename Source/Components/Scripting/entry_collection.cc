#include "Components/Scripting/entry_collection.h"

#include <algorithm>

#include "Automation/errors.h"
#include "Automation/file_access.h"
#include "Base/ascii.h"
#include "Components/Scripting/file_object.h"
#include "Components/Scripting/scripting_errors.h"

namespace arbora::scripting {

using automation::ErrorOr;
using automation::Variant;

namespace {

template <EntryKind kKind>
Ref<automation::IDispatch> ElementAt(const std::filesystem::path& path) {
  if constexpr (kKind == EntryKind::kFolders) {
    return automation::MakeRef<FolderObject>(path);
  } else {
    return automation::MakeRef<FileObject>(path);
  }
}

// The elements, made only as the enumerator reaches them.
template <EntryKind kKind>
class ElementSequence final : public automation::VariantSequence {
 public:
  explicit ElementSequence(std::vector<std::filesystem::path> paths) : paths_(std::move(paths)) {}
  size_t Size() const override { return paths_.size(); }
  Variant At(size_t index) const override {
    return Variant::Object(ElementAt<kKind>(paths_[index]));
  }

 private:
  std::vector<std::filesystem::path> paths_;
};

}  // namespace

template <EntryKind kKind>
ErrorOr<Ref<automation::IDispatch>> EntryCollection<kKind>::Item(const Variant& name) const {
  ARBORA_TRY_ASSIGN(const automation::String wanted, automation::ToString(name));
  const std::string utf8 = automation::ToUtf8(wanted);
  auto found = std::find_if(paths_.begin(), paths_.end(),
                            [&](const auto& path) { return path.filename() == utf8; });
  if (found == paths_.end()) {
    found = std::find_if(paths_.begin(), paths_.end(), [&](const auto& path) {
      return base::EqualsIgnoringAsciiCase(path.filename().string(), utf8);
    });
  }
  if (found == paths_.end()) {
    return kKind == EntryKind::kFolders ? automation::PathNotFound() : errors::FileNotFound();
  }
  return ElementAt<kKind>(*found);
}

template <EntryKind kKind>
ErrorOr<Ref<automation::IEnumVariant>> EntryCollection<kKind>::NewEnum() const {
  return automation::MakeEnumerator(std::make_shared<ElementSequence<kKind>>(paths_));
}

template <EntryKind kKind>
const automation::TableFor<EntryCollection<kKind>>& EntryCollection<kKind>::Table() {
  using automation::Passing;
  using automation::Presence;
  using automation::Type;
  constexpr bool kFolders = kKind == EntryKind::kFolders;
  static const automation::TableFor<EntryCollection> table =
      automation::TableBuilder<EntryCollection>(
          {.name = kFolders ? "Folders" : "Files",
           .interface_name = kFolders ? "IFolderCollection" : "IFileCollection",
           .version = {1, 0},
           .creatable = automation::Creatable::kNo})
          .Member("Item", automation::kDispIdValue, Type::Interface(kFolders ? "IFolder" : "IFile"),
                  {{"Key", Type::Variant(), Presence::kRequired, Passing::kByReference}})
          .template Get<&EntryCollection::Item>()
          .Member("Count", 1, Type::Long())
          .template Get<&EntryCollection::Count>()
          .Member("_NewEnum", automation::kDispIdNewEnum, Type::Unknown())
          .Hidden()
          .template Get<&EntryCollection::NewEnum>()
          .Build();
  return table;
}

template class EntryCollection<EntryKind::kFolders>;
template class EntryCollection<EntryKind::kFiles>;

}  // namespace arbora::scripting
