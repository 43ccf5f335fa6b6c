#include "PageHost/script/page_parser.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>
#include <unordered_set>

#include "Base/ascii.h"
#include "Base/path_segments.h"
#include "PageHost/script/code_page.h"
#include "PageHost/script/markup_attributes.h"
#include "PageHost/script/page_syntax.h"
#include "PageHost/site/virtual_path.h"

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

// Where a file was asked for (an include, or a server block's src), to
// blame when it cannot be used.
struct IncludeSite {
  std::string_view virtual_path;
  int line;
  std::string directive;  // e.g. #include file="x.inc"
};

// A file's text, decoded to UTF-8, with its stamp taken before it was read
// (so that a change made while it was being read still shows as a change).
struct SourceText {
  std::string text;
  FileStamp stamp;
};

struct FoundTypeLibrary {
  TypeLibraryReference reference;
  std::string virtual_path;  // of the file whose comment named it
};

class PageParser {
 public:
  PageParser(const SiteRoot& site, ScriptLanguages runnable, const PageParseOptions& options)
      : site_(site), runnable_(runnable), options_(options) {}

  ScriptOr<ParsedPage> Parse(const SiteFile& page) {
    ScriptStatus s = ParseFile(page, nullptr);
    if (!s.ok()) return s.error();
    s = ResolveTypeLibraries(page_.constants);
    if (!s.ok()) return s.error();
    page_.virtual_path = page.virtual_path;
    return std::move(page_);
  }

 private:
  // The text of `file`, the page when `from` is null. The page's code page
  // is settled here, from the page's own bytes.
  ScriptOr<SourceText> Read(const SiteFile& file, const IncludeSite* from) {
    std::optional<FileStamp> stamp = StampOf(file.path);
    std::error_code ec;
    if (!stamp || !fs::is_regular_file(file.path, ec)) {
      if (from == nullptr) return NotFoundError(file.virtual_path);
      return Blame(*from, "'" + file.virtual_path + "' not found");
    }
    std::ifstream in(file.path, std::ios::binary);
    SourceText source{std::string(std::istreambuf_iterator<char>(in), {}), *stamp};
    if (!in.good() && !in.eof()) {
      const std::string message = "'" + file.virtual_path + "' cannot be read";
      if (from == nullptr) return PageError(message, file.virtual_path);
      return Blame(*from, message);
    }
    const bool utf8_mark = std::string_view(source.text).starts_with("\xEF\xBB\xBF");
    if (utf8_mark) source.text.erase(0, 3);
    if (from == nullptr) {
      ScriptOr<std::optional<uint32_t>> declared = DeclaredCodePage(source.text, runnable_);
      if (!declared.ok()) {
        return PageError(declared.error().message, file.virtual_path, declared.error().line);
      }
      code_page_ = declared->value_or(options_.default_code_page);
      if (*declared && !IsSupportedCodePage(code_page_)) {
        return PageError("code page " + std::to_string(code_page_) + " is not supported",
                         file.virtual_path, 1);
      }
    }
    ScriptStatus decoded =
        DecodeToUtf8(source.text, utf8_mark ? automation::kUtf8CodePage : code_page_);
    if (!decoded.ok()) {
      return PageError(decoded.error().message, file.virtual_path, decoded.error().line);
    }
    return source;
  }

  // Where a path a file names starts from: a virtual path's from the site
  // root; a file path's from the folder of the file that names it, and
  // never from the machine's root, so a leading separator leaves the site.
  enum class Start { kSiteRoot, kFileFolder };

  // The file `path` names in `from`. ".." goes up a folder of the site
  // (of its URL paths, not of where a symbolic link leads), never above
  // its root. Fails (kPage, without file or line: the caller knows who
  // asked) when `path` leads outside the site or names no regular file.
  ScriptOr<SiteFile> Locate(const SiteFile& from, std::string_view path, Start start) const {
    auto outside = [&] {
      return PageError("'" + std::string(path) + "' is outside the site root");
    };
    if (start == Start::kFileFolder && !path.empty() && base::IsPathSeparator(path.front())) {
      return outside();
    }
    const std::optional<std::string> joined = start == Start::kSiteRoot
                                                  ? JoinVirtualPath("/", "/" + std::string(path))
                                                  : JoinVirtualPath(from.virtual_path, path);
    if (!joined) return outside();
    SiteRoot::Found found = site_.Find(*joined);
    switch (found.kind) {
      case SiteRoot::Found::Kind::kFile:
        return std::move(found.file);
      case SiteRoot::Found::Kind::kOutside:
        return outside();
      case SiteRoot::Found::Kind::kMissing:
        break;
    }
    return PageError("'" + *joined + "' not found");
  }

  static ScriptError Blame(const IncludeSite& site, const std::string& message) {
    return PageError(site.directive + ": " + message, std::string(site.virtual_path), site.line);
  }

  // `from` is null for the page itself.
  ScriptStatus ParseFile(const SiteFile& file, const IncludeSite* from) {
    ScriptOr<SourceText> source = Read(file, from);
    if (!source.ok()) return std::move(source).error();
    ScriptOr<PageSyntax> syntax = ParsePageSyntax(
        source->text, from == nullptr ? Directive::kAllowed : Directive::kRefused, runnable_);
    if (!syntax.ok()) {
      return PageError(syntax.error().message, file.virtual_path, syntax.error().line);
    }
    if (from == nullptr) {
      page_.attributes = std::move(syntax->attributes);
      page_.language = syntax->language.value_or(options_.default_language);
    }
    for (TypeLibraryReference& reference : syntax->type_libraries) {
      type_libraries_.push_back(FoundTypeLibrary{std::move(reference), file.virtual_path});
    }

    const int index = IndexOf(file, source->stamp);
    if (page_.texts[index].empty()) page_.texts[index] = source->text;
    const std::string_view body = source->text;
    chain_.push_back(file.path);
    for (const PageSegment& segment : syntax->segments) {
      switch (segment.kind) {
        case PageSegment::Kind::kText:
          Add(PagePiece::Kind::kText, index, segment.line, 0, segment.text);
          break;
        case PageSegment::Kind::kCode:
          Add(PagePiece::Kind::kCode, index, segment.line, ColumnIn(body, segment.text),
              segment.text);
          break;
        case PageSegment::Kind::kExpression:
          Add(PagePiece::Kind::kExpression, index, segment.line, ColumnIn(body, segment.text),
              segment.text);
          break;
        case PageSegment::Kind::kInclude: {
          ScriptStatus s = Include(file, segment);
          if (!s.ok()) return s;
          break;
        }
        case PageSegment::Kind::kServerScript: {
          ScriptStatus s = ServerScript(file, index, body, segment);
          if (!s.ok()) return s;
          break;
        }
      }
    }
    chain_.pop_back();
    return {};
  }

  ScriptStatus Include(const SiteFile& includer, const PageSegment& segment) {
    const IncludeSite site{includer.virtual_path, segment.line,
                           std::string("#include ") +
                               (segment.include == IncludeKind::kVirtual ? "virtual" : "file") +
                               "=\"" + std::string(segment.text) + "\""};
    if (static_cast<int>(chain_.size()) > options_.max_include_depth) {
      return Blame(site, "includes are nested more than " +
                             std::to_string(options_.max_include_depth) + " deep");
    }
    ScriptOr<SiteFile> target =
        Locate(includer, segment.text,
               segment.include == IncludeKind::kVirtual ? Start::kSiteRoot : Start::kFileFolder);
    if (!target.ok()) return Blame(site, target.error().message);
    if (std::find(chain_.begin(), chain_.end(), target->path) != chain_.end()) {
      return Blame(site, "'" + target->virtual_path + "' includes itself");
    }
    return ParseFile(*target, &site);
  }

  // A server block, with its script inline (a view into `body`, the text
  // of `file`) or in the file its src names.
  ScriptStatus ServerScript(const SiteFile& file, int index, std::string_view body,
                            const PageSegment& segment) {
    if (segment.source_file.empty()) {
      Add(PagePiece::Kind::kServerScript, index, segment.line, ColumnIn(body, segment.text),
          segment.text)
          .language = segment.language;
      return {};
    }
    const std::string_view src = segment.source_file;
    const IncludeSite site{file.virtual_path, segment.line,
                           "<script src=\"" + std::string(src) + "\">"};
    ScriptOr<SiteFile> target = Locate(
        file, src, base::IsPathSeparator(src.front()) ? Start::kSiteRoot : Start::kFileFolder);
    if (!target.ok()) return Blame(site, target.error().message);
    ScriptOr<SourceText> source = Read(*target, &site);
    if (!source.ok()) return std::move(source).error();
    const int src_index = IndexOf(*target, source->stamp);
    if (page_.texts[src_index].empty()) page_.texts[src_index] = source->text;
    Add(PagePiece::Kind::kServerScript, src_index, 1, 0, page_.texts[src_index]).language =
        segment.language;
    return {};
  }

  // Every library named once, in the order first named.
  ScriptStatus ResolveTypeLibraries(std::vector<PageConstant>& constants) {
    std::unordered_set<std::string> libraries;
    std::unordered_set<std::string> names;
    for (const FoundTypeLibrary& found : type_libraries_) {
      const TypeLibraryReference& r = found.reference;
      std::string key =
          r.libid ? automation::ToString(*r.libid) : "name:" + base::ToLowerAscii(r.name);
      if (r.version)
        key += "/" + std::to_string(r.version->major) + "." + std::to_string(r.version->minor);
      if (!libraries.insert(key).second) continue;
      ScriptOr<std::vector<PageConstant>> found_constants = TypeLibraryConstants(r);
      if (!found_constants.ok()) {
        return PageError("METADATA: " + found_constants.error().message, found.virtual_path,
                         r.line);
      }
      for (PageConstant& constant : *found_constants) {
        if (names.insert(constant.name).second) constants.push_back(std::move(constant));
      }
    }
    return {};
  }

  PagePiece& Add(PagePiece::Kind kind, int file, int line, int column, std::string_view text) {
    PagePiece& piece = page_.pieces.emplace_back();
    piece.kind = kind;
    piece.file = file;
    piece.line = line;
    piece.column = column;
    piece.text = text;
    return piece;
  }

  // The file's index in the page's files; a file used more than once has
  // one entry.
  int IndexOf(const SiteFile& file, const FileStamp& stamp) {
    for (size_t i = 0; i < page_.files.size(); ++i) {
      if (page_.files[i].file.path == file.path) return static_cast<int>(i);
    }
    page_.files.push_back(PageFile{file, stamp});
    page_.texts.emplace_back();
    return static_cast<int>(page_.files.size() - 1);
  }

  const SiteRoot& site_;
  const ScriptLanguages runnable_;
  const PageParseOptions& options_;
  uint32_t code_page_ = automation::kUtf8CodePage;  // the page's, once its bytes are read
  ParsedPage page_;                                 // what has been read so far
  std::vector<fs::path> chain_;                     // the files being read, outermost first
  std::vector<FoundTypeLibrary> type_libraries_;    // in the order met
};

}  // namespace

ScriptOr<ParsedPage> ParsePage(const SiteRoot& site, const SiteFile& page, ScriptLanguages runnable,
                               const PageParseOptions& options) {
  return PageParser(site, runnable, options).Parse(page);
}

}  // namespace arbora::host
