/*
 * Checks a typed key-value store that keeps strings, integers and floats in a JSON file. Values
 * are read back from the same object, or from a second one opened on the same path, which shows
 * what really reached the disk. A Set call writes the file at once, while Clear waits for the next
 * change. The tests also read the file, its permission bits and the captured log directly, because
 * a damaged or unwritable file must be reported there and not stop the store from working.
 */
#include "engine/preferences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/file_util.h"
#include "base/log.h"
#include "temp_dir.h"

namespace fw::engine {
namespace {

using namespace std::string_literals;
using testing::TempDir;
using Names = std::vector<std::string>;

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    // Drops lines logged before the test, so later counts cover only what the test itself causes.
    Log::TakeCaptured();
  }

  // Captured log lines that contain `part`.
  static std::vector<std::string> LinesWith(const std::string& part) {
    std::vector<std::string> found;
    // Taking the lines also empties the capture: a second call sees only what was logged since the
    // first, and lines that do not match are gone too.
    for (const std::string& line : Log::TakeCaptured()) {
      if (line.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
  }

  TempDir dir_;
  // Initialised from dir_, so it must stay declared after it. Only the name is made here, not the
  // file.
  std::string path_ = dir_.File("prefs.json");
};

TEST_F(PreferencesTest, StoresEachTypeAndForgetsOnDelete) {
  Preferences p;
  p.Open("");
  EXPECT_FALSE(p.HasKey("PAUSE_TIME"));
  EXPECT_EQ(p.GetString("PAUSE_TIME", "none"), "none");
  EXPECT_EQ(p.GetInt("PUSH", 1), 1);
  EXPECT_EQ(p.GetFloat("VolumeBGM", 1.f), 1.f);

  p.SetString("PAUSE_TIME", "636188256000000000");
  p.SetInt("PUSH", 0);
  p.SetFloat("VolumeBGM", 0.f);
  EXPECT_TRUE(p.HasKey("PAUSE_TIME"));
  EXPECT_EQ(p.GetString("PAUSE_TIME"), "636188256000000000");
  // The default of 1 differs from the stored 0, so this shows that a stored zero is not taken for
  // a missing value.
  EXPECT_EQ(p.GetInt("PUSH", 1), 0);
  EXPECT_EQ(p.GetFloat("VolumeBGM", 1.f), 0.f);

  p.SetInt("PUSH", 7);  // overwrite
  EXPECT_EQ(p.GetInt("PUSH"), 7);
  p.SetString("PUSH", "text");  // a key changes type when set with another one
  EXPECT_EQ(p.GetString("PUSH"), "text");
  // The earlier 7 must be gone: a key holds one value of one type, and asking for another type
  // gives the default.
  EXPECT_EQ(p.GetInt("PUSH", -1), -1);

  p.DeleteKey("PUSH");
  EXPECT_FALSE(p.HasKey("PUSH"));
  p.DeleteKey("never there");
  p.Clear();
  EXPECT_FALSE(p.HasKey("PAUSE_TIME"));
  EXPECT_TRUE(p.Save());  // nothing to write without a file
}

TEST_F(PreferencesTest, WrongTypeGivesTheDefault) {
  // Never opened, so this also shows that a store works in memory alone. No conversion is made,
  // not even from the integer 12 to a float.
  Preferences p;
  p.SetString("s", "12");
  p.SetInt("i", 12);
  p.SetFloat("f", 12.f);
  EXPECT_EQ(p.GetInt("s", -1), -1);
  EXPECT_EQ(p.GetFloat("s", -1.f), -1.f);
  EXPECT_EQ(p.GetString("i", "def"), "def");
  EXPECT_EQ(p.GetFloat("i", -1.f), -1.f);
  EXPECT_EQ(p.GetString("f", "def"), "def");
  EXPECT_EQ(p.GetInt("f", -1), -1);
}

TEST_F(PreferencesTest, ValuesSurviveAReopen) {
  // The last text carries the s suffix so that its length includes the zero byte and what follows.
  // A plain literal would end at the zero.
  const std::string kTexts[] = {
      "",
      "636188256000000000",
      "{\"gold\":100,\"myBookInfo\":[1,0,1]}",
      "quotes \" and \\ backslashes\nand lines\ttabs",
      "\xED\x95\x9C\xEA\xB8\x80 \xE0\xB8\x81 \xE3\x81\x82",  // Korean, Thai, Japanese
      "not UTF-8 \xff\xfe and a zero \0 byte"s,
  };
  const int32_t kInts[] = {0, 1, -1, std::numeric_limits<int32_t>::max(),
                           std::numeric_limits<int32_t>::min()};
  // Chosen for what a text format easily loses: the sign of zero, fractions without an exact
  // decimal, the smallest denormal, and infinities, for which JSON has no number.
  const float kFloats[] = {0.f,
                           -0.f,
                           0.1f,
                           1.f / 3,
                           -2.5f,
                           1e-45f,
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
  {
    Preferences p;
    p.Open(path_);
    for (size_t i = 0; i < std::size(kTexts); ++i) p.SetString("s" + std::to_string(i), kTexts[i]);
    for (size_t i = 0; i < std::size(kInts); ++i) p.SetInt("i" + std::to_string(i), kInts[i]);
    for (size_t i = 0; i < std::size(kFloats); ++i) p.SetFloat("f" + std::to_string(i), kFloats[i]);
    p.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    p.SetInt("deleted", 5);
    p.DeleteKey("deleted");
  }
  // The first object is gone by now, so everything read from here on came through the file.
  Preferences q;
  q.Open(path_);
  for (size_t i = 0; i < std::size(kTexts); ++i) {
    EXPECT_EQ(q.GetString("s" + std::to_string(i), "missing"), kTexts[i]) << i;
  }
  for (size_t i = 0; i < std::size(kInts); ++i) {
    // The default 42 is none of the stored integers, so a missing key cannot pass for a stored
    // one.
    EXPECT_EQ(q.GetInt("i" + std::to_string(i), 42), kInts[i]) << i;
  }
  for (size_t i = 0; i < std::size(kFloats); ++i) {
    const float v = q.GetFloat("f" + std::to_string(i), 42.f);
    EXPECT_EQ(v, kFloats[i]) << i;
    // Zero and minus zero compare equal, so the sign is checked apart. NaN equals nothing, itself
    // included, and needs its own check below.
    EXPECT_EQ(std::signbit(v), std::signbit(kFloats[i])) << i;
  }
  EXPECT_TRUE(std::isnan(q.GetFloat("nan")));
  EXPECT_FALSE(q.HasKey("deleted"));
  // The types are kept too.
  EXPECT_EQ(q.GetInt("s1", -1), -1);
  EXPECT_EQ(q.GetString("i1", "def"), "def");
  EXPECT_TRUE(LinesWith("Preferences").empty());
}

TEST_F(PreferencesTest, ClearIsWrittenWithTheNextChange) {
  Preferences p;
  p.Open(path_);
  p.SetInt("a", 1);
  p.Clear();
  {
    // A second reader shows the state of the disk: Clear has emptied only the memory of p, and the
    // file still holds the old key.
    Preferences before;
    before.Open(path_);
    EXPECT_TRUE(before.HasKey("a"));
  }
  // This write replaces the whole file with what is in memory, which is how the cleared key
  // finally leaves it.
  p.SetInt("b", 2);
  Preferences after;
  after.Open(path_);
  EXPECT_FALSE(after.HasKey("a"));
  EXPECT_EQ(after.GetInt("b"), 2);
}

TEST_F(PreferencesTest, MissingFileStartsEmptyQuietly) {
  Preferences p;
  // Opening replaces what was in memory, so this value must not survive, even though there is no
  // file to load.
  p.SetInt("stale", 1);
  p.Open(path_);
  EXPECT_FALSE(p.HasKey("stale"));
  EXPECT_EQ(p.path(), path_);
  EXPECT_TRUE(dir_.Entries().empty());  // nothing written until something changes
  EXPECT_EQ(Log::CapturedCount(), 0u);
}

TEST_F(PreferencesTest, FileIsForTheUserOnly) {
  Preferences p;
  p.Open(path_);
  p.SetString("token", "secret");
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // The mask removes the file type bits; 0600 means reading and writing for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A file readable by others is narrowed when it is opened.
  ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
  Preferences q;
  q.Open(path_);
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(q.GetString("token"), "secret");
}

TEST_F(PreferencesTest, UnusableFileIsMovedAsideAndLogged) {
  // Broken syntax, a wrong outermost type, entries with a part absent or too many, unknown types,
  // and values that do not fit: 3000000000 is above the 32-bit maximum of 2147483647, and 1e300 is
  // above the largest float. The last row has one good entry next to a bad one and shows that a
  // file is refused as a whole.
  const std::string kBad[] = {
      "",
      "not json",
      "{\"a\": {\"t\": \"i\", \"v\": 1}",  // cut short
      "[]",
      "\"text\"",
      "{\"a\": 5}",
      "{\"a\": {\"t\": \"i\"}}",
      "{\"a\": {\"v\": 1}}",
      "{\"a\": {\"t\": \"q\", \"v\": 1}}",
      "{\"a\": {\"t\": 1, \"v\": 1}}",
      "{\"a\": {\"t\": \"i\", \"v\": 1.5}}",
      "{\"a\": {\"t\": \"i\", \"v\": \"1\"}}",
      "{\"a\": {\"t\": \"i\", \"v\": 3000000000}}",
      "{\"a\": {\"t\": \"i\", \"v\": -3000000000}}",
      "{\"a\": {\"t\": \"f\", \"v\": 1e300}}",
      "{\"a\": {\"t\": \"f\", \"v\": \"big\"}}",
      "{\"a\": {\"t\": \"s\", \"v\": 5}}",
      "{\"a\": {\"t\": \"b\", \"v\": \"abc\"}}",
      "{\"a\": {\"t\": \"b\", \"v\": \"zz\"}}",
      "{\"a\": {\"t\": \"s\", \"v\": \"x\", \"extra\": 1}}",
      "{\"ok\": {\"t\": \"i\", \"v\": 1}, \"a\": null}",
  };
  for (const std::string& text : kBad) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(WriteFileAtomic(path_, text).ok());
    Preferences p;
    p.Open(path_);
    EXPECT_FALSE(p.HasKey("a"));
    EXPECT_FALSE(p.HasKey("ok"));
    EXPECT_FALSE(FileExists(path_));
    // The unusable text is kept byte for byte under a second name, which each round of the loop
    // overwrites.
    const auto aside = ReadFile(path_ + ".bad");
    ASSERT_TRUE(aside.ok());
    EXPECT_EQ(*aside, text);
    EXPECT_EQ(LinesWith(path_).size(), 1u);

    // The preferences carry on with the same file.
    p.SetInt("after", 3);
    Preferences q;
    q.Open(path_);
    EXPECT_EQ(q.GetInt("after"), 3);
    std::filesystem::remove(path_);
  }
}

TEST_F(PreferencesTest, FailedWriteKeepsValuesAndWarns) {
  const std::string path = dir_.File("gone/prefs.json");
  Preferences p;
  p.Open(path);
  p.SetInt("PUSH", 1);
  EXPECT_EQ(p.GetInt("PUSH"), 1);
  // Reading the warnings also clears them, so the count after Save below is that of its own
  // warning alone.
  const auto warnings = LinesWith(path);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_FALSE(p.Save());
  EXPECT_EQ(LinesWith(path).size(), 1u);

  // Once the folder exists the next change writes everything.
  ASSERT_TRUE(MakeDirs(dir_.File("gone")).ok());
  // Both keys are checked afterwards, because this write must also carry the value whose own write
  // failed.
  p.SetInt("VolumeFX", 0);
  Preferences q;
  q.Open(path);
  EXPECT_EQ(q.GetInt("PUSH"), 1);
  EXPECT_EQ(q.GetInt("VolumeFX", 1), 0);
}

TEST_F(PreferencesTest, FileIsPlainTypedJson) {
  Preferences p;
  p.Open(path_);
  p.SetString("USER_PLATFORMID", "abc");
  p.SetInt("PUSH", 1);
  p.SetFloat("VolumeBGM", 0.5f);
  const auto text = ReadFile(path_);
  ASSERT_TRUE(text.ok());
  const auto doc = nlohmann::json::parse(*text);
  // Comparing parsed documents leaves key order and spacing free. The float 0.5 is exact in
  // binary, so it can be compared without a tolerance.
  EXPECT_EQ(doc, nlohmann::json::parse(R"({
    "USER_PLATFORMID": {"t": "s", "v": "abc"},
    "PUSH": {"t": "i", "v": 1},
    "VolumeBGM": {"t": "f", "v": 0.5}
  })"));
}

TEST_F(PreferencesTest, ProcessHasOneInstance) {
  EXPECT_EQ(&Preferences::Get(), &Preferences::Get());
}

}  // namespace
}  // namespace fw::engine
