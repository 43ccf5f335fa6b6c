#include "Automation/variant.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Base/ascii.h"

namespace arbora::automation {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// An object whose default member (identifier 0, property get, no arguments)
// yields a fixed value, a reference to its own copy of it, itself, or a
// failure. Anything else it is asked is member-not-found.
class FakeObject final : public IDispatch {
 public:
  enum class Answer { kValue, kReferenceToValue, kItself, kFailure };

  explicit FakeObject(Variant value, Answer answer = Answer::kValue)
      : value_(std::move(value)), answer_(answer) {}
  static Ref<FakeObject> Failing(Status failure) {
    Ref<FakeObject> o = MakeRef<FakeObject>(Variant(), Answer::kFailure);
    o->failure_ = std::move(failure);
    return o;
  }

  uint32_t AddRef() noexcept override { return ++count_; }
  uint32_t Release() noexcept override {
    const uint32_t count = --count_;
    if (count == 0) delete this;
    return count;
  }
  Status QueryInterface(const Guid& iid, void** object) noexcept override {
    if (iid == IUnknown::kIid || iid == IDispatch::kIid) {
      AddRef();
      *object = static_cast<IDispatch*>(this);
      return Status();
    }
    *object = nullptr;
    return errors::NoInterface();
  }
  ErrorOr<DispId> GetIdOfName(StringView name) noexcept override {
    if (base::EqualsIgnoringAsciiCase(name, std::string_view("Value"))) return kDispIdValue;
    return errors::UnknownName(name);
  }
  Status Invoke(DispId id, InvokeKind kind, std::span<const Variant> args,
                Variant* result) noexcept override {
    ++invocations_;
    if (id != kDispIdValue || kind != InvokeKind::kPropertyGet || !args.empty() || !result) {
      return errors::MemberNotFound();
    }
    switch (answer_) {
      case Answer::kValue:
        *result = value_;
        break;
      case Answer::kReferenceToValue:
        *result = Variant::Reference(&value_);
        break;
      case Answer::kItself:
        *result = Variant::Object(Ref<IDispatch>(this));
        break;
      case Answer::kFailure:
        return failure_;
    }
    return Status();
  }

  uint32_t count() const { return count_; }
  int invocations() const { return invocations_; }

 private:
  uint32_t count_ = 1;
  Variant value_;
  Answer answer_;
  Status failure_;
  int invocations_ = 0;
};

// Answers for IUnknown only.
class PlainUnknown final : public IUnknown {
 public:
  uint32_t AddRef() noexcept override { return ++count_; }
  uint32_t Release() noexcept override {
    const uint32_t count = --count_;
    if (count == 0) delete this;
    return count;
  }
  Status QueryInterface(const Guid& iid, void** object) noexcept override {
    if (iid == IUnknown::kIid) {
      AddRef();
      *object = this;
      return Status();
    }
    *object = nullptr;
    return errors::NoInterface();
  }

 private:
  uint32_t count_ = 1;
};

Variant ObjectYielding(Variant value) { return Variant::Object(MakeRef<FakeObject>(value)); }

std::string Narrow(const String& s) { return std::string(s.begin(), s.end()); }

// ---- The Variant itself ----

TEST(Variant, FactoriesGiveTheirTypeAndValue) {
  EXPECT_EQ(Variant().type(), VarType::kEmpty);
  EXPECT_EQ(Variant::Null().type(), VarType::kNull);
  EXPECT_EQ(Variant::Boolean(5).type(), VarType::kBoolean);
  EXPECT_EQ(Variant::Boolean(5).boolean(), 5);
  EXPECT_EQ(Variant::Bool(true).boolean(), kTrue);
  EXPECT_EQ(Variant::Integer(-7).integer(), -7);
  EXPECT_EQ(Variant::Long(1 << 20).long_value(), 1 << 20);
  EXPECT_EQ(Variant::Double(2.5).double_value(), 2.5);
  EXPECT_EQ(Variant::Text(u"x").text(), u"x");
  EXPECT_EQ(Variant::Object(nullptr).type(), VarType::kDispatch);
  EXPECT_TRUE(Variant::Object(nullptr).IsNothing());
  EXPECT_EQ(Variant::Unknown(nullptr).type(), VarType::kUnknown);
  EXPECT_EQ(Variant::Error(0x800A000Du).error(), 0x800A000Du);
  EXPECT_FALSE(Variant::Error(0x800A000Du).IsMissing());
  EXPECT_TRUE(Variant::Missing().IsMissing());
  EXPECT_EQ(Variant::Missing().type(), VarType::kError);
  EXPECT_FALSE(ObjectYielding(Variant()).IsNothing());
}

TEST(Variant, ReferencesReadThroughChains) {
  Variant target = Variant::Long(42);
  const Variant first = Variant::Reference(&target);
  const Variant second = Variant::Reference(&first);
  EXPECT_TRUE(second.is_reference());
  EXPECT_EQ(&second.Deref(), &target);
  EXPECT_EQ(second.type(), VarType::kLong);
  EXPECT_EQ(second.long_value(), 42);
  target = Variant::Missing();  // read at use, not captured when made
  EXPECT_TRUE(second.IsMissing());
  target = Variant::Object(nullptr);
  EXPECT_TRUE(second.IsNothing());
}

TEST(Variant, AssignThroughWritesOnlyAWritableReferencesTarget) {
  Variant target = Variant::Long(1);
  EXPECT_TRUE(AssignThrough(Variant::WritableReference(&target), Variant::Text(u"x")));
  EXPECT_EQ(target.text(), u"x");

  // The first target of a chain is the one replaced: a caller can point a
  // writable reference at a slot holding a read-only reference to its value,
  // and tell by the slot whether the callee wrote.
  Variant value = Variant::Long(5);
  Variant slot = Variant::Reference(&value);
  const Variant argument = Variant::WritableReference(&slot);
  EXPECT_EQ(argument.long_value(), 5);
  EXPECT_TRUE(AssignThrough(argument, Variant::Long(argument.long_value() + 1)));
  EXPECT_FALSE(slot.is_reference());
  EXPECT_EQ(slot.long_value(), 6);
  EXPECT_EQ(value.long_value(), 5);

  EXPECT_FALSE(AssignThrough(Variant::Reference(&value), Variant::Long(0)));
  EXPECT_FALSE(AssignThrough(value, Variant::Long(0)));
  EXPECT_EQ(value.long_value(), 5);
}

// ---- Single, Currency, Date and Byte ----

TEST(Conversions, SingleCurrencyDateAndByte) {
  // long_value is what ToLong gives (rounded half to even), or 0 for an
  // overflow.
  struct Case {
    const char* label;
    Variant value;
    VarType type;
    const char16_t* text;
    double number;
    int32_t long_value;
    int16_t truth;
  } const cases[] = {
      {"Single", Variant::Single(2.5f), VarType::kSingle, u"2.5", 2.5, 2, kTrue},
      {"Single 1/3", Variant::Single(1.0f / 3), VarType::kSingle, u"0.3333333",
       static_cast<double>(1.0f / 3), 0, kTrue},
      {"large Single", Variant::Single(3.4e38f), VarType::kSingle, u"3.4E+38", 3.4e38f, 0, kTrue},
      {"Currency 1.5", Variant::Currency(15000), VarType::kCurrency, u"1.5", 1.5, 2, kTrue},
      {"Currency -0.0001", Variant::Currency(-1), VarType::kCurrency, u"-0.0001", -0.0001, 0,
       kTrue},
      {"Currency 2.5", Variant::Currency(25000), VarType::kCurrency, u"2.5", 2.5, 2, kTrue},
      {"Currency 0", Variant::Currency(0), VarType::kCurrency, u"0", 0, 0, kFalse},
      {"Currency 12.3400", Variant::Currency(123400), VarType::kCurrency, u"12.34", 12.34, 12,
       kTrue},
      {"Date with time", Variant::Date(45650.12783564815), VarType::kDate, u"12/24/2024 3:04:05 AM",
       45650.12783564815, 45650, kTrue},
      {"Date at midnight", Variant::Date(45650), VarType::kDate, u"12/24/2024", 45650, 45650,
       kTrue},
      {"Date 0 with time", Variant::Date(0.75), VarType::kDate, u"6:00:00 PM", 0.75, 1, kTrue},
      {"Date 0", Variant::Date(0), VarType::kDate, u"12/30/1899", 0, 0, kFalse},
      {"Byte", Variant::Byte(255), VarType::kByte, u"255", 255, 255, kTrue},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.type(), c.type) << c.label;
    ErrorOr<String> text = ToString(c.value);
    ErrorOr<double> number = ToDouble(c.value);
    ErrorOr<int32_t> long_value = ToLong(c.value);
    ErrorOr<int16_t> truth = ToBoolean(c.value);
    ASSERT_TRUE(text.ok() && number.ok() && truth.ok()) << c.label;
    EXPECT_EQ(*text, c.text) << c.label;
    EXPECT_EQ(*number, c.number) << c.label;
    EXPECT_EQ(long_value.ok() ? *long_value : 0, c.long_value) << c.label;
    EXPECT_EQ(*truth, c.truth) << c.label;
  }
  EXPECT_EQ(ToLong(Variant::Single(3.4e38f)).status(), errors::Overflow());
  EXPECT_EQ(ToInteger(Variant::Currency(int64_t{40000} * 10000)).status(), errors::Overflow());
  EXPECT_EQ(CurrencyText(INT64_MIN), u"-922337203685477.5808");
}

// ---- Text ----

TEST(DoubleText, FifteenSignificantDigitsWithShortExponents) {
  struct Case {
    double value;
    const char16_t* text;
  } const cases[] = {
      {2.5, u"2.5"},
      {0.1, u"0.1"},
      {0.1 + 0.2, u"0.3"},
      {1.0 / 3, u"0.333333333333333"},
      {-0.5, u"-0.5"},
      {100, u"100"},
      {1e20, u"1E+20"},
      {1e-5, u"1E-05"},
      {1e-4, u"0.0001"},
      {123456789012345.0, u"123456789012345"},
      {123456789012345.6, u"123456789012346"},
      {1e15, u"1E+15"},
      {999999999999999.9, u"1E+15"},
      {1.5e300, u"1.5E+300"},
      {-2.5e-100, u"-2.5E-100"},
      {5e-324, u"4.94065645841247E-324"},
      {0.0, u"0"},
      {-0.0, u"0"},
      {kNaN, u"NaN"},
      {kInf, u"Infinity"},
      {-kInf, u"-Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(DoubleText(c.value), c.text) << c.value;
}

TEST(DoubleText, MatchesPrintfOnRandomDoubles) {
  std::mt19937_64 rng(42);
  for (int round = 0; round < 20000; ++round) {
    double value;
    if (round % 2) {
      const uint64_t bits = rng();
      std::memcpy(&value, &bits, sizeof value);
      if (!std::isfinite(value) || value == 0) continue;
    } else {
      // Short decimals, where rounding to fifteen digits and trailing-zero
      // removal decide the text.
      value = static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000) /
              std::pow(10.0, static_cast<int>(rng() % 25) - 5);
      if (value == 0) continue;
    }
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.15G", value);
    ASSERT_EQ(Narrow(DoubleText(value)), expected);
  }
}

TEST(DecimalText, PlainDecimal) {
  EXPECT_EQ(DecimalText(0), u"0");
  EXPECT_EQ(DecimalText(-5), u"-5");
  EXPECT_EQ(DecimalText(1234567), u"1234567");
  EXPECT_EQ(DecimalText(std::numeric_limits<int32_t>::max()), u"2147483647");
  EXPECT_EQ(DecimalText(std::numeric_limits<int32_t>::min()), u"-2147483648");
}

TEST(ToString, ConvertsEachScalarType) {
  const Variant text = Variant::Text(u" as is ");
  struct Case {
    Variant value;
    const char16_t* expected;
  } const cases[] = {
      {Variant(), u""},
      {Variant::Bool(true), u"True"},
      {Variant::Boolean(1), u"True"},  // any non-zero
      {Variant::Bool(false), u"False"},
      {Variant::Integer(-5), u"-5"},
      {Variant::Integer(std::numeric_limits<int16_t>::min()), u"-32768"},
      {Variant::Long(std::numeric_limits<int32_t>::min()), u"-2147483648"},
      {Variant::Double(2.5), u"2.5"},
      {Variant::Double(1e20), u"1E+20"},
      {Variant::Text(u""), u""},
      {text, u" as is "},
      {Variant::Reference(&text), u" as is "},
  };
  for (const Case& c : cases) {
    ErrorOr<String> s = ToString(c.value);
    ASSERT_TRUE(s.ok()) << Narrow(c.expected);
    EXPECT_EQ(*s, c.expected);
  }
}

// ---- Numbers ----

TEST(ToLong, RoundsDoublesHalfToEvenAndChecksRange) {
  constexpr int kOverflow = 6;
  struct Case {
    double value;
    int32_t expected;  // when error is 0
    int error;
  } const cases[] = {
      {2.5, 2, 0},
      {3.5, 4, 0},
      {-2.5, -2, 0},
      {-3.5, -4, 0},
      {0.5, 0, 0},
      {1.5, 2, 0},
      {-0.5, 0, 0},
      {2.4999999999999996, 2, 0},
      {2.5000000000000004, 3, 0},
      {0.49999999999999994, 0, 0},
      {-7.75, -8, 0},
      {2147483647.0, 2147483647, 0},
      {2147483647.4, 2147483647, 0},
      {2147483647.5, 0, kOverflow},  // rounds to 2^31
      {2147483648.0, 0, kOverflow},
      {-2147483648.0, std::numeric_limits<int32_t>::min(), 0},
      {-2147483648.5, std::numeric_limits<int32_t>::min(), 0},  // even neighbour
      {-2147483649.5, 0, kOverflow},
      {1e300, 0, kOverflow},
      {kInf, 0, kOverflow},
      {-kInf, 0, kOverflow},
      {kNaN, 0, kOverflow},
  };
  for (const Case& c : cases) {
    ErrorOr<int32_t> n = ToLong(Variant::Double(c.value));
    if (c.error) {
      EXPECT_EQ(n.status().number(), c.error) << c.value;
    } else {
      ASSERT_TRUE(n.ok()) << c.value;
      EXPECT_EQ(*n, c.expected) << c.value;
    }
  }
}

TEST(ToLong, RoundingAgreesWithNearbyintOnRandomDoubles) {
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> wide(-3e9, 3e9);
  for (int round = 0; round < 20000; ++round) {
    // Every other value sits exactly on a quarter, so halves come up often.
    const double x = round % 2 ? wide(rng) : std::floor(wide(rng)) + (rng() % 4) * 0.25;
    const double r = std::nearbyint(x);
    ErrorOr<int32_t> n = ToLong(Variant::Double(x));
    if (r < -2147483648.0 || r > 2147483647.0) {
      ASSERT_FALSE(n.ok()) << x;
    } else {
      ASSERT_TRUE(n.ok()) << x;
      ASSERT_EQ(*n, static_cast<int32_t>(r)) << x;
    }
  }
}

TEST(ToInteger, UsesTheSixteenBitRange) {
  struct Case {
    Variant value;
    int16_t expected;
    int error;
  } const cases[] = {
      {Variant::Double(32766.5), 32766, 0},
      {Variant::Double(32767.4), 32767, 0},
      {Variant::Double(32767.5), 0, 6},
      {Variant::Double(-32768.5), -32768, 0},
      {Variant::Double(-32769), 0, 6},
      {Variant::Long(-32768), -32768, 0},
      {Variant::Long(32768), 0, 6},
      {Variant::Long(65536), 0, 6},  // not truncated to 0
      {Variant::Integer(-3), -3, 0},
      {Variant::Bool(true), -1, 0},
      {Variant::Boolean(2), -1, 0},
      {Variant(), 0, 0},
      {Variant::Text(u" 32767 "), 32767, 0},
      {Variant::Text(u"32768"), 0, 6},
      {Variant::Text(u"&H7FFF"), 32767, 0},
      {Variant::Text(u"&HFFFF"), 0, 6},  // a magnitude, not a 16-bit pattern
  };
  for (const Case& c : cases) {
    ErrorOr<int16_t> n = ToInteger(c.value);
    if (c.error) {
      EXPECT_EQ(n.status().number(), c.error) << Narrow(*ToString(c.value));
    } else {
      ASSERT_TRUE(n.ok()) << Narrow(*ToString(c.value));
      EXPECT_EQ(*n, c.expected);
    }
  }
}

TEST(ToLong, ConvertsTheOtherScalarTypes) {
  Variant target = Variant::Integer(-12);
  EXPECT_EQ(*ToLong(Variant()), 0);
  EXPECT_EQ(*ToLong(Variant::Bool(true)), -1);
  EXPECT_EQ(*ToLong(Variant::Boolean(7)), -1);
  EXPECT_EQ(*ToLong(Variant::Bool(false)), 0);
  EXPECT_EQ(*ToLong(Variant::Integer(-32768)), -32768);
  EXPECT_EQ(*ToLong(Variant::Long(std::numeric_limits<int32_t>::max())), 2147483647);
  EXPECT_EQ(*ToLong(Variant::Reference(&target)), -12);
  EXPECT_EQ(*ToDouble(Variant::Bool(true)), -1.0);
  EXPECT_EQ(*ToDouble(Variant::Integer(-3)), -3.0);
  EXPECT_EQ(*ToDouble(Variant::Long(1 << 30)), 1073741824.0);
  EXPECT_EQ(*ToDouble(Variant()), 0.0);
}

// Text is read by one grammar for every numeric conversion: blanks around,
// an optional sign, decimal digits with optional fraction and exponent, or
// &H / &O followed by hex or octal digits.
TEST(ToDouble, ReadsNumericText) {
  constexpr int kTypeMismatch = 13;
  constexpr int kOverflow = 6;
  struct Case {
    const char16_t* text;
    double expected;  // when error is 0
    int error;
  } const cases[] = {
      {u"12", 12, 0},
      {u"  12\t", 12, 0},
      {u"\t-3.5 ", -3.5, 0},
      {u"+4", 4, 0},
      {u"007", 7, 0},
      {u".5", 0.5, 0},
      {u"5.", 5, 0},
      {u"1e3", 1000, 0},
      {u"1E+3", 1000, 0},
      {u"2.5E-1", 0.25, 0},
      {u"-0", 0, 0},
      {u"0.1", 0.1, 0},
      {u"1E-400", 0, 0},  // too small reads as zero
      {u"0.000000000000000000000000000000000000000000000000001e-300", 0, 0},
      {u"&H1F", 31, 0},
      {u"&h1f", 31, 0},
      {u" &HFFFFFFFF ", 4294967295.0, 0},
      {u"&O17", 15, 0},
      {u"&o777", 511, 0},
      {u"1E400", 0, kOverflow},
      {u"-1E400", 0, kOverflow},
      {u"&H10000000000000000", 0, kOverflow},
      {u"", 0, kTypeMismatch},
      {u"   ", 0, kTypeMismatch},
      {u"abc", 0, kTypeMismatch},
      {u"12abc", 0, kTypeMismatch},
      {u"1 2", 0, kTypeMismatch},
      {u"- 1", 0, kTypeMismatch},
      {u"--1", 0, kTypeMismatch},
      {u".", 0, kTypeMismatch},
      {u"-", 0, kTypeMismatch},
      {u"1e", 0, kTypeMismatch},
      {u"1e+", 0, kTypeMismatch},
      {u"e5", 0, kTypeMismatch},
      {u"1.2.3", 0, kTypeMismatch},
      {u"1,000", 0, kTypeMismatch},
      {u"0x10", 0, kTypeMismatch},
      {u"&", 0, kTypeMismatch},
      {u"&H", 0, kTypeMismatch},
      {u"&HG", 0, kTypeMismatch},
      {u"&O8", 0, kTypeMismatch},
      {u"&B101", 0, kTypeMismatch},
      {u"-&H10", 0, kTypeMismatch},
      {u"inf", 0, kTypeMismatch},
      {u"nan", 0, kTypeMismatch},
      {u"Infinity", 0, kTypeMismatch},
      {u"True", 0, kTypeMismatch},
      {u"False", 0, kTypeMismatch},
      {u"\n1", 0, kTypeMismatch},     // only spaces and tabs are blanks
      {u"\uFF11", 0, kTypeMismatch},  // a full-width digit
  };
  for (const Case& c : cases) {
    const std::string text = ToUtf8(c.text);
    ErrorOr<double> d = ToDouble(Variant::Text(c.text));
    if (c.error) {
      EXPECT_EQ(d.status().number(), c.error) << text;
      // The other numeric conversions read text the same way.
      EXPECT_EQ(ToLong(Variant::Text(c.text)).status().number(), c.error) << text;
    } else {
      ASSERT_TRUE(d.ok()) << text;
      EXPECT_EQ(*d, c.expected) << text;
    }
  }
  // Whether text past the double range is too large or too small depends on
  // where its first significant digit sits, not on the exponent's sign.
  const String zeros(400, u'0');
  EXPECT_EQ(*ToDouble(Variant::Text(u"0." + zeros + u"1e+10")), 0.0);
  EXPECT_EQ(ToDouble(Variant::Text(u"1" + zeros + u"e-10")).status(), errors::Overflow());
  EXPECT_EQ(*ToDouble(Variant::Text(u"1" + zeros + u"e-350")), 1e50);
}

TEST(ToDouble, TextRoundTripsEveryDoubleExactly) {
  std::mt19937_64 rng(11);
  for (int round = 0; round < 20000; ++round) {
    const uint64_t bits = rng();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    char text[64];
    std::snprintf(text, sizeof text, "%.17G", value);
    ErrorOr<double> parsed = ToDouble(Variant::Text(FromUtf8(text)));
    ASSERT_TRUE(parsed.ok()) << text;
    ASSERT_EQ(*parsed, value) << text;
  }
}

TEST(ToLong, RoundsNumericTextLikeDoubles) {
  EXPECT_EQ(*ToLong(Variant::Text(u"2.5")), 2);
  EXPECT_EQ(*ToLong(Variant::Text(u" 3.5 ")), 4);
  EXPECT_EQ(*ToLong(Variant::Text(u"-2.5")), -2);
  EXPECT_EQ(*ToLong(Variant::Text(u"1e3")), 1000);
  EXPECT_EQ(*ToLong(Variant::Text(u"&H7FFFFFFF")), 2147483647);
  EXPECT_EQ(*ToLong(Variant::Text(u"-2147483648")), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(ToLong(Variant::Text(u"2147483648")).status().number(), 6);
  EXPECT_EQ(ToLong(Variant::Text(u"&H80000000")).status().number(), 6);
}

// ---- Booleans ----

TEST(ToBoolean, NumbersTextAndBooleans) {
  struct Case {
    Variant value;
    int16_t expected;
    int error;
  } const cases[] = {
      {Variant::Boolean(5), 5, 0},  // passed on unchanged
      {Variant::Bool(true), kTrue, 0},
      {Variant::Bool(false), kFalse, 0},
      {Variant(), kFalse, 0},
      {Variant::Integer(0), kFalse, 0},
      {Variant::Integer(7), kTrue, 0},
      {Variant::Long(65536), kTrue, 0},  // not judged by its low 16 bits
      {Variant::Double(0.1), kTrue, 0},
      {Variant::Double(-0.0), kFalse, 0},
      {Variant::Double(kNaN), kTrue, 0},
      {Variant::Text(u"True"), kTrue, 0},
      {Variant::Text(u" tRuE\t"), kTrue, 0},
      {Variant::Text(u"FALSE"), kFalse, 0},
      {Variant::Text(u"0"), kFalse, 0},
      {Variant::Text(u" 0.0 "), kFalse, 0},
      {Variant::Text(u"2"), kTrue, 0},
      {Variant::Text(u"-0.5"), kTrue, 0},
      {Variant::Text(u"&H0"), kFalse, 0},
      {Variant::Text(u"1E400"), kTrue, 0},  // too large to hold, but not zero
      {Variant::Text(u""), 0, 13},
      {Variant::Text(u"yes"), 0, 13},
      {Variant::Text(u"Tru"), 0, 13},
      {Variant::Text(u"True1"), 0, 13},
  };
  for (const Case& c : cases) {
    const std::string label = Narrow(*ToString(c.value));
    ErrorOr<int16_t> b = ToBoolean(c.value);
    if (c.error) {
      EXPECT_EQ(b.status().number(), c.error) << label;
    } else {
      ASSERT_TRUE(b.ok()) << label;
      EXPECT_EQ(*b, c.expected) << label;
    }
  }
}

// ---- Values that convert to nothing ----

struct Conversion {
  const char* name;
  Status (*run)(const Variant&);
};
const Conversion kConversions[] = {
    {"ToString", [](const Variant& v) { return ToString(v).status(); }},
    {"ToLong", [](const Variant& v) { return ToLong(v).status(); }},
    {"ToInteger", [](const Variant& v) { return ToInteger(v).status(); }},
    {"ToDouble", [](const Variant& v) { return ToDouble(v).status(); }},
    {"ToBoolean", [](const Variant& v) { return ToBoolean(v).status(); }},
};

TEST(Conversions, UnconvertibleValuesFailAlikeEverywhere) {
  const Variant null = Variant::Null();
  struct Case {
    const char* label;
    Variant value;
    Status expected;
  } const cases[] = {
      {"Null", Variant::Null(), errors::TypeMismatch()},
      {"reference to Null", Variant::Reference(&null), errors::TypeMismatch()},
      {"omitted", Variant::Missing(), errors::TypeMismatch()},
      {"Error", Variant::Error(errors::CodeOf(errors::Number::kOverflow)), errors::TypeMismatch()},
      {"Unknown", Variant::Unknown(MakeRef<PlainUnknown>()), errors::TypeMismatch()},
      {"array", Variant::Array(SafeArray::Vector({Variant::Long(1)})), errors::TypeMismatch()},
      {"byte array", Variant::Array(SafeArray::Bytes(std::vector<uint8_t>{1})),
       errors::TypeMismatch()},
      {"Nothing", Variant::Object(nullptr), errors::ObjectNotSet()},
      {"object yielding Null", ObjectYielding(Variant::Null()), errors::TypeMismatch()},
      {"object yielding Nothing", ObjectYielding(Variant::Object(nullptr)), errors::ObjectNotSet()},
      {"object without a default member",
       Variant::Object(FakeObject::Failing(errors::MemberNotFound())), errors::MemberNotFound()},
  };
  for (const Case& c : cases) {
    for (const Conversion& conversion : kConversions) {
      EXPECT_EQ(conversion.run(c.value), c.expected) << conversion.name << " of " << c.label;
    }
  }
}

// ---- Objects ----

TEST(Conversions, ObjectsConvertThroughTheirDefaultMember) {
  auto object = MakeRef<FakeObject>(Variant::Text(u"2.5"));
  const Variant value = Variant::Object(object);
  const Variant by_reference = Variant::Reference(&value);
  EXPECT_EQ(*ToString(value), u"2.5");
  EXPECT_EQ(*ToDouble(by_reference), 2.5);
  EXPECT_EQ(*ToLong(value), 2);
  EXPECT_EQ(*ToInteger(value), 2);
  EXPECT_EQ(*ToBoolean(value), kTrue);
  EXPECT_EQ(object->invocations(), 5);
  EXPECT_EQ(object->count(), 2u);  // ours and the variant's; nothing leaked
}

TEST(Conversions, DefaultMembersYieldingObjectsAreFollowed) {
  // outer -> middle -> inner -> 7
  const Variant outer = ObjectYielding(ObjectYielding(ObjectYielding(Variant::Long(7))));
  EXPECT_EQ(*ToLong(outer), 7);
  EXPECT_EQ(*ToString(outer), u"7");
  ErrorOr<Variant> plain = ToPlainValue(outer);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->type(), VarType::kLong);
  EXPECT_EQ(plain->long_value(), 7);
}

TEST(Conversions, EndlessDefaultMemberChainIsCutOff) {
  auto object = MakeRef<FakeObject>(Variant(), FakeObject::Answer::kItself);
  const Variant value = Variant::Object(object);
  EXPECT_EQ(ToLong(value).status(), errors::TypeMismatch());
  EXPECT_EQ(ToPlainValue(value).status(), errors::TypeMismatch());
  EXPECT_GT(object->invocations(), 1);
  EXPECT_LE(object->invocations(), 2 * 64);
  EXPECT_EQ(object->count(), 2u);
}

TEST(Conversions, FailingDefaultMemberStatusIsPassedOnUnchanged) {
  const Status failure(0x80041234u, u"The member broke", u"Fake");
  const Variant value = Variant::Object(FakeObject::Failing(failure));
  for (const Conversion& conversion : kConversions) {
    EXPECT_EQ(conversion.run(value), failure) << conversion.name;
  }
  EXPECT_EQ(ToPlainValue(value).status(), failure);
}

// A by-reference result points into the object; the plain value must be a
// copy that survives the object (the address sanitizer sees it if not).
TEST(ToPlainValue, CopiesAByReferenceResultOutOfTheObject) {
  Variant value = Variant::Object(MakeRef<FakeObject>(Variant::Text(u"owned by the object"),
                                                      FakeObject::Answer::kReferenceToValue));
  ErrorOr<Variant> plain = ToPlainValue(value);
  value = Variant();  // destroys the object
  ASSERT_TRUE(plain.ok());
  EXPECT_FALSE(plain->is_reference());
  EXPECT_EQ(plain->text(), u"owned by the object");
}

TEST(ToPlainValue, ReadsThroughReferencesAndKeepsEverythingElse) {
  const Variant target = Variant::Text(u"x");
  const Variant missing = Variant::Missing();
  struct Case {
    Variant value;
    VarType type;
  } const cases[] = {
      {Variant(), VarType::kEmpty},
      {Variant::Null(), VarType::kNull},
      {Variant::Reference(&target), VarType::kString},
      {Variant::Reference(&missing), VarType::kError},
      {Variant::Double(1.5), VarType::kDouble},
      {Variant::Unknown(MakeRef<PlainUnknown>()), VarType::kUnknown},
  };
  for (const Case& c : cases) {
    ErrorOr<Variant> plain = ToPlainValue(c.value);
    ASSERT_TRUE(plain.ok());
    EXPECT_FALSE(plain->is_reference());
    EXPECT_EQ(plain->type(), c.type);
  }
  EXPECT_EQ(ToPlainValue(Variant::Reference(&target))->text(), u"x");
  EXPECT_TRUE(ToPlainValue(Variant::Reference(&missing))->IsMissing());
  EXPECT_EQ(ToPlainValue(Variant::Object(nullptr)).status(), errors::ObjectNotSet());
}

TEST(ToObject, PassesObjectsAndAsksUnknownsForDispatch) {
  auto object = MakeRef<FakeObject>(Variant());
  const Variant value = Variant::Object(object);
  const Variant by_reference = Variant::Reference(&value);
  EXPECT_EQ(ToObject(by_reference)->get(), object.get());
  EXPECT_EQ(object->invocations(), 0);  // not converted to its value

  EXPECT_EQ(*ToObject(Variant::Object(nullptr)), nullptr);  // Nothing passes
  EXPECT_EQ(*ToObject(Variant::Unknown(nullptr)), nullptr);

  {
    ErrorOr<Ref<IDispatch>> asked = ToObject(Variant::Unknown(object));
    ASSERT_TRUE(asked.ok());
    EXPECT_EQ(asked->get(), object.get());
    EXPECT_EQ(object->count(), 3u);  // ours, the variant's and the answer's
  }
  EXPECT_EQ(object->count(), 2u);

  EXPECT_EQ(ToObject(Variant::Unknown(MakeRef<PlainUnknown>())).status(), errors::TypeMismatch());
  for (const Variant& other :
       {Variant(), Variant::Null(), Variant::Long(1), Variant::Text(u"x"), Variant::Missing()}) {
    EXPECT_EQ(ToObject(other).status(), errors::TypeMismatch());
  }
}

}  // namespace
}  // namespace arbora::automation
