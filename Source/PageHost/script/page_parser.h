#pragma once

// Reads a page and the files it includes into the pieces an engine
// compiles (see page_syntax.h for the page syntax): literal text, code,
// expressions and server script blocks, each with the file, line and
// column it came from, and the list of files it was made from.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PageHost/script/page_constants.h"
#include "PageHost/script/script_error.h"
#include "PageHost/script/script_language.h"
#include "PageHost/site/site_root.h"

namespace arbora::host {

// What a file looked like when it was read; a program is out of date when
// any of its files no longer matches its stamp.
struct FileStamp {
  std::filesystem::file_time_type modified;
  std::uintmax_t size = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file at `path` now; nullopt when it cannot be read.
std::optional<FileStamp> StampOf(const std::filesystem::path& path);

struct PageFile {
  SiteFile file;
  // Taken before the file was read, so a change made while it was being
  // read still shows as a change.
  FileStamp stamp;
};

// One piece of a page's server code or literal text, in the order the page
// gives it (includes expanded where they stand).
struct PagePiece {
  enum class Kind {
    kText,          // literal text, written as it stands
    kCode,          // <% code %>
    kExpression,    // <%= expression %>, written as its value
    kServerScript,  // a <script runat="server"> block
  };
  Kind kind = Kind::kText;
  // Where it starts: the index of its file in ParsedPage::files, the
  // 1-based line, and for script the byte (0-based) of that line.
  int file = 0;
  int line = 1;
  int column = 0;
  // kServerScript only: the block's language; nullopt: the page's.
  std::optional<ScriptLanguage> language;
  std::string text;
};

// A page read and split, in no engine's terms yet: what an engine compiles.
struct ParsedPage {
  std::string virtual_path;  // the page's
  // The directive's; PageParseOptions::default_language when the page
  // names none.
  ScriptLanguage language = ScriptLanguage::kVBScript;
  std::vector<PagePiece> pieces;
  // The page first, then every file it includes or takes a server block
  // from, each once.
  std::vector<PageFile> files;
  // texts[i] is the UTF-8 text of files[i] as compiled (for showing the
  // line of an error).
  std::vector<std::string> texts;
  // The directive's attributes other than the language (names lower-case).
  std::vector<std::pair<std::string, std::string>> attributes;
  // The constants of the type libraries named by METADATA comments in any
  // of the files, each name once (the first library to define it wins).
  std::vector<PageConstant> constants;
  // Whether the host calls the program's procedures by name
  // (PageEnvironment::procedure): an engine then keeps them reachable as
  // the program's globals. Set by the host, never by the parser.
  bool called_by_name = false;
  // The names of the objects the host will give its runs
  // (PageEnvironment::named_objects), for an engine that binds names when
  // it compiles. Set by the host, never by the parser.
  std::vector<std::string> object_names;
};

struct PageParseOptions {
  // How deep includes may nest; the page itself is depth 0.
  int max_include_depth = 16;
  // The code page of files that declare none and carry no byte order mark
  // (65001 is UTF-8).
  uint32_t default_code_page = 65001;
  // The language of a page whose directive names none.
  ScriptLanguage default_language = ScriptLanguage::kVBScript;
};

// Reads and splits `page`, a file of `site`, whose server code may be in
// the languages of `runnable`.
//
// A file that opens with a UTF-8 byte order mark is UTF-8 (the mark is
// dropped); every other file, the page's includes too, is in the page's
// code page: the one its directive declares (<%@ CodePage=1252 %>), else
// options.default_code_page. The type libraries that METADATA comments
// name are looked up in the registry now, so a registry change shows in
// the next compilation. A <script runat="server" src="path"> block takes
// its script from the file at `path`: relative to the folder of the file
// it is in, or to the site root when it starts with "/"; such a file is
// plain script, with no page markup. Included files are found as the site
// finds a request's (letter case included), with ".." going up a folder of
// the site, never above its root; no name is denied to an include.
//
// Fails with kNotFound when the page does not exist, and with kPage
// (naming the file and line at fault) for a missing or unreadable include
// or script file, a path outside the site root, an include cycle or
// nesting past the limit, an unsupported code page, a file that is not in
// its code page, a type library that is not registered, a syntax error in
// the page markup, or server code in a language not in `runnable`.
ScriptOr<ParsedPage> ParsePage(const SiteRoot& site, const SiteFile& page, ScriptLanguages runnable,
                               const PageParseOptions& options = {});

}  // namespace arbora::host
