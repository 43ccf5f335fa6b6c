#pragma once

// The page's Server object:
//
//   CreateObject(progid)  a new object of a registered class, through the
//                         runtime's registry (see Automation/create_object.h)
//   HTMLEncode(text)      text made safe for markup (see text_encoding.h)
//   URLEncode(text)       text made safe for a query string
//   MapPath(path)         the physical path of a virtual one (see map_path.h)
//   ScriptTimeout         seconds the page may run, counted from its start
//                         (see ScriptTimeouts); a value above the most
//                         allowed is taken as that most, and 0 or less is
//                         refused with "Invalid procedure call" (5); setting
//                         it moves the thread's deadline (SetTimeLimit in
//                         Automation/deadline.h)
//   Execute(path)         runs another page of the site with this page's
//                         Request and Response, then goes on; `path` is
//                         site-rooted or relative to the running page's
//                         folder (see PageExecutor)
//   Transfer(path)        the same, then ends the running page
//   GetLastError()        the error that made the host run this page as
//                         its error page (see page_error_object.h); an
//                         empty one otherwise
//
// An object CreateObject makes takes part in the page: when its class has
// an OnStartPage member, that is called with the page's scripting context
// before the object is handed out (a failure there is CreateObject's
// failure, and the object is dropped); when it has an OnEndPage member the
// page keeps the object and EndPage() calls that member once the page is
// over.
//
// Used by the one worker thread running the page; nothing is locked.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "PageHost/objects/page_error_object.h"
#include "PageHost/objects/page_executor.h"

namespace arbora::host {

// Server.ScriptTimeout's bounds. These defaults are the server's own: the
// page runner and the command line take them from here.
struct ScriptTimeouts {
  // The value a page starts with.
  std::chrono::seconds initial{90};
  // The most a page may set it to.
  std::chrono::seconds max{900};
};

class ServerObject final : public automation::DispatchObject<ServerObject> {
 public:
  // `site_root`: the site folder, absolute; `page_virtual_path`: the page's
  // path below it ("/shop/cart.asp"), which relative MapPath paths start
  // from. REQUIRES: 0 < timeouts.initial <= timeouts.max <= INT32_MAX s.
  ServerObject(std::filesystem::path site_root, std::string page_virtual_path,
               ScriptTimeouts timeouts = {});
  static const automation::TableFor<ServerObject>& Table();

  // Starts the page: `context` is what OnStartPage members are given.
  // REQUIRES: `context` lives until EndPage() (the page session holds it).
  void BeginPage(automation::IDispatch* context) { context_ = context; }
  // Ends the page: calls OnEndPage on every object kept, in the order they
  // were created, then lets go of them all. From here on CreateObject
  // fails. Returns the first failure of an OnEndPage (the others are
  // called all the same); a page-end status is no failure. Calling it again
  // does nothing.
  automation::Status EndPage();

  // Makes `object` take part in the page as CreateObject's objects do: its
  // OnStartPage, if it has one, called now with the page's context, and
  // its OnEndPage, if any, at EndPage. Fails with OnStartPage's failure
  // (then the page does not keep it), or page-over after EndPage.
  automation::Status TakePart(const automation::Ref<automation::IDispatch>& object);

  int32_t script_timeout() const { return script_timeout_; }

  // Who runs the pages Execute and Transfer name; without one (null, the
  // default) they fail. REQUIRES: `executor` outlives the page or is
  // replaced first.
  void set_executor(PageExecutor* executor) { executor_ = executor; }
  // What GetLastError answers from now on.
  void set_last_error(PageErrorInfo error) { last_error_ = std::move(error); }
  // The virtual path of the page running now, from which relative paths
  // (MapPath, Execute) start: the request's page, or one it executes.
  const std::string& page_virtual_path() const { return page_virtual_path_; }
  void set_page_virtual_path(std::string path) { page_virtual_path_ = std::move(path); }

 private:
  automation::ErrorOr<automation::Ref<automation::IDispatch>> CreateObject(
      const automation::String& prog_id);
  automation::ErrorOr<automation::String> EncodeHtml(const automation::String& text);
  automation::ErrorOr<automation::String> EncodeUrl(const automation::String& text);
  automation::ErrorOr<automation::String> MapPath(const automation::String& path);
  automation::ErrorOr<int32_t> ScriptTimeout();
  automation::Status SetScriptTimeout(int32_t seconds);
  automation::Status Execute(const automation::String& path);
  automation::Status Transfer(const automation::String& path);
  automation::Status RunPage(const automation::String& path, PageExecutor::Mode mode);
  automation::ErrorOr<automation::Ref<automation::IDispatch>> GetLastError();

  struct PageObject {
    automation::Ref<automation::IDispatch> object;
    automation::DispId on_end_page;
  };

  const std::filesystem::path site_root_;
  std::string page_virtual_path_;
  const int32_t max_script_timeout_;
  int32_t script_timeout_;
  // Not owned: the page session's context, which also holds this object
  // (a reference here would be a cycle). Null before BeginPage and after
  // EndPage.
  automation::IDispatch* context_ = nullptr;
  bool ended_ = false;
  std::vector<PageObject> page_objects_;  // in creation order
  PageExecutor* executor_ = nullptr;      // not owned
  PageErrorInfo last_error_;
};

}  // namespace arbora::host
