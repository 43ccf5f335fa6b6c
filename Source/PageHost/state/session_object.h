#pragma once

// The page's Session object, over its PageSessionState:
//
//   Session(key) / Session(key) = v  a value (Contents' Item)
//   Contents                         the values as a collection
//   SessionID                        the id its cookie carries
//   Timeout                          minutes of idleness before it ends
//   Abandon()                        ends it when the page ends; the page
//                                    still sees its values until then
//   CodePage, LCID                   kept with the session for its pages
//   StaticObjects                    the global file's session-scope
//                                    objects (see declared_objects.h)
//
// Every member but Abandon opens the session, making it if need be. Used by
// the one worker thread running the page.

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "PageHost/state/contents_object.h"
#include "PageHost/state/declared_objects.h"
#include "PageHost/state/page_session_state.h"

namespace arbora::host {

class SessionObject final : public automation::DispatchObject<SessionObject> {
 public:
  // REQUIRES: `state` and `declared` outlive this object's use by the page.
  SessionObject(PageSessionState& state, PageDeclaredObjects& declared);
  static const automation::TableFor<SessionObject>& Table();

 private:
  automation::ErrorOr<automation::Variant> Item(const automation::Variant& key);
  automation::Status SetItem(const automation::Variant& key, const automation::Variant& value);
  automation::ErrorOr<automation::Ref<automation::IDispatch>> Contents();
  automation::ErrorOr<automation::String> SessionID();
  automation::ErrorOr<int32_t> Timeout();
  automation::Status SetTimeout(int32_t minutes);
  automation::Status Abandon();
  automation::ErrorOr<int32_t> CodePage();
  automation::Status SetCodePage(int32_t value);
  automation::ErrorOr<int32_t> LCID();
  automation::Status SetLCID(int32_t value);
  automation::ErrorOr<automation::Ref<automation::IDispatch>> StaticObjects();

  PageSessionState& state_;
  PageDeclaredObjects& declared_;
  automation::Ref<ContentsObject> contents_;
};

}  // namespace arbora::host
