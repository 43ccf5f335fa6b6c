#include "PageHost/objects/cookie_date.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

#include "Base/ascii.h"

namespace arbora::host {

namespace {

constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr std::array<std::string_view, 7> kDays = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kLengths[m - 1];
}

// The UTC offset, in seconds, of the server's local time at `local`
// (seconds as if local time were UTC).
int64_t LocalOffsetAt(int64_t local) {
  const time_t guess = static_cast<time_t>(local);
  std::tm parts{};
  if (!gmtime_r(&guess, &parts)) return 0;
  parts.tm_isdst = -1;
  const time_t as_local = mktime(&parts);
  if (as_local == static_cast<time_t>(-1)) return 0;
  return local - static_cast<int64_t>(as_local);
}

struct Token {
  enum Kind { kNumber, kWord, kSign, kOther } kind;
  std::string text;  // lower-case for words
  char separator;    // the character right after the token (or '\0')
};

std::vector<Token> Tokenize(std::string_view text) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    Token token{Token::kOther, {}, '\0'};
    if (base::IsAsciiDigit(c)) {
      token.kind = Token::kNumber;
      while (i < text.size() && base::IsAsciiDigit(text[i])) token.text += text[i++];
    } else if (base::IsAsciiAlpha(c)) {
      token.kind = Token::kWord;
      while (i < text.size() && base::IsAsciiAlpha(text[i])) {
        token.text += base::ToLowerAscii(text[i++]);
      }
    } else if (c == '+' || c == '-') {
      token.kind = Token::kSign;
      token.text = c;
      ++i;
    } else {
      token.text = c;
      ++i;
      if (c == ' ' || c == ',' || c == '(') {
        if (c == '(') return tokens;  // "(Central European Time)": a comment to the end
        continue;
      }
    }
    token.separator = i < text.size() ? text[i] : '\0';
    tokens.push_back(std::move(token));
  }
  return tokens;
}

std::optional<int> MonthOf(std::string_view word) {
  if (word.size() < 3) return std::nullopt;
  for (size_t m = 0; m < kMonths.size(); ++m) {
    if (word.substr(0, 3) == kMonths[m]) return static_cast<int>(m) + 1;
  }
  return std::nullopt;
}

bool IsDayName(std::string_view word) {
  for (const std::string_view day : kDays) {
    if (word.size() >= 3 && word.substr(0, 3) == day) return true;
  }
  return false;
}

}  // namespace

std::optional<UnixSeconds> ParseCookieDate(automation::StringView text) {
  std::string ascii;
  for (const char16_t c : text) {
    if (c > 0x7F) return std::nullopt;
    ascii += static_cast<char>(c);
  }
  const std::vector<Token> t = Tokenize(ascii);
  int year = -1, month = -1, day = -1, hour = 0, minute = 0, second = 0;
  std::optional<int64_t> offset;  // seconds east of UTC, when a zone is named
  bool pm = false, am = false;
  std::vector<int> loose;  // numbers not yet placed: day and year of "Jan 31 2030"
  for (size_t i = 0; i < t.size(); ++i) {
    const Token& k = t[i];
    const auto number = [&](size_t at) { return std::stoi(t[at].text); };
    const auto is_number = [&](size_t at) {
      return at < t.size() && t[at].kind == Token::kNumber && t[at].text.size() <= 9;
    };
    if (k.kind == Token::kNumber && k.text.size() > 9) return std::nullopt;
    if (k.kind == Token::kNumber && k.separator == '-' && k.text.size() == 4 && year < 0 &&
        i + 4 < t.size() && is_number(i + 2) && is_number(i + 4)) {  // 2030-01-31
      year = number(i), month = number(i + 2), day = number(i + 4);
      i += 4;
      if (i + 1 < t.size() && t[i + 1].kind == Token::kWord && t[i + 1].text == "t") ++i;
    } else if (k.kind == Token::kNumber && k.separator == '/' && i + 4 < t.size() &&
               is_number(i + 2) && is_number(i + 4)) {  // 1/31/2030
      month = number(i), day = number(i + 2), year = number(i + 4);
      i += 4;
    } else if (k.kind == Token::kNumber && k.separator == ':' && is_number(i + 2)) {
      hour = number(i), minute = number(i + 2);
      i += 2;
      if (t[i].separator == ':' && is_number(i + 2)) second = number(i + 2), i += 2;
      if (t[i].separator == '.' && is_number(i + 2)) i += 2;  // fractions of a second
    } else if (k.kind == Token::kSign && (offset || (i > 0 && t[i - 1].kind == Token::kNumber &&
                                                     t[i - 1].separator == k.text[0]))) {
      // An offset: "+0200", "+02:00", "GMT+0200".
      if (!is_number(i + 1)) return std::nullopt;
      int hours = number(i + 1), minutes = 0;
      if (t[i + 1].text.size() == 4) {
        minutes = hours % 100, hours /= 100;
      } else if (t[i + 1].separator == ':' && is_number(i + 3)) {
        minutes = number(i + 3);
        i += 2;
      }
      if (hours > 14 || minutes > 59) return std::nullopt;
      const int64_t east = (hours * 60 + minutes) * 60;
      offset = k.text == "+" ? east : -east;
      ++i;
    } else if (k.kind == Token::kWord) {
      if (k.text == "gmt" || k.text == "utc" || k.text == "ut" || k.text == "z") {
        offset = 0;
      } else if (k.text == "am") {
        am = true;
      } else if (k.text == "pm") {
        pm = true;
      } else if (std::optional<int> m = MonthOf(k.text); m && month < 0) {
        month = *m;
      } else if (!IsDayName(k.text)) {
        return std::nullopt;
      }
    } else if (k.kind == Token::kNumber) {
      loose.push_back(number(i));
    } else {
      return std::nullopt;
    }
  }
  // "Jan 31 2030", "31 Jan 2030", "January 31, 2030": the day, then the year.
  if (!loose.empty()) {
    if (loose.size() != 2 || year >= 0 || day >= 0) return std::nullopt;
    day = loose[0], year = loose[1];
  }
  if (am || pm) {
    if (hour < 1 || hour > 12) return std::nullopt;
    hour = hour % 12 + (pm ? 12 : 0);
  }
  if (year < 0 || month < 1 || month > 12 || day < 1 || year > 9999 ||
      day > DaysInMonth(year, month) || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  const int64_t wall =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
      hour * 3600 + minute * 60 + second;
  return wall - (offset ? *offset : LocalOffsetAt(wall));
}

std::optional<UnixSeconds> FromAutomationDate(double days) {
  // Days 0 is 1899-12-30; the range the platform's dates cover is years
  // 100 to 9999.
  if (!std::isfinite(days) || days < -657434.0 || days > 2958466.0) return std::nullopt;
  // A negative date counts its whole days back but its time forward.
  const double whole = std::trunc(days);
  const double fraction = std::fabs(days - whole);
  const int64_t wall = (static_cast<int64_t>(whole) + DaysFromCivil(1899, 12, 30)) * 86400 +
                       static_cast<int64_t>(std::llround(fraction * 86400.0));
  return wall - LocalOffsetAt(wall);
}

std::string CookieDateText(UnixSeconds seconds) {
  const time_t when = static_cast<time_t>(seconds);
  std::tm parts{};
  gmtime_r(&when, &parts);
  static constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDayNames[parts.tm_wday],
                parts.tm_mday, kMonthNames[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour,
                parts.tm_min, parts.tm_sec);
  return text;
}

}  // namespace arbora::host
