// The driver's rows for the drive backup: a stand-in of the drive's files endpoints and of the
// account's token endpoint (started once, kept for the whole run), how each of its steps answers,
// files put into its application-data folder, and what it saw.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/driver_table.h"
#include "app/drive_stand_in.h"
#include "base/file_util.h"
#include "core/design_tables.h"
#include "net/cloud_account.h"
#include "player/local_records.h"
#include "ui/google_drive_api.h"

namespace fw::app {

namespace {

struct Started {
  std::unique_ptr<DriveStandIn> standIn;
  std::string dataDir;  // of the run that started it: a new run starts with an empty drive
};

Started& Current() {
  static Started s;
  return s;
}

std::unique_ptr<DriveStandIn>& Stand() { return Current().standIn; }

// The stand-in, started on first use; the backup's requests and the account's token refreshes go
// to it from then on, trusting its certificate authority.
DriveStandIn* EnsureStandIn(DriverCall& c, std::string& error) {
  // A reference to the shared pointer, so the reset and the move below change what Stand() returns
  // everywhere.
  auto& stand = Stand();
  const std::string& dataDir = c.driver.game().options().dataDir;
  if (stand && Current().dataDir != dataDir) stand.reset();
  if (!stand) {
    // Recorded before the start is tried. If the start fails, the pointer stays empty, and the
    // next command tries again.
    Current().dataDir = dataDir;
    const auto dir = std::filesystem::path(dataDir) / "drive-stand-in";
    auto started = DriveStandIn::Start(dir.string());
    if (!started) return error = started.error(), nullptr;
    stand = std::move(*started);
  }
  GoogleDriveAPI::SetDriveAddresses(stand->Url(), stand->Url());
  // Starts from the present endpoints, so the values not set here, such as the client id, survive.
  CloudAccount::Endpoints e = CloudAccount::endpoints();
  e.tokenUrl = stand->TokenUrl();
  e.userinfoUrl = stand->UserInfoUrl();
  e.caFile = stand->caFile();
  CloudAccount::Configure(e, CloudAccount::dataDir());
  return stand.get();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : " | ") + l;
  return out;
}

// Unlike EnsureStandIn, this never starts one: a reading taken too early fails instead of passing
// for an empty drive.
bool NeedStandIn(std::string& error) {
  if (!Stand()) return error = "the drive stand-in is not started (`drive standin`)", false;
  return true;
}

}  // namespace

void AddDriveDriverRows(DriverTable& table) {
  using S = DriverSection;
  using O = DriverOutput;
  table.Add({"drive", "standin|answer STEP ANSWER|put NAME PATH|put NAME garbage|clear",
             "the drive stand-in on 127.0.0.1 (started once; the backup and the account's token refresh then use it); "
             "how a STEP (token, list, create, update, download, all) answers from now on: ok, 401, 403, 404, 500, stall "
             "or garbage; a file NAME put into its "
             "folder with the bytes of PATH (relative to the script's folder) or bytes that are no backup; the folder "
             "emptied",
             S::SetUp, O::Nothing, [](DriverCall& c, std::string& error) {
               const auto& w = c.words;
               // The forms below look at w[1] straight away, so a bare `drive` has to end here.
               if (!c.Need(2, error)) return false;
               if (w[1] == "standin" && w.size() == 2) return EnsureStandIn(c, error) != nullptr;
               if (w[1] == "answer" && w.size() == 4) {
                 DriveStandIn* stand = EnsureStandIn(c, error);
                 if (!stand) return false;
                 DriveStandIn::Answer answer;
                 // The answer is checked before the step, and nothing is set until both are
                 // understood.
                 if (!DriveStandIn::ParseAnswer(w[3], answer))
                   return error = "drive answer needs ok, 401, 403, 404, 500, stall or garbage: " + w[3], false;
                 using Step = DriveStandIn::Step;
                 if (w[2] == "all") {
                   // `all` covers the four file steps and leaves the token step as it was, so
                   // token refreshes change only through `drive answer token`.
                   for (Step s : {Step::List, Step::Create, Step::Update, Step::Download}) stand->SetAnswer(s, answer);
                   return true;
                 }
                 Step step;
                 if (!DriveStandIn::ParseStep(w[2], step))
                   return error = "drive answer needs token, list, create, update, download or all: " + w[2], false;
                 stand->SetAnswer(step, answer);
                 return true;
               }
               if (w[1] == "clear" && w.size() == 2) {
                 DriveStandIn* stand = EnsureStandIn(c, error);
                 if (!stand) return false;
                 stand->Clear();
                 return true;
               }
               if (w[1] == "put" && w.size() >= 4) {
                 DriveStandIn* stand = EnsureStandIn(c, error);
                 if (!stand) return false;
                 // Only the single word `garbage` counts. A path may contain spaces, so `garbage
                 // copy.bin` is read as a path, and a file that is really named garbage can be
                 // written as ./garbage.
                 if (w[3] == "garbage" && w.size() == 4) {
                   // The length is needed because the bytes start with a zero, at which a plain C
                   // string would end and leave nothing. It is 5 escaped bytes and the 7 letters
                   // of the word, 12 in all.
                   stand->Put(w[2], std::string("\x00\x01\x00\x00\x00garbage", 12));
                   return true;
                 }
                 auto bytes = engine::ReadFile(c.driver.ScriptPath(c.Rest(3)));
                 if (!bytes) return error = bytes.error(), false;
                 stand->Put(w[2], *bytes);
                 return true;
               }
               return error = "drive needs standin, answer STEP ANSWER, put NAME PATH|garbage or clear", false;
             }});
  table.Add(DriverExpressionForm{
      "drive.files", "drive.files", "the stand-in's files in its order: `ID NAME BYTES`, joined with \" | \"", 1,
      [](Game&, const std::vector<std::string>&, std::string& value, std::string& error) {
        if (!NeedStandIn(error)) return false;
        std::vector<std::string> lines;
        for (const DriveStandIn::File& f : Stand()->Files())
          lines.push_back(f.id + " " + f.name + " " + std::to_string(f.content.size()));
        value = Joined(lines);
        return true;
      }});
  table.Add(DriverExpressionForm{
      "drive.requests", "drive.requests",
      "the files requests the stand-in got (not the token refreshes), `METHOD PATH` (no query), joined with \" | \"", 1,
      [](Game&, const std::vector<std::string>&, std::string& value, std::string& error) {
        if (!NeedStandIn(error)) return false;
        value = Joined(Stand()->Requests());
        return true;
      }});
  table.Add(DriverExpressionForm{
      "drive.problems", "drive.problems",
      "the rules of the drive that requests broke (the stand-in answered them 400), joined with \" | \"; empty: none",
      1, [](Game&, const std::vector<std::string>&, std::string& value, std::string& error) {
        if (!NeedStandIn(error)) return false;
        value = Joined(Stand()->Problems());
        return true;
      }});
  table.Add(DriverExpressionForm{
      "drive.file", "drive.file K.MEMBER",
      "a member (`mybookinfo[N]`: one entry) of the backup record in the stand-in's K-th file (from 0)", 2,
      [](Game&, const std::vector<std::string>& e, std::string& value, std::string& error) {
        if (!NeedStandIn(error)) return false;
        // Splits at the first dot: `0.mybookinfo[3]` gives file 0 and the member `mybookinfo[3]`.
        // Without a dot, the whole word is tried as K, and the check below then refuses it.
        const size_t dot = e[1].find('.');
        auto k = ParseInt32(e[1].substr(0, dot));
        const auto files = Stand()->Files();
        // The sign is tested before the cast, since -1 as a size_t would be a huge number. With no
        // files at all, no K passes.
        if (dot == std::string::npos || !k || *k < 0 || static_cast<size_t>(*k) >= files.size())
          return error = "drive.file needs K.MEMBER with K below " + std::to_string(files.size()), false;
        // A file that is no backup, such as one from `drive put NAME garbage`, fails here with the
        // decoder's message.
        auto record = Decode<FernwickPlayerData>(files[static_cast<size_t>(*k)].content);
        if (!record) return error = "drive.file " + e[1] + ": " + record.error(), false;
        std::string member = e[1].substr(dot + 1);
        std::optional<int32_t> index;
        // For `mybookinfo[3]` the bracket is at 10 and the size is 13, so the index text is 13 -
        // 10 - 2 = 1 character from 11, "3". The member is then cut to its first 10 characters to
        // match the record's name for it.
        if (const size_t open = member.find('['); open != std::string::npos && member.back() == ']') {
          index = ParseInt32(member.substr(open + 1, member.size() - open - 2));
          if (!index || *index < 0) return error = "drive.file: no entry " + member, false;
          member.resize(open);
        }
        for (const auto& [name, text] : MemberTexts(*record)) {
          if (name != member) continue;
          if (!index) return value = text, true;
          // An entry of the book, whose text is its entries joined with ",".
          size_t from = 0;
          // Steps over one comma for each entry skipped. In "5,0,7", entry 2 moves `from` from 0
          // to 2 to 4; entry 3 finds no further comma, and npos marks it as missing.
          for (int32_t i = 0; i < *index && from != std::string::npos; ++i) {
            from = text.find(',', from);
            if (from != std::string::npos) ++from;
          }
          if (from == std::string::npos) return error = "drive.file: no entry " + e[1].substr(dot + 1), false;
          // The entry ends before the next comma: entry 1 of "5,0,7" starts at 2, the comma is at
          // 3, and the result is "0". For the last entry find gives npos, the length comes out far
          // too large, and substr stops at the end of the text.
          return value = text.substr(from, text.find(',', from) - from), true;
        }
        return error = "drive.file: no member " + member, false;
      }});
}

}  // namespace fw::app
