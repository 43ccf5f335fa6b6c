#include "PageHost/app/global_file.h"

#include <algorithm>
#include <utility>

#include "Base/ascii.h"
#include "PageHost/script/markup_attributes.h"

namespace arbora::host {

namespace {

int LineAt(const PagePiece& piece, size_t at) {
  return piece.line +
         static_cast<int>(std::count(piece.text.begin(), piece.text.begin() + at, '\n'));
}

ScriptError MarkupError(const ParsedPage& parsed, const PagePiece& piece, size_t at,
                        std::string message) {
  return PageError(std::move(message), parsed.files[piece.file].file.virtual_path,
                   LineAt(piece, at));
}

std::string_view ValueOf(const std::vector<MarkupAttribute>& attributes, std::string_view name) {
  for (const MarkupAttribute& a : attributes) {
    if (a.name == name) return a.value;
  }
  return {};
}

// The declaration an <object> tag's attributes make; `at` is where the
// tag starts, for errors.
ScriptOr<ObjectDeclaration> ReadObjectTag(const ParsedPage& parsed, const PagePiece& piece,
                                          size_t at, std::string_view attribute_list) {
  ScriptOr<std::vector<MarkupAttribute>> attributes =
      ParseMarkupAttributes(attribute_list, Valueless::kAllowed);
  if (!attributes.ok()) {
    return MarkupError(parsed, piece, at, "in an <object> tag: " + attributes.error().message);
  }
  if (!base::EqualsIgnoringAsciiCase(ValueOf(*attributes, "runat"), "server")) {
    return MarkupError(parsed, piece, at,
                       "an <object> tag of the global file needs runat=\"Server\"");
  }
  ObjectDeclaration object;
  const std::string_view scope = ValueOf(*attributes, "scope");
  if (base::EqualsIgnoringAsciiCase(scope, "application")) {
    object.scope = ObjectDeclaration::Scope::kApplication;
  } else if (base::EqualsIgnoringAsciiCase(scope, "session")) {
    object.scope = ObjectDeclaration::Scope::kSession;
  } else {
    return MarkupError(parsed, piece, at,
                       "an <object> tag of the global file needs scope=\"Application\" or "
                       "scope=\"Session\"");
  }
  object.id = std::string(ValueOf(*attributes, "id"));
  if (object.id.empty()) return MarkupError(parsed, piece, at, "an <object> tag needs an id");
  const std::string_view prog_id = ValueOf(*attributes, "progid");
  const std::string_view class_id = ValueOf(*attributes, "classid");
  if (!prog_id.empty() == !class_id.empty()) {
    return MarkupError(parsed, piece, at,
                       "the <object> tag '" + object.id + "' needs either a progid or a classid");
  }
  if (!prog_id.empty()) {
    object.class_name = std::string(prog_id);
  } else if (HasPrefixNoCase(class_id, 0, "clsid:")) {
    object.class_name = "{" + std::string(class_id.substr(6)) + "}";
  } else {
    return MarkupError(parsed, piece, at,
                       "the classid of the <object> tag '" + object.id + "' must be \"clsid:...\"");
  }
  return object;
}

// The object tags of one piece of literal text, which holds nothing else
// but blanks.
ScriptStatus ReadText(const ParsedPage& parsed, const PagePiece& piece,
                      std::vector<ObjectDeclaration>& objects) {
  const std::string_view text = piece.text;
  size_t at = 0;
  while (at < text.size()) {
    if (IsMarkupSpace(text[at])) {
      ++at;
      continue;
    }
    const size_t name_end = at + 7;
    if (!HasPrefixNoCase(text, at, "<object") || name_end >= text.size() ||
        !(IsMarkupSpace(text[name_end]) || text[name_end] == '>')) {
      return MarkupError(parsed, piece, at,
                         "the global file may hold only <script runat=\"Server\"> blocks and "
                         "<object runat=\"Server\"> tags");
    }
    const size_t tag_end = text.find('>', name_end);
    if (tag_end == std::string_view::npos) {
      return MarkupError(parsed, piece, at, "an <object> tag is not closed with '>'");
    }
    const size_t close = FindNoCase(text, "</object>", tag_end);
    if (close == std::string_view::npos) {
      return MarkupError(parsed, piece, at, "an <object> tag has no </object>");
    }
    ScriptOr<ObjectDeclaration> object =
        ReadObjectTag(parsed, piece, at, text.substr(name_end, tag_end - name_end));
    if (!object.ok()) return std::move(object).error();
    const bool taken = std::any_of(objects.begin(), objects.end(), [&](const auto& o) {
      return base::EqualsIgnoringAsciiCase(o.id, object->id);
    });
    if (taken) {
      return MarkupError(parsed, piece, at,
                         "the global file declares the object '" + object->id + "' twice");
    }
    objects.push_back(std::move(object).value());
    at = close + 9;
  }
  return ScriptStatus();
}

}  // namespace

ScriptOr<std::vector<ObjectDeclaration>> TakeGlobalMarkup(ParsedPage& parsed) {
  std::vector<ObjectDeclaration> objects;
  std::vector<PagePiece> blocks;
  for (PagePiece& piece : parsed.pieces) {
    switch (piece.kind) {
      case PagePiece::Kind::kServerScript:
        blocks.push_back(std::move(piece));
        break;
      case PagePiece::Kind::kText:
        if (ScriptStatus read = ReadText(parsed, piece, objects); !read.ok()) return read.error();
        break;
      case PagePiece::Kind::kCode:
      case PagePiece::Kind::kExpression:
        return MarkupError(parsed, piece, 0,
                           "the global file may hold no <% %> code: its script goes in "
                           "<script runat=\"Server\"> blocks");
    }
  }
  parsed.pieces = std::move(blocks);
  parsed.called_by_name = true;
  return objects;
}

ScriptOr<std::shared_ptr<const GlobalProgram>> GlobalFile::Get() {
  const std::string name = "/" + std::string(kGlobalFileName);
  std::lock_guard lock(mu_);
  const SiteRoot::Found found = compiler_.site().Find(name);
  const bool exists = found.kind == SiteRoot::Found::Kind::kFile;
  if (current_ &&
      (current_->page ? exists && current_->page->files.front().file.path == found.file.path &&
                            current_->page->UpToDate()
                      : !exists)) {
    return current_;
  }
  auto program = std::make_shared<GlobalProgram>();
  if (exists) {
    ScriptOr<ParsedPage> parsed = compiler_.Parse(found.file);
    if (!parsed.ok()) return std::move(parsed).error();
    ScriptOr<std::vector<ObjectDeclaration>> objects = TakeGlobalMarkup(*parsed);
    if (!objects.ok()) return std::move(objects).error();
    for (const ObjectDeclaration& o : *objects) program->object_names.push_back(o.id);
    parsed->object_names = program->object_names;
    ScriptOr<std::shared_ptr<const CompiledPage>> page = compiler_.Compile(std::move(*parsed));
    if (!page.ok()) return std::move(page).error();
    program->page = std::move(page).value();
    program->objects = std::move(objects).value();
  }
  current_ = std::move(program);
  return current_;
}

}  // namespace arbora::host
