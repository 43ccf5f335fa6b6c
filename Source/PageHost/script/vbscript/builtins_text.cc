// Built-ins over text: Len, Left, Mid, InStr, Replace, Split, Join, ...
// Positions count UTF-16 units from 1; functions given Null give Null.

#include "PageHost/script/vbscript/builtins_case.h"
#include "PageHost/script/vbscript/builtins_internal.h"

namespace arbora::vbscript::builtin {

namespace {

Status Len(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_NULL_GIVES_NULL(1);
  String storage;
  ARBORA_TRY_ASSIGN(const StringView s, TextView(args, 0, &storage));
  *out = Value::Long(static_cast<int32_t>(s.size()));
  return Status();
}

Status LeftOrRight(std::span<Value> args, Value* out, bool left) {
  ARBORA_NULL_GIVES_NULL(1);
  String storage;
  ARBORA_TRY_ASSIGN(const StringView s, TextView(args, 0, &storage));
  ARBORA_TRY_ASSIGN(const int32_t n, LongArg(args, 1));
  if (n < 0) return Invalid();
  const size_t k = std::min<size_t>(n, s.size());
  *out = Value::Text(String(left ? s.substr(0, k) : s.substr(s.size() - k)));
  return Status();
}
Status Left(Interpreter&, std::span<Value> args, Value* out) {
  return LeftOrRight(args, out, true);
}
Status Right(Interpreter&, std::span<Value> args, Value* out) {
  return LeftOrRight(args, out, false);
}

Status Mid(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_NULL_GIVES_NULL(1);
  String storage;
  ARBORA_TRY_ASSIGN(const StringView s, TextView(args, 0, &storage));
  ARBORA_TRY_ASSIGN(const int32_t start, LongArg(args, 1));
  if (start < 1) return Invalid();
  int32_t length = static_cast<int32_t>(s.size());
  if (Given(args, 2)) {
    ARBORA_TRY_ASSIGN(length, LongArg(args, 2));
    if (length < 0) return Invalid();
  }
  if (static_cast<size_t>(start) > s.size()) {
    *out = Value::Text(String());
    return Status();
  }
  *out = Value::Text(String(s.substr(start - 1, length)));
  return Status();
}

Status InStr(Interpreter&, std::span<Value> args, Value* out) {
  // InStr([start, ]text, sought[, compare])
  size_t at;
  int32_t start;
  ARBORA_TRY(SearchStart(args, &start, &at));
  ARBORA_NULL_GIVES_NULL(at + 2);
  String hay_storage, needle_storage;
  ARBORA_TRY_ASSIGN(const StringView hay, TextView(args, at, &hay_storage));
  ARBORA_TRY_ASSIGN(const StringView needle, TextView(args, at + 1, &needle_storage));
  ARBORA_TRY_ASSIGN(const bool text, TextCompare(args, at + 2));
  if (static_cast<size_t>(start) > hay.size()) {
    *out = Value::Long(0);
    return Status();
  }
  const size_t found = TextSearch(hay, needle, text).Find(start - 1);
  *out = Value::Long(found == StringView::npos ? 0 : static_cast<int32_t>(found + 1));
  return Status();
}

Status InStrRev(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_NULL_GIVES_NULL(2);
  ARBORA_TRY_ASSIGN(const String hay, TextArg(args, 0));
  ARBORA_TRY_ASSIGN(const String needle, TextArg(args, 1));
  int32_t start = -1;
  if (Given(args, 2)) {
    ARBORA_TRY_ASSIGN(start, LongArg(args, 2));
  }
  if (start == 0 || start < -1) return Invalid();
  ARBORA_TRY_ASSIGN(const bool text, TextCompare(args, 3));
  const size_t end = start == -1 ? hay.size() : std::min<size_t>(start, hay.size());
  if (needle.size() > end) {
    *out = Value::Long(0);
    return Status();
  }
  if (needle.empty()) {
    *out = Value::Long(static_cast<int32_t>(end));
    return Status();
  }
  const size_t found = TextSearch(hay, needle, text).FindBackward(end - needle.size());
  *out = Value::Long(found == StringView::npos ? 0 : static_cast<int32_t>(found + 1));
  return Status();
}

Status Replace(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_NULL_GIVES_NULL(3);
  ARBORA_TRY_ASSIGN(const String s, TextArg(args, 0));
  ARBORA_TRY_ASSIGN(const String find, TextArg(args, 1));
  ARBORA_TRY_ASSIGN(const String with, TextArg(args, 2));
  int32_t start = 1, count = -1;
  if (Given(args, 3)) {
    ARBORA_TRY_ASSIGN(start, LongArg(args, 3));
  }
  if (Given(args, 4)) {
    ARBORA_TRY_ASSIGN(count, LongArg(args, 4));
  }
  ARBORA_TRY_ASSIGN(const bool text, TextCompare(args, 5));
  if (start < 1 || count < -1) return Invalid();
  // The result starts at `start`: what comes before it is dropped.
  if (static_cast<size_t>(start) > s.size()) {
    *out = Value::Text(String());
    return Status();
  }
  String r;
  size_t at = start - 1;
  if (find.empty()) {
    *out = Value::Text(s.substr(at));
    return Status();
  }
  const TextSearch search(s, find, text);
  for (int32_t done = 0; count < 0 || done < count; ++done) {
    const size_t found = search.Find(at);
    if (found == StringView::npos) break;
    r.append(s, at, found - at);
    r += with;
    at = found + find.size();
  }
  r.append(s, at);
  *out = Value::Text(std::move(r));
  return Status();
}

Status Split(Interpreter&, std::span<Value> args, Value* out) {
  if (args[0].is(Type::kNull)) return errors::Runtime(errors::kInvalidUseOfNull);
  ARBORA_TRY_ASSIGN(const String s, TextArg(args, 0));
  String sep = u" ";
  if (Given(args, 1)) {
    ARBORA_TRY_ASSIGN(sep, TextArg(args, 1));
  }
  int32_t limit = -1;
  if (Given(args, 2)) {
    ARBORA_TRY_ASSIGN(limit, LongArg(args, 2));
  }
  ARBORA_TRY_ASSIGN(const bool text, TextCompare(args, 3));
  if (limit < -1) return Invalid();
  std::vector<String> parts;
  if (!s.empty() && limit != 0) {
    if (sep.empty()) {
      parts.push_back(s);
    } else {
      const TextSearch search(s, sep, text);
      size_t at = 0;
      for (;;) {
        if (limit > 0 && static_cast<int32_t>(parts.size()) == limit - 1) break;
        const size_t found = search.Find(at);
        if (found == StringView::npos) break;
        parts.push_back(s.substr(at, found - at));
        at = found + sep.size();
      }
      parts.push_back(s.substr(at));
    }
  }
  auto array =
      automation::MakeRef<ArrayRep>(std::vector<int32_t>{static_cast<int32_t>(parts.size()) - 1});
  for (size_t i = 0; i < parts.size(); ++i) array->at(i) = Value::Text(std::move(parts[i]));
  *out = Value::Array(std::move(array));
  return Status();
}

Status Join(Interpreter& in, std::span<Value> args, Value* out) {
  const Value& list = args[0].Deref();
  if (!list.is(Type::kArray) || list.array()->dimensions() != 1) {
    return errors::Runtime(errors::kTypeMismatch, u"Join");
  }
  String sep = u" ";
  if (Given(args, 1)) {
    Value v = args[1].Deref();
    ARBORA_TRY(in.ToPlain(&v));
    ARBORA_TRY_ASSIGN(sep, ToText(v));
  }
  String r;
  const ArrayRep& a = *list.array();
  for (size_t i = 0; i < a.size(); ++i) {
    if (i) r += sep;
    Value v = a.at(i);
    ARBORA_TRY(in.ToPlain(&v));
    if (v.is(Type::kNull)) return errors::Runtime(errors::kTypeMismatch);
    ARBORA_TRY(AppendText(v, &r));
  }
  *out = Value::Text(std::move(r));
  return Status();
}

// Filter(list, sought[, include[, compare]]): the elements of a
// one-dimensional array that contain `sought` (or, not including, those that
// do not), as a new array of text.
Status Filter(Interpreter& in, std::span<Value> args, Value* out) {
  const Value& list = args[0].Deref();
  if (list.is(Type::kNull)) return errors::Runtime(errors::kInvalidUseOfNull, u"Filter");
  if (!list.is(Type::kArray) || list.array()->dimensions() != 1) {
    return errors::Runtime(errors::kTypeMismatch, u"Filter");
  }
  for (size_t i = 1; i < args.size(); ++i) {
    args[i] = Value(args[i].Deref());
    if (!args[i].IsMissing()) ARBORA_TRY(in.ToPlain(&args[i]));
  }
  if (args[1].is(Type::kNull)) return errors::Runtime(errors::kInvalidUseOfNull, u"Filter");
  ARBORA_TRY_ASSIGN(const String sought, TextArg(args, 1));
  bool include = true;
  if (Given(args, 2)) {
    ARBORA_TRY_ASSIGN(include, ToBool(args[2]));
  }
  ARBORA_TRY_ASSIGN(const bool text, TextCompare(args, 3));
  const String folded = text ? LowerCase(sought) : String();
  const StringView needle = text ? StringView(folded) : StringView(sought);
  std::vector<String> kept;
  const ArrayRep& a = *list.array();
  for (size_t i = 0; i < a.size(); ++i) {
    Value v = a.at(i);
    ARBORA_TRY(in.ToPlain(&v));
    if (v.is(Type::kNull)) return errors::Runtime(errors::kTypeMismatch, u"Filter");
    ARBORA_TRY_ASSIGN(String element, ToText(v));
    const bool found = text ? LowerCase(element).find(needle) != String::npos
                            : element.find(needle) != String::npos;
    if (found == include) kept.push_back(std::move(element));
  }
  auto array =
      automation::MakeRef<ArrayRep>(std::vector<int32_t>{static_cast<int32_t>(kept.size()) - 1});
  for (size_t i = 0; i < kept.size(); ++i) array->at(i) = Value::Text(std::move(kept[i]));
  *out = Value::Array(std::move(array));
  return Status();
}

Status ChangeCase(std::span<Value> args, Value* out, bool upper) {
  ARBORA_NULL_GIVES_NULL(1);
  String storage;
  ARBORA_TRY_ASSIGN(const StringView s, TextView(args, 0, &storage));
  *out = Value::Text(upper ? UpperCase(s) : LowerCase(s));
  return Status();
}
Status UCase(Interpreter&, std::span<Value> args, Value* out) {
  return ChangeCase(args, out, true);
}
Status LCase(Interpreter&, std::span<Value> args, Value* out) {
  return ChangeCase(args, out, false);
}

Status TrimSides(std::span<Value> args, Value* out, bool left, bool right) {
  ARBORA_NULL_GIVES_NULL(1);
  ARBORA_TRY_ASSIGN(const String s, TextArg(args, 0));
  size_t b = 0, e = s.size();
  if (left) {
    while (b < e && s[b] == u' ') ++b;
  }
  if (right) {
    while (e > b && s[e - 1] == u' ') --e;
  }
  *out = Value::Text(s.substr(b, e - b));
  return Status();
}
Status Trim(Interpreter&, std::span<Value> args, Value* out) {
  return TrimSides(args, out, true, true);
}
Status LTrim(Interpreter&, std::span<Value> args, Value* out) {
  return TrimSides(args, out, true, false);
}
Status RTrim(Interpreter&, std::span<Value> args, Value* out) {
  return TrimSides(args, out, false, true);
}

constexpr int32_t kMaxRepeat = 1 << 28;

Status Space(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY_ASSIGN(const int32_t n, LongArg(args, 0));
  if (n < 0 || n > kMaxRepeat) return Invalid();
  *out = Value::Text(String(n, u' '));
  return Status();
}

Status StringOf(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_NULL_GIVES_NULL(2);
  ARBORA_TRY_ASSIGN(const int32_t n, LongArg(args, 0));
  if (n < 0 || n > kMaxRepeat) return Invalid();
  char16_t c;
  if (args[1].is(Type::kString)) {
    if (args[1].text().empty()) return Invalid();
    c = args[1].text()[0];
  } else {
    ARBORA_TRY_ASSIGN(const int32_t code, LongArg(args, 1));
    c = static_cast<char16_t>(code & 0xFF);
  }
  *out = Value::Text(String(n, c));
  return Status();
}

Status StrComp(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_NULL_GIVES_NULL(2);
  ARBORA_TRY_ASSIGN(const String a, TextArg(args, 0));
  ARBORA_TRY_ASSIGN(const String b, TextArg(args, 1));
  ARBORA_TRY_ASSIGN(const bool text, TextCompare(args, 2));
  const int order = text ? CompareIgnoringCase(a, b) : a.compare(b);
  *out = Value::Integer(static_cast<int16_t>(order < 0 ? -1 : order > 0 ? 1 : 0));
  return Status();
}

Status StrReverse(Interpreter&, std::span<Value> args, Value* out) {
  if (args[0].is(Type::kNull)) return errors::Runtime(errors::kInvalidUseOfNull);
  ARBORA_TRY_ASSIGN(String s, TextArg(args, 0));
  std::reverse(s.begin(), s.end());
  *out = Value::Text(std::move(s));
  return Status();
}

Status Asc(Interpreter&, std::span<Value> args, Value* out) {
  if (args[0].is(Type::kNull)) return errors::Runtime(errors::kInvalidUseOfNull);
  ARBORA_TRY_ASSIGN(const String s, TextArg(args, 0));
  if (s.empty()) return Invalid();
  // Units past Latin-1 have no single-byte code in the en-US code page.
  *out = Value::Integer(s[0] < 0x100 ? static_cast<int16_t>(s[0]) : static_cast<int16_t>(u'?'));
  return Status();
}

Status AscW(Interpreter&, std::span<Value> args, Value* out) {
  if (args[0].is(Type::kNull)) return errors::Runtime(errors::kInvalidUseOfNull);
  ARBORA_TRY_ASSIGN(const String s, TextArg(args, 0));
  if (s.empty()) return Invalid();
  *out = Value::Integer(static_cast<int16_t>(s[0]));
  return Status();
}

Status Chr(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY_ASSIGN(const int32_t code, LongArg(args, 0));
  if (code < 0 || code > 255) return Invalid();
  *out = Value::Text(String(1, static_cast<char16_t>(code)));
  return Status();
}

Status ChrW(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY_ASSIGN(const int32_t code, LongArg(args, 0));
  if (code < -32768 || code > 65535) return Invalid();
  *out = Value::Text(String(1, static_cast<char16_t>(code & 0xFFFF)));
  return Status();
}

constexpr Builtin kTable[] = {
    {"Len", 1, 1, Len},         {"Left", 2, 2, Left},           {"Right", 2, 2, Right},
    {"Mid", 2, 3, Mid},         {"InStr", 2, 4, InStr},         {"InStrRev", 2, 4, InStrRev},
    {"Replace", 3, 6, Replace}, {"Split", 1, 4, Split},         {"Join", 1, 2, Join, true},
    {"UCase", 1, 1, UCase},     {"LCase", 1, 1, LCase},         {"Trim", 1, 1, Trim},
    {"LTrim", 1, 1, LTrim},     {"RTrim", 1, 1, RTrim},         {"Space", 1, 1, Space},
    {"String", 2, 2, StringOf}, {"StrComp", 2, 3, StrComp},     {"StrReverse", 1, 1, StrReverse},
    {"Asc", 1, 1, Asc},         {"AscW", 1, 1, AscW},           {"Chr", 1, 1, Chr},
    {"ChrW", 1, 1, ChrW},       {"Filter", 2, 4, Filter, true},
};

}  // namespace

std::span<const Builtin> TextFunctions() { return kTable; }

}  // namespace arbora::vbscript::builtin
