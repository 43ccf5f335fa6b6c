#include "PageHost/script/page_compiler.h"

#include <algorithm>
#include <optional>

namespace arbora::host {

namespace {

bool InOtherLanguage(const ParsedPage& page, const PagePiece& piece) {
  return piece.kind == PagePiece::Kind::kServerScript && piece.language &&
         *piece.language != page.language;
}

// Takes the server script blocks in a language other than the page's out
// of `page`, into a page of their own in that language (nullopt when there
// are none). Such blocks run before the page, with the other language's
// engine; a page names one language and its blocks at most one other, as
// there are two languages.
std::optional<ParsedPage> TakeOtherLanguage(ParsedPage& page) {
  const auto other = std::find_if(page.pieces.begin(), page.pieces.end(),
                                  [&](const PagePiece& p) { return InOtherLanguage(page, p); });
  if (other == page.pieces.end()) return std::nullopt;
  ParsedPage blocks;
  blocks.virtual_path = page.virtual_path;
  blocks.language = *other->language;
  blocks.files = page.files;
  blocks.texts = page.texts;
  blocks.constants = page.constants;
  blocks.called_by_name = page.called_by_name;
  blocks.object_names = page.object_names;
  std::vector<PagePiece> own;
  for (PagePiece& piece : page.pieces) {
    (InOtherLanguage(page, piece) ? blocks.pieces : own).push_back(std::move(piece));
  }
  page.pieces = std::move(own);
  return blocks;
}

}  // namespace

ScriptOr<std::shared_ptr<const CompiledPage>> PageCompiler::GetPage(
    const SiteFile& page, std::span<const std::string> object_names) {
  if (std::shared_ptr<const CompiledPage> cached = cache_.Find(page.path);
      cached && std::equal(cached->object_names.begin(), cached->object_names.end(),
                           object_names.begin(), object_names.end())) {
    return cached;
  }
  ScriptOr<std::shared_ptr<const CompiledPage>> compiled = [&]() {
    ScriptOr<ParsedPage> parsed = Parse(page);
    if (!parsed.ok())
      return ScriptOr<std::shared_ptr<const CompiledPage>>(std::move(parsed).error());
    parsed->object_names.assign(object_names.begin(), object_names.end());
    return Compile(std::move(parsed).value());
  }();
  if (!compiled.ok()) {
    cache_.Erase(page.path);
    return compiled;
  }
  cache_.Store(page.path, *compiled);
  return compiled;
}

ScriptOr<ParsedPage> PageCompiler::Parse(const SiteFile& file) const {
  return ParsePage(site_, file, engines_.languages(), options_.parse);
}

ScriptOr<std::shared_ptr<const CompiledPage>> PageCompiler::Compile(ParsedPage parsed) const {
  // The parser refuses a language a page names and no engine runs; a page
  // that names none is in the default language, which may have no engine.
  std::shared_ptr<const ScriptEngine> engine = engines_.Find(parsed.language);
  if (engine == nullptr) {
    return PageError("pages in " + std::string(LanguageName(parsed.language)) +
                         " cannot run on this host: it has no engine for the language",
                     parsed.virtual_path);
  }
  std::shared_ptr<const CompiledPage> first;
  if (std::optional<ParsedPage> blocks = TakeOtherLanguage(parsed)) {
    ScriptOr<std::shared_ptr<const CompiledPage>> part = CompilePart(*blocks);
    if (!part.ok()) return std::move(part).error();
    first = std::move(part).value();
  }
  ScriptOr<std::unique_ptr<const CompiledProgram>> program = engine->Compile(parsed);
  if (!program.ok()) return std::move(program).error();
  auto compiled = std::make_shared<CompiledPage>();
  compiled->first = std::move(first);
  compiled->virtual_path = std::move(parsed.virtual_path);
  compiled->language = parsed.language;
  compiled->files = std::move(parsed.files);
  compiled->attributes = std::move(parsed.attributes);
  compiled->object_names = std::move(parsed.object_names);
  compiled->engine = std::move(engine);
  compiled->program = std::move(program).value();
  return std::shared_ptr<const CompiledPage>(std::move(compiled));
}

ScriptOr<std::shared_ptr<const CompiledPage>> PageCompiler::CompilePart(
    const ParsedPage& blocks) const {
  // The parser refuses a block language no engine runs.
  std::shared_ptr<const ScriptEngine> engine = engines_.Find(blocks.language);
  ScriptOr<std::unique_ptr<const CompiledProgram>> program = engine->Compile(blocks);
  if (!program.ok()) return std::move(program).error();
  auto part = std::make_shared<CompiledPage>();
  part->virtual_path = blocks.virtual_path;
  part->language = blocks.language;
  part->engine = std::move(engine);
  part->program = std::move(program).value();
  return std::shared_ptr<const CompiledPage>(std::move(part));
}

}  // namespace arbora::host
