#include "PageHost/script/javascript/program_part.h"

#include <algorithm>

#include "PageHost/script/javascript/js_string_literal.h"
#include "PageHost/script/javascript/program_writer.h"

namespace arbora::host {

void ProgramPart::Begin(int file, int line) {
  if (origins_.empty()) {
    NewLine(file, line);
  } else if (file != file_ || line != line_) {
    if (line_empty_) {
      origins_.back() = LineOrigin{file, line};
    } else {
      source_.push_back('\n');
      NewLine(file, line);
      line_empty_ = true;
      after_code_ = false;
    }
  }
  file_ = file;
  line_ = line;
}

void ProgramPart::LineBreak(int next_line) {
  source_.push_back('\n');
  line_ = next_line;
  NewLine(file_, line_);
  line_empty_ = true;
  after_code_ = false;
}

void ProgramPart::SeparateFromCode() {
  if (after_code_) LineBreak(line_);
}

void ProgramPart::Text(int file, int line, std::string_view text) {
  Begin(file, line);
  while (!text.empty()) {
    size_t end = text.find_first_of("\r\n");
    size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && text[end] == '\r' && next < text.size() &&
        text[next] == '\n') {
      ++next;
    }
    SeparateFromCode();
    std::string& out = source_;
    out += kWriteFunction;
    out += '(';
    AppendJsStringLiteral(text.substr(0, next), out);
    out += ");";
    line_empty_ = false;
    if (end != std::string_view::npos) LineBreak(line_ + 1);
    text.remove_prefix(next);
  }
}

void ProgramPart::NewLine(int file, int line) {
  origins_.push_back(LineOrigin{file, line});
  line_start_ = source_.size();
}

void ProgramPart::Code(int file, int line, int column, std::string_view code) {
  Begin(file, line);
  SeparateFromCode();
  CopyScript(code, column);
  after_code_ = true;
}

void ProgramPart::Expression(int file, int line, int column, std::string_view expression) {
  Begin(file, line);
  SeparateFromCode();
  std::string& out = source_;
  out += kWriteValueFunction;
  out += "((";
  line_empty_ = false;
  CopyScript(expression, column);
  // A // comment at the end of the expression would swallow the closing
  // parentheses.
  if (expression.find("//") != std::string_view::npos) LineBreak(line_);
  out += "));";
  line_empty_ = false;
}

void ProgramPart::CopyRun(std::string_view script, size_t from, size_t to, int file_column) {
  if (to == from) return;
  spans_.push_back(CopiedSpan{origins_.size() - 1, static_cast<int>(source_.size() - line_start_),
                              file_column, static_cast<int>(to - from)});
  source_.append(script.substr(from, to - from));
  line_empty_ = false;
}

void ProgramPart::CopyScript(std::string_view script, int column) {
  std::string& out = source_;
  // The file column of script[i] is column + i - file_line_start.
  size_t file_line_start = 0;
  const auto file_column = [&](size_t i) { return column + static_cast<int>(i - file_line_start); };
  size_t i = 0;
  while (i < script.size()) {
    const size_t stop = std::min(script.find_first_of("\r\n\xE2", i), script.size());
    CopyRun(script, i, stop, file_column(i));
    i = stop;
    if (i == script.size()) return;
    if (script[i] == '\n' || script[i] == '\r') {
      const bool crlf = script[i] == '\r' && i + 1 < script.size() && script[i + 1] == '\n';
      const size_t length = crlf ? 2 : 1;
      out.append(script.substr(i, length));
      i += length;
      line_ = line_ + 1;
      NewLine(file_, line_);
      line_empty_ = true;
      file_line_start = i;
      column = 0;
    } else if (script.compare(i, 3, "\xE2\x80\xA8") == 0 ||
               script.compare(i, 3, "\xE2\x80\xA9") == 0) {
      // The engine counts U+2028 and U+2029 as line ends; editors do not,
      // so the program gains a line and the file does not.
      out.append(script.substr(i, 3));
      i += 3;
      NewLine(file_, line_);
      line_empty_ = true;
    } else {
      CopyRun(script, i, i + 1, file_column(i));
      ++i;
    }
  }
}

}  // namespace arbora::host
