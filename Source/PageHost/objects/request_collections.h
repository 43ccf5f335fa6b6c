#pragma once

// The collection objects Request hands out over a ParameterList (used by
// the page objects only, not by the layers above them):
//
// RequestValues, the values of one name: its default member Item() gives
// them joined by ", " (empty text for a name that is absent), Item(i) the
// i-th (from 1), Count how many, and the enumerator each in turn.
//
// RequestCollection, every name: Item() gives the collection's own text
// (the raw query string, say), Item(name) the RequestValues of a name
// (empty ones for an absent name), Item(i) those of the i-th name, Key(i)
// the i-th name itself; Count is the number of names and the enumerator
// yields the names. A number selects by position; any other key is read
// as a name.
//
// Both share their list, which never changes, with the Request object
// that made them; like every page object they are used by the one worker
// thread running the page.

#include <memory>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "PageHost/objects/parameter_list.h"

namespace arbora::host {

class ValueListObject final : public automation::DispatchObject<ValueListObject> {
 public:
  // REQUIRES: `parameter` is null (an absent name) or points into *list.
  ValueListObject(std::shared_ptr<const ParameterList> list, const Parameter* parameter)
      : list_(std::move(list)), parameter_(parameter) {}
  static const automation::TableFor<ValueListObject>& Table();

 private:
  automation::ErrorOr<automation::Variant> Item(const automation::Variant& index);
  automation::ErrorOr<int32_t> Count();
  automation::ErrorOr<automation::Ref<automation::IUnknown>> NewEnum();

  std::shared_ptr<const ParameterList> list_;  // keeps *parameter_ alive
  const Parameter* parameter_;
};

class ParameterCollectionObject final
    : public automation::DispatchObject<ParameterCollectionObject> {
 public:
  ParameterCollectionObject(std::shared_ptr<const ParameterList> list, automation::String text)
      : list_(std::move(list)), text_(std::move(text)) {}
  static const automation::TableFor<ParameterCollectionObject>& Table();

  // The values of `name`: empty ones when the name is absent.
  automation::Ref<ValueListObject> Values(automation::StringView name) const;
  // The default member, as described above. Errors: subscript-out-of-range
  // for a position past the names; a key's own conversion errors.
  automation::ErrorOr<automation::Variant> Item(const automation::Variant& key);
  const ParameterList& list() const { return *list_; }

 private:
  automation::ErrorOr<int32_t> Count();
  automation::ErrorOr<automation::String> Key(int32_t index);
  automation::ErrorOr<automation::Ref<automation::IUnknown>> NewEnum();

  std::shared_ptr<const ParameterList> list_;
  automation::String text_;
};

}  // namespace arbora::host
