#include "Automation/date_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Base/ascii.h"

namespace arbora::automation {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's
// algorithm), exact over the whole range the language allows.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int* year, int* month, int* day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp + (mp < 10 ? 3 : -9);
  *year = static_cast<int>(yoe + era * 400 + (m <= 2));
  *month = static_cast<int>(m);
  *day = static_cast<int>(d);
}

// 1899-12-30 counted from 1970-01-01.
constexpr int64_t kEpochOffset = -25569;

constexpr const char* kMonths[] = {"january",   "february", "march",    "april",
                                   "may",       "june",     "july",     "august",
                                   "september", "october",  "november", "december"};

// A month name or its first three letters: 1..12, else 0.
int MonthOfName(std::u16string_view word) {
  for (int i = 0; i < 12; ++i) {
    const std::string_view full = kMonths[i];
    if (base::EqualsIgnoringAsciiCase(word, full) ||
        (word.size() == 3 && base::EqualsIgnoringAsciiCase(word, full.substr(0, 3)))) {
      return i + 1;
    }
  }
  return 0;
}

struct Piece {
  enum Kind { kNumber, kWord } kind;
  int number = 0;
  std::u16string word;
  char16_t separator_after = 0;  // the punctuation that follows, 0 for none
};

bool Split(std::u16string_view text, std::vector<Piece>* pieces) {
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == u' ' || c == u'\t' || c == u',') {
      ++i;
      continue;
    }
    Piece p;
    if (base::IsAsciiDigit(c)) {
      p.kind = Piece::kNumber;
      size_t digits = 0;
      while (i < text.size() && base::IsAsciiDigit(text[i])) {
        if (++digits > 5) return false;
        p.number = p.number * 10 + (text[i++] - u'0');
      }
    } else if (base::IsAsciiAlpha(c)) {
      p.kind = Piece::kWord;
      while (i < text.size() && base::IsAsciiAlpha(text[i])) p.word.push_back(text[i++]);
    } else {
      return false;
    }
    if (i < text.size() &&
        (text[i] == u'/' || text[i] == u'-' || text[i] == u':' || text[i] == u'.')) {
      p.separator_after = text[i++];
    }
    pieces->push_back(std::move(p));
  }
  return true;
}

int FullYear(int y) {
  // Two-digit years: 00-29 are 2000-2029, 30-99 are 1930-1999.
  if (y < 30) return 2000 + y;
  if (y < 100) return 1900 + y;
  return y;
}

bool ValidDay(int y, int m, int d) {
  if (y < kMinYear || y > kMaxYear || m < 1 || m > 12 || d < 1) return false;
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d > kDays[m - 1]) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return !(m == 2 && d == 29 && !leap);
}

}  // namespace

double SerialDay(int year, int month, int day) {
  // Months carry into years first, then days count on from the month's
  // first day.
  int64_t m0 = static_cast<int64_t>(month) - 1;
  int64_t y = year + (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12);
  m0 = ((m0 % 12) + 12) % 12;
  return static_cast<double>(DaysFromCivil(y, m0 + 1, 1) - kEpochOffset + day - 1);
}

double TimeFraction(int hour, int minute, int second) {
  return (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

bool InDateRange(double date) {
  return date >= SerialDay(kMinYear, 1, 1) && date < SerialDay(kMaxYear + 1, 1, 1);
}

DateParts PartsOf(double date) {
  DateParts p;
  double whole = std::trunc(date);
  int64_t seconds = std::llround(std::fabs(date - whole) * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    whole += date < 0 ? -1 : 1;
  }
  CivilFromDays(static_cast<int64_t>(whole) + kEpochOffset, &p.year, &p.month, &p.day);
  p.hour = static_cast<int>(seconds / 3600);
  p.minute = static_cast<int>(seconds / 60 % 60);
  p.second = static_cast<int>(seconds % 60);
  return p;
}

String DateText(double date) {
  const DateParts p = PartsOf(date);
  const bool has_time = p.hour || p.minute || p.second;
  const bool has_date = std::trunc(date) != 0 || !has_time;
  std::string out;
  if (has_date) {
    out = std::to_string(p.month) + "/" + std::to_string(p.day) + "/" + std::to_string(p.year);
  }
  if (has_time) {
    if (has_date) out += ' ';
    const int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h12, p.minute, p.second,
                  p.hour < 12 ? "AM" : "PM");
    out += buf;
  }
  return String(out.begin(), out.end());
}

bool ParseDateText(StringView text, double* date) {
  std::vector<Piece> pieces;
  if (!Split(text, &pieces) || pieces.empty()) return false;
  // The time: numbers joined by ':' and an optional AM/PM word after them.
  size_t time_at = pieces.size();
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].kind == Piece::kNumber && pieces[i].separator_after == u':') {
      time_at = i;
      break;
    }
  }
  double fraction = 0;
  size_t date_end = time_at;
  if (time_at < pieces.size()) {
    int parts[3] = {0, 0, 0};
    size_t n = 0, i = time_at;
    for (; i < pieces.size() && pieces[i].kind == Piece::kNumber && n < 3; ++i) {
      parts[n++] = pieces[i].number;
      if (pieces[i].separator_after != u':') {
        ++i;
        break;
      }
    }
    if (n < 2) return false;
    int hour = parts[0];
    if (i < pieces.size() && pieces[i].kind == Piece::kWord) {
      const bool am = base::EqualsIgnoringAsciiCase(pieces[i].word, "am");
      const bool pm = base::EqualsIgnoringAsciiCase(pieces[i].word, "pm");
      if (!am && !pm) return false;
      if (hour < 1 || hour > 12) return false;
      hour = hour % 12 + (pm ? 12 : 0);
      ++i;
    }
    if (i != pieces.size()) return false;
    if (hour > 23 || parts[1] > 59 || parts[2] > 59) return false;
    fraction = TimeFraction(hour, parts[1], parts[2]);
  }
  if (date_end == 0) {
    *date = fraction;
    return true;
  }
  int y = 0, m = 0, d = 0;
  const Piece* p = pieces.data();
  if (date_end == 3 && p[0].kind == Piece::kNumber && p[0].number > 31 &&
      p[1].kind == Piece::kNumber && p[2].kind == Piece::kNumber) {
    y = p[0].number, m = p[1].number, d = p[2].number;  // 2024-12-24
  } else if (date_end == 3 && p[0].kind == Piece::kNumber && p[1].kind == Piece::kNumber &&
             p[2].kind == Piece::kNumber) {
    m = p[0].number, d = p[1].number, y = FullYear(p[2].number);  // 12/24/2024
  } else if (date_end == 3 && p[0].kind == Piece::kWord && p[1].kind == Piece::kNumber &&
             p[2].kind == Piece::kNumber) {
    m = MonthOfName(p[0].word), d = p[1].number, y = FullYear(p[2].number);
  } else if (date_end == 3 && p[0].kind == Piece::kNumber && p[1].kind == Piece::kWord &&
             p[2].kind == Piece::kNumber) {
    d = p[0].number, m = MonthOfName(p[1].word), y = FullYear(p[2].number);
  } else {
    return false;
  }
  if (!ValidDay(y, m, d)) return false;
  // Before day 0 the time still counts forward within the day, so it is
  // subtracted from a negative serial.
  const double day_serial = SerialDay(y, m, d);
  *date = day_serial < 0 ? day_serial - fraction : day_serial + fraction;
  return true;
}

}  // namespace arbora::automation
