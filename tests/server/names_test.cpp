// The text rules of the server: nicknames, coupon codes, platform ids, versions, bearer values and
// the command line.
#include <gtest/gtest.h>

#include <set>

#include "server/admin.h"
#include "server/handlers.h"
#include "server/names.h"
#include "server/options.h"

namespace fw::server {
namespace {

TEST(NicknameRules, TrimLengthAndCharacters) {
  struct Case {
    std::string in;
    NicknameProblem problem;
    std::string out;
  };
  const Case cases[] = {
      {"Fern", NicknameProblem::None, "Fern"},
      {"  Fern  ", NicknameProblem::None, "Fern"},
      {"\t\r\nFern\xE3\x80\x80", NicknameProblem::None, "Fern"},  // ideographic space trimmed
      {"Fern Farmer", NicknameProblem::None, "Fern Farmer"},     // inner space kept
      {"", NicknameProblem::Empty, ""},
      {" \xC2\xA0 ", NicknameProblem::Empty, ""},
      {"123456789012", NicknameProblem::None, "123456789012"},
      {"1234567890123", NicknameProblem::TooLong, ""},
      {"구름구름구름구름구름구름", NicknameProblem::None, "구름구름구름구름구름구름"},  // 12 characters, 36 bytes
      {"구름구름구름구름구름구름구", NicknameProblem::TooLong, ""},
      {"a\x7F", NicknameProblem::ControlCharacter, ""},
      {"a\xC2\x85" "b", NicknameProblem::ControlCharacter, ""},  // NEL inside
      {"ab\xE2\x80\xAE" "cd", NicknameProblem::ControlCharacter, ""},  // right-to-left override
      {"\xFF", NicknameProblem::BadEncoding, ""},
      {"\xC0\xAF", NicknameProblem::BadEncoding, ""},          // overlong '/'
      {"\xED\xA0\x80", NicknameProblem::BadEncoding, ""},      // a surrogate
      {"\xF4\x90\x80\x80", NicknameProblem::BadEncoding, ""},  // past U+10FFFF
      {"ab\xE4\xB8", NicknameProblem::BadEncoding, ""},        // cut short
  };
  for (const Case& c : cases) {
    const NicknameCheck got = CheckNickname(c.in);
    EXPECT_EQ(got.problem, c.problem) << c.in;
    EXPECT_EQ(got.nickname, c.out) << c.in;
  }
}

TEST(NicknameRules, KeysIgnoreCase) {
  EXPECT_EQ(NicknameKey("FernFarmer"), NicknameKey("fernfarmer"));
  EXPECT_EQ(NicknameKey("ÉLODIE"), NicknameKey("élodie"));
  EXPECT_EQ(NicknameKey("ΣΟΦΙΑ"), NicknameKey("σοφια"));
  EXPECT_NE(NicknameKey("Fern1"), NicknameKey("Fern2"));
  EXPECT_EQ(NicknameKey("구름"), "구름");
}

// Each class of character the rule refuses, in the middle of a name that is fine without it, and
// names in the game's four languages that it takes as they are.
TEST(NicknameRules, RefusesWhatDrawsNothingOrMarksUp) {
  using P = NicknameProblem;
  struct Case {
    const char* in;
    NicknameProblem problem;
  };
  const Case cases[] = {
      // control characters
      {"B\x01" "ee", P::ControlCharacter},
      {"\x1B[31mBee", P::ControlCharacter},
      // format characters (Unicode category Cf)
      {"Bee\xE2\x80\x8B" "x", P::FormatCharacter},   // U+200B zero width space
      {"B\xE2\x81\xA0" "ee", P::FormatCharacter},    // U+2060 word joiner
      {"B\xEF\xBB\xBF" "ee", P::FormatCharacter},    // U+FEFF inside (at an end it is trimmed)
      {"B\xC2\xAD" "ee", P::FormatCharacter},        // U+00AD soft hyphen
      {"B\xE2\x80\x8D" "ee", P::FormatCharacter},    // U+200D zero width joiner
      {"B\xE1\xA0\x8E" "ee", P::FormatCharacter},    // U+180E Mongolian vowel separator
      {"B\xF3\xA0\x80\x81" "ee", P::FormatCharacter},  // U+E0001 language tag
      // fillers and other characters that draw nothing
      {"B\xCD\x8F" "ee", P::InvisibleCharacter},      // U+034F combining grapheme joiner
      {"\xE3\x85\xA4", P::InvisibleCharacter},        // U+3164 Hangul filler alone
      {"Bee\xE3\x85\xA4", P::InvisibleCharacter},
      {"B\xE1\x85\x9F" "ee", P::InvisibleCharacter},  // U+115F Hangul choseong filler
      {"B\xE1\x85\xA0" "ee", P::InvisibleCharacter},  // U+1160 Hangul jungseong filler
      {"B\xEF\xBE\xA0" "ee", P::InvisibleCharacter},  // U+FFA0 half-width Hangul filler
      {"\xE2\xA0\x80\xE2\xA0\x80", P::InvisibleCharacter},  // U+2800 blank Braille pattern
      {"Bee\xEF\xB8\x8F", P::InvisibleCharacter},     // U+FE0F variation selector
      {"B\xEE\x80\x80" "ee", P::InvisibleCharacter},  // U+E000 private use
      {"B\xCD\xB8" "ee", P::InvisibleCharacter},      // U+0378 unassigned
      // white space and combining marks only
      {"\xE3\x80\x80 \xE2\x80\x83", P::Empty},        // ideographic space, space, em space
      {"\xCC\x81\xCC\x81", P::Blank},                 // two combining acute accents
      {"\xE0\xB8\xB1\xE0\xB9\x89", P::Blank},         // Thai vowel and tone mark without a consonant
      // the labels' markup
      {"[F00]x[-]", P::MarkupCharacter},
      {"[b]Bee[/b]", P::MarkupCharacter},
      {"Bee]", P::MarkupCharacter},
      {"\xEF\xBC\xBB" "b\xEF\xBC\xBD" "Bee", P::MarkupCharacter},  // full-width brackets
      // accepted: Korean, English, Thai, Japanese, and a mix
      {"구름빵", P::None},
      {"꿀벌 친구", P::None},
      {"Bee", P::None},
      {"Fern O'Hara", P::None},
      {"ผึ้งน้อย", P::None},  // tone marks over their consonants
      {"สวัสดี", P::None},
      {"はちみつ", P::None},
      {"ミツバチ太郎", P::None},
      {"Ｂｅｅ", P::None},  // full-width letters are letters (their key is "bee")
      {"Bee🐝", P::None},
      {"(Bee){1}", P::None},  // other brackets are no markup
  };
  for (const Case& c : cases) {
    const NicknameCheck got = CheckNickname(c.in);
    EXPECT_EQ(got.problem, c.problem) << c.in;
    EXPECT_EQ(got.nickname, c.problem == P::None ? std::string(c.in) : std::string()) << c.in;
  }
}

TEST(NicknameRules, KeysCompareNormalisedForms) {
  const std::string bee = NicknameKey("Bee");
  EXPECT_EQ(bee, "bee");
  for (const char* same : {"BEE", "Ｂｅｅ", "bEE", "B\xE2\x80\x8B" "ee", "Be\xC2\xAD" "e", "B\xEF\xBB\xBF" "ee"}) {
    EXPECT_EQ(NicknameKey(same), bee) << same;
  }
  EXPECT_EQ(NicknameKey("Straße"), NicknameKey("STRASSE"));
  EXPECT_EQ(NicknameKey("\xEF\xAC\x81sh"), NicknameKey("fish"));                 // the "fi" ligature
  EXPECT_EQ(NicknameKey("Cafe\xCC\x81"), NicknameKey("CAFÉ"));                   // e + combining accent
  EXPECT_EQ(NicknameKey("\xE1\x84\x80\xE1\x85\xA1"), NicknameKey("가"));         // conjoining jamo
  EXPECT_EQ(NicknameKey("ｶﾀｶﾅ"), NicknameKey("カタカナ"));                      // half-width kana
  EXPECT_EQ(NicknameKey("ผึ้งน้อย"), "ผึ้งน้อย");
  EXPECT_NE(NicknameKey("Bee"), NicknameKey("Bea"));
  EXPECT_NE(NicknameKey("はち"), NicknameKey("ハチ"));  // hiragana and katakana stay apart
  EXPECT_EQ(NicknameKey("\xFF"), "\xFF") << "text that is not UTF-8 is its own key";
}

TEST(CouponCodes, OnlyTwelveLettersOrDigits) {
  EXPECT_EQ(NormalizeCouponCode("abcDEF123456"), "ABCDEF123456");
  for (const char* bad : {"", "ABCDEF12345", "ABCDEF1234567", "ABCDEF 12345", "ABC'--DROP;X", "ABCDEF12345\n",
                          "ÀBCDEF12345"}) {
    EXPECT_EQ(NormalizeCouponCode(bad), "") << bad;
  }
}

TEST(PlatformIds, GuestsAndAcceptableIds) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string id = NewGuestPlatformID();
    ASSERT_EQ(id.size(), 34u);
    EXPECT_TRUE(IsGuestPlatformID(id));
    EXPECT_TRUE(IsAcceptablePlatformID(id));
    EXPECT_TRUE(seen.insert(id).second);
    const std::string cs = NewCsCode();
    ASSERT_EQ(cs.size(), 10u);
    EXPECT_EQ(cs.find_first_of("01IO"), std::string::npos) << cs;
  }
  EXPECT_FALSE(IsAcceptablePlatformID(""));
  EXPECT_FALSE(IsAcceptablePlatformID(std::string(257, 'a')));
  EXPECT_FALSE(IsAcceptablePlatformID("a\nb"));
  EXPECT_TRUE(IsAcceptablePlatformID("g04123456789012345678"));
  EXPECT_FALSE(IsGuestPlatformID("g04123"));
}

TEST(Versions, DottedAndPlain) {
  EXPECT_EQ(ParseVersion("1.2.3"), 1002003);
  EXPECT_EQ(ParseVersion("2.0"), 2000);
  EXPECT_EQ(ParseVersion("1002003"), 1002003);
  EXPECT_EQ(ParseVersion("0"), 0);
  for (const char* bad : {"", "1..2", "1.2.1000", "v1.2", "-3", "1.2."}) EXPECT_EQ(ParseVersion(bad), -1) << bad;
}

TEST(Bearer, Values) {
  EXPECT_EQ(BearerToken("Bearer abc"), "abc");
  EXPECT_EQ(BearerToken("bearer abc"), "abc");
  EXPECT_EQ(BearerToken("  BEARER   abc  "), "abc");
  EXPECT_EQ(BearerToken("Basic abc"), "");
  EXPECT_EQ(BearerToken("Bearer"), "");
  EXPECT_EQ(BearerToken("Bearerabc"), "");
  EXPECT_EQ(BearerToken(""), "");
}

TEST(CommandLine, OptionsAndAdmin) {
  auto a = ParseServerArgs({"fernwick-server", "--port", "0", "--bind", "0.0.0.0", "--db", "sqlite:/x.db",
                            "--data-dir", "/d", "--threads", "8"});
  ASSERT_TRUE(a.ok()) << a.error();
  EXPECT_EQ(a->port, 0);
  EXPECT_EQ(a->bind, "0.0.0.0");
  EXPECT_EQ(a->db, "sqlite:/x.db");
  EXPECT_EQ(a->dataDir, "/d");
  EXPECT_EQ(a->threads, 8u);
  EXPECT_TRUE(a->admin.empty());
  EXPECT_FALSE(a->reusePort) << "a second process on a taken port fails unless asked for";
  auto shared = ParseServerArgs({"s", "--reuse-port", "--port", "5"});
  ASSERT_TRUE(shared.ok()) << shared.error();
  EXPECT_TRUE(shared->reusePort);
  EXPECT_EQ(shared->port, 5) << "--reuse-port takes no value";
  auto adm = ParseServerArgs({"fernwick-server", "--db", "sqlite:/x.db", "admin", "status", "set", "--port", "1"});
  ASSERT_TRUE(adm.ok());
  EXPECT_EQ(adm->admin, (std::vector<std::string>{"admin", "status", "set", "--port", "1"}))
      << "everything after admin belongs to the command";
  EXPECT_EQ(adm->port, 18082);
  auto guests = ParseServerArgs({"fernwick-server", "--guest-burst", "3", "--guest-per-minute", "0"});
  ASSERT_TRUE(guests.ok()) << guests.error();
  EXPECT_EQ(guests->guestBurst, 3);
  EXPECT_EQ(guests->guestsPerMinute, 0) << "0 turns the limit off";
  EXPECT_EQ(adm->guestBurst, 10);
  EXPECT_EQ(adm->guestsPerMinute, 10);
  auto front = ParseServerArgs({"s", "--io-threads", "3", "--threads", "0", "--max-connections", "500",
                                "--handshake-timeout", "4", "--header-timeout", "5", "--body-timeout", "6",
                                "--idle-timeout", "7"});
  ASSERT_TRUE(front.ok()) << front.error();
  EXPECT_EQ(front->ioThreads, 3u);
  EXPECT_EQ(front->threads, 0u) << "the requests run on the io threads";
  EXPECT_EQ(front->maxConnections, 500u);
  EXPECT_EQ(std::vector<int>({front->handshakeSeconds, front->headerSeconds, front->bodySeconds, front->idleSeconds}),
            std::vector<int>({4, 5, 6, 7}));
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"s", "--guest-burst", "0"}, {"s", "--guest-per-minute", "-1"}, {"s", "--port", "70000"}, {"s", "--port"},
           {"s", "--cert", "c.pem"}, {"s", "--what", "1"}, {"s", "stray"}, {"s", "--max-connections", "0"},
           {"s", "--idle-timeout", "0"}, {"s", "--header-timeout", "9999"}, {"s", "--io-threads", "two"}}) {
    EXPECT_FALSE(ParseServerArgs(bad).ok()) << bad[1];
  }
}

}  // namespace
}  // namespace fw::server
