/*
 * Checks the log, whose state is static and so shared by all tests in the process. Each line goes
 * into a bounded capture buffer, and also to stderr or to a file while these are switched on.
 * Taking the captured lines empties the buffer, which is why the tests can compare exact lists.
 */
#include "base/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/file_util.h"
#include "base/temp_dir.h"

namespace fw::engine {
namespace {

using Lines = std::vector<std::string>;

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Log::SetFile("");
    // Comes last, so that lines logged while the echo and the file are switched off are dropped
    // too.
    Log::TakeCaptured();
  }
  // Resets again for tests outside this fixture, which would otherwise inherit the echo, the file
  // or the lines.
  void TearDown() override {
    Log::SetEcho(false);
    Log::SetFile("");
    Log::TakeCaptured();
  }
};

TEST_F(LogTest, CapturesLinesInOrderAndTakeClears) {
  Log::Info("GAME CORE DATA was loaded by GameManager constructor");
  Log::Warning("<color=yellow> MaxDepth : 3:newDepth: 4</color>");
  Log::Error("BUG : Min, Max");
  Log::Write(LogLevel::Info, "DispatchEvent : 2");
  // An empty message still counts as a line, which makes five.
  Log::Info("");
  EXPECT_EQ(Log::CapturedCount(), 5u);
  EXPECT_EQ(Log::TakeCaptured(), (Lines{"GAME CORE DATA was loaded by GameManager constructor",
                                        "<color=yellow> MaxDepth : 3:newDepth: 4</color>",
                                        "BUG : Min, Max", "DispatchEvent : 2", ""}));
  EXPECT_EQ(Log::CapturedCount(), 0u);
  EXPECT_TRUE(Log::TakeCaptured().empty());
  Log::Info("next");
  EXPECT_EQ(Log::TakeCaptured(), Lines{"next"});
}

TEST_F(LogTest, KeepsTheNewestTenThousandLines) {
  // Numbers 0 to 10004 are written. The buffer holds 10,000 lines, so the five oldest, 0 to 4, are
  // dropped and "5" comes first.
  constexpr int kWritten = 10'005;
  for (int i = 0; i < kWritten; ++i) Log::Info(std::to_string(i));
  EXPECT_EQ(Log::CapturedCount(), 10'000u);
  const Lines lines = Log::TakeCaptured();
  ASSERT_EQ(lines.size(), 10'000u);
  EXPECT_EQ(lines.front(), "5");
  EXPECT_EQ(lines.back(), std::to_string(kWritten - 1));
}

TEST_F(LogTest, EchoesToStderrOnlyWhenAsked) {
  ::testing::internal::CaptureStderr();
  Log::Info("quiet");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  Log::SetEcho(true);
  ::testing::internal::CaptureStderr();
  Log::Info("plain");
  Log::Warning("careful");
  Log::Error("broken");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "plain\nW careful\nE broken\n");
  // Echoed lines are captured as written, without the level marks.
  EXPECT_EQ(Log::TakeCaptured(), (Lines{"quiet", "plain", "careful", "broken"}));
}

TEST_F(LogTest, AppendsToTheFileWhileSet) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.File("game.log");
  // Text already in the file shows that logging appends to it and does not start it afresh.
  ASSERT_TRUE(WriteFileAtomic(path, "earlier run\n").ok());

  Log::SetFile(path);
  Log::Info("one");
  Log::Error("two");
  // An empty path ends the writing to the file; capturing goes on.
  Log::SetFile("");
  Log::Info("not in the file");

  const auto text = ReadFile(path);
  ASSERT_TRUE(text.ok());
  // The file carries the level mark of the error as stderr does, while the captured lines stay
  // bare.
  EXPECT_EQ(*text, "earlier run\none\nE two\n");
  EXPECT_EQ(Log::TakeCaptured(), (Lines{"one", "two", "not in the file"}));
}

TEST_F(LogTest, UnopenableFileIsReportedAndLoggingGoesOn) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.File("missing/game.log");
  Log::SetFile(path);
  Log::Info("still captured");
  const Lines lines = Log::TakeCaptured();
  // One line reports the file that could not be opened and names its path; the other is the
  // message itself.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "still captured");
  // The log does not create the missing folder.
  EXPECT_TRUE(dir.Entries().empty());
}

}  // namespace
}  // namespace fw::engine
