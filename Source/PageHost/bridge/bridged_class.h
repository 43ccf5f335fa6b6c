#pragma once

// Internal to the bridge: what it knows of one class of Automation objects,
// a class being the dispatch table its objects describe themselves by
// (IDispatch::TypeInfo). The table is immutable and outlives every object
// of the class, so the bridge asks it once per name instead of asking each
// object at each access: a script's spelling of a name (`Add`, `add`, `ADD`
// are three) is resolved on first use and kept in a name cache, an engine
// object from spelling to member whose lookups cost what a property read
// costs. How each member is used (read, called, or both) is worked out
// once, from its entries.
//
// The cache holds names and numbers only: no object, nothing of a page a
// later page could see. It lives in the heap stash, out of scripts' reach,
// and holds at most kMaxSpellings spellings; past that, names are resolved
// without being kept. Objects without type information have no class:
// each access asks the object itself (dispatch_traps.cc).
//
// Used by the one thread running the heap; nothing is locked.

#include <cstddef>
#include <utility>
#include <vector>

#include "Automation/dispatch.h"
#include "Automation/dispatch_table.h"
#include "Automation/status.h"
#include "duktape.h"

namespace arbora::host::bridge {

// What reading a member gives.
enum class Reading {
  kFunction,   // a method: it must be called
  kReference,  // a get with parameters: it may be called or used as a value
  kValue,      // it is read now
  kNone,       // it cannot be read
  kUnknown,    // no type information for it: find out by trying
};

// A member as a script uses it.
struct ScriptMember {
  automation::DispId id = automation::kDispIdUnknown;
  Reading reading = Reading::kUnknown;
  // Known from type information only; for kUnknown both are guesses to try.
  bool has_set = false;  // assigned an object, it takes it by reference
  bool known = false;    // has_set comes from type information
};

// What a name means to an object.
struct Resolution {
  enum class Kind {
    kMember,
    kToString,  // the default value as text
    kValueOf,   // the default value as it is
    kFailure,   // `status` says why: the unknown-name error for a name it lacks
  };
  Kind kind = Kind::kFailure;
  ScriptMember member;        // for kMember
  automation::Status status;  // for kFailure

  static Resolution Of(ScriptMember member) { return {Kind::kMember, member, {}}; }
  static Resolution Conversion(Kind kind) { return {kind, {}, {}}; }
  static Resolution Failure(automation::Status status) {
    return {Kind::kFailure, {}, std::move(status)};
  }
};

class BridgedClass {
 public:
  static constexpr size_t kMaxSpellings = 1024;

  // The class described by `table`; `names` is its name cache, an empty
  // bare object that the caller keeps alive for the class's life.
  BridgedClass(const automation::DispatchTable& table, void* names);
  BridgedClass(const BridgedClass&) = delete;
  BridgedClass& operator=(const BridgedClass&) = delete;

  // What the name at `key` (a string, not a symbol) means. Fails with the
  // unknown-name error for a name the class does not have.
  Resolution Resolve(duk_context* ctx, duk_idx_t key);
  // The member called `name`, the conversions' names included, without the
  // cache. Fails as Resolve does.
  Resolution ResolveMember(automation::StringView name) const;

 private:
  // The cache's numbers for the two conversions; members are numbered by
  // their position in the table, from 0.
  static constexpr int kToStringEntry = -1;
  static constexpr int kValueOfEntry = -2;

  // The entry for the name at `key`, from the table. REQUIRES: not cached.
  automation::ErrorOr<int> Look(duk_context* ctx, duk_idx_t key) const;
  // The entry of the member called `name`.
  automation::ErrorOr<int> MemberEntry(automation::StringView name) const;
  Resolution FromEntry(int entry) const;

  const automation::DispatchTable& table_;
  std::vector<ScriptMember> members_;  // parallel to table_.members()
  void* names_;
  size_t spellings_ = 0;
};

}  // namespace arbora::host::bridge
