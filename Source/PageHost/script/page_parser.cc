#include "PageHost/script/page_parser.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "PageHost/script/page_syntax.h"
#include "PageHost/script/program_writer.h"
#include "PageHost/script/utf8.h"

namespace arbora::host {

namespace fs = std::filesystem;

std::optional<FileStamp> StampOf(const fs::path& path) {
  std::error_code ec;
  FileStamp stamp;
  stamp.modified = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  stamp.size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  return stamp;
}

namespace {

// The byte column (0-based) in its line of `part`, a view into `text`.
int ColumnIn(std::string_view text, std::string_view part) {
  const size_t at = static_cast<size_t>(part.data() - text.data());
  if (at == 0) return 0;
  const size_t line_end = text.find_last_of("\r\n", at - 1);
  return static_cast<int>(line_end == std::string_view::npos ? at : at - line_end - 1);
}

// Where an included file was asked for, to blame when it cannot be used.
struct IncludeSite {
  std::string_view virtual_path;
  int line;
  std::string_view directive;  // e.g. file="x.inc"
};

class PageParser {
 public:
  PageParser(const PageRoot& site, const PageParseOptions& options)
      : site_(site), options_(options) {}

  ScriptOr<PageProgram> Parse(std::string_view virtual_path) {
    ScriptOr<RootedFile> page = site_.ResolveVirtual(virtual_path);
    if (!page.ok()) return PageError(page.error().message, std::string(virtual_path));
    ScriptStatus s = ParseFile(*page, nullptr);
    if (!s.ok()) return s.error();
    GeneratedProgram generated = std::move(writer_).Finish();
    PageProgram program;
    program.virtual_path = page->virtual_path;
    program.source = std::move(generated.source);
    program.source_map = std::move(generated.source_map);
    program.files = std::move(files_);
    program.texts = std::move(texts_);
    program.attributes = std::move(attributes_);
    return program;
  }

 private:
  // `from` is null for the page itself.
  ScriptStatus ParseFile(const RootedFile& file, const IncludeSite* from) {
    const auto blame = [&](std::string message) {
      if (from == nullptr) return PageError(std::move(message), file.virtual_path);
      return PageError("#include " + std::string(from->directive) + ": " + message,
                       std::string(from->virtual_path), from->line);
    };
    std::optional<FileStamp> stamp = StampOf(file.absolute_path);
    std::error_code ec;
    if (!stamp || !fs::is_regular_file(file.absolute_path, ec)) {
      if (from == nullptr) return NotFoundError(file.virtual_path);
      return blame("'" + file.virtual_path + "' not found");
    }
    std::ifstream in(file.absolute_path, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    if (!in.good() && !in.eof()) return blame("'" + file.virtual_path + "' cannot be read");
    // Kept until the program is finished: the syntax's segments view it.
    std::string_view body = text;
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    if (const size_t bad = FindInvalidUtf8(body); bad != std::string_view::npos) {
      return PageError("the file is not UTF-8", file.virtual_path,
                       1 + CountLineEnds(body.substr(0, bad)));
    }
    ScriptOr<PageSyntax> syntax =
        ParsePageSyntax(body, from == nullptr ? Directive::kAllowed : Directive::kRefused);
    if (!syntax.ok()) {
      return PageError(syntax.error().message, file.virtual_path, syntax.error().line);
    }
    if (from == nullptr) attributes_ = std::move(syntax->attributes);

    const int index = IndexOf(file, *stamp);
    chain_.push_back(file.absolute_path);
    for (const PageSegment& segment : syntax->segments) {
      switch (segment.kind) {
        case PageSegment::Kind::kText:
          writer_.Text(index, segment.line, segment.text);
          break;
        case PageSegment::Kind::kCode:
          writer_.Code(index, segment.line, ColumnIn(body, segment.text), segment.text);
          break;
        case PageSegment::Kind::kExpression:
          writer_.Expression(index, segment.line, ColumnIn(body, segment.text), segment.text);
          break;
        case PageSegment::Kind::kInclude: {
          ScriptStatus s = Include(file, segment);
          if (!s.ok()) return s;
          break;
        }
      }
    }
    chain_.pop_back();
    if (texts_[index].empty()) texts_[index] = std::string(body);
    return {};
  }

  ScriptStatus Include(const RootedFile& includer, const PageSegment& segment) {
    const std::string directive =
        std::string(segment.include == IncludeKind::kVirtual ? "virtual" : "file") + "=\"" +
        std::string(segment.text) + "\"";
    const IncludeSite site{includer.virtual_path, segment.line, directive};
    const auto blame = [&](std::string message) {
      return PageError("#include " + directive + ": " + message, includer.virtual_path,
                       segment.line);
    };
    if (static_cast<int>(chain_.size()) > options_.max_include_depth) {
      return blame("includes are nested more than " + std::to_string(options_.max_include_depth) +
                   " deep");
    }
    ScriptOr<RootedFile> target = segment.include == IncludeKind::kVirtual
                                    ? site_.ResolveVirtual(segment.text)
                                    : site_.ResolveRelative(includer, segment.text);
    if (!target.ok()) return blame(target.error().message);
    if (std::find(chain_.begin(), chain_.end(), target->absolute_path) != chain_.end()) {
      return blame("'" + target->virtual_path + "' includes itself");
    }
    return ParseFile(*target, &site);
  }

  // The file's index in the source map; a file included more than once
  // has one entry.
  int IndexOf(const RootedFile& file, const FileStamp& stamp) {
    for (size_t i = 0; i < files_.size(); ++i) {
      if (files_[i].file.absolute_path == file.absolute_path) return static_cast<int>(i);
    }
    files_.push_back(PageFile{file, stamp});
    texts_.emplace_back();
    return writer_.AddFile(file.virtual_path);
  }

  const PageRoot& site_;
  const PageParseOptions& options_;
  ProgramWriter writer_;
  std::vector<PageFile> files_;     // files_[i] is source map file i
  std::vector<std::string> texts_;  // texts_[i] is the text of files_[i]
  std::vector<fs::path> chain_;     // the files being read, outermost first
  std::vector<std::pair<std::string, std::string>> attributes_;
};

}  // namespace

ScriptOr<PageProgram> ParsePage(const PageRoot& site, std::string_view virtual_path,
                                const PageParseOptions& options) {
  return PageParser(site, options).Parse(virtual_path);
}

}  // namespace arbora::host
