// The driver's rows for the save files: copying one in, whether one exists, and the members of a
// stored record as the game reads them.
#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/driver.h"
#include "app/driver_table.h"
#include "core/design_tables.h"
#include "base/file_util.h"
#include "engine/paths.h"
#include "player/local_data_manager.h"
#include "player/local_records.h"

namespace fw::app {

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// One stored record: its file name and how its members are read from a path.
struct StoredRecord {
  const char* file;
  const std::string& (*path)();
  engine::Result<Members> (*read)(const std::string& path);
};

template <class T>
engine::Result<Members> ReadMembers(const std::string& path) {
  auto record = LocalDataManager::PeekData<T>(path);
  if (!record) return engine::Result<Members>::Fail(record.error());
  return MemberTexts(*record);
}

const StoredRecord kRecords[] = {
    {"player.dat", &LocalDataManager::playerDataPath, &ReadMembers<LocalPlayerData>},
    {"shop.dat", &LocalDataManager::shopDataPath, &ReadMembers<LocalShopData>},
    {"basket.dat", &LocalDataManager::basketDataPath, &ReadMembers<LocalBasketData>},
    {"adventure.dat", &LocalDataManager::adventureDataPath, &ReadMembers<LocalAdventureData>},
    {"ads.dat", &LocalDataManager::adsDataPath, &ReadMembers<LocalAdsData>},
    {"fernwick_player.dat", &LocalDataManager::fernwickPlayerDataPath, &ReadMembers<FernwickPlayerData>},
};

// "NAME.MEMBER" or "NAME.MEMBER[K]" of a stored record: the member part is a word of letters,
// digits and '_', which sets it apart from the files beside a save ("player.dat.bak",
// "player.dat.corrupt-1").
struct MemberPath {
  const StoredRecord* record = nullptr;
  std::string member;
  std::string index;  // the K of "[K]", else empty
  bool indexed = false;
};

std::optional<MemberPath> ParseMemberPath(const std::string& arg) {
  for (const StoredRecord& r : kRecords) {
    const std::string prefix = std::string(r.file) + ".";
    if (arg.size() <= prefix.size() || arg.compare(0, prefix.size(), prefix) != 0) continue;
    MemberPath p;
    p.record = &r;
    std::string rest = arg.substr(prefix.size());
    if (const size_t open = rest.find('['); open != std::string::npos && rest.back() == ']') {
      p.indexed = true;
      p.index = rest.substr(open + 1, rest.size() - open - 2);
      rest = rest.substr(0, open);
    }
    if (rest.empty() || rest == "bak") return std::nullopt;
    for (char ch : rest)
      if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return std::nullopt;
    p.member = rest;
    return p;
  }
  return std::nullopt;
}

bool EvaluateMember(const MemberPath& p, std::string& value, std::string& error) {
  const std::string what = std::string(p.record->file) + "." + p.member;
  auto members = p.record->read(p.record->path());
  if (!members) return error = "file " + what + ": " + p.record->file + " cannot be read (" + members.error() + ")", false;
  std::string names;
  for (const auto& [name, text] : *members) {
    if (name != p.member) {
      names += (names.empty() ? "" : ", ") + name;
      continue;
    }
    if (!p.indexed) {
      value = text;
      return true;
    }
    // An entry of a list member (the book): its K-th element.
    std::vector<std::string> entries;
    for (size_t from = 0;;) {
      const size_t comma = text.find(',', from);
      entries.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    auto k = ParseInt32(p.index);
    if (name != "mybookinfo") return error = "file " + what + " is not a list", false;
    if (!k || *k < 0 || static_cast<size_t>(*k) >= entries.size())
      return error = "file " + what + ": no entry [" + p.index + "] (0 to " + std::to_string(entries.size() - 1) + ")",
             false;
    value = entries[static_cast<size_t>(*k)];
    return true;
  }
  error = std::string(p.record->file) + " has no member " + p.member + " (members: " + names + ")";
  return false;
}

}  // namespace

void AddSaveDriverRows(DriverTable& table) {
  table.Add({"savefile", "NAME PATH",
             "copies PATH (relative to the script's folder) in as save file NAME (`player.dat`)",
             DriverSection::SetUp, DriverOutput::Nothing, [](DriverCall& c, std::string& error) {
               if (!c.Need(3, error)) return false;
               const std::string& name = c.words[1];
               if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
                   name.find("..") != std::string::npos)
                 return error = "savefile needs a file name without a folder or \"..\": " + name, false;
               auto bytes = engine::ReadFile(c.driver.ScriptPath(c.Rest(2)));
               if (!bytes) return error = bytes.error(), false;
               LocalDataManager::Flush();  // a queued save of the same file must not land over the copy
               if (auto st = engine::WriteFileAtomic(engine::Paths::PersistentDataPath() + name, *bytes); !st)
                 return error = st.error(), false;
               return true;
             }});
  table.Add(DriverExpressionForm{
      "file", "file NAME[.MEMBER]",
      "whether save file NAME exists; with a member, that member of the stored record as the game reads it "
      "(`file player.dat.gold`)",
      2, [](Game&, const std::vector<std::string>& e, std::string& value, std::string& error) {
        if (auto member = ParseMemberPath(e[1])) return EvaluateMember(*member, value, error);
        LocalDataManager::Flush();  // a save still being written counts as written
        value = engine::FileExists(engine::Paths::PersistentDataPath() + e[1]) ? "true" : "false";
        return true;
      }});
}

}  // namespace fw::app
