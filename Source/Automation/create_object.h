#pragma once

// Creating objects of registered classes: what a script's CreateObject
// does.

#include "Automation/dispatch.h"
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

}  // namespace arbora::automation
