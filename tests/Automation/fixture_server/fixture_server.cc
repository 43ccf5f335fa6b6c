// A small server library: one creatable class (Counter) with a table that
// has a member of each shape the type library shows, a class clients cannot
// create (Part), and a registered class its factory refuses (Retired).

#include <cstdint>
#include <optional>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "Automation/server_exports.h"
#include "fixture_ids.h"

ARBORA_SELF_REGISTER_MARKER();

namespace arbora::fixture {
namespace {

using namespace automation;

constinit ServerModule module;

class ICounter : public IDispatch {
 public:
  static constexpr Guid kIid = kCounterInterface;

 protected:
  ~ICounter() = default;
};

class IPart : public IDispatch {
 public:
  static constexpr Guid kIid = kPartInterface;

 protected:
  ~IPart() = default;
};

class IRetired : public IDispatch {
 public:
  static constexpr Guid kIid = kRetiredInterface;

 protected:
  ~IRetired() = default;
};

class Counter final : public DispatchObject<Counter, ICounter> {
 public:
  static const TableFor<Counter>& Table();

 protected:
  bool IsInterfaceAlias(const Guid& iid) const noexcept override {
    return iid == kCounterInterfaceV1;
  }

 private:
  ErrorOr<int32_t> Value() const { return value_; }
  Status SetValue(int32_t value) {
    value_ = value;
    return Status();
  }
  ErrorOr<int32_t> Increment(std::optional<int32_t> by) {
    value_ += by.value_or(1);
    return value_;
  }
  Status Reset() {
    value_ = 0;
    return Status();
  }
  ErrorOr<String> Describe(const Variant& /*what*/, std::optional<String> prefix) const {
    return prefix.value_or(u"") + DecimalText(value_);
  }
  ErrorOr<int32_t> Objects() const { return static_cast<int32_t>(module.objects()); }

  int32_t value_ = 0;
  ModuleLifetime lifetime_{module};
};

const TableFor<Counter>& Counter::Table() {
  static const TableFor<Counter> table =
      TableBuilder<Counter>({.name = "Counter",
                             .interface_name = "ICounter",
                             .version = {1, 2},
                             .creatable = Creatable::kYes})
          .Member("Value", kDispIdValue, Type::Long())
          .Let<&Counter::SetValue>()
          .Get<&Counter::Value>()
          .Member("Increment", 1, Type::Long(), {{"By", Type::Long(), Presence::kOptional}})
          .Method<&Counter::Increment>()
          .Member("Reset", 2, Type::None())
          .Method<&Counter::Reset>()
          .Member("Describe", 3, Type::String(),
                  {{"What", Type::Variant(), Presence::kRequired, Passing::kByReference},
                   {"Prefix", Type::String(), Presence::kOptional}})
          .Method<&Counter::Describe>()
          .Member("Objects", 4, Type::Enum("FixtureCount"))
          .Hidden()
          .Get<&Counter::Objects>()
          .Build();
  return table;
}

class Part final : public DispatchObject<Part, IPart> {
 public:
  static const TableFor<Part>& Table();

 private:
  ErrorOr<String> Label() const { return String(u"part"); }
  ModuleLifetime lifetime_{module};
};

const TableFor<Part>& Part::Table() {
  static const TableFor<Part> table = TableBuilder<Part>({.name = "Part",
                                                          .interface_name = "IPart",
                                                          .version = {1, 0},
                                                          .creatable = Creatable::kNo})
                                          .Member("Label", kDispIdValue, Type::String())
                                          .Get<&Part::Label>()
                                          .Build();
  return table;
}

class Retired final : public DispatchObject<Retired, IRetired> {
 public:
  static const TableFor<Retired>& Table();

 private:
  Status Run() { return Status(); }
};

const TableFor<Retired>& Retired::Table() {
  static const TableFor<Retired> table = TableBuilder<Retired>({.name = "Retired",
                                                                .interface_name = "IRetired",
                                                                .version = {1, 0},
                                                                .creatable = Creatable::kYes})
                                             .Member("Run", 1, Type::None())
                                             .Method<&Retired::Run>()
                                             .Build();
  return table;
}

constexpr Guid kCounterAliases[] = {kCounterInterfaceV1};
constexpr EnumConstant kCounts[] = {{"fxNone", 0}, {"fxMany", -2}};
constexpr EnumRecord kEnums[] = {{"FixtureCount", kCounts}};
constexpr ReferencedLibrary kReferences[] = {{"stdole", {2, 0}, "stdole2.tlb"}};

const TypeLibraryRecord& Record() {
  static const ClassRecord classes[] = {
      {kCounterClass, &Counter::Table(), kCounterAliases, "ArboraFixture.Counter", "Apartment"},
      {kPartClass, &Part::Table(), {}, "", "Apartment"},
      {kRetiredClass, &Retired::Table(), {}, "ArboraFixture.Retired", "Apartment"},
  };
  static const TypeLibraryRecord record{"ArboraFixture", kLibrary, {1, 0}, 0,
                                        kReferences,     classes,  kEnums};
  return record;
}

}  // namespace
}  // namespace arbora::fixture

using arbora::automation::Guid;
using arbora::automation::ToCode;

ARBORA_SERVER_ENTRY_POINTS(arbora::fixture::Record(), arbora::fixture::module);

extern "C" ARBORA_SERVER_EXPORT uint32_t DllGetClassObject(const Guid* clsid, const Guid* iid,
                                                           void** out) {
  using namespace arbora::automation;
  *out = nullptr;
  if (*clsid != arbora::fixture::kCounterClass) return ToCode(errors::ClassNotAvailable(*clsid));
  return ToCode(MakeRef<ClassFactory<arbora::fixture::Counter>>(arbora::fixture::module)
                    ->QueryInterface(*iid, out));
}
