#include "PageHost/script/vbscript/value.h"

#include <cassert>

#include "Automation/errors.h"

namespace arbora::vbscript {

Value Value::Text(String s) {
  Value v(Type::kString);
  v.u_.text = new TextRep(std::move(s));
  return v;
}

Value Value::Object(automation::Ref<automation::IDispatch> object) {
  Value v(Type::kObject);
  v.u_.object = object.Leak();
  return v;
}

Value Value::Missing() { return Error(automation::errors::kParamNotFoundCode); }

Value Value::Array(automation::Ref<ArrayRep> array) {
  Value v(Type::kArray);
  v.u_.array = array.Leak();
  return v;
}

Value Value::ByteArray(automation::SafeArray bytes) {
  Value v(Type::kByteArray);
  v.u_.bytes = automation::MakeRef<ByteArrayRep>(std::move(bytes)).Leak();
  return v;
}

bool Value::IsMissing() const noexcept {
  const Value& v = Deref();
  return v.type_ == Type::kError && v.u_.i == automation::errors::kParamNotFoundCode;
}

bool Value::IsNumericType() const noexcept {
  switch (type_) {
    case Type::kInteger:
    case Type::kLong:
    case Type::kSingle:
    case Type::kDouble:
    case Type::kCurrency:
    case Type::kByte:
    case Type::kBoolean:
    case Type::kEmpty:
      return true;
    default:
      return false;
  }
}

void Value::Retain() noexcept {
  switch (type_) {
    case Type::kString:
      u_.text->refs.fetch_add(1, std::memory_order_relaxed);
      break;
    case Type::kObject:
      if (u_.object) u_.object->AddRef();
      break;
    case Type::kArray:
      u_.array->AddRef();
      break;
    case Type::kByteArray:
      u_.bytes->AddRef();
      break;
    default:
      break;
  }
}

void Value::DropSlow() noexcept {
  switch (type_) {
    case Type::kString:
      if (u_.text->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete u_.text;
      break;
    case Type::kObject:
      if (u_.object) u_.object->Release();
      break;
    case Type::kArray:
      u_.array->Release();
      break;
    case Type::kByteArray:
      u_.bytes->Release();
      break;
    default:
      break;
  }
  type_ = Type::kEmpty;
}

String& Value::MutableText() {
  assert(type_ == Type::kString);
  // Only a sole owner may write in place; a count of 1 cannot rise behind
  // this value's back, since no one else holds the text to copy it.
  if (u_.text->refs.load(std::memory_order_acquire) > 1) {
    auto* copy = new TextRep(u_.text->text);
    Drop();
    type_ = Type::kString;
    u_.text = copy;
  }
  return u_.text->text;
}

ArrayRep& Value::MutableArray() {
  assert(type_ == Type::kArray);
  if (u_.array->ref_count() > 1) {
    automation::Ref<ArrayRep> copy = automation::MakeRef<ArrayRep>(*u_.array);
    u_.array->Release();
    u_.array = copy.Leak();
  }
  return *u_.array;
}

namespace {
// An array without dimensions is a dynamic array not yet given any.
size_t CountOf(const std::vector<int32_t>& upper) {
  if (upper.empty()) return 0;
  size_t n = 1;
  for (int32_t u : upper) n *= static_cast<size_t>(u + 1);
  return n;
}
}  // namespace

ArrayRep::ArrayRep(std::vector<int32_t> upper_bounds)
    : upper_(std::move(upper_bounds)), elements_(CountOf(upper_)) {}

ArrayRep::ArrayRep(const ArrayRep& other)
    : RefCounted(), upper_(other.upper_), elements_(other.elements_) {}

int64_t ArrayRep::FlatIndex(const int32_t* subscripts, size_t count) const {
  if (count != upper_.size() || count == 0) return -1;
  int64_t flat = 0;
  int64_t stride = 1;
  for (size_t d = 0; d < count; ++d) {
    if (subscripts[d] < 0 || subscripts[d] > upper_[d]) return -1;
    flat += subscripts[d] * stride;
    stride *= upper_[d] + 1;
  }
  return flat;
}

void ArrayRep::Resize(std::vector<int32_t> upper_bounds, bool preserve) {
  std::vector<Value> fresh(CountOf(upper_bounds));
  if (preserve && upper_bounds.size() == upper_.size()) {
    // Only the last dimension changed: the old elements are a prefix run of
    // whole slices, in the same order.
    const size_t keep = std::min(fresh.size(), elements_.size());
    for (size_t i = 0; i < keep; ++i) fresh[i] = std::move(elements_[i]);
  }
  upper_ = std::move(upper_bounds);
  elements_ = std::move(fresh);
}

void ArrayRep::Clear() {
  for (Value& v : elements_) v = Value();
}

}  // namespace arbora::vbscript
