#include "PageHost/script/program_writer.h"

#include <algorithm>

#include "PageHost/script/js_string_literal.h"

namespace arbora::host {

void ProgramWriter::Begin(int file, int line) {
  if (program_.source_map.line_count() == 0) {
    program_.source_map.AddLine(file, line);
  } else if (file != file_ || line != line_) {
    if (line_empty_) {
      program_.source_map.RelabelLastLine(file, line);
    } else {
      program_.source.push_back('\n');
      line_start_ = program_.source.size();
      program_.source_map.AddLine(file, line);
      line_empty_ = true;
      after_code_ = false;
    }
  }
  file_ = file;
  line_ = line;
}

void ProgramWriter::LineBreak(int next_line) {
  program_.source.push_back('\n');
  line_start_ = program_.source.size();
  line_ = next_line;
  program_.source_map.AddLine(file_, line_);
  line_empty_ = true;
  after_code_ = false;
}

void ProgramWriter::SeparateFromCode() {
  if (after_code_) LineBreak(line_);
}

void ProgramWriter::Text(int file, int line, std::string_view text) {
  Begin(file, line);
  while (!text.empty()) {
    size_t end = text.find_first_of("\r\n");
    size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && text[end] == '\r' && next < text.size() &&
        text[next] == '\n') {
      ++next;
    }
    SeparateFromCode();
    std::string& out = program_.source;
    out += kWriteFunction;
    out += '(';
    AppendJsStringLiteral(text.substr(0, next), out);
    out += ");";
    line_empty_ = false;
    if (end != std::string_view::npos) LineBreak(line_ + 1);
    text.remove_prefix(next);
  }
}

void ProgramWriter::Code(int file, int line, int column, std::string_view code) {
  Begin(file, line);
  SeparateFromCode();
  CopyScript(code, column);
  after_code_ = true;
}

void ProgramWriter::Expression(int file, int line, int column, std::string_view expression) {
  Begin(file, line);
  SeparateFromCode();
  std::string& out = program_.source;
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

void ProgramWriter::CopyRun(std::string_view script, size_t from, size_t to, int file_column) {
  if (to == from) return;
  program_.source_map.AddSpan(static_cast<int>(program_.source.size() - line_start_), file_column,
                              static_cast<int>(to - from));
  program_.source.append(script.substr(from, to - from));
  line_empty_ = false;
}

void ProgramWriter::CopyScript(std::string_view script, int column) {
  std::string& out = program_.source;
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
      line_start_ = out.size();
      line_ = line_ + 1;
      program_.source_map.AddLine(file_, line_);
      line_empty_ = true;
      file_line_start = i;
      column = 0;
    } else if (script.compare(i, 3, "\xE2\x80\xA8") == 0 ||
               script.compare(i, 3, "\xE2\x80\xA9") == 0) {
      // The engine counts U+2028 and U+2029 as line ends; editors do not,
      // so the program gains a line and the file does not.
      out.append(script.substr(i, 3));
      i += 3;
      line_start_ = out.size();
      program_.source_map.AddLine(file_, line_);
      line_empty_ = true;
    } else {
      CopyRun(script, i, i + 1, file_column(i));
      ++i;
    }
  }
}

GeneratedProgram ProgramWriter::Finish() && {
  if (program_.source_map.line_count() == 0 && file_ >= 0) program_.source_map.AddLine(file_, 1);
  return std::move(program_);
}

}  // namespace arbora::host
