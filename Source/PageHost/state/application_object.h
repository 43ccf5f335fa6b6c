#pragma once

// The page's Application object, over the site's ApplicationState:
//
//   Application(key) / Application(key) = v, Contents (as Session's)
//   Lock(), Unlock()   see application_state.h; the page's hold ends with
//                      the page at the latest (End)
//   StaticObjects      the global file's application-scope objects (see
//                      declared_objects.h)
//
// Used by the one worker thread running the page.

#include <memory>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "PageHost/state/application_state.h"
#include "PageHost/state/contents_object.h"
#include "PageHost/state/declared_objects.h"

namespace arbora::host {

class ApplicationObject final : public automation::DispatchObject<ApplicationObject>,
                                private StateValues {
 public:
  // REQUIRES: `declared` outlives this object's use by the page.
  ApplicationObject(std::shared_ptr<ApplicationState> state, PageDeclaredObjects& declared);
  static const automation::TableFor<ApplicationObject>& Table();

  // The page is over: its lock is released and every member fails.
  void End();

 private:
  automation::ErrorOr<automation::Variant> Item(const automation::Variant& key);
  automation::Status SetItem(const automation::Variant& key, const automation::Variant& value);
  automation::ErrorOr<automation::Ref<automation::IDispatch>> Contents();
  automation::Status Lock();
  automation::Status Unlock();
  automation::ErrorOr<automation::Ref<automation::IDispatch>> StaticObjects();

  // StateValues
  automation::ErrorOr<automation::Variant> Get(const automation::Variant& key) override;
  automation::Status Put(const automation::Variant& key, const automation::Variant& value) override;
  automation::Status Remove(const automation::Variant& key) override;
  automation::Status RemoveAll() override;
  automation::ErrorOr<int32_t> Count() override;
  automation::ErrorOr<automation::String> Key(int32_t index) override;
  automation::ErrorOr<std::vector<automation::String>> Keys() override;

  // The state, or page-over once the page has ended.
  automation::ErrorOr<ApplicationState*> State();

  std::shared_ptr<ApplicationState> state_;  // null once ended
  PageDeclaredObjects& declared_;
  automation::Ref<ContentsObject> contents_;
};

}  // namespace arbora::host
