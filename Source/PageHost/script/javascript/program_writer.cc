#include "PageHost/script/javascript/program_writer.h"

#include "PageHost/script/javascript/call_assignment.h"

namespace arbora::host {

void ProgramWriter::See(std::string_view script) {
  // kWriteFunction is the start of kWriteValueFunction.
  if (script.find(kWriteFunction) != std::string_view::npos) names_output_functions_ = true;
}

void ProgramWriter::ServerScript(int file, int line, int column,
                                 std::optional<ScriptLanguage> language, std::string_view script) {
  See(script);
  Block& block = blocks_.emplace_back(Block{language.value_or(page_language_), {}});
  block.part.Code(file, line, column, script);
}

void ProgramWriter::Append(const ProgramPart& part, GeneratedProgram& program) const {
  if (part.origins().empty()) return;
  if (program.source_map.line_count() > 0) program.source.push_back('\n');
  program.source += part.source();
  // Spans are ordered by line, so one pass gives each line its own.
  auto span = part.spans().begin();
  for (size_t line = 0; line < part.origins().size(); ++line) {
    const LineOrigin& origin = part.origins()[line];
    program.source_map.AddLine(origin.file, origin.line);
    for (; span != part.spans().end() && span->line == line; ++span) {
      program.source_map.AddSpan(span->column, span->file_column, span->length);
    }
  }
}

GeneratedProgram ProgramWriter::Finish() && {
  GeneratedProgram program;
  program.source_map = std::move(source_map_);
  program.names_output_functions = names_output_functions_;
  for (const Block& block : blocks_) {
    if (RunsFirst(block)) Append(block.part, program);
  }
  Append(page_, program);
  for (const Block& block : blocks_) {
    if (!RunsFirst(block)) Append(block.part, program);
  }
  return program;
}

GeneratedProgram WritePageProgram(const ParsedPage& page) {
  ProgramWriter writer(page.language);
  for (const PageFile& file : page.files) writer.AddFile(file.file.virtual_path);
  for (const PagePiece& piece : page.pieces) {
    switch (piece.kind) {
      case PagePiece::Kind::kText:
        writer.Text(piece.file, piece.line, piece.text);
        break;
      case PagePiece::Kind::kCode:
        writer.Code(piece.file, piece.line, piece.column, RewriteCallAssignments(piece.text));
        break;
      case PagePiece::Kind::kExpression:
        writer.Expression(piece.file, piece.line, piece.column, piece.text);
        break;
      case PagePiece::Kind::kServerScript:
        writer.ServerScript(piece.file, piece.line, piece.column, piece.language,
                            RewriteCallAssignments(piece.text));
        break;
    }
  }
  return std::move(writer).Finish();
}

}  // namespace arbora::host
