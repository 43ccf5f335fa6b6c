#pragma once

// The Contents collection of Session and Application, over the values of
// either (StateValues):
//
//   Contents(key)        a value by name (Empty when absent) or position
//   Contents(key) = v    sets it (by reference for an object, where the
//                        owner allows objects at all)
//   Count, Key(i), Remove(key), RemoveAll(), enumerable over the keys
//
// Session and Application answer the same Item on themselves, through the
// same StateValues. Used by the one worker thread running the page; the
// StateValues does any locking between pages.

#include <vector>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "Automation/ref.h"
#include "PageHost/state/value_map.h"

namespace arbora::host {

// What a Contents collection reads and changes; each member applies to the
// owner's current values and fails as the owner does (a session that could
// not be opened, a page that has ended, a value the owner refuses).
class StateValues {
 public:
  virtual ~StateValues() = default;
  virtual automation::ErrorOr<automation::Variant> Get(const automation::Variant& key) = 0;
  // `value` is kept as is (an object by reference). REQUIRES: not missing.
  virtual automation::Status Put(const automation::Variant& key,
                                 const automation::Variant& value) = 0;
  virtual automation::Status Remove(const automation::Variant& key) = 0;
  virtual automation::Status RemoveAll() = 0;
  virtual automation::ErrorOr<int32_t> Count() = 0;
  virtual automation::ErrorOr<automation::String> Key(int32_t index) = 0;
  // The keys as they stand now, for an enumerator.
  virtual automation::ErrorOr<std::vector<automation::String>> Keys() = 0;
};

class ContentsObject final : public automation::DispatchObject<ContentsObject> {
 public:
  // REQUIRES: `values` outlives this object's use by the page (its owner
  // makes the values refuse everything once the page is over).
  explicit ContentsObject(StateValues* values) : values_(values) {}
  static const automation::TableFor<ContentsObject>& Table();

 private:
  automation::ErrorOr<automation::Variant> Item(const automation::Variant& key);
  automation::Status SetItem(const automation::Variant& key, const automation::Variant& value);
  automation::ErrorOr<int32_t> Count();
  automation::ErrorOr<automation::String> Key(int32_t index);
  automation::Status Remove(const automation::Variant& key);
  automation::Status RemoveAll();
  automation::ErrorOr<automation::Ref<automation::IUnknown>> NewEnum();

  StateValues* values_;
};

// The enumerator of `keys`, for Contents and for Session and Application
// themselves.
automation::Ref<automation::IUnknown> KeyEnumerator(std::vector<automation::String> keys);

}  // namespace arbora::host
