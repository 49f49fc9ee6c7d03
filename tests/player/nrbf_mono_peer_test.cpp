// Our save records against a real .NET BinaryFormatter (mono): mono writes every record type and we
// read it; we write every record type and mono reads it and compares every field; and where the
// object is the same, our bytes equal mono's. The C# peer is built with mcs when the test runs.
// Without mono the tests are skipped, except under CI, where they fail.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "player/local_records.h"

namespace fw {
namespace {

namespace fs = std::filesystem;

using Record = std::variant<LocalPlayerData, LocalShopData, LocalBasketData, LocalAdventureData, LocalAdsData,
                            FernwickPlayerData>;

// One record value and the ways the tests may use it. The name joins the two sides: mono's file is
// the name plus ".bin", ours is the name plus ".ours.bin", and the peer's log confirms a case with
// a line "OK" and the name.
struct PeerCase {
  std::string name;
  // The alternative held here picks the record type: std::visit passes it on, and the bytes are
  // decoded or encoded as that type.
  Record expected;
  bool weWrite = true;    // our record type can hold it, so we write it for mono to check
  bool byteExact = true;  // mono's object has the same shape as ours, so the bytes must be equal
};

// Calls the predicate once for each index, so a book is described by a rule instead of a list. The
// parameter is a plain function pointer, so a lambda passed here cannot capture anything.
BookArray BookOf(bool (*entry)(size_t)) {
  BookArray b{};
  for (size_t i = 0; i < b.size(); ++i) b[i] = entry(i);
  return b;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// In step with Cases() in peer/SaveRecordsPeer.cs.
std::vector<PeerCase> Cases() {
  const std::string korean = "푸프";
  const std::string mixed = "가나다abc🌱";
  constexpr int64_t i64min = std::numeric_limits<int64_t>::min();
  constexpr int64_t i64max = std::numeric_limits<int64_t>::max();
  constexpr int32_t i32min = std::numeric_limits<int32_t>::min();
  constexpr int32_t i32max = std::numeric_limits<int32_t>::max();
  // True at 0, 3, 6 and so on; shared by two of the typical cases.
  const BookArray third = BookOf([](size_t i) { return i % 3 == 0; });

  std::vector<PeerCase> c;
  c.push_back({"LocalPlayerData_typical", LocalPlayerData{123456789012, "AB12-CD34", 1500, 30, "g09876543210", korean}});
  // In UTF-8 the mixed text is 16 bytes: three syllables of 3, "abc", and an emoji of 4. Forty
  // copies make 640 bytes, past the 127 that fit a one-byte length prefix, so the length takes two
  // bytes. The emoji is also a surrogate pair in a .NET string.
  c.push_back({"LocalPlayerData_extreme", LocalPlayerData{i64min, std::nullopt, i64max, -1, "", Repeat(mixed, 40)}});
  // nullopt stands for a null string and must stay distinct from "", which other cases use in the
  // same fields.
  c.push_back({"LocalPlayerData_zero", LocalPlayerData{0, std::nullopt, 0, 0, std::nullopt, std::nullopt}});
  // cs_code and platformId are one object in mono's, written once and referred to.
  c.push_back({"LocalPlayerData_shared", LocalPlayerData{1, "twin", 2, 3, "twin", ""}, true, false});

  c.push_back({"LocalShopData_typical", LocalShopData{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12.5f}});
  c.push_back({"LocalShopData_extreme", LocalShopData{i32min, i32max, 0, -1, 100, 65536, 7, 8, 9, 10, 11, 12,
                                                      std::numeric_limits<float>::max()}});
  // The smallest positive subnormal float; a conversion that flushed it to zero would make the
  // comparison fail.
  c.push_back({"LocalShopData_tiny",
               LocalShopData{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, std::numeric_limits<float>::denorm_min()}});

  c.push_back({"LocalBasketData_typical", LocalBasketData{"3,WORKING,0:5,RECOVER,12.5:", 5}});
  c.push_back({"LocalBasketData_empty", LocalBasketData{std::nullopt, 1}});
  // The pattern is 32 characters, so the text is 3200 bytes, which again needs a length prefix of
  // two bytes.
  c.push_back({"LocalBasketData_long", LocalBasketData{Repeat("12,WORKING,0:7,RECOVER,1.234568:", 100), i32max}});
  c.push_back({"LocalBasketData_emptytext", LocalBasketData{"", 0}});

  c.push_back({"LocalAdventureData_typical", LocalAdventureData{1234.5678, 42, 3, third}});
  c.push_back({"LocalAdventureData_extreme", LocalAdventureData{std::numeric_limits<double>::lowest(), i64min, i32max,
                                                                BookOf([](size_t) { return true; })}});
  // The rule depends on i modulo 5: remainders 0 and 3 give true, the others false (i = 1 gives 7
  // % 5 = 2, i = 3 gives 21 % 5 = 1). This pattern has no simple symmetry that could hide shifted
  // or reversed entries.
  c.push_back({"LocalAdventureData_tiny", LocalAdventureData{std::numeric_limits<double>::denorm_min(), i64max, i32min,
                                                             BookOf([](size_t i) { return (i * 7) % 5 < 2; })}});
  // Infinity compares equal to itself, so the equality check works here; a NaN would never match.
  c.push_back({"LocalAdventureData_infinite",
               LocalAdventureData{std::numeric_limits<double>::infinity(), 0, 0, BookArray{}}});
  // Books our record cannot hold as they are: read as documented in local_records.h.
  c.push_back({"LocalAdventureData_nullbook", LocalAdventureData{1, 2, 3, BookArray{}}, false, false});
  // The first ten entries are true and the rest false. With both flags off, only the reading test
  // uses this case.
  c.push_back({"LocalAdventureData_shortbook",
               LocalAdventureData{1, 2, 3, BookOf([](size_t i) { return i < 10; })}, false, false});
  c.push_back({"LocalAdventureData_longbook",
               LocalAdventureData{1, 2, 3, BookOf([](size_t i) { return i % 2 == 0; })}, false, false});

  c.push_back({"LocalAdsData_typical",
               LocalAdsData{2, "636188256000000000", "636500000000000000", "636600000000000000"}});
  c.push_back({"LocalAdsData_zero", LocalAdsData{0, std::nullopt, std::nullopt, std::nullopt}});
  c.push_back({"LocalAdsData_empties", LocalAdsData{i32min, "", "", ""}});
  // The same text in three fields, so the byte comparison is off while the field checks run both
  // ways.
  c.push_back({"LocalAdsData_shared",
               LocalAdsData{i32max, "636188256000000000", "636188256000000000", "636188256000000000"}, true, false});

  FernwickPlayerData typical;
  typical.id = 9001;
  typical.cs_code = "CS-7";
  typical.gold = 123456789012345;
  typical.leaf = 77;
  typical.platformId = "g1234";
  typical.nickname = korean;
  typical.makepuff = 2;
  typical.automerge = 3;
  typical.treelevel = 4;
  typical.basketcap = 5;
  typical.poopspeed = 6;
  typical.poopofftime = 7;
  typical.heartprobability = 8;
  typical.leafprobability = 9;
  typical.reduceblockdamage = 10;
  typical.reduceplanedamage = 11;
  typical.reducebirddamage = 12;
  typical.plusheart = 13;
  typical.deltaAutoMergeTime = 42.25f;
  typical.basketpuff_str = "3,WORKING,0:5,RECOVER,12.5:";
  typical.highestpufflevel = 14;
  typical.highestdistance = 1234.5;
  typical.totalmadepuff = 555;
  typical.treepuffcount = 2;
  typical.mybookinfo = third;
  typical.freeAdCount = 4;
  typical.lastFreeFabricBoxTime = "636500000000000000";
  typical.lastFreePaperBoxTime = "636188256000000000";
  typical.lastWatchAdTime = "636188256000000000";
  c.push_back({"FernwickPlayerData_typical", typical});

  // Fields not assigned here keep the defaults of FernwickPlayerData, so changing a default there
  // also changes what this case expects from the peer.
  FernwickPlayerData extreme;
  extreme.id = i64min;
  extreme.cs_code = "";
  extreme.gold = i64max;
  extreme.leaf = i64min;
  extreme.platformId = "p";
  extreme.nickname = "";
  extreme.makepuff = i32min;
  extreme.automerge = i32max;
  extreme.treelevel = 0;
  extreme.basketcap = -1;
  extreme.deltaAutoMergeTime = -std::numeric_limits<float>::max();
  extreme.basketpuff_str = "b";
  extreme.highestpufflevel = i32max;
  extreme.highestdistance = std::numeric_limits<double>::denorm_min();
  extreme.totalmadepuff = i64max;
  extreme.treepuffcount = i32min;
  extreme.mybookinfo = BookOf([](size_t i) { return i >= 40; });
  extreme.freeAdCount = -7;
  extreme.lastFreeFabricBoxTime = "";
  extreme.lastFreePaperBoxTime = std::nullopt;
  extreme.lastWatchAdTime = mixed;
  c.push_back({"FernwickPlayerData_extreme", extreme});

  // These fields are cleared one by one so that their values do not rest on the record's defaults;
  // fields not named here still do.
  FernwickPlayerData zero;
  zero.makepuff = zero.automerge = zero.treelevel = zero.basketcap = zero.poopspeed = zero.poopofftime = 0;
  zero.heartprobability = zero.leafprobability = zero.reduceblockdamage = zero.reduceplanedamage = 0;
  zero.reducebirddamage = zero.plusheart = zero.highestpufflevel = zero.treepuffcount = 0;
  zero.lastFreeFabricBoxTime.reset();
  zero.lastFreePaperBoxTime.reset();
  zero.lastWatchAdTime.reset();
  c.push_back({"FernwickPlayerData_zero", zero});
  return c;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a caller that
// must tell them apart has to check that the file exists.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream closes on return, so the data has left our buffer before a peer process is started to
// read it.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Single quotes stop the shell from expanding anything, but cannot contain a single quote. Each
// one therefore closes the quoting, adds an escaped quote and opens it again: a'b becomes
// 'a'\''b'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// Runs a shell command with its output going to `log`; returns its exit code (-1 when it did not
// exit normally).
int RunShell(const std::string& command, const fs::path& log) {
  // std::system returns a wait status, not the exit code, so it must be unpacked below. The
  // redirection follows the command text, so it covers just the last command if several are
  // joined.
  const int status = std::system((command + " >" + Quote(log.string()) + " 2>&1").c_str());
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Builds the peer once and shares the folder and program among the tests through static members.
// Each test produces the files it needs itself, so any of them can run alone or in another order.
class MonoPeer : public ::testing::Test {
 protected:
  // Records a failure in a string instead of asserting, and SetUp turns it into a skip or a
  // failure for each test. A missing tool or folder goes to problem_, a failed compile to
  // buildError_.
  static void SetUpTestSuite() {
    problem_.clear();
    if (!HaveTool("mcs") || !HaveTool("mono")) {
      problem_ = "mono and mcs are not installed (scripts/install-deps.sh installs them)";
      return;
    }
    // mkdtemp replaces the six X characters in place, so they must stay at the end and the string
    // must be writable.
    std::string templ = (fs::temp_directory_path() / "fw-nrbf-peer-XXXXXX").string();
    if (!mkdtemp(templ.data())) {
      problem_ = "cannot make a temporary folder";
      return;
    }
    // Set only once the folder exists, so a non-empty dir_ tells TearDownTestSuite that there is
    // something to remove.
    dir_ = templ;
    const std::string source = std::string(FW_TEST_DIR) + "/player/peer/SaveRecordsPeer.cs";
    // mcs takes the assembly name from the output file name, and BinaryFormatter writes that name
    // into the stream with the types. Renaming this file would change mono's bytes.
    exe_ = dir_ / "Assembly-CSharp.exe";
    const int rc = RunShell("mcs -nologo -warnaserror+ -out:" + Quote(exe_.string()) + " " + Quote(source), dir_ / "mcs.log");
    if (rc != 0) {
      buildError_ = "mcs failed (" + std::to_string(rc) + "):\n" + ReadBytes(dir_ / "mcs.log");
    }
  }

  static void TearDownTestSuite() {
    if (!dir_.empty()) {
      std::error_code ec;
      // The error_code overload keeps a failed removal from throwing out of the teardown.
      fs::remove_all(dir_, ec);
    }
  }

  void SetUp() override {
    if (!problem_.empty()) {
      const char* ci = std::getenv("CI");
      // Only the exact value "true" counts; with CI=1 the tests are skipped. FAIL returns from
      // SetUp, so the skip below is not reached.
      if (ci && std::string(ci) == "true") {
        FAIL() << problem_ << ", but CI=true needs the peer test";
      }
      GTEST_SKIP() << problem_;
    }
    // A compile failure is never a skip, with or without CI: the tools are there, so the peer
    // source or its build is at fault. A fatal failure here keeps the test body from running.
    ASSERT_TRUE(buildError_.empty()) << buildError_;
  }

  // Runs the peer in `mode` on the temporary folder; the peer's output in `output`.
  static int Peer(const std::string& mode, std::string& output) {
    // One log for each mode; a second run in the same mode overwrites it.
    const fs::path log = dir_ / (mode + ".log");
    const int rc = RunShell("mono " + Quote(exe_.string()) + " " + mode + " " + Quote(dir_.string()), log);
    output = ReadBytes(log);
    return rc;
  }

  static std::string problem_;
  static std::string buildError_;
  static fs::path dir_;
  static fs::path exe_;
};

std::string MonoPeer::problem_;
std::string MonoPeer::buildError_;
fs::path MonoPeer::dir_;
fs::path MonoPeer::exe_;

// Returns an empty string when the bytes decode to a record equal to `want`, otherwise the reason,
// so callers compare the result with "" and the reason appears in the failure message.
template <class T>
std::string DescribeDecode(const std::string& bytes, const T& want) {
  auto got = Decode<T>(bytes);
  if (!got.ok()) return got.error();
  if (!(*got == want)) return "fields differ (re-encoded: " + std::to_string(Encode(*got).size()) + " bytes)";
  return "";
}

TEST_F(MonoPeer, WeReadWhatBinaryFormatterWrites) {
  std::string output;
  ASSERT_EQ(Peer("write", output), 0) << output;
  for (const PeerCase& c : Cases()) {
    const fs::path path = dir_ / (c.name + ".bin");
    // Stops the test at the first missing file, while a wrong value below is reported and the loop
    // goes on.
    ASSERT_TRUE(fs::exists(path)) << c.name;
    const std::string bytes = ReadBytes(path);
    const std::string problem = std::visit([&](const auto& want) { return DescribeDecode(bytes, want); }, c.expected);
    EXPECT_EQ(problem, "") << c.name;
  }
}

TEST_F(MonoPeer, BinaryFormatterReadsWhatWeWrite) {
  size_t written = 0;
  for (const PeerCase& c : Cases()) {
    if (!c.weWrite) continue;
    // All files are written before the single "check" run. The ".ours.bin" ending keeps them from
    // overwriting mono's files in the shared folder.
    WriteBytes(dir_ / (c.name + ".ours.bin"), std::visit([](const auto& r) { return Encode(r); }, c.expected));
    ++written;
  }
  std::string output;
  const int rc = Peer("check", output);
  // Not fatal, so that the loop below can still name the cases that were not confirmed.
  EXPECT_EQ(rc, 0) << output;
  size_t ok = 0;
  for (const PeerCase& c : Cases()) {
    if (!c.weWrite) continue;
    // The newline makes the whole name match. Without it, "OK LocalBasketData_emptytext" would
    // also confirm LocalBasketData_empty.
    const bool found = output.find("OK " + c.name + "\n") != std::string::npos;
    EXPECT_TRUE(found) << c.name << " was not read back equal:\n" << output;
    ok += found ? 1 : 0;
  }
  EXPECT_EQ(ok, written);
}

TEST_F(MonoPeer, OurBytesEqualBinaryFormatters) {
  std::string output;
  ASSERT_EQ(Peer("write", output), 0) << output;
  for (const PeerCase& c : Cases()) {
    if (!c.byteExact) continue;
    // A missing file reads as empty and so shows up as a difference at byte 0.
    const std::string theirs = ReadBytes(dir_ / (c.name + ".bin"));
    const std::string ours = std::visit([](const auto& r) { return Encode(r); }, c.expected);
    if (ours == theirs) continue;
    // Finds the first differing byte. If one side is a prefix of the other, this ends at the
    // shorter length: 10 equal bytes against 12 reports byte 10.
    size_t at = 0;
    while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at]) ++at;
    ADD_FAILURE() << c.name << ": bytes differ from byte " << at << " (ours " << ours.size() << " bytes, mono's "
                  << theirs.size() << ")";
  }
}

}  // namespace
}  // namespace fw
