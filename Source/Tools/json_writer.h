#pragma once

// A minimal JSON writer for the tools' output: objects, arrays, strings,
// integers and booleans, pretty-printed with two-space indentation.
//
// The caller nests Begin/End calls correctly and puts a Key before every
// value inside an object; the writer adds commas, line breaks and escapes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace arbora::tools {

enum class Layout : uint8_t {
  kLines,   // one element per line
  kInline,  // all elements on the line of the opening bracket
};

class JsonWriter {
 public:
  JsonWriter& BeginObject(Layout layout = Layout::kLines);
  JsonWriter& EndObject();
  JsonWriter& BeginArray(Layout layout = Layout::kLines);
  JsonWriter& EndArray();

  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view utf8);
  JsonWriter& Int(int64_t value);
  JsonWriter& Bool(bool value);

  // A key and its text value at once.
  JsonWriter& Field(std::string_view key, std::string_view utf8) { return Key(key).String(utf8); }

  // The text written, ending in a line break. REQUIRES: every Begin ended.
  std::string Finish() &&;

 private:
  struct Level {
    char close;
    Layout layout;
    size_t count = 0;
  };
  // Separates the next value or key from what came before.
  void BeforeItem();
  JsonWriter& Begin(char open, char close, Layout layout);
  JsonWriter& End();

  std::string out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

// `utf8` as a JSON string literal, quotes included. Invalid UTF-8 becomes
// U+FFFD, so the output is always valid JSON text.
std::string JsonQuoted(std::string_view utf8);

}  // namespace arbora::tools
