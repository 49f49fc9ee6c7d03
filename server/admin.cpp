/*
 * Turns an operator's command words into storage reads and writes, and prints the result. RunAdmin
 * picks a command function by the second word; that function checks the third word and hands any
 * options after it to Args::Parse. The usual path is to refuse unknown options, convert texts with
 * the small parsers, fill a record, and only then write it, so a usage error leaves the stored
 * data as it was. Usage and Failed print the message and supply the exit code that is passed
 * straight up.
 */
#include "server/admin.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <optional>
#include <random>

#include "server/crypto.h"
#include "server/names.h"

namespace fw::server {
namespace {

// Options after the command words: "--name value" pairs and plain words, in order.
struct Args {
  // Pairs rather than a map, so an option given twice keeps both values in order: Get takes the
  // last, All takes the lot.
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> words;
  std::vector<std::string> flags;  // options without a value

  // A word in `valueless` becomes a flag; another word starting with "--" takes the next word as
  // its value whatever that looks like, so "--status -1" works. The message goes to `err` here,
  // which is why callers return 2 on nullopt without printing anything.
  static std::optional<Args> Parse(const std::vector<std::string>& in, size_t from,
                                   const std::vector<std::string>& valueless, std::ostream& err) {
    Args a;
    for (size_t i = from; i < in.size(); ++i) {
      const std::string& w = in[i];
      if (w.rfind("--", 0) != 0) {
        a.words.push_back(w);
        continue;
      }
      if (std::find(valueless.begin(), valueless.end(), w) != valueless.end()) {
        a.flags.push_back(w);
        continue;
      }
      if (i + 1 >= in.size()) {
        err << "admin: " << w << " needs a value\n";
        return std::nullopt;
      }
      // The ++i steps over the value, so the loop does not read it again as a word or an option.
      a.options.emplace_back(w, in[++i]);
    }
    return a;
  }
  // Runs to the end instead of stopping at the first match, so the last of several equal options
  // wins. Nullopt means not given, which differs from an empty value.
  std::optional<std::string> Get(const std::string& name) const {
    std::optional<std::string> v;
    for (const auto& [k, value] : options) {
      if (k == name) v = value;
    }
    return v;
  }
  std::vector<std::string> All(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& [k, value] : options) {
      if (k == name) out.push_back(value);
    }
    return out;
  }
  bool Has(const std::string& flag) const { return std::find(flags.begin(), flags.end(), flag) != flags.end(); }
  // The first option not in `known`, if any.
  std::optional<std::string> Unknown(const std::vector<std::string>& known) const {
    // Flags need no check: Parse makes them only from the command's own list. Another command's
    // flag followed by a word is stored as an option with that value, and so turns up here as
    // unknown.
    for (const auto& [k, v] : options) {
      if (std::find(known.begin(), known.end(), k) == known.end()) return k;
    }
    return std::nullopt;
  }
};

// Takes an optional minus and digits, with no plus sign, spaces or trailing letters. Nullopt
// covers empty text, a lone minus and numbers that are too large, so callers need one check.
std::optional<int64_t> ParseInt(const std::string& s) {
  if (s.empty()) return std::nullopt;
  size_t i = (s[0] == '-') ? 1 : 0;
  if (i == s.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    // Tested before multiplying, with room for any digit: the largest v let through is
    // 922337203685477579, and ten times that plus 9 is 9223372036854775799, still below INT64_MAX.
    // The top eight values of the type are therefore refused too. As v is built positive, negating
    // it at the end cannot overflow.
    if (v > (INT64_MAX - 9) / 10) return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return s[0] == '-' ? -v : v;
}

// The last character is the unit and the rest the number: "90m" gives 90 * 60 = 5400 seconds. A
// bare "90" is refused, because its 0 is taken for the unit. Zero passes, so a caller that needs a
// positive duration must check for it.
std::optional<int64_t> ParseDuration(const std::string& s) {
  if (s.size() < 2) return std::nullopt;
  auto n = ParseInt(s.substr(0, s.size() - 1));
  if (!n || *n < 0) return std::nullopt;
  switch (s.back()) {
    case 's': return *n;
    case 'm': return *n * 60;
    case 'h': return *n * 3600;
    case 'd': return *n * 86400;
    default: return std::nullopt;
  }
}

std::optional<int64_t> ParseDate(const std::string& s) {
  std::tm tm{};
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  char tail = 0;
  // The accepting branches are empty because sscanf has already filled the fields. Here %c catches
  // a leftover character, which would make the result 4 instead of 3. In the longer form sscanf
  // counts the six numbers but not the closing Z, hence the separate test of the last character.
  if (s.size() == 10 && std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &tail) == 3) {
  } else if (s.size() == 20 && std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ", &y, &mo, &d, &h, &mi, &sec) == 6 &&
             s.back() == 'Z') {
  } else {
    return std::nullopt;
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60) return std::nullopt;
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = sec;
  // timegm reads the fields as UTC whatever the machine's time zone, where mktime would use local
  // time. A date alone leaves the time at midnight: "1970-01-02" gives 86400.
  return static_cast<int64_t>(timegm(&tm));
}

// Zero stands for a time that is not set. Other times print in the longer form that ParseDate
// reads, so a printed expiry can be given back to --expires.
std::string FormatTime(int64_t unixSeconds) {
  if (unixSeconds == 0) return "never";
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// These numbers end up in stored rewards and icons, so they must stay in step with ItemName. Only
// all-lower or all-upper case matches; "Gold" is refused.
std::optional<int32_t> ParseItem(const std::string& s) {
  if (s == "gold" || s == "GOLD") return 1;
  if (s == "leaf" || s == "LEAF") return 2;
  return std::nullopt;
}

const char* ItemName(int32_t t) { return t == 1 ? "gold" : t == 2 ? "leaf" : "?"; }

// Takes a name or its number. -1 has no name, so it can be set only as a number, and StatusName
// prints it as "unknown".
std::optional<int32_t> ParseStatus(const std::string& s) {
  if (s == "service") return 0;
  if (s == "update") return 1;
  if (s == "maintenance") return 2;
  if (s == "approval") return 3;
  if (auto n = ParseInt(s); n && *n >= -1 && *n <= 3) return static_cast<int32_t>(*n);
  return std::nullopt;
}

const char* StatusName(int32_t s) {
  switch (s) {
    case 0: return "service";
    case 1: return "update";
    case 2: return "maintenance";
    case 3: return "approval";
    default: return "unknown";
  }
}

// For a command that is worded wrongly; Failed is for a well-formed one that could not be carried
// out.
int Usage(std::ostream& err, const std::string& what) {
  err << "admin: " << what << " (see `fernwick-server --help`)\n";
  return 2;
}

int Failed(std::ostream& err, const std::string& what) {
  err << "admin: " << what << "\n";
  return 1;
}

void PrintSettings(const ServerSettings& s, std::ostream& out) {
  out << "status: " << s.status << " (" << StatusName(s.status) << ")\n"
      << "latest android version: " << s.latestAndroidVersion << "\n"
      << "latest ios version: " << s.latestIOSVersion << "\n"
      << "android link: " << s.androidLink << "\n"
      << "ios link: " << s.iosLink << "\n"
      << "inspection: " << s.inspection << "\n";
}

void PrintCoupon(const CouponRecord& c, std::ostream& out) {
  out << c.terms.code << "  uses " << c.usedCount << "/" << (c.terms.maxUses == 0 ? std::string("unlimited") : std::to_string(c.terms.maxUses))
      << "  expires " << FormatTime(c.terms.expiresAt) << "\n";
  // Validity is shown in whole days. Coupons made by CouponCmd hold a multiple of 86400 seconds,
  // so the division cuts nothing off them.
  for (const GiftBoxContents& g : c.terms.rewards) {
    out << "  gift " << ItemName(g.rewardType) << " " << g.rewardAmount << " key \"" << g.localizeKey << "\" valid "
        << g.validSeconds / 86400 << " days\n";
  }
}

int StatusCmd(Storage& storage, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 3) return Usage(err, "status needs show or set");
  if (args[2] == "show") {
    auto s = storage.GetSettings();
    if (!s) return Failed(err, s.error());
    PrintSettings(s.value(), out);
    return 0;
  }
  if (args[2] != "set") return Usage(err, "status needs show or set");
  auto a = Args::Parse(args, 3, {}, err);
  if (!a) return 2;
  if (auto u = a->Unknown({"--status", "--android-version", "--ios-version", "--android-link", "--ios-link",
                           "--inspection"})) {
    return Usage(err, "unknown option " + *u);
  }
  if (!a->words.empty()) return Usage(err, "unexpected " + a->words[0]);
  // Starts from the stored settings, because PutSettings takes a whole record: `status set
  // --status update` must hand back the present versions and links along with the new status.
  auto current = storage.GetSettings();
  if (!current) return Failed(err, current.error());
  ServerSettings s = current.value();
  if (auto v = a->Get("--status")) {
    auto st = ParseStatus(*v);
    if (!st) return Usage(err, "--status is service, update, maintenance, approval or -1..3");
    s.status = *st;
  }
  if (auto v = a->Get("--android-version")) {
    // ParseVersion gives -1 for text it cannot read, so the sign is the error test. Only the local
    // copy has changed when this returns.
    s.latestAndroidVersion = ParseVersion(*v);
    if (s.latestAndroidVersion < 0) return Usage(err, "--android-version is a number or a dotted version");
  }
  if (auto v = a->Get("--ios-version")) {
    s.latestIOSVersion = ParseVersion(*v);
    if (s.latestIOSVersion < 0) return Usage(err, "--ios-version is a number or a dotted version");
  }
  // An empty value still counts as given, so it clears the link, whereas leaving the option out
  // keeps it.
  if (auto v = a->Get("--android-link")) s.androidLink = *v;
  if (auto v = a->Get("--ios-link")) s.iosLink = *v;
  if (auto v = a->Get("--inspection")) s.inspection = *v;
  if (engine::Status st = storage.PutSettings(s); !st) return Failed(err, st.error());
  PrintSettings(s, out);
  return 0;
}

// create gathers CouponTerms step by step and stores them with one CreateCoupon call near the end,
// so a refusal on the way leaves no half-made coupon.
int CouponCmd(Storage& storage, const Clock& clock, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err) {
  if (args.size() < 3) return Usage(err, "coupon needs create, list or show");
  const std::string& verb = args[2];
  if (verb == "list") {
    auto all = storage.ListCoupons();
    if (!all) return Failed(err, all.error());
    for (const CouponRecord& c : all.value()) PrintCoupon(c, out);
    return 0;
  }
  if (verb == "show") {
    if (args.size() != 4) return Usage(err, "coupon show needs a code");
    // create stores the normalized code, so the lookup must normalize too. An empty result means
    // the text is not a code.
    const std::string code = NormalizeCouponCode(args[3]);
    if (code.empty()) return Usage(err, "a coupon code is 12 letters or digits");
    auto c = storage.FindCoupon(code);
    // Two different misses: the storage failed, or the lookup worked and holds no coupon. The
    // first must be ruled out before c.value() is read.
    if (!c) return Failed(err, c.error());
    if (!c.value()) return Failed(err, "no coupon " + code);
    PrintCoupon(*c.value(), out);
    return 0;
  }
  if (verb != "create") return Usage(err, "coupon needs create, list or show");
  auto a = Args::Parse(args, 3, {"--random"}, err);
  if (!a) return 2;
  if (auto u = a->Unknown({"--gift", "--expires", "--expires-in", "--uses", "--box-days"})) {
    return Usage(err, "unknown option " + *u);
  }
  CouponTerms terms;
  if (a->Has("--random")) {
    if (!a->words.empty()) return Usage(err, "give a code or --random, not both");
    static constexpr char kAlphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    const std::string bytes = SecureRandomBytes(kCouponCodeLength);
    // A failed draw comes back empty, and the loop below would then leave the code empty.
    if (bytes.size() != kCouponCodeLength) return Failed(err, "no secure random bytes");
    for (unsigned char b : bytes) terms.code += kAlphabet[b & 31];
  } else {
    if (a->words.size() != 1) return Usage(err, "coupon create needs one code or --random");
    terms.code = NormalizeCouponCode(a->words[0]);
    if (terms.code.empty()) return Usage(err, "a coupon code is 12 letters or digits");
  }
  // Read before the gifts, so one value applies to each --gift wherever it stands on the command
  // line.
  int64_t boxDays = 7;
  if (auto v = a->Get("--box-days")) {
    auto n = ParseInt(*v);
    if (!n || *n < 1 || *n > 3650) return Usage(err, "--box-days is 1 to 3650");
    boxDays = *n;
  }
  for (const std::string& g : a->All("--gift")) {
    // gold:500 or leaf:10:S00183
    const size_t c1 = g.find(':');
    if (c1 == std::string::npos) return Usage(err, "--gift is TYPE:AMOUNT[:KEY]");
    // For "leaf:10:S00183" c1 is 4 and c2 is 7, so the amount is the two characters from index 5
    // and the key starts at 8. Without a second colon the amount runs to the end; further colons
    // stay in the key.
    const size_t c2 = g.find(':', c1 + 1);
    auto type = ParseItem(g.substr(0, c1));
    auto amount = ParseInt(g.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1));
    // The upper bound is that of the 32-bit rewardAmount; without it the cast below would turn
    // 4294967297 into 1.
    if (!type || !amount || *amount < 1 || *amount > INT32_MAX) return Usage(err, "--gift is gold|leaf:AMOUNT[:KEY]");
    GiftBoxContents box;
    box.iconType = *type;
    box.rewardType = *type;
    box.rewardAmount = static_cast<int32_t>(*amount);
    box.validSeconds = boxDays * 86400;
    if (c2 != std::string::npos) box.localizeKey = g.substr(c2 + 1);
    terms.rewards.push_back(box);
  }
  if (terms.rewards.empty()) return Usage(err, "a coupon needs at least one --gift");
  // With neither option, expiresAt keeps the default of CouponTerms. A duration becomes a fixed
  // moment here: at second 1000, "2h" gives 1000 + 7200 = 8200.
  if (auto v = a->Get("--expires")) {
    auto t = ParseDate(*v);
    if (!t) return Usage(err, "--expires is YYYY-MM-DD or YYYY-MM-DDTHH:MM:SSZ");
    terms.expiresAt = *t;
  } else if (auto v = a->Get("--expires-in")) {
    auto d = ParseDuration(*v);
    if (!d) return Usage(err, "--expires-in is a number followed by s, m, h or d");
    terms.expiresAt = clock.NowSeconds() + *d;
  }
  if (auto v = a->Get("--uses")) {
    auto n = ParseInt(*v);
    if (!n || *n < 0) return Usage(err, "--uses is 0 (unlimited) or more");
    terms.maxUses = *n;
  }
  if (engine::Status st = storage.CreateCoupon(terms); !st) return Failed(err, st.error());
  // Read back to print what was stored. The coupon exists by now, so a failed read only loses the
  // printout and the command still gives 0.
  auto made = storage.FindCoupon(terms.code);
  if (made && made.value()) PrintCoupon(*made.value(), out);
  return 0;
}

int GiftBoxCmd(Storage& storage, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 3 || args[2] != "send") return Usage(err, "giftbox needs send");
  auto a = Args::Parse(args, 3, {"--all"}, err);
  if (!a) return 2;
  if (auto u = a->Unknown(
          {"--player", "--platform", "--type", "--amount", "--icon", "--key", "--value", "--days", "--expires-in"})) {
    return Usage(err, "unknown option " + *u);
  }
  if (!a->words.empty()) return Usage(err, "unexpected " + a->words[0]);
  // Stays empty for --all alone. The count below must be exactly 1, or a forgotten --player would
  // look the same as --all.
  std::optional<int64_t> target;
  const int targets = (a->Get("--player") ? 1 : 0) + (a->Get("--platform") ? 1 : 0) + (a->Has("--all") ? 1 : 0);
  if (targets != 1) return Usage(err, "giftbox send needs one of --player, --platform, --all");
  if (auto v = a->Get("--player")) {
    auto id = ParseInt(*v);
    if (!id || *id < 1) return Usage(err, "--player is a player id");
    target = *id;
  } else if (auto v = a->Get("--platform")) {
    auto p = storage.FindPlayerByPlatformID(*v);
    if (!p) return Failed(err, p.error());
    if (!p.value()) return Failed(err, "no player with that platform id");
    target = p.value()->id;
  }
  GiftBoxContents terms;
  // A missing --type becomes empty text, which ParseItem refuses, so missing and misspelt share
  // one check. --amount works the same way.
  auto type = ParseItem(a->Get("--type").value_or(""));
  if (!type) return Usage(err, "--type is gold or leaf");
  terms.rewardType = *type;
  terms.iconType = *type;
  if (auto v = a->Get("--icon")) {
    auto icon = ParseItem(*v);
    if (!icon) return Usage(err, "--icon is gold or leaf");
    terms.iconType = *icon;
  }
  auto amount = ParseInt(a->Get("--amount").value_or(""));
  if (!amount || *amount < 1 || *amount > INT32_MAX) return Usage(err, "--amount is 1 or more");
  terms.rewardAmount = static_cast<int32_t>(*amount);
  // With neither --days nor --expires-in, validSeconds keeps the default of GiftBoxContents.
  if (auto v = a->Get("--days")) {
    auto n = ParseInt(*v);
    if (!n || *n < 1 || *n > 3650) return Usage(err, "--days is 1 to 3650");
    terms.validSeconds = *n * 86400;
  }
  if (auto v = a->Get("--expires-in")) {
    if (a->Get("--days")) return Usage(err, "giftbox send takes --days or --expires-in, not both");
    auto d = ParseDuration(*v);
    // The same ceiling as --days, 3650 * 86400 = 315360000 seconds. ParseDuration lets "0s"
    // through, so zero is refused here.
    if (!d || *d < 1 || *d > int64_t{3650} * 86400)
      return Usage(err, "--expires-in is a number followed by s, m, h or d, up to 3650d");
    terms.validSeconds = *d;
  }
  terms.localizeKey = a->Get("--key").value_or("");
  terms.localizeValue = a->Get("--value").value_or("");
  auto made = storage.SendGiftBox(target, terms, "admin");
  if (!made) return Failed(err, made.error());
  out << "sent " << made.value() << " gift box" << (made.value() == 1 ? "" : "es") << "\n";
  return 0;
}

int PlayerCmd(Storage& storage, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 3 || args[2] != "show") return Usage(err, "player needs show");
  auto a = Args::Parse(args, 3, {}, err);
  if (!a) return 2;
  if (auto u = a->Unknown({"--platform", "--cs", "--nick"})) return Usage(err, "unknown option " + *u);
  // Starts as a successful lookup that found nobody; the branches replace it, and the two checks
  // after them tell an error from a plain miss.
  Result<std::optional<PlayerRecord>> found = std::optional<PlayerRecord>();
  if (a->words.size() == 1 && a->options.empty()) {
    auto id = ParseInt(a->words[0]);
    if (!id) return Usage(err, "player show needs an id");
    found = storage.FindPlayer(*id);
  } else if (a->words.empty() && a->options.size() == 1) {
    // Unknown has already limited k to these three names, so exactly one lookup runs.
    const auto& [k, v] = a->options[0];
    if (k == "--platform") found = storage.FindPlayerByPlatformID(v);
    if (k == "--cs") found = storage.FindPlayerByCsCode(v);
    if (k == "--nick") found = storage.FindPlayerByNickKey(NicknameKey(v));
  } else {
    return Usage(err, "player show needs one id, --platform, --cs or --nick");
  }
  if (!found) return Failed(err, found.error());
  if (!found.value()) return Failed(err, "no such player");
  const PlayerRecord& p = *found.value();
  out << "id: " << p.id << "\nplatform id: " << p.platformID << "\nsupport code: " << p.csCode
      << "\nnickname: " << p.nickName << "\ngold: " << p.gold << "\nleaf: " << p.leaf
      << "\nbest distance: " << p.highestDistance << "\npuffs made: " << p.totalMadePuff
      << "\nhighest puff level: " << p.highestPuffLevel << "\ncreated: " << FormatTime(p.createdAt)
      << "\nlast login: " << FormatTime(p.lastLoginAt) << "\n";
  // The boxes are an extra to the record above: when they cannot be read they are left out and the
  // command still gives 0.
  auto boxes = storage.AllGiftBoxes(p.id);
  if (boxes) {
    for (const GiftBox& b : boxes.value()) {
      out << "gift box " << b.id << ": " << ItemName(b.rewardType) << " " << b.rewardAmount << ", expires "
          << FormatTime(b.expiresAt) << (b.claimedAt ? ", claimed " + FormatTime(*b.claimedAt) : std::string())
          << "\n";
    }
  }
  return 0;
}

// `players seed`: players for a ranking with depth. Distances and Puffs made fall off from a few
// high values to many low ones (with ties, as real rankings have), drawn from --seed and handed out
// highest first, so among one seed's players the k-th made stands k-th in both rankings. They are
// named PREFIX and their number (counting on from the players there are), or have no name with
// --unnamed. One transaction: a name that is taken fails the whole seed, adding nobody.
int PlayersCmd(Storage& storage, const Clock& clock, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err) {
  if (args.size() < 3 || args[2] != "seed") return Usage(err, "players needs seed");
  auto a = Args::Parse(args, 3, {"--unnamed"}, err);
  if (!a) return 2;
  if (auto u = a->Unknown({"--count", "--prefix", "--seed"})) return Usage(err, "unknown option " + *u);
  if (!a->words.empty()) return Usage(err, "unexpected " + a->words[0]);
  auto count = ParseInt(a->Get("--count").value_or(""));
  if (!count || *count < 1 || *count > 1000000) return Usage(err, "--count is 1 to 1000000");
  const std::string prefix = a->Get("--prefix").value_or("Farmer");
  // Asks Get again, since `prefix` may hold the default and does not tell whether the option was
  // given.
  if (a->Has("--unnamed") && a->Get("--prefix")) return Usage(err, "give --prefix or --unnamed, not both");
  auto seed = ParseInt(a->Get("--seed").value_or("1"));
  if (!seed) return Usage(err, "--seed is a number");
  auto have = storage.PlayerCount();
  if (!have) return Failed(err, have.error());
  std::vector<PlayerRecord> players;
  players.reserve(static_cast<size_t>(*count));
  std::mt19937_64 rng(static_cast<uint64_t>(*seed));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Keeps platform ids and support codes of separate runs apart: at second 1000 with 500 players
  // present, the first new player gets SEED_1000_500_0 and SD1000_500_0.
  const std::string run = std::to_string(clock.NowSeconds()) + "_" + std::to_string(have.value());
  std::vector<double> distances, made;
  for (int64_t i = 0; i < *count; ++i) {
    // Each player takes two draws, u before v, so swapping them or adding a draw changes what a
    // given seed produces.
    const double u = unit(rng), v = unit(rng);
    // Cubing an even draw between 0 and 1 pushes values down: u = 0.5 gives 20000 * 0.125 = 2500,
    // so about half the distances fall below 2500 while the highest near 20000. Rounding down to
    // whole numbers lets ties occur.
    distances.push_back(std::floor(20000.0 * u * u * u));
    made.push_back(std::floor(50000.0 * v * v * v));
  }
  std::sort(distances.begin(), distances.end(), std::greater<>());
  std::sort(made.begin(), made.end(), std::greater<>());
  for (int64_t i = 0; i < *count; ++i) {
    PlayerRecord p;
    // With 500 players present, i = 0 gives 501, hence the name Farmer501.
    const int64_t number = have.value() + i + 1;
    if (!a->Has("--unnamed")) {
      // Checked for each number because the name grows with it: a prefix that fits with 999 may be
      // too long with 1000. Nothing has been inserted yet when this refuses.
      const NicknameCheck check = CheckNickname(prefix + std::to_string(number));
      if (check.problem != NicknameProblem::None)
        return Usage(err, "the name " + prefix + std::to_string(number) + " is not a nickname (at most " +
                              std::to_string(kNicknameMaxCharacters) + " characters, no markup or control characters)");
      p.nickName = check.nickname;
    }
    p.platformID = "SEED_" + run + "_" + std::to_string(i);
    p.csCode = "SD" + run + "_" + std::to_string(i);
    p.highestDistance = distances[static_cast<size_t>(i)];
    p.totalMadePuff = static_cast<int64_t>(made[static_cast<size_t>(i)]);
    p.createdAt = clock.NowSeconds();
    players.push_back(std::move(p));
  }
  if (engine::Status st = storage.BulkInsertPlayers(players); !st) return Failed(err, st.error());
  // Runs after the insert, so that the new players are there to be ranked. If it fails, the
  // command gives 1 although the players are stored.
  if (engine::Status st = storage.RefreshRankMarks(0); !st) return Failed(err, "rank marks: " + st.error());
  out << "seeded " << *count << " player" << (*count == 1 ? "" : "s") << "\n";
  return 0;
}

}  // namespace

int64_t ParseVersion(const std::string& text) {
  if (text.empty()) return -1;
  // Text without a dot is taken as an already combined number and is not held to 999: "1002003"
  // equals "1.2.3".
  if (text.find('.') == std::string::npos) {
    auto n = ParseInt(text);
    return n && *n >= 0 ? *n : -1;
  }
  int64_t value = 0;
  size_t start = 0;
  // The test is <= so that a trailing dot is noticed: for "1." start becomes 2, the size of the
  // text, the part is empty and the result is -1.
  while (start <= text.size()) {
    const size_t dot = text.find('.', start);
    auto part = ParseInt(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    // Each part has three decimal digits to itself; if 1000 were allowed, "1.1000" would equal
    // "2.0".
    if (!part || *part < 0 || *part > 999) return -1;
    // "1.2.3" goes 1, 1002, 1002003. The number of parts counts: "1.2" is 1002 but "1.2.0" is
    // 1002000.
    value = value * 1000 + *part;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return value;
}

int RunAdmin(Storage& storage, const Clock& clock, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err) {
  // args[0] is "admin"
  if (args.size() < 2) return Usage(err, "admin needs status, coupon, giftbox, player or players");
  // The clock is passed only to coupon and players, which work out times themselves.
  const std::string& what = args[1];
  if (what == "status") return StatusCmd(storage, args, out, err);
  if (what == "coupon") return CouponCmd(storage, clock, args, out, err);
  if (what == "giftbox") return GiftBoxCmd(storage, args, out, err);
  if (what == "player") return PlayerCmd(storage, args, out, err);
  if (what == "players") return PlayersCmd(storage, clock, args, out, err);
  return Usage(err, "admin needs status, coupon, giftbox, player or players");
}

}  // namespace fw::server
