#pragma once

// Internal to the JavaScript engine: what a reused heap must look like
// again before the next page runs in it, and the checks that tell whether
// it does. These reach into the engine's own object layout, so they are
// compiled inside the engine's translation unit (engine_unit.cc.in) and
// tied to its version.
//
// An image holds, for a set of objects, everything a script can change
// about each of them: its property table (keys, values, attributes, in the
// engine's own layout), its prototype, its extensibility and, for arrays,
// their length. Comparing an object with its image is a byte comparison,
// so checking the few thousand objects of a heap's built-ins costs a few
// microseconds; any difference at all (even one a script cannot see, such
// as the engine compacting a table after running out of memory) counts as
// a change, which errs on the side of a fresh heap.
//
// Objects are compared in the order they were found from the image's
// roots, so an object is only read after the object that keeps it alive
// has been found unchanged; a changed image is never read further.
//
// Every function here runs on the thread that owns the heap; the ones that
// may raise script errors say so and must run inside a protected call.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "duktape.h"

namespace arbora::host {

class HeapImage {
 public:
  // The heap's built-ins as they are now: every object reachable from
  // them, the global object included. The global object is kept apart, by
  // property, because every page changes it (see RestoreGlobal). May
  // raise (no memory); the values of the global's properties are kept alive
  // in the heap stash so that they can be put back.
  static HeapImage OfBuiltins(duk_context* ctx);

  // The objects reachable from the value at `index`, leaving out those in
  // `known`; for the functions a page is loaded as, whose own properties a
  // script can reach (arguments.callee). Does not raise.
  static HeapImage OfValue(duk_context* ctx, duk_idx_t index, const HeapImage& known);

  // Whether every object but the global object is as it was.
  bool Unchanged(duk_context* ctx) const;

  // Puts the global object's own properties back as they were: deletes
  // the ones added, restores the ones changed or deleted. False when that
  // cannot be done exactly (the global object was made non-extensible or
  // given another prototype, or has indexed properties). May raise.
  bool RestoreGlobal(duk_context* ctx) const;

 private:
  struct ObjectState {
    void* object;
    void* prototype;
    uint32_t flags;
    uint32_t array_length;
    uint32_t entry_size;
    uint32_t entry_next;
    uint32_t array_size;
    uint32_t hash_size;
    // The property table as the engine keeps it.
    std::vector<unsigned char> table;
  };
  // One own property of the global object.
  struct GlobalProperty {
    uint8_t flags;
    // The engine's value (or getter and setter) of the property, as bytes.
    unsigned char value[16];
  };

  static ObjectState Capture(void* heap, void* object);
  static bool Same(void* heap, const ObjectState& state);
  void CaptureReachable(duk_context* ctx, std::vector<void*> pending, const HeapImage* known);
  bool Contains(void* object) const { return index_.count(object) != 0; }

  // In the order found; the global object, when there, is not among them.
  std::vector<ObjectState> objects_;
  std::unordered_map<void*, size_t> index_;
  void* global_ = nullptr;
  void* global_prototype_ = nullptr;
  uint32_t global_flags_ = 0;
  // By key (the engine's interned string).
  std::unordered_map<void*, GlobalProperty> global_properties_;
};

// Whether the function at `index`, a compiled function, refers to its
// `arguments` object or may call eval directly. Does not raise.
bool UsesArgumentsOrEval(duk_context* ctx, duk_idx_t index);

}  // namespace arbora::host
