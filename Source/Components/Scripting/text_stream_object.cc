#include "Components/Scripting/text_stream_object.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "Automation/errors.h"
#include "Base/utf.h"
#include "Components/Scripting/file_facts.h"
#include "Components/Scripting/scripting_errors.h"

namespace arbora::scripting {

using automation::ErrorOr;
using automation::Param;
using automation::Presence;
using automation::Status;
using automation::String;
using automation::StringView;
using automation::TableBuilder;
using automation::TableFor;
using automation::Type;

namespace {

constexpr int32_t kTristateFalse = 0;
constexpr int32_t kTristateTrue = -1;
constexpr int32_t kTristateUseDefault = -2;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16Mark = "\xFF\xFE";

String DecodeUtf16(std::string_view bytes) {
  String text;
  text.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return text;
}

std::string EncodeUtf16(StringView text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

String Decode(std::string_view bytes, TextEncoding encoding) {
  if (encoding == TextEncoding::kDetect) {
    encoding = bytes.starts_with(kUtf16Mark) ? TextEncoding::kUtf16 : TextEncoding::kUtf8;
  }
  if (encoding == TextEncoding::kUtf16) {
    if (bytes.starts_with(kUtf16Mark)) bytes.remove_prefix(kUtf16Mark.size());
    return DecodeUtf16(bytes);
  }
  if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  return base::FromUtf8(bytes);
}

Status WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errors::FromErrno(errno);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return Status();
}

}  // namespace

ErrorOr<Ref<TextStreamObject>> TextStreamObject::Open(const std::filesystem::path& path,
                                                      int32_t mode, bool create, int32_t format) {
  int flags = 0;
  switch (static_cast<IoMode>(mode)) {
    case IoMode::kForReading:
      flags = O_RDONLY;
      break;
    case IoMode::kForWriting:
      flags = O_WRONLY | O_TRUNC;
      break;
    case IoMode::kForAppending:
      flags = O_WRONLY | O_APPEND;
      break;
    default:
      return automation::errors::InvalidProcedureCall();
  }
  TextEncoding encoding = TextEncoding::kUtf8;
  if (format == kTristateTrue) {
    encoding = TextEncoding::kUtf16;
  } else if (format == kTristateUseDefault) {
    encoding = flags == O_RDONLY ? TextEncoding::kDetect : TextEncoding::kUtf8;
  } else if (format != kTristateFalse) {
    return automation::errors::InvalidProcedureCall();
  }
  if (create && flags != O_RDONLY) flags |= O_CREAT;
  ARBORA_TRY_ASSIGN(automation::FileDescriptor file, OpenRegularFile(path, flags));
  struct stat st {};
  const bool empty = ::fstat(file.get(), &st) == 0 && st.st_size == 0;
  return automation::MakeRef<TextStreamObject>(std::move(file), static_cast<IoMode>(mode), encoding,
                                               empty);
}

ErrorOr<Ref<TextStreamObject>> TextStreamObject::Create(const std::filesystem::path& path,
                                                        bool overwrite, bool unicode) {
  const int flags = O_WRONLY | O_CREAT | (overwrite ? O_TRUNC : O_EXCL);
  ARBORA_TRY_ASSIGN(automation::FileDescriptor file, OpenRegularFile(path, flags));
  return automation::MakeRef<TextStreamObject>(std::move(file), IoMode::kForWriting,
                                               unicode ? TextEncoding::kUtf16 : TextEncoding::kUtf8,
                                               true);
}

TextStreamObject::TextStreamObject(automation::FileDescriptor file, IoMode mode,
                                   TextEncoding encoding, bool write_mark)
    : file_(std::move(file)), mode_(mode), encoding_(encoding) {
  // A mark that cannot be written shows as the first write's failure.
  if (write_mark && encoding_ == TextEncoding::kUtf16) (void)WriteAll(file_.get(), kUtf16Mark);
}

ErrorOr<StringView> TextStreamObject::Unread() {
  if (mode_ != IoMode::kForReading || !file_.valid()) return errors::BadFileMode();
  if (!loaded_) {
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(file_.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errors::FromErrno(errno);
      if (n == 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
    text_ = Decode(bytes, encoding_);
    loaded_ = true;
  }
  return StringView(text_).substr(at_);
}

void TextStreamObject::Count(StringView text) {
  for (const char16_t c : text) {
    if (c == u'\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
  }
}

String TextStreamObject::Take(size_t count) {
  String taken = text_.substr(at_, count);
  at_ += taken.size();
  Count(taken);
  return taken;
}

ErrorOr<String> TextStreamObject::ReadLine() {
  ARBORA_TRY_ASSIGN(const StringView rest, Unread());
  if (rest.empty()) return errors::InputPastEndOfFile();
  const size_t end = rest.find(u'\n');
  String line = Take(end == StringView::npos ? rest.size() : end + 1);
  if (!line.empty() && line.back() == u'\n') line.pop_back();
  if (!line.empty() && line.back() == u'\r') line.pop_back();
  return line;
}

ErrorOr<String> TextStreamObject::ReadAll() {
  ARBORA_TRY_ASSIGN(const StringView rest, Unread());
  if (rest.empty()) return errors::InputPastEndOfFile();
  return Take(rest.size());
}

ErrorOr<String> TextStreamObject::Read(int32_t count) {
  if (count < 0) return automation::errors::InvalidProcedureCall();
  ARBORA_TRY_ASSIGN(const StringView rest, Unread());
  if (rest.empty()) return errors::InputPastEndOfFile();
  return Take(static_cast<size_t>(count));
}

Status TextStreamObject::Skip(int32_t count) { return Read(count).status(); }
Status TextStreamObject::SkipLine() { return ReadLine().status(); }

ErrorOr<bool> TextStreamObject::AtEndOfStream() {
  ARBORA_TRY_ASSIGN(const StringView rest, Unread());
  return rest.empty();
}

ErrorOr<bool> TextStreamObject::AtEndOfLine() {
  ARBORA_TRY_ASSIGN(const StringView rest, Unread());
  return rest.empty() || rest[0] == u'\n' || rest.starts_with(u"\r\n");
}

Status TextStreamObject::Emit(StringView text) {
  if (mode_ == IoMode::kForReading || !file_.valid()) return errors::BadFileMode();
  ARBORA_TRY(WriteAll(file_.get(),
                      encoding_ == TextEncoding::kUtf16 ? EncodeUtf16(text) : base::ToUtf8(text)));
  Count(text);
  return Status();
}

Status TextStreamObject::Write(const String& text) { return Emit(text); }

Status TextStreamObject::WriteLine(std::optional<String> text) {
  String line = std::move(text).value_or(String());
  line += u"\r\n";
  return Emit(line);
}

Status TextStreamObject::WriteBlankLines(int32_t count) {
  if (count < 0) return automation::errors::InvalidProcedureCall();
  String lines;
  for (int32_t i = 0; i < count; ++i) lines += u"\r\n";
  return Emit(lines);
}

Status TextStreamObject::Close() {
  file_ = automation::FileDescriptor();
  text_.clear();
  at_ = 0;
  return Status();
}

const TableFor<TextStreamObject>& TextStreamObject::Table() {
  static const TableFor<TextStreamObject> table =
      TableBuilder<TextStreamObject>({.name = "TextStream",
                                      .interface_name = "ITextStream",
                                      .version = {1, 0},
                                      .creatable = automation::Creatable::kNo})
          .Member("Line", 0x2710, Type::Long())
          .Get<&TextStreamObject::Line>()
          .Member("Column", 0x2711, Type::Long())
          .Get<&TextStreamObject::Column>()
          .Member("AtEndOfStream", 0x2712, Type::Boolean())
          .Get<&TextStreamObject::AtEndOfStream>()
          .Member("AtEndOfLine", 0x2713, Type::Boolean())
          .Get<&TextStreamObject::AtEndOfLine>()
          .Member("Read", 0x2714, Type::String(), {{"Characters", Type::Long()}})
          .Method<&TextStreamObject::Read>()
          .Member("ReadLine", 0x2715, Type::String())
          .Method<&TextStreamObject::ReadLine>()
          .Member("ReadAll", 0x2716, Type::String())
          .Method<&TextStreamObject::ReadAll>()
          .Member("Write", 0x2717, Type::None(), {{"Text", Type::String()}})
          .Method<&TextStreamObject::Write>()
          .Member("WriteLine", 0x2718, Type::None(),
                  {{"Text", Type::String(), Presence::kOptional}})
          .Method<&TextStreamObject::WriteLine>()
          .Member("WriteBlankLines", 0x2719, Type::None(), {{"Lines", Type::Long()}})
          .Method<&TextStreamObject::WriteBlankLines>()
          .Member("Skip", 0x271A, Type::None(), {{"Characters", Type::Long()}})
          .Method<&TextStreamObject::Skip>()
          .Member("SkipLine", 0x271B, Type::None())
          .Method<&TextStreamObject::SkipLine>()
          .Member("Close", 0x271C, Type::None())
          .Method<&TextStreamObject::Close>()
          .Build();
  return table;
}

}  // namespace arbora::scripting
