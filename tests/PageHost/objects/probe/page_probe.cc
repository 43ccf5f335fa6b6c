// A server library for the page objects' tests: classes that take part in
// a page and leave a trace of it in the page's own response, so a test
// reads from the output alone what was called, in which order, and with
// which context.
//
//   ArboraPageProbe.Watcher  OnStartPage writes "[start]" through the
//                            context's typed Response(); OnEndPage writes
//                            "[end NAME]", NAME being its Name property,
//                            and sets its Ended property.
//   ArboraPageProbe.Refuser  OnStartPage fails (so its object is never
//                            handed out); OnEndPage would write "[refuser]".

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "Automation/scripting_context.h"
#include "Automation/server_exports.h"

ARBORA_SELF_REGISTER_MARKER();

namespace arbora::page_probe {
namespace {

using namespace automation;

constinit ServerModule module;

constexpr Guid kLibrary{
    0x6a1b0000, 0x2c3d, 0x4e5f, {0x81, 0x92, 0xa3, 0xb4, 0xc5, 0xd6, 0xe7, 0x00}};
constexpr Guid kWatcherClass{
    0x6a1b0001, 0x2c3d, 0x4e5f, {0x81, 0x92, 0xa3, 0xb4, 0xc5, 0xd6, 0xe7, 0x01}};
constexpr Guid kRefuserClass{
    0x6a1b0002, 0x2c3d, 0x4e5f, {0x81, 0x92, 0xa3, 0xb4, 0xc5, 0xd6, 0xe7, 0x02}};

class IWatcher : public IDispatch {
 public:
  static constexpr Guid kIid{
      0x6a1b0011, 0x2c3d, 0x4e5f, {0x81, 0x92, 0xa3, 0xb4, 0xc5, 0xd6, 0xe7, 0x11}};

 protected:
  ~IWatcher() = default;
};

class IRefuser : public IDispatch {
 public:
  static constexpr Guid kIid{
      0x6a1b0012, 0x2c3d, 0x4e5f, {0x81, 0x92, 0xa3, 0xb4, 0xc5, 0xd6, 0xe7, 0x12}};

 protected:
  ~IRefuser() = default;
};

Status WriteTo(IDispatch& response, String text) {
  const Variant arg = Variant::Text(std::move(text));
  return InvokeByName(response, u"Write", InvokeKind::kMethod, {&arg, 1}).status();
}

class Watcher final : public DispatchObject<Watcher, IWatcher> {
 public:
  static const TableFor<Watcher>& Table();

 private:
  // Takes the context the way the component does: typed, not by name.
  Status OnStartPage(IDispatch* context) {
    if (!context) return errors::ObjectNotSet();
    ARBORA_TRY_ASSIGN(const Ref<IScriptingContext> typed, QueryAs<IScriptingContext>(*context));
    ARBORA_TRY_ASSIGN(response_, typed->Response());
    return WriteTo(*response_, u"[start]");
  }
  Status OnEndPage() {
    if (!response_) return errors::ObjectNotSet();
    const Status s = WriteTo(*response_, u"[end " + name_ + u"]");
    response_.reset();
    ended_ = true;
    return s;
  }
  ErrorOr<String> Name() const { return name_; }
  Status SetName(const String& name) {
    name_ = name;
    return Status();
  }

  ErrorOr<bool> Ended() const { return ended_; }

  Ref<IDispatch> response_;
  String name_;
  bool ended_ = false;
  ModuleLifetime lifetime_{module};
};

const TableFor<Watcher>& Watcher::Table() {
  static const TableFor<Watcher> table =
      TableBuilder<Watcher>({.name = "Watcher",
                             .interface_name = "IWatcher",
                             .version = {1, 0},
                             .creatable = Creatable::kYes})
          .Member("Name", kDispIdValue, Type::String())
          .Let<&Watcher::SetName>()
          .Get<&Watcher::Name>()
          .Member("OnStartPage", 1, Type::None(), {{"Context", Type::Object()}})
          .Method<&Watcher::OnStartPage>()
          .Member("OnEndPage", 2, Type::None())
          .Method<&Watcher::OnEndPage>()
          .Member("Ended", 3, Type::Boolean())
          .Get<&Watcher::Ended>()
          .Build();
  return table;
}

class Refuser final : public DispatchObject<Refuser, IRefuser> {
 public:
  static const TableFor<Refuser>& Table();

 private:
  Status OnStartPage(IDispatch* context) {
    context_ = Ref<IDispatch>(context);
    return Status(0x80004005u, u"refused to start", u"ArboraPageProbe");
  }
  Status OnEndPage() {
    ARBORA_TRY_ASSIGN(const Variant response, GetProperty(*context_, u"Response"));
    return WriteTo(*response.object(), u"[refuser]");
  }

  Ref<IDispatch> context_;
  ModuleLifetime lifetime_{module};
};

const TableFor<Refuser>& Refuser::Table() {
  static const TableFor<Refuser> table =
      TableBuilder<Refuser>({.name = "Refuser",
                             .interface_name = "IRefuser",
                             .version = {1, 0},
                             .creatable = Creatable::kYes})
          .Member("OnStartPage", 1, Type::None(), {{"Context", Type::Object()}})
          .Method<&Refuser::OnStartPage>()
          .Member("OnEndPage", 2, Type::None())
          .Method<&Refuser::OnEndPage>()
          .Build();
  return table;
}

const TypeLibraryRecord& Record() {
  static const ClassRecord classes[] = {
      {kWatcherClass, &Watcher::Table(), {}, "ArboraPageProbe.Watcher", "Apartment"},
      {kRefuserClass, &Refuser::Table(), {}, "ArboraPageProbe.Refuser", "Apartment"},
  };
  static const TypeLibraryRecord record{"ArboraPageProbe", kLibrary, {1, 0}, 0, {}, classes, {}};
  return record;
}

}  // namespace
}  // namespace arbora::page_probe

using arbora::automation::Guid;
using arbora::automation::ToCode;

ARBORA_SERVER_ENTRY_POINTS(arbora::page_probe::Record(), arbora::page_probe::module);

extern "C" ARBORA_SERVER_EXPORT uint32_t DllGetClassObject(const Guid* clsid, const Guid* iid,
                                                           void** out) {
  using namespace arbora::automation;
  using namespace arbora::page_probe;
  *out = nullptr;
  if (*clsid == kWatcherClass) {
    return ToCode(MakeRef<ClassFactory<Watcher>>(module)->QueryInterface(*iid, out));
  }
  if (*clsid == kRefuserClass) {
    return ToCode(MakeRef<ClassFactory<Refuser>>(module)->QueryInterface(*iid, out));
  }
  return ToCode(errors::ClassNotAvailable(*clsid));
}
