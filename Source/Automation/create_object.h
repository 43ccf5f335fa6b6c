#pragma once

// Creating objects of registered classes: what a script's CreateObject
// does.

#include <string_view>

#include "Automation/dispatch.h"
#include "Automation/dispatch_table.h"
#include "Automation/guid.h"
#include "Automation/ref.h"
#include "Automation/status.h"
#include "Automation/text.h"

namespace arbora::automation {

// A new object of the class `class_name` names: a class identifier in
// braces ("{...}"), else a prog id (compared without regard to letter case).
// The class is looked up in the registry in force (RegistryLocation()), its
// library loaded on first use (see LoadServerLibrary), and the library's
// factory for the class asked for a new object's IDispatch. Each call makes
// a new, independent object; the caller holds its one reference. The object
// belongs to the calling thread (apartment model). Thread-safe.
// The registry's answer for a class is kept for the process and used again
// while the location in force and its file stay as they were; a change to
// either (another process registering or unregistering included) is seen by
// the next call. Failures are not kept.
// Errors: invalid-class-string for an unknown prog id or a malformed class
// identifier; class-not-registered for an unknown class identifier;
// module-not-found when the registered library file cannot be loaded;
// bad-exe-format, naming the file, when it is not a loadable library of
// this machine or is cut short; entry-point-not-found; class-not-available when the library's
// factory refuses the class; the registry's own failures; whatever the factory reports.
ErrorOr<Ref<IDispatch>> CreateObject(StringView class_name);

// What a class's registration says of it, found without making an object.
struct ClassDescription {
  Guid clsid;
  // Its default interface's description: what every object of the class
  // gives as TypeInfo(). Lives until the process ends.
  const DispatchTable* table = nullptr;
  // As registered: "Apartment" (used by one thread at a time), "Both" or
  // "Free" (usable from any thread at once); empty when none was given.
  // Lives until the process ends.
  std::string_view threading_model;
};

// The class `class_name` names, as CreateObject takes it, looked up as
// CreateObject does (the same cache; its library loaded). Errors:
// CreateObject's up to loading the library; class-not-registered when the
// library does not describe the class. Thread-safe.
ErrorOr<ClassDescription> DescribeClass(StringView class_name);

}  // namespace arbora::automation
