#include "Automation/variant.h"

#include <utility>

namespace arbora::automation {

Variant::Variant() noexcept = default;
Variant::Variant(const Variant&) = default;
Variant::Variant(Variant&&) noexcept = default;
Variant& Variant::operator=(const Variant&) = default;
Variant& Variant::operator=(Variant&&) noexcept = default;
Variant::~Variant() = default;

Variant Variant::Null() {
  Variant v;
  v.v_ = NullTag{};
  return v;
}

Variant Variant::Boolean(int16_t value) {
  Variant v;
  v.v_ = BooleanValue{value};
  return v;
}

Variant Variant::Integer(int16_t value) {
  Variant v;
  v.v_.emplace<int16_t>(value);
  return v;
}

Variant Variant::Long(int32_t value) {
  Variant v;
  v.v_.emplace<int32_t>(value);
  return v;
}

Variant Variant::Double(double value) {
  Variant v;
  v.v_.emplace<double>(value);
  return v;
}

Variant Variant::Single(float value) {
  Variant v;
  v.v_.emplace<float>(value);
  return v;
}

Variant Variant::Currency(int64_t ten_thousandths) {
  Variant v;
  v.v_ = CurrencyValue{ten_thousandths};
  return v;
}

Variant Variant::Date(double days) {
  Variant v;
  v.v_ = DateValue{days};
  return v;
}

Variant Variant::Byte(uint8_t value) {
  Variant v;
  v.v_.emplace<uint8_t>(value);
  return v;
}

Variant Variant::Array(SafeArray value) {
  Variant v;
  v.v_.emplace<SafeArray>(std::move(value));
  return v;
}

Variant Variant::Text(String value) {
  Variant v;
  v.v_.emplace<String>(std::move(value));
  return v;
}

Variant Variant::Object(Ref<IDispatch> value) {
  Variant v;
  v.v_.emplace<Ref<IDispatch>>(std::move(value));
  return v;
}

Variant Variant::Unknown(Ref<IUnknown> value) {
  Variant v;
  v.v_.emplace<Ref<IUnknown>>(std::move(value));
  return v;
}

Variant Variant::Error(StatusCode code) {
  Variant v;
  v.v_ = ErrorValue{code};
  return v;
}

Variant Variant::Reference(const Variant* target) {
  Variant v;
  v.v_ = ReferenceValue{target, false};
  return v;
}

Variant Variant::WritableReference(Variant* target) {
  Variant v;
  v.v_ = ReferenceValue{target, true};
  return v;
}

bool AssignThrough(const Variant& argument, Variant value) {
  const auto* r = std::get_if<Variant::ReferenceValue>(&argument.v_);
  if (!r || !r->writable) return false;
  *const_cast<Variant*>(r->target) =
      std::move(value);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  return true;
}

bool Variant::IsMissing() const noexcept {
  const auto* e = std::get_if<ErrorValue>(&Deref().v_);
  return e && e->code == errors::kParamNotFoundCode;
}

bool Variant::IsNothing() const noexcept {
  const auto* o = std::get_if<Ref<IDispatch>>(&Deref().v_);
  return o && !*o;
}

int16_t Variant::boolean() const noexcept { return std::get<BooleanValue>(Deref().v_).v; }
int16_t Variant::integer() const noexcept { return std::get<int16_t>(Deref().v_); }
int32_t Variant::long_value() const noexcept { return std::get<int32_t>(Deref().v_); }
double Variant::double_value() const noexcept { return std::get<double>(Deref().v_); }
float Variant::single_value() const noexcept { return std::get<float>(Deref().v_); }
int64_t Variant::currency() const noexcept { return std::get<CurrencyValue>(Deref().v_).v; }
double Variant::date() const noexcept { return std::get<DateValue>(Deref().v_).v; }
uint8_t Variant::byte() const noexcept { return std::get<uint8_t>(Deref().v_); }
const SafeArray& Variant::array() const noexcept { return std::get<SafeArray>(Deref().v_); }
const String& Variant::text() const noexcept { return std::get<String>(Deref().v_); }
IDispatch* Variant::object() const noexcept { return std::get<Ref<IDispatch>>(Deref().v_).get(); }
IUnknown* Variant::unknown() const noexcept { return std::get<Ref<IUnknown>>(Deref().v_).get(); }
StatusCode Variant::error() const noexcept { return std::get<ErrorValue>(Deref().v_).code; }

}  // namespace arbora::automation
