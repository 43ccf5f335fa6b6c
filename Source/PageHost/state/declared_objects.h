#pragma once

// The objects a site's global file declares (<object runat="Server"
// scope=... id=... progid=...>), as its pages see them: each a global of
// every page under its id, made on the first use of it, never before.
//
//   SharedObjects shared;                          // the site's, for the process
//   PageDeclaredObjects objects(declarations, &session_state, &shared, server);
//   ... bind objects.global(i) under declarations[i].id; run the page ...
//   objects.End();                                 // after the page's own End
//
// A session-scope object is one per session, kept in its SessionRecord; a
// store that keeps no objects (Redis) cannot hold one, and its first use
// fails naming it. Each page that uses it calls its OnStartPage (when it
// has one) with that page's scripting context, at its first use in the
// page, and its OnEndPage when the page ends, as for Server.CreateObject's
// objects.
//
// An application-scope object is one per process, used by every worker
// thread at once: only a class registered as usable from any thread
// ("Both" or "Free") may be declared so; any other class's first use
// fails naming the object and its threading model. No OnStartPage.
//
// What a page binds is a stand-in answering IDispatch (and IUnknown): its
// first GetIdOfName, Invoke or QueryInterface for another interface makes
// (or finds) the object and from then on passes every call through;
// TypeInfo() answers the class's description without making the object.
// After End every call fails as a page that is over.
//
// A PageDeclaredObjects and its stand-ins are used by the one worker thread
// running the page; SharedObjects is thread-safe.

#include <cstddef>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Automation/dispatch.h"
#include "Automation/ref.h"
#include "Automation/status.h"
#include "Automation/text.h"

namespace arbora::host {

class PageSessionState;
class ServerObject;

// One <object runat="server" scope=... id=... progid=...|classid=...> tag.
struct ObjectDeclaration {
  enum class Scope { kApplication, kSession };
  Scope scope = Scope::kSession;
  std::string id;
  // The progid as written, or the class id of a classid="clsid:{...}"
  // attribute in braces ("{...}"), as Server.CreateObject takes either.
  std::string class_name;
};

// The application-scope objects made so far, by id. Thread-safe: one
// mutex, held while an object is made, so that concurrent first uses make
// it once.
class SharedObjects {
 public:
  // The object `declaration` declares, made now when it is not yet.
  // Errors: the class's threading model refused (see above); CreateObject's.
  automation::ErrorOr<automation::Ref<automation::IDispatch>> Get(
      const ObjectDeclaration& declaration);

 private:
  std::mutex mu_;
  // guarded by mu_; ids compared without regard to letter case
  std::vector<std::pair<std::string, automation::Ref<automation::IDispatch>>> objects_;
};

class StaticObjectsObject;
class DeclaredObjectProxy;

class PageDeclaredObjects {
 public:
  // REQUIRES: `declarations` and `server` outlive this object; so do
  // `session` and `shared` when not null. Without a session (a page the
  // host keeps no state for, Application_OnStart) session-scope objects
  // fail on use; without `shared`, application-scope ones do.
  PageDeclaredObjects(std::span<const ObjectDeclaration> declarations, PageSessionState* session,
                      SharedObjects* shared, ServerObject& server);
  PageDeclaredObjects(const PageDeclaredObjects&) = delete;
  PageDeclaredObjects& operator=(const PageDeclaredObjects&) = delete;
  ~PageDeclaredObjects();

  std::span<const ObjectDeclaration> declarations() const { return declarations_; }
  // The stand-in the page binds as declarations()[index].id.
  automation::IDispatch* global(size_t index) const;

  // The object itself, made (and started for the page) now when this page
  // has not used it yet. Errors: those above, naming the id; page-over
  // after End.
  automation::ErrorOr<automation::IDispatch*> Obtain(size_t index);

  // Session.StaticObjects or Application.StaticObjects: the collection of
  // the declarations of `scope`, made once per page.
  automation::Ref<automation::IDispatch> StaticObjects(ObjectDeclaration::Scope scope);

  // The page is over: the stand-ins and collections let go of the objects
  // and fail from now on. Later calls do nothing.
  void End();
  bool ended() const { return ended_; }

 private:
  std::span<const ObjectDeclaration> declarations_;
  PageSessionState* session_;
  SharedObjects* shared_;
  ServerObject& server_;
  std::vector<automation::Ref<DeclaredObjectProxy>> proxies_;
  automation::Ref<StaticObjectsObject> session_collection_;
  automation::Ref<StaticObjectsObject> application_collection_;
  bool ended_ = false;
};

}  // namespace arbora::host
