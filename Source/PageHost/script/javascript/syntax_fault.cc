#include "PageHost/script/javascript/syntax_fault.h"

#include <string>
#include <vector>

#include "PageHost/script/javascript/script_tokens.h"

namespace arbora::host {

namespace {

// The length of the line end at `at`, 0 when there is none.
size_t LineEndAt(std::string_view text, size_t at) {
  if (text[at] == '\n') return 1;
  if (text[at] == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
  if (text.compare(at, 3, "\xE2\x80\xA8") == 0 || text.compare(at, 3, "\xE2\x80\xA9") == 0) {
    return 3;
  }
  return 0;
}

enum class Outcome { kNeedsMore, kFails };

// Compiles program[0, end) followed by a blank. The blank matters: when
// the input ends right after the faulty token, the engine blames the end
// of input even though the token was already wrong.
Outcome CompilePrefix(duk_context* ctx, std::string_view program, std::string_view name,
                      size_t end) {
  std::string prefix(program.substr(0, end));
  prefix.push_back(' ');
  duk_push_lstring(ctx, name.data(), name.size());
  const duk_int_t rc = duk_pcompile_lstring_filename(ctx, 0, prefix.data(), prefix.size());
  Outcome outcome = Outcome::kNeedsMore;
  if (rc != 0) {
    duk_size_t length = 0;
    const char* text = duk_safe_to_lstring(ctx, -1, &length);
    const std::string_view message(text, length);
    if (!message.ends_with(", end of input)")) outcome = Outcome::kFails;
  }
  duk_pop(ctx);
  return outcome;
}

}  // namespace

size_t ProgramLineStart(std::string_view program, int line) {
  size_t at = 0;
  for (int current = 1; current < line; ++current) {
    while (at < program.size() && LineEndAt(program, at) == 0) ++at;
    if (at == program.size()) return std::string_view::npos;
    at += LineEndAt(program, at);
  }
  return at;
}

std::optional<SyntaxFault> FindSyntaxFault(duk_context* ctx, std::string_view program,
                                           std::string_view program_name, int program_line) {
  const size_t line_start = ProgramLineStart(program, program_line);
  if (line_start == std::string_view::npos) return std::nullopt;
  size_t line_end = line_start;
  while (line_end < program.size() && LineEndAt(program, line_end) == 0) ++line_end;

  std::vector<size_t> cuts;
  for (size_t at = line_start + 1; at <= line_end; ++at) {
    if (IsTokenBoundary(program, at)) cuts.push_back(at);
  }
  // The faulty token lies on the line, so the whole line must show it.
  if (cuts.empty() || CompilePrefix(ctx, program, program_name, cuts.back()) != Outcome::kFails) {
    return std::nullopt;
  }
  size_t low = 0;                 // the first cut that may fail
  size_t high = cuts.size() - 1;  // a cut known to fail
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (CompilePrefix(ctx, program, program_name, cuts[middle]) == Outcome::kFails) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  const size_t end = cuts[high];
  const size_t start = TokenStartBefore(program, end);
  if (start == std::string_view::npos || start < line_start) return SyntaxFault{line_start, end};
  return SyntaxFault{start, end};
}

}  // namespace arbora::host
