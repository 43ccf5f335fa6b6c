#pragma once

// TextStream: a text file open for reading, writing or appending, as
// FileSystemObject.OpenTextFile, CreateTextFile and File.OpenAsTextStream
// give it. Text is UTF-8 unless the stream was opened as Unicode (UTF-16LE);
// a byte order mark at the start is read past, and written first when a
// Unicode stream starts an empty file. Lines end in CR LF when written; LF
// or CR LF end them when read.
//
// A reading stream reads its whole file into memory at its first read.
// Used by one page on one thread; nothing is locked.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "Automation/file_access.h"
#include "Components/Scripting/interfaces.h"
#include "Components/Scripting/module.h"

namespace arbora::scripting {

// IOMode's values.
enum class IoMode : int32_t { kForReading = 1, kForWriting = 2, kForAppending = 8 };
// How a stream's text is stored.
enum class TextEncoding : uint8_t {
  kUtf8,
  kUtf16,
  // Reading only: UTF-16 when the file starts with its byte order mark.
  kDetect,
};

class TextStreamObject final : public automation::DispatchObject<TextStreamObject, ITextStream> {
 public:
  static const automation::TableFor<TextStreamObject>& Table();

  // Opens the file at `path` for `mode`: reading needs it to exist;
  // writing empties it first, appending writes at its end; either makes
  // it when `create`. `format` is a Tristate: 0 (UTF-8), -1 (Unicode), -2
  // (reading: Unicode when the file starts with its mark; else UTF-8).
  // Errors: 5 for another mode or format; those of OpenRegularFile (53
  // missing, 70 outside or not a file, 76 a folder missing on the way).
  static automation::ErrorOr<Ref<TextStreamObject>> Open(const std::filesystem::path& path,
                                                         int32_t mode, bool create, int32_t format);
  // CreateTextFile: a new file for writing, or an existing one emptied when
  // `overwrite`. Errors: 58 when it exists and not `overwrite`; as Open.
  static automation::ErrorOr<Ref<TextStreamObject>> Create(const std::filesystem::path& path,
                                                           bool overwrite, bool unicode);

  // A stream over `file`, opened for `mode`; `write_mark` writes the byte
  // order mark of a Unicode stream first.
  TextStreamObject(automation::FileDescriptor file, IoMode mode, TextEncoding encoding,
                   bool write_mark);

 private:
  using String = automation::String;
  using Status = automation::Status;

  // 62 at the end of the stream; 54 on a stream not open for reading.
  automation::ErrorOr<String> ReadLine();
  automation::ErrorOr<String> ReadAll();
  // 5 for a negative count.
  automation::ErrorOr<String> Read(int32_t count);
  Status Skip(int32_t count);
  Status SkipLine();
  automation::ErrorOr<bool> AtEndOfStream();
  automation::ErrorOr<bool> AtEndOfLine();
  // 54 on a stream not open for writing.
  Status Write(const String& text);
  Status WriteLine(std::optional<String> text);
  Status WriteBlankLines(int32_t count);
  automation::ErrorOr<int32_t> Line() const { return line_; }
  automation::ErrorOr<int32_t> Column() const { return column_; }
  Status Close();

  // The rest of the text, loaded on first use. 54 unless open for reading.
  automation::ErrorOr<automation::StringView> Unread();
  // Moves past `count` characters of the unread text, counting lines.
  String Take(size_t count);
  Status Emit(automation::StringView text);
  void Count(automation::StringView text);

  automation::FileDescriptor file_;
  IoMode mode_;
  TextEncoding encoding_;
  bool loaded_ = false;
  String text_;    // reading: the whole file, decoded
  size_t at_ = 0;  // reading: where the unread text starts
  int32_t line_ = 1;
  int32_t column_ = 1;
  automation::ModuleLifetime lifetime_{LibraryModule()};
};

}  // namespace arbora::scripting
