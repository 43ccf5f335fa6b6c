#pragma once

// The dispatch interfaces of the library: IDictionary, IFileSystem,
// IFolder, IFile, IFolderCollection, IFileCollection and ITextStream in the
// type library. They add nothing to IDispatch but their identifiers.

#include "Automation/dispatch.h"
#include "Automation/ref.h"
#include "Components/Scripting/identifiers.h"

namespace arbora::scripting {

// The library's one owning pointer, by its short name.
using automation::Ref;

template <const automation::Guid& kInterfaceId>
class DispatchInterface : public automation::IDispatch {
 public:
  static constexpr automation::Guid kIid = kInterfaceId;

 protected:
  ~DispatchInterface() = default;
};

using IDictionary = DispatchInterface<ids::kDictionaryInterface>;
using IFileSystem = DispatchInterface<ids::kFileSystemInterface>;
using IFolder = DispatchInterface<ids::kFolderInterface>;
using IFile = DispatchInterface<ids::kFileInterface>;
using IFolderCollection = DispatchInterface<ids::kFoldersInterface>;
using IFileCollection = DispatchInterface<ids::kFilesInterface>;
using ITextStream = DispatchInterface<ids::kTextStreamInterface>;

}  // namespace arbora::scripting
