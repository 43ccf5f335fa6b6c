#include "Tools/json_writer.h"

#include <cstdio>
#include <utility>

#include "Automation/text.h"

namespace arbora::tools {

std::string JsonQuoted(std::string_view utf8) {
  // Round-tripping through the runtime's decoder is what replaces invalid
  // sequences; valid text comes back unchanged.
  const std::string text = automation::ToUtf8(automation::FromUtf8(utf8));
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

void JsonWriter::BeforeItem() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (level.count++ > 0) out_ += ',';
  if (level.layout == Layout::kInline) {
    if (level.count > 1) out_ += ' ';
  } else {
    out_ += '\n';
    out_.append(2 * levels_.size(), ' ');
  }
}

JsonWriter& JsonWriter::Begin(char open, char close, Layout layout) {
  BeforeItem();
  out_ += open;
  levels_.push_back({close, layout});
  return *this;
}

JsonWriter& JsonWriter::End() {
  const Level level = levels_.back();
  levels_.pop_back();
  if (level.count > 0 && level.layout == Layout::kLines) {
    out_ += '\n';
    out_.append(2 * levels_.size(), ' ');
  }
  out_ += level.close;
  return *this;
}

JsonWriter& JsonWriter::BeginObject(Layout layout) { return Begin('{', '}', layout); }
JsonWriter& JsonWriter::EndObject() { return End(); }
JsonWriter& JsonWriter::BeginArray(Layout layout) { return Begin('[', ']', layout); }
JsonWriter& JsonWriter::EndArray() { return End(); }

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeItem();
  out_ += JsonQuoted(key);
  out_ += ": ";
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view utf8) {
  BeforeItem();
  out_ += JsonQuoted(utf8);
  return *this;
}

JsonWriter& JsonWriter::Int(int64_t value) {
  BeforeItem();
  out_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeItem();
  out_ += value ? "true" : "false";
  return *this;
}

std::string JsonWriter::Finish() && {
  out_ += '\n';
  return std::move(out_);
}

}  // namespace arbora::tools
