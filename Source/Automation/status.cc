#include "Automation/status.h"

namespace arbora::automation {

namespace {
const String& EmptyText() {
  static const String empty;
  return empty;
}
}  // namespace

Status::Status(StatusCode code, String description, String source)
    : state_(std::make_unique<State>(State{code, std::move(description), std::move(source)})) {}

Status::Status(const Status& other)
    : state_(other.state_ ? std::make_unique<State>(*other.state_) : nullptr) {}

Status& Status::operator=(const Status& other) {
  if (this != &other) state_ = other.state_ ? std::make_unique<State>(*other.state_) : nullptr;
  return *this;
}

StatusCode Status::code() const noexcept { return state_ ? state_->code : 0; }

int32_t Status::number() const noexcept {
  if (!state_) return 0;
  if ((state_->code & 0xFFFF0000u) == 0x800A0000u)
    return static_cast<int32_t>(state_->code & 0xFFFFu);
  return static_cast<int32_t>(state_->code);
}

const String& Status::description() const noexcept {
  return state_ ? state_->description : EmptyText();
}

const String& Status::source() const noexcept { return state_ ? state_->source : EmptyText(); }

bool operator==(const Status& a, const Status& b) {
  return a.code() == b.code() && a.description() == b.description() && a.source() == b.source();
}

}  // namespace arbora::automation
