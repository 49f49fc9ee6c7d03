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
  auto adm = ParseServerArgs({"fernwick-server", "--db", "sqlite:/x.db", "admin", "status", "set", "--port", "1"});
  ASSERT_TRUE(adm.ok());
  EXPECT_EQ(adm->admin, (std::vector<std::string>{"admin", "status", "set", "--port", "1"}))
      << "everything after admin belongs to the command";
  EXPECT_EQ(adm->port, 18082);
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
           {"s", "--port", "70000"}, {"s", "--port"}, {"s", "--cert", "c.pem"}, {"s", "--what", "1"}, {"s", "stray"},
           {"s", "--max-connections", "0"}, {"s", "--idle-timeout", "0"}, {"s", "--header-timeout", "9999"},
           {"s", "--io-threads", "two"}}) {
    EXPECT_FALSE(ParseServerArgs(bad).ok()) << bad[1];
  }
}

}  // namespace
}  // namespace fw::server
