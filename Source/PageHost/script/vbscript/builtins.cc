#include "PageHost/script/vbscript/builtins.h"

#include <vector>

#include "Base/ascii.h"
#include "PageHost/script/vbscript/builtins_internal.h"

namespace arbora::vbscript {

namespace {

const std::vector<const Builtin*>& All() {
  static const std::vector<const Builtin*> all = [] {
    std::vector<const Builtin*> v;
    for (auto table : {builtin::TextFunctions(), builtin::ByteFunctions(),
                       builtin::EscapeFunctions(), builtin::ConversionFunctions(),
                       builtin::FormatFunctions(), builtin::DateAndTypeFunctions(),
                       builtin::CalendarFunctions(), builtin::EngineFunctions()}) {
      for (const Builtin& b : table) v.push_back(&b);
    }
    return v;
  }();
  return all;
}

struct Constant {
  const char* name;
  enum Kind { kInteger, kText, kLong } kind;
  int32_t number;
  const char16_t* text;
};

constexpr Constant kConstants[] = {
    {"vbCrLf", Constant::kText, 0, u"\r\n"},
    {"vbCr", Constant::kText, 0, u"\r"},
    {"vbLf", Constant::kText, 0, u"\n"},
    {"vbNewLine", Constant::kText, 0, u"\r\n"},
    {"vbTab", Constant::kText, 0, u"\t"},
    {"vbNullString", Constant::kText, 0, u""},
    {"vbNullChar", Constant::kText, 0, nullptr},  // one NUL unit
    {"vbFormFeed", Constant::kText, 0, u"\f"},
    {"vbVerticalTab", Constant::kText, 0, u"\v"},
    {"vbBinaryCompare", Constant::kInteger, 0, nullptr},
    {"vbTextCompare", Constant::kInteger, 1, nullptr},
    {"vbEmpty", Constant::kInteger, 0, nullptr},
    {"vbNull", Constant::kInteger, 1, nullptr},
    {"vbInteger", Constant::kInteger, 2, nullptr},
    {"vbLong", Constant::kInteger, 3, nullptr},
    {"vbSingle", Constant::kInteger, 4, nullptr},
    {"vbDouble", Constant::kInteger, 5, nullptr},
    {"vbCurrency", Constant::kInteger, 6, nullptr},
    {"vbDate", Constant::kInteger, 7, nullptr},
    {"vbString", Constant::kInteger, 8, nullptr},
    {"vbObject", Constant::kInteger, 9, nullptr},
    {"vbError", Constant::kInteger, 10, nullptr},
    {"vbBoolean", Constant::kInteger, 11, nullptr},
    {"vbVariant", Constant::kInteger, 12, nullptr},
    {"vbDataObject", Constant::kInteger, 13, nullptr},
    {"vbDecimal", Constant::kInteger, 14, nullptr},
    {"vbByte", Constant::kInteger, 17, nullptr},
    {"vbArray", Constant::kInteger, 8192, nullptr},
    {"vbTrue", Constant::kInteger, -1, nullptr},
    {"vbFalse", Constant::kInteger, 0, nullptr},
    {"vbUseDefault", Constant::kInteger, -2, nullptr},
    {"vbObjectError", Constant::kLong, static_cast<int32_t>(0x80040000u), nullptr},
    {"vbSunday", Constant::kInteger, 1, nullptr},
    {"vbMonday", Constant::kInteger, 2, nullptr},
    {"vbTuesday", Constant::kInteger, 3, nullptr},
    {"vbWednesday", Constant::kInteger, 4, nullptr},
    {"vbThursday", Constant::kInteger, 5, nullptr},
    {"vbFriday", Constant::kInteger, 6, nullptr},
    {"vbSaturday", Constant::kInteger, 7, nullptr},
    {"vbGeneralDate", Constant::kInteger, 0, nullptr},
    {"vbLongDate", Constant::kInteger, 1, nullptr},
    {"vbShortDate", Constant::kInteger, 2, nullptr},
    {"vbLongTime", Constant::kInteger, 3, nullptr},
    {"vbShortTime", Constant::kInteger, 4, nullptr},
    {"vbUseSystemDayOfWeek", Constant::kInteger, 0, nullptr},
    {"vbUseSystem", Constant::kInteger, 0, nullptr},
    {"vbFirstJan1", Constant::kInteger, 1, nullptr},
    {"vbFirstFourDays", Constant::kInteger, 2, nullptr},
    {"vbFirstFullWeek", Constant::kInteger, 3, nullptr},
    {"vbBlack", Constant::kLong, 0x000000, nullptr},
    {"vbRed", Constant::kLong, 0x0000FF, nullptr},
    {"vbGreen", Constant::kLong, 0x00FF00, nullptr},
    {"vbYellow", Constant::kLong, 0x00FFFF, nullptr},
    {"vbBlue", Constant::kLong, 0xFF0000, nullptr},
    {"vbMagenta", Constant::kLong, 0xFF00FF, nullptr},
    {"vbCyan", Constant::kLong, 0xFFFF00, nullptr},
    {"vbWhite", Constant::kLong, 0xFFFFFF, nullptr},
    {"vbOKOnly", Constant::kInteger, 0, nullptr},
    {"vbOKCancel", Constant::kInteger, 1, nullptr},
    {"vbAbortRetryIgnore", Constant::kInteger, 2, nullptr},
    {"vbYesNoCancel", Constant::kInteger, 3, nullptr},
    {"vbYesNo", Constant::kInteger, 4, nullptr},
    {"vbRetryCancel", Constant::kInteger, 5, nullptr},
    {"vbCritical", Constant::kInteger, 16, nullptr},
    {"vbQuestion", Constant::kInteger, 32, nullptr},
    {"vbExclamation", Constant::kInteger, 48, nullptr},
    {"vbInformation", Constant::kInteger, 64, nullptr},
    {"vbDefaultButton1", Constant::kInteger, 0, nullptr},
    {"vbDefaultButton2", Constant::kInteger, 256, nullptr},
    {"vbDefaultButton3", Constant::kInteger, 512, nullptr},
    {"vbDefaultButton4", Constant::kInteger, 768, nullptr},
    {"vbApplicationModal", Constant::kInteger, 0, nullptr},
    {"vbSystemModal", Constant::kInteger, 4096, nullptr},
    {"vbMsgBoxHelpButton", Constant::kLong, 16384, nullptr},
    {"vbMsgBoxSetForeground", Constant::kLong, 65536, nullptr},
    {"vbMsgBoxRight", Constant::kLong, 524288, nullptr},
    {"vbMsgBoxRtlReading", Constant::kLong, 1048576, nullptr},
    {"vbOK", Constant::kInteger, 1, nullptr},
    {"vbCancel", Constant::kInteger, 2, nullptr},
    {"vbAbort", Constant::kInteger, 3, nullptr},
    {"vbRetry", Constant::kInteger, 4, nullptr},
    {"vbIgnore", Constant::kInteger, 5, nullptr},
    {"vbYes", Constant::kInteger, 6, nullptr},
    {"vbNo", Constant::kInteger, 7, nullptr},
};

}  // namespace

int FindBuiltin(StringView name) {
  const auto& all = All();
  for (size_t i = 0; i < all.size(); ++i) {
    if (base::EqualsIgnoringAsciiCase(name, all[i]->name)) return static_cast<int>(i);
  }
  return -1;
}

const Builtin& BuiltinAt(int index) { return *All()[index]; }

bool FindConstant(StringView name, Value* value) {
  for (const Constant& c : kConstants) {
    if (!base::EqualsIgnoringAsciiCase(name, c.name)) continue;
    switch (c.kind) {
      case Constant::kInteger:
        *value = Value::Integer(static_cast<int16_t>(c.number));
        break;
      case Constant::kLong:
        *value = Value::Long(c.number);
        break;
      case Constant::kText:
        *value = Value::Text(c.text ? String(c.text) : String(1, u'\0'));
        break;
    }
    return true;
  }
  return false;
}

}  // namespace arbora::vbscript
