#include "PageHost/script/vbscript/value.h"

#include <cassert>
#include <new>

#include "Automation/errors.h"

namespace arbora::vbscript {

Value Value::Text(String s) {
  // The text first: it may throw, and a value must never name no text.
  auto* rep = new TextRep(std::move(s));
  Value v(Type::kString);
  v.u_.text = rep;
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
  ByteArrayRep* rep = automation::MakeRef<ByteArrayRep>(std::move(bytes)).Leak();
  Value v(Type::kByteArray);
  v.u_.bytes = rep;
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

void Value::RetainSlow() noexcept {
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

void Value::ChargeTextGrowth(size_t old_size, size_t old_capacity) {
  assert(type_ == Type::kString);
  String& text = u_.text->text;
  const size_t capacity = text.capacity();
  if (capacity == old_capacity) return;
  const size_t before = TextRep::BytesFor(old_capacity), after = TextRep::BytesFor(capacity);
  if (after < before) {
    ReleaseMemory(before - after);
    return;
  }
  try {
    ChargeMemory(after - before);
  } catch (const std::bad_alloc&) {
    text.resize(old_size);
    text.shrink_to_fit();
    // Usually back to the size charged for, but shrinking is only a request.
    CountMemory(static_cast<int64_t>(TextRep::BytesFor(text.capacity())) -
                static_cast<int64_t>(before));
    throw;
  }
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
// An array without dimensions is a dynamic array not yet given any;
// SIZE_MAX when the count does not fit.
size_t CountOf(const std::vector<int32_t>& upper) {
  if (upper.empty()) return 0;
  size_t n = 1;
  for (int32_t u : upper) {
    const auto extent = static_cast<size_t>(int64_t{u} + 1);
    if (extent != 0 && n > SIZE_MAX / extent) return SIZE_MAX;
    n *= extent;
  }
  return n;
}

// What an array of `count` elements' storage is charged.
size_t ArrayBytes(size_t count) { return StorageBytes(sizeof(ArrayRep), count, sizeof(Value)); }

// `count` Empty elements, or the copy of `*from` (which has `count`),
// charged before they are made.
std::vector<Value> ChargedElements(size_t count, const std::vector<Value>* from = nullptr) {
  const size_t bytes = ArrayBytes(count);
  ChargeMemory(bytes);
  try {
    return from ? std::vector<Value>(*from) : std::vector<Value>(count);
  } catch (...) {
    ReleaseMemory(bytes);
    throw;
  }
}
}  // namespace

ArrayRep::ArrayRep(std::vector<int32_t> upper_bounds)
    : upper_(std::move(upper_bounds)), elements_(ChargedElements(CountOf(upper_))) {}

ArrayRep::ArrayRep(const ArrayRep& other)
    : RefCounted(),
      upper_(other.upper_),
      elements_(ChargedElements(other.elements_.size(), &other.elements_)) {}

// A vector made with its count of elements, or copied, holds exactly that
// many; only Resize replaces it.
ArrayRep::~ArrayRep() { ReleaseMemory(ArrayBytes(elements_.capacity())); }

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
  std::vector<Value> fresh = ChargedElements(CountOf(upper_bounds));
  if (preserve && upper_bounds.size() == upper_.size()) {
    // Only the last dimension changed: the old elements are a prefix run of
    // whole slices, in the same order.
    const size_t keep = std::min(fresh.size(), elements_.size());
    for (size_t i = 0; i < keep; ++i) fresh[i] = std::move(elements_[i]);
  }
  upper_ = std::move(upper_bounds);
  ReleaseMemory(ArrayBytes(elements_.capacity()));
  elements_ = std::move(fresh);
}

void ArrayRep::Clear() {
  for (Value& v : elements_) v = Value();
}

}  // namespace arbora::vbscript
