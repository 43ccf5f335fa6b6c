#include "site_checks.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "PageHost/site/site_root.h"
#include "fuzz_check.h"
#include "temp_site.h"

namespace arbora::fuzz {
namespace {

namespace fs = std::filesystem;
using host::Resolution;
using host::SiteRoot;
using host::SiteRules;

struct Site {
  Site() {
    const auto secret = [&](std::string_view path) { temp.Write(path, "SECRET"); };
    temp.Write("site/index.asp", "<%= 1 %>");
    temp.Write("site/default.htm", "not the first default document");
    temp.Write("site/Gallery.ASP", "page");
    temp.Write("site/style.css", "body {}");
    temp.Write("site/README.txt", "upper");
    temp.Write("site/Readme.txt", "mixed");
    temp.Write("site/sub/index.html", "sub");
    temp.Write("site/sub/Page.asp", "page");
    temp.Write("site/sub/deep/note.txt", "a folder without a default document");
    temp.MakeFolder("site/empty");
    secret("site/global.asa");
    secret("site/secret.inc");
    secret("site/old.bak");
    secret("site/.hidden");
    secret("site/.git/config");
    secret("site/.git/index.html");
    secret("site/sub/.env");
    secret("outside/secret.txt");
    secret("outside/index.html");
    temp.Link("site/link_in", "sub");
    temp.Link("site/page.html", "sub/Page.asp");
    temp.Link("site/link_out", "../outside");
    temp.Link("site/link_secret.txt", "../outside/secret.txt");
    temp.Link("site/shown.txt", "global.asa");
    temp.Link("site/loop", "loop");
    const fs::path fifo = temp.folder() / "site/pipe.txt";
    ARBORA_FUZZ_CHECK(mkfifo(fifo.c_str(), 0600) == 0, "cannot make a FIFO");

    SiteRules rules;
    rules.denied_extensions = {"bak"};
    folded = SiteRoot::Open(temp.folder() / "site", rules);
    rules.case_sensitive_paths = true;
    exact = SiteRoot::Open(temp.folder() / "site", rules);
    ARBORA_FUZZ_CHECK(folded && exact, "cannot open the site");
  }

  TempSite temp;
  std::optional<SiteRoot> folded;
  std::optional<SiteRoot> exact;
};

const Site& TheSite() {
  static const Site site;
  return site;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string SwapCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Whether `name` ends in ".asp" in any letter case.
bool IsPageName(std::string_view name) {
  if (name.size() < 4) return false;
  std::string end(name.substr(name.size() - 4));
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".asp";
}

// The properties of one answer on its own.
void CheckOne(const SiteRoot& root, std::string_view path, const Resolution& r) {
  const std::string where = " for \"" + std::string(path) + "\"";
  switch (r.kind) {
    case Resolution::Kind::kNotFound:
      return;
    case Resolution::Kind::kAddSlash:
      ARBORA_FUZZ_CHECK(path.back() != '/' && path.back() != '\\', "slash redirect" + where);
      ARBORA_FUZZ_CHECK(root.Resolve(std::string(path) + "/").kind != Resolution::Kind::kAddSlash,
                        "slash redirect after the slash" + where);
      return;
    case Resolution::Kind::kFile:
      break;
  }
  const fs::path rel = r.file.path.lexically_relative(root.root());
  ARBORA_FUZZ_CHECK(!rel.empty() && *rel.begin() != ".." && rel.is_relative(),
                    "outside the site: " + r.file.path.string() + where);
  std::error_code ec;
  ARBORA_FUZZ_CHECK(fs::canonical(r.file.path, ec) == r.file.path,
                    "not canonical: " + r.file.path.string() + where);
  ARBORA_FUZZ_CHECK(fs::is_regular_file(r.file.path, ec),
                    "not a regular file: " + r.file.path.string() + where);
  ARBORA_FUZZ_CHECK(ReadAll(r.file.path).find("SECRET") == std::string::npos,
                    "a secret file served: " + r.file.path.string() + where);
  // Either name makes it a page, so that no link exposes a page's source.
  ARBORA_FUZZ_CHECK(
      r.is_page == (IsPageName(r.file.path.filename().string()) || IsPageName(r.file.virtual_path)),
      "page or not" + where);
  ARBORA_FUZZ_CHECK(r.file.virtual_path.size() > 1 && r.file.virtual_path[0] == '/' &&
                        r.file.virtual_path.find("//") == std::string::npos,
                    "virtual path \"" + r.file.virtual_path + "\"" + where);
  const Resolution again = root.Resolve(r.file.virtual_path);
  ARBORA_FUZZ_CHECK(again.kind == Resolution::Kind::kFile && again.file.path == r.file.path &&
                        again.file.virtual_path == r.file.virtual_path,
                    "its virtual path \"" + r.file.virtual_path + "\" resolves elsewhere" + where);
}

}  // namespace

void CheckResolution(std::string_view decoded_path) {
  const Site& site = TheSite();
  const Resolution folded = site.folded->Resolve(decoded_path);
  const Resolution exact = site.exact->Resolve(decoded_path);
  CheckOne(*site.folded, decoded_path, folded);
  CheckOne(*site.exact, decoded_path, exact);
  const std::string where = " for \"" + std::string(decoded_path) + "\"";
  // What matches exactly is matched first when folding too.
  ARBORA_FUZZ_CHECK(exact.kind == Resolution::Kind::kNotFound ||
                        (folded.kind == exact.kind && folded.file.path == exact.file.path),
                    "case folding changed an exact match" + where);
  // No two entries of the site differ in letter case alone but for the two
  // read-me files, which are the same kind of thing: folding must make the
  // spelling's case irrelevant.
  const Resolution swapped = site.folded->Resolve(SwapCase(decoded_path));
  ARBORA_FUZZ_CHECK(swapped.kind == folded.kind && swapped.is_page == folded.is_page,
                    "letter case changed the answer" + where);
}

}  // namespace arbora::fuzz
