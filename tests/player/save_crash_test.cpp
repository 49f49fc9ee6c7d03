// Crash safety of the save files: a child process saves in a loop through the real writer and is
// killed with SIGKILL; after every kill each save file and each backup must read, hold one whole
// save of the child, and the files together must show a point in the sequence of writes (the
// writer keeps the order of the saves). Most kills land inside the write of one file: the child's
// writer pauses after a chosen step (temporary file created, written, flushed, renamed, folder
// flushed) of its n-th write, and the parent kills it there, so every run covers every step
// however loaded the machine is; the others come at random moments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "base/file_util.h"
#include "player/player_state.h"
#include "save_files_fixture.h"

namespace fw {
namespace {

// Every saved field of a round is a function of its counter, so a file that mixed two saves, or
// held a save of no round, would show.
void SetRound(PlayerState& p, int64_t c) {
  p.gold = c;
  p.leaf = 2 * c;
  p.nickName = "n" + std::to_string(c);
  p.highestpufflevel = static_cast<int32_t>(c);
  p.totalmadepuff = c;
  p.highestdistance = static_cast<double>(c) / 4;
  p.makepuff = static_cast<int32_t>(c);
  p.plusheart = static_cast<int32_t>(c % 7);
  p.FreeAdCount = static_cast<int32_t>(c);
  p.lastWatchAdTime = std::to_string(636188256000000000 + c);
}

// Where the child's writer pauses: after step `step` of the write numbered `skip` (from 0) that
// reaches that step; then it says so on `fd` and waits for the kill. step -1: never.
struct PausePlan {
  int step = -1;
  int skip = 0;
  int fd = -1;
};
PausePlan pausePlan;  // the child's, set after the fork
std::atomic<int> pauseCount{0};

void PauseAtPlannedStep(engine::WriteStep step, const std::string&) {
  if (static_cast<int>(step) != pausePlan.step || pauseCount.fetch_add(1) != pausePlan.skip) return;
  if (::write(pausePlan.fd, "p", 1) != 1) ::_exit(6);
  for (;;) ::pause();  // the parent's SIGKILL ends the process here
}

// The child: saves round after round, as the game does (each round writes basket, player,
// adventure, then shop, player, then ads, player). It starts again from the round of the basket
// file, the first file of a round, so each file's round only grows. Killed by the parent.
[[noreturn]] void SaveRounds(int readyFd, PausePlan plan) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  pausePlan = plan;
  pausePlan.fd = readyFd;
  if (plan.step >= 0) engine::SetWriteStepHook(&PauseAtPlannedStep);
  int64_t c = 1;
  if (engine::FileExists(LocalDataManager::basketDataPath())) {
    auto basket = LocalDataManager::LoadData<LocalBasketData>(LocalDataManager::basketDataPath());
    if (!basket) ::_exit(3);
    c = basket->highestpufflevel;
  }
  PlayerState p;
  for (int rounds = 0; rounds < 1'000'000; ++rounds, ++c) {
    SetRound(p, c);
    p.SaveGameInfo();
    p.SaveShopInfo();
    p.SaveAdInfo();
    if (rounds == 0 && ::write(readyFd, "r", 1) != 1) ::_exit(4);
    if (rounds % 2 == 1) LocalDataManager::Flush();  // sometimes two rounds queue up, sometimes one
  }
  ::_exit(5);  // never killed: the parent is gone
}

struct Rounds {
  int64_t basket = 0, player = 0, adventure = 0, shop = 0, ads = 0;  // 0: no file yet
  bool operator==(const Rounds&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rounds& r) {
  return out << "basket " << r.basket << ", player " << r.player << ", adventure " << r.adventure << ", shop "
             << r.shop << ", ads " << r.ads;
}

// The round a record holds, or -1 when its fields are not those of one round.
int64_t RoundOf(const LocalPlayerData& d) {
  return d.leaf == 2 * d.gold && d.nickname == "n" + std::to_string(d.gold) ? d.gold : -1;
}
int64_t RoundOf(const LocalBasketData& d) { return d.basketpuff_str ? -1 : d.highestpufflevel; }
int64_t RoundOf(const LocalAdventureData& d) {
  return d.highestdistance == static_cast<double>(d.totalmadepuff) / 4 ? d.totalmadepuff : -1;
}
int64_t RoundOf(const LocalShopData& d) { return d.plusheart == d.makepuff % 7 ? d.makepuff : -1; }
int64_t RoundOf(const LocalAdsData& d) {
  return d.lastWatchAdTime == std::to_string(636188256000000000 + d.freeAdCount) ? d.freeAdCount : -1;
}

class SaveCrashTest : public testing::SaveFilesFixture {
 protected:
  // The round of one file, read straight from disk (0 when absent). The file and its backup
  // must both decode on their own, without the fallback of the load rule, and hold whole rounds.
  template <class T>
  int64_t Check(const std::string& path) {
    const std::string backup = path + ".bak";
    int64_t round = 0;
    if (engine::FileExists(path)) {
      auto record = Decode<T>(Bytes(path));
      EXPECT_TRUE(record.ok()) << path << ": " << record.error();
      round = record ? RoundOf(*record) : -1;
      EXPECT_GT(round, 0) << path;
    }
    if (engine::FileExists(backup)) {
      auto record = Decode<T>(Bytes(backup));
      EXPECT_TRUE(record.ok()) << backup << ": " << record.error();
      const int64_t older = record ? RoundOf(*record) : -1;
      EXPECT_GT(older, 0) << backup;
      EXPECT_LE(older, round) << backup;
    }
    return round;
  }
  Rounds CheckAll() {
    return {Check<LocalBasketData>(LocalDataManager::basketDataPath()),
            Check<LocalPlayerData>(LocalDataManager::playerDataPath()),
            Check<LocalAdventureData>(LocalDataManager::adventureDataPath()),
            Check<LocalShopData>(LocalDataManager::shopDataPath()),
            Check<LocalAdsData>(LocalDataManager::adsDataPath())};
  }
  // Temporary files and backup links left beside the save files.
  size_t StrayFiles() {
    size_t n = 0;
    for (const std::string& name : dir.Entries())
      if (name.find(".tmp-") != std::string::npos || name.find(".bak-link-") != std::string::npos) ++n;
    return n;
  }
};

TEST_F(SaveCrashTest, EverySaveFileSurvivesAKillAtAnyMoment) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer cannot start threads in the child of a process that has threads (the writer
  // of an earlier test); CTest runs each test in a process of its own, where this one runs.
  size_t threads = 0;
  for ([[maybe_unused]] const auto& t : std::filesystem::directory_iterator("/proc/self/task")) ++threads;
  if (threads > 1) GTEST_SKIP() << "under ThreadSanitizer only in a process without other threads";
#endif
  constexpr int kKills = 300;
  // Kill k pauses the writer at step k % 6 of the write; the sixth kind of kill comes at a random
  // moment instead.
  constexpr int kKinds = engine::kWriteSteps + 1;
  // A safety stop for a very slow machine, once every kind of kill has happened; the files are
  // checked after every kill either way.
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  std::mt19937 random(20260301);
  std::uniform_int_distribution<int> delayMicros(0, 10'000);
  // A round writes seven files (fewer when writes of one file coalesce): pausing in one of the
  // first 14 writes lands in every file of a round, and the child's rounds start where the killed
  // one's ended, so the rounds on disk move on.
  std::uniform_int_distribution<int> pauseAfter(0, 13);

  Rounds last;
  int kills = 0, betweenFiles = 0;
  std::array<int, kKinds> killsOfKind{};
  size_t mostStray = 0;
  for (; kills < kKills && (kills < kKinds || std::chrono::steady_clock::now() < stop); ++kills) {
    const int kind = kills % kKinds;
    const bool atStep = kind < engine::kWriteSteps;
    const PausePlan plan{atStep ? kind : -1, atStep ? pauseAfter(random) : 0, -1};
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    LocalDataManager::Flush();  // this process's writer is idle while it forks
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      SaveRounds(ready[1], plan);
    }
    ::close(ready[1]);
    // The child says when its first round is queued ('r') and when its writer has paused ('p'); a
    // child that dies or hangs before fails.
    bool started = false;
    for (char byte = 0; !started;) {
      pollfd wait{ready[0], POLLIN, 0};
      if (::poll(&wait, 1, 10'000) != 1 || ::read(ready[0], &byte, 1) != 1) break;
      started = byte == (atStep ? 'p' : 'r');
    }
    ::close(ready[0]);
    if (started && !atStep) ::usleep(static_cast<useconds_t>(delayMicros(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(started) << "the saving child did not " << (atStep ? "pause" : "start") << " (status " << status
                         << ")";
    ++killsOfKind[kind];
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    const Rounds now = CheckAll();
    if (HasFailure()) {
      ADD_FAILURE() << "after kill " << kills + 1 << ": " << now;
      return;
    }
    // The files show a point in the order of writes: basket, player, adventure, shop, player,
    // ads, player of one round, then the next round.
    EXPECT_TRUE(now.basket >= now.player && now.player >= now.adventure && now.adventure >= now.shop &&
                now.shop >= now.ads && now.ads >= now.basket - 1)
        << "after kill " << kills + 1 << ": " << now;
    // Nothing written before a kill is lost by it.
    EXPECT_TRUE(now.basket >= last.basket && now.player >= last.player && now.adventure >= last.adventure &&
                now.shop >= last.shop && now.ads >= last.ads)
        << "after kill " << kills + 1 << ": " << now << "; before: " << last;
    if (HasFailure()) return;
    if (!(now.basket == now.player && now.player == now.adventure && now.adventure == now.shop &&
          now.shop == now.ads))
      ++betweenFiles;
    // At most one stray file per save file: each is removed before that file is written again.
    mostStray = std::max(mostStray, StrayFiles());
    EXPECT_LE(StrayFiles(), 5u);
    // A kill before the rename leaves the temporary file it was writing.
    if (atStep && kind < static_cast<int>(engine::WriteStep::kRenamed)) {
      EXPECT_GE(StrayFiles(), 1u) << "after a kill once the temporary file was "
                                  << engine::WriteStepName(static_cast<engine::WriteStep>(kind));
    }
    last = now;
  }
  std::cout << "[ crashes  ] " << kills << " kills:";
  for (int k = 0; k < engine::kWriteSteps; ++k)
    std::cout << " " << killsOfKind[k] << " after \"" << engine::WriteStepName(static_cast<engine::WriteStep>(k)) << "\",";
  std::cout << " " << killsOfKind[engine::kWriteSteps] << " at random moments; " << betweenFiles
            << " between the files of a round; last round on disk " << last.basket << "; at most " << mostStray
            << " stray files\n";
  for (int k = 0; k < kKinds; ++k) EXPECT_GT(killsOfKind[k], 0) << "kind " << k;
  ASSERT_GT(last.basket, 0) << "no round reached the disk";

  // The next start reads all five files, and the next save clears the strays of the killed ones.
  // On a slow machine every kill may have come before the first round's last file (ads) was
  // written: then some files do not exist yet, and the start cannot read all five.
  PlayerState next;
  const bool wholeRoundOnDisk = last.ads > 0;
  ASSERT_EQ(LocalDataManager::LoadAllInto(next), wholeRoundOnDisk) << "last round on disk: " << last;
  if (wholeRoundOnDisk) {
    EXPECT_EQ(next.gold, last.player);
    EXPECT_EQ(next.totalmadepuff, last.adventure);
  }
  SetRound(next, last.basket + 1);
  next.SaveGameInfo();
  next.SaveShopInfo();
  next.SaveAdInfo();
  ASSERT_TRUE(LocalDataManager::Flush().ok());
  EXPECT_EQ(StrayFiles(), 0u);
  const Rounds final = CheckAll();
  EXPECT_EQ(final, (Rounds{last.basket + 1, last.basket + 1, last.basket + 1, last.basket + 1, last.basket + 1}));
}

}  // namespace
}  // namespace fw
