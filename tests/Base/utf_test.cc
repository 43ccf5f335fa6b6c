#include "Base/utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace arbora::base {
namespace {

std::string Bytes(std::initializer_list<uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string Hex(std::string_view bytes) {
  std::string out;
  char buffer[4];
  for (unsigned char b : bytes) {
    snprintf(buffer, sizeof buffer, "%02X ", b);
    out += buffer;
  }
  return out;
}

TEST(FromUtf8, DecodesWellFormedTextAtEveryLengthBoundary) {
  struct Case {
    std::string utf8;
    std::u16string expected;
  } const cases[] = {
      {"", u""},
      {"Key 1", u"Key 1"},
      {Bytes({0x7F}), u"\u007F"},
      {Bytes({0xC2, 0x80}), u"\u0080"},
      {Bytes({0xDF, 0xBF}), u"\u07FF"},
      {Bytes({0xE0, 0xA0, 0x80}), u"\u0800"},
      {Bytes({0xED, 0x9F, 0xBF}), u"\uD7FF"},
      {Bytes({0xEE, 0x80, 0x80}), u"\uE000"},
      {Bytes({0xEF, 0xBF, 0xBF}), u"\uFFFF"},
      {Bytes({0xF0, 0x90, 0x80, 0x80}), u"\U00010000"},
      {Bytes({0xF4, 0x8F, 0xBF, 0xBF}), u"\U0010FFFF"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\xB3", u"caf\u00E9 \u20AC \U0001F333"},
  };
  for (const Case& c : cases) EXPECT_EQ(FromUtf8(c.utf8), c.expected) << Hex(c.utf8);
}

// Each maximal prefix of a well-formed sequence becomes one U+FFFD; the byte
// that breaks it is read again as the start of what follows.
TEST(FromUtf8, ReplacesEachMaximalIllFormedSubpart) {
  struct Case {
    std::string utf8;
    std::u16string expected;
  } const cases[] = {
      {Bytes({0x80}), u"\uFFFD"},                                      // stray continuation
      {Bytes({0xBF, 0x41}), u"\uFFFDA"},                               //
      {Bytes({0xC0, 0x80}), u"\uFFFD\uFFFD"},                          // overlong NUL
      {Bytes({0xC1, 0xBF}), u"\uFFFD\uFFFD"},                          // overlong U+007F
      {Bytes({0xE0, 0x9F, 0xBF}), u"\uFFFD\uFFFD\uFFFD"},              // overlong U+07FF
      {Bytes({0xF0, 0x8F, 0xBF, 0xBF}), u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // overlong U+FFFF
      {Bytes({0xED, 0xA0, 0x80}), u"\uFFFD\uFFFD\uFFFD"},              // encoded U+D800
      {Bytes({0xED, 0xBF, 0xBF}), u"\uFFFD\uFFFD\uFFFD"},              // encoded U+DFFF
      {Bytes({0xF4, 0x90, 0x80, 0x80}), u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // U+110000
      {Bytes({0xF5, 0x80}), u"\uFFFD\uFFFD"},
      {Bytes({0xFF}), u"\uFFFD"},
      {Bytes({0xC3}), u"\uFFFD"},                    // truncated at the end
      {Bytes({0xE2, 0x82}), u"\uFFFD"},              // one replacement, not two
      {Bytes({0xF0, 0x9F, 0x8C}), u"\uFFFD"},        //
      {Bytes({0xE2, 0x82, 0x41}), u"\uFFFDA"},       // broken by ASCII
      {Bytes({0xE2, 0xC3, 0xA9}), u"\uFFFD\u00E9"},  // broken by a new lead byte
      {Bytes({0x61, 0xF1, 0x80, 0x80, 0xE1, 0x80, 0xC2, 0x62, 0x80, 0x63, 0x80, 0xBF, 0x64}),
       u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
  };
  for (const Case& c : cases) EXPECT_EQ(FromUtf8(c.utf8), c.expected) << Hex(c.utf8);
}

// A decoder written from the definition: a well-formed sequence is one that
// re-encodes to itself, and a replaced subpart is the longest run that is
// still a prefix of some well-formed sequence, looked up in a list of them.
class LiteralDecoder {
 public:
  LiteralDecoder() {
    // A sequence's proper prefixes do not depend on the low six bits.
    for (uint32_t cp = 0; cp <= 0x10FFFF; cp += 0x40) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      const std::string s = Encode(cp);
      for (size_t n = 1; n < s.size(); ++n) prefixes_.push_back(Key(s.substr(0, n)));
    }
    std::sort(prefixes_.begin(), prefixes_.end());
    prefixes_.erase(std::unique(prefixes_.begin(), prefixes_.end()), prefixes_.end());
  }

  std::u32string Decode(std::string_view bytes) const {
    std::u32string out;
    size_t i = 0;
    while (i < bytes.size()) {
      size_t n = 1;
      bool done = false;
      for (; n <= 4 && i + n <= bytes.size(); ++n) {
        const std::string_view part = bytes.substr(i, n);
        if (const auto cp = WellFormed(part)) {
          out.push_back(*cp);
          done = true;
          break;
        }
        if (!std::binary_search(prefixes_.begin(), prefixes_.end(), Key(part))) break;
      }
      if (done) {
        i += n;
      } else {
        out.push_back(0xFFFD);
        i += std::max<size_t>(n - 1, 1);  // the maximal subpart, at least one byte
      }
    }
    return out;
  }

 private:
  static std::string Encode(uint32_t cp) {
    if (cp < 0x80) return std::string(1, static_cast<char>(cp));
    if (cp < 0x800) return Bytes({uint8_t(0xC0 | cp >> 6), uint8_t(0x80 | (cp & 0x3F))});
    if (cp < 0x10000) {
      return Bytes({uint8_t(0xE0 | cp >> 12), uint8_t(0x80 | (cp >> 6 & 0x3F)),
                    uint8_t(0x80 | (cp & 0x3F))});
    }
    return Bytes({uint8_t(0xF0 | cp >> 18), uint8_t(0x80 | (cp >> 12 & 0x3F)),
                  uint8_t(0x80 | (cp >> 6 & 0x3F)), uint8_t(0x80 | (cp & 0x3F))});
  }
  static std::optional<char32_t> WellFormed(std::string_view s) {
    static constexpr uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t cp = static_cast<uint8_t>(s[0]) & kLeadMask[s.size()];
    for (size_t k = 1; k < s.size(); ++k) cp = cp << 6 | (static_cast<uint8_t>(s[k]) & 0x3F);
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || Encode(cp) != s) return std::nullopt;
    return cp;
  }
  static uint64_t Key(std::string_view s) {
    uint64_t key = s.size();
    for (unsigned char b : s) key = key << 8 | b;
    return key;
  }

  std::vector<uint64_t> prefixes_;
};

std::u32string CodePoints(const std::u16string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      out.push_back(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

TEST(FromUtf8, AgreesWithLiteralDecoderOnRandomBytes) {
  const LiteralDecoder model;
  // Bytes at the edges of the lead and continuation ranges, where decoders go
  // wrong, plus a few ordinary ones.
  static constexpr uint8_t kAlphabet[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                                          0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC,
                                          0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<size_t> pick(0, std::size(kAlphabet) - 1);
  std::uniform_int_distribution<size_t> length(0, 12);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    for (size_t n = length(rng); n > 0; --n)
      bytes.push_back(static_cast<char>(kAlphabet[pick(rng)]));
    ASSERT_EQ(CodePoints(FromUtf8(bytes)), model.Decode(bytes)) << Hex(bytes);
  }
}

TEST(ToUtf8, EncodesPairsAndReplacesUnpairedSurrogates) {
  struct Case {
    std::u16string text;
    std::string expected;
  } const cases[] = {
      {u"", ""},
      {u"Node", "Node"},
      {u"\u0080\u07FF\u0800\uFFFF",
       Bytes({0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF})},
      {u"\U00010000\U0010FFFF", Bytes({0xF0, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF})},
      {std::u16string(1, 0xD800), "\xEF\xBF\xBD"},                   // high at the end
      {std::u16string{0xD83C, u'x'}, "\xEF\xBF\xBDx"},               // high before a non-low
      {std::u16string{u'x', 0xDF33}, "x\xEF\xBF\xBD"},               // lone low
      {std::u16string{0xDF33, 0xD83C}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // pair in the wrong order
      {std::u16string{0xD83C, 0xD83C, 0xDF33},
       "\xEF\xBF\xBD\xF0\x9F\x8C\xB3"},  // only the second pairs
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(ToUtf8(c.text)), Hex(c.expected));
}

// Long texts of ASCII runs broken by every other kind of unit, so that the
// four-unit steps and the stack buffer's edges meet pairs and unpaired
// surrogates at every offset; compared with encoding one unit at a time.
TEST(AppendUtf8Text, AgreesWithOneUnitAtATimeAcrossRunsAndBufferEdges) {
  auto literal = [](std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
        AppendUtf8(CombineSurrogates(c, text[i + 1]), out);
        ++i;
      } else {
        AppendUtf8(IsSurrogate(c) ? kReplacementCharacter : c, out);
      }
    }
    return out;
  };
  static constexpr char16_t kOthers[] = {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0xD83D, 0xDE00, 0};
  std::mt19937 rng(99);
  std::uniform_int_distribution<size_t> run(0, 9);
  std::uniform_int_distribution<size_t> other(0, std::size(kOthers) - 1);
  for (int round = 0; round < 300; ++round) {
    std::u16string text;
    while (text.size() < 3000) {
      text.append(run(rng), u'a' + static_cast<char16_t>(round % 26));
      text.push_back(kOthers[other(rng)]);
    }
    std::string out = "head";
    AppendUtf8Text(text, out);
    ASSERT_EQ(out, "head" + literal(text)) << "round " << round;
  }
}

TEST(Utf8, RoundTripsRandomScalarValues) {
  std::mt19937 rng(7);
  // Mostly from the small planes, where the length boundaries are.
  std::uniform_int_distribution<uint32_t> small(0, 0x1000);
  std::uniform_int_distribution<uint32_t> any(0, 0x10FFFF);
  for (int round = 0; round < 2000; ++round) {
    std::u32string cps;
    std::u16string text;
    for (int k = 0; k < 8; ++k) {
      uint32_t cp = k % 2 ? small(rng) : any(rng);
      if (cp >= 0xD800 && cp <= 0xDFFF) cp -= 0x800;
      cps.push_back(cp);
      if (cp < 0x10000) {
        text.push_back(static_cast<char16_t>(cp));
      } else {
        text.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
        text.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
      }
    }
    const std::string utf8 = ToUtf8(text);
    ASSERT_EQ(FromUtf8(utf8), text) << Hex(utf8);
    ASSERT_EQ(CodePoints(FromUtf8(utf8)), cps);
  }
}

TEST(FindInvalidUtf8, FindsTheFirstIllFormedSequence) {
  struct Case {
    std::string text;
    size_t bad;
  };
  const Case cases[] = {
      {"", std::string::npos},
      {"plain ascii", std::string::npos},
      {"\u00e9\u20ac\U0001F600\U0010FFFF", std::string::npos},
      {"ab\xE9z", 2},           // Latin-1 é
      {"a\xC0\xAF", 1},         // overlong "/"
      {"a\xE0\x80\xAF", 1},     // overlong, three bytes
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
      {"ok\xF0\x9F\x98", 2},    // cut short
      {"\x80", 0},              // a lone continuation byte
      {"\u00e9\xE2\x82z", 2},   // bad continuation
  };
  for (const Case& c : cases) EXPECT_EQ(FindInvalidUtf8(c.text), c.bad) << c.text;
}

}  // namespace
}  // namespace arbora::base
