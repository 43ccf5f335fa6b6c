#include "PageHost/script/vbscript/page_program.h"

#include <string_view>

namespace arbora::host {

namespace {

constexpr std::string_view kTextCall = "[#text] ";
constexpr std::string_view kValueOpen = "[#value] (";

class Writer {
 public:
  explicit Writer(VBScriptPageProgram& program) : p_(program) {}

  void Line(int file, int line, std::string_view text) {
    p_.source.append(text);
    p_.source.push_back('\n');
    p_.source_map.AddLine(file, line);
  }

  // Script copied line for line: the first line starts at byte `column` of
  // `line`, the others at their line's start. `prefix` goes before the
  // first line and `suffix` after the last, both generated.
  void Script(int file, int line, int column, std::string_view script, std::string_view prefix = {},
              std::string_view suffix = {}) {
    size_t start = 0;
    for (bool first = true;; first = false) {
      const size_t end = script.find_first_of("\r\n", start);
      const std::string_view piece = script.substr(start, end - start);
      const std::string_view before = first ? prefix : std::string_view();
      p_.source.append(before);
      p_.source.append(piece);
      if (end == std::string_view::npos) p_.source.append(suffix);
      p_.source.push_back('\n');
      p_.source_map.AddLine(file, line);
      if (!piece.empty()) {
        p_.source_map.AddSpan(static_cast<int>(before.size()), first ? column : 0,
                              static_cast<int>(piece.size()));
      }
      if (end == std::string_view::npos) return;
      start = end + (script.compare(end, 2, "\r\n") == 0 ? 2 : 1);
      ++line;
    }
  }

  void Text(int file, int line, std::string_view text) {
    if (text.empty()) return;
    Line(file, line, std::string(kTextCall) + std::to_string(p_.texts.size()));
    p_.texts.emplace_back(text);
  }

 private:
  VBScriptPageProgram& p_;
};

bool IsVBScript(const ParsedPage& page, const PagePiece& piece) {
  return piece.language.value_or(page.language) == ScriptLanguage::kVBScript;
}

}  // namespace

VBScriptPageProgram WriteVBScriptPage(const ParsedPage& page) {
  VBScriptPageProgram program;
  for (const PageFile& file : page.files) program.source_map.AddFile(file.file.virtual_path);
  Writer writer(program);
  for (const PageConstant& constant : page.constants) {
    writer.Line(0, 1, "Const " + constant.name + " = " + std::to_string(constant.value));
  }
  // Blocks in another language than the page's run before the page's code.
  const auto blocks = [&](bool runs_first) {
    for (const PagePiece& piece : page.pieces) {
      if (piece.kind != PagePiece::Kind::kServerScript || !IsVBScript(page, piece)) continue;
      if ((page.language != ScriptLanguage::kVBScript) != runs_first) continue;
      writer.Script(piece.file, piece.line, piece.column, piece.text);
    }
  };
  blocks(true);
  for (const PagePiece& piece : page.pieces) {
    switch (piece.kind) {
      case PagePiece::Kind::kText:
        writer.Text(piece.file, piece.line, piece.text);
        break;
      case PagePiece::Kind::kCode:
        writer.Script(piece.file, piece.line, piece.column, piece.text);
        break;
      case PagePiece::Kind::kExpression:
        writer.Script(piece.file, piece.line, piece.column, piece.text, kValueOpen, ")");
        break;
      case PagePiece::Kind::kServerScript:
        break;
    }
  }
  blocks(false);
  return program;
}

}  // namespace arbora::host
