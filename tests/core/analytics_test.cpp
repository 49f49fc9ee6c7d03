/*
 * Exercises the analytics sink that is installed for the whole process: events must land in the
 * file as one JSON object per line, in call order, and a file that cannot be opened must give a
 * single warning. Each test installs its own sink and ends by installing null, so that later
 * events do not reach it.
 */
#include "core/analytics.h"

#include "base/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace fw {
namespace {

TEST(AnalyticsTest, EventsAreJsonLinesInTheirOrder) {
  const auto path = std::filesystem::temp_directory_path() / ("fw-analytics-" + std::to_string(::getpid()) + ".jsonl");
  std::filesystem::remove(path);
  Analytics::Install(std::make_unique<FileAnalytics>(path.string()));
  Analytics::LogEvent("UPGRADE_PUFF", {{"LEVEL", "7"}});
  Analytics::LogEvent("FREE_PAPERBOX", {{"AMOUNT", "1"}});
  // The quote and newline in the name must be escaped to keep the event on one line. The lone 0xFF
  // byte is invalid UTF-8, which nlohmann's default strict dump answers with an exception.
  Analytics::LogEvent("QUOTE\"D\n", {{"K", std::string("\xff bad utf-8")}});
  Analytics::Install(nullptr);
  Analytics::LogEvent("NOT_RECORDED");  // off: nowhere

  std::ifstream in(path);
  std::vector<nlohmann::json> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["event"], "UPGRADE_PUFF");
  EXPECT_EQ(lines[0]["params"]["LEVEL"], "7");
  EXPECT_EQ(lines[1]["event"], "FREE_PAPERBOX");
  EXPECT_EQ(lines[2]["event"], "QUOTE\"D\n");
  EXPECT_GT(lines[0]["time"].get<int64_t>(), 1600000000);
  std::filesystem::remove(path);
}

TEST(AnalyticsTest, AnUnwritableFileIsReportedOnce) {
  // Empties the captured log first, so that the count below covers this test's lines only.
  engine::Log::TakeCaptured();
  Analytics::Install(std::make_unique<FileAnalytics>("/nonexistent-folder/analytics.jsonl"));
  Analytics::LogEvent("UPGRADE_PUFF", {{"LEVEL", "2"}});
  Analytics::LogEvent("UPGRADE_PUFF", {{"LEVEL", "3"}});
  Analytics::Install(nullptr);
  int warnings = 0;
  for (const auto& l : engine::Log::TakeCaptured()) warnings += l.find("analytics: cannot write") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

}  // namespace
}  // namespace fw
