/*
 * Answers one encoded request at a time. `Handle` decodes the envelope, checks its payload and,
 * except for `Init` and `Login`, looks up the player behind the bearer token before `Dispatch`
 * hands the payload to a method of `Impl`. These methods turn wire messages into storage calls and
 * map the outcomes back to wire statuses. A storage error becomes a 500, a request that may not be
 * made a 4xx, and a negative answer of the game, such as a taken nickname, a 200 whose packet
 * carries the status. `Impl` lives for one call and borrows the handler's storage, clock, options
 * and guest limiter, so its `player` must be set before any method that relies on it runs.
 */
#include "server/handlers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <optional>

#include "net/packet_serializer.h"
#include "puff.pb.h"
#include "server/crypto.h"
#include "server/names.h"
#include "server/server_log.h"

namespace fw::server {
namespace {

constexpr size_t kTokenBytes = 32;  // 256 random bits, sent as 64 hex digits

// The reason stays on the server: the body is left empty, and `Handle` passes `refusal` to the
// log.
HttpReply Refuse(int status, std::string why) {
  HttpReply r;
  r.status = status;
  r.refusal = std::move(why);
  return r;
}

// Logs at once, because `Handle` gives only refusals below 500 to its summary log.
HttpReply Failure(const std::string& what) {
  LogError(what);
  return Refuse(500, what);
}

// The status stays at its default of 200, so a refusal that the game itself must read also goes
// through here, with its status inside the packet.
HttpReply Encoded(const puff::Packet& packet) {
  auto bytes = PacketSerializer::Shared().Encode(packet);
  if (!bytes) return Failure("cannot encode the reply: " + bytes.error());
  HttpReply r;
  r.body = std::move(bytes.value());
  return r;
}

// The ranking's wire fields are narrower than the stored numbers. A place of 3,000,000,000 is sent
// as 2,147,483,647, where a bare cast would give a negative number.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The player's records go out and come in field by field as the player record's table lists them
// (src/player/player_fields.h).
#define FW_TO_WIRE(member, Type, start, save, wire, accessor, ...) to.set_##accessor(from.wire);
// Both macros expect variables named `from` and `to` in the scope that expands a field table, so
// the functions below have to keep these names.
#define FW_FROM_WIRE(member, Type, start, save, wire, accessor, ...) to.wire = from.accessor();

void FillShop(const ShopLevels& from, puff::TPlayerShop& to) { FW_FIELDS_SHOP(FW_TO_WIRE) }
void FillAd(const AdTimes& from, puff::TPlayerAd& to) { FW_FIELDS_ADS(FW_TO_WIRE) }

// A field that the client left out is read as its protobuf default and overwrites the initial
// value in `ShopLevels`.
ShopLevels LevelsOf(const puff::TPlayerShop& from) {
  ShopLevels to;
  FW_FIELDS_SHOP(FW_FROM_WIRE)
  return to;
}

AdTimes AdTimesOf(const puff::TPlayerAd& from) {
  AdTimes to;
  FW_FIELDS_ADS(FW_FROM_WIRE)
  return to;
}

// Each block has its own `to`, the name that the macro writes to. The `mutable_` calls also create
// the sub-messages, so the reply carries all five parts even when their fields hold defaults.
void FillPlayer(const PlayerRecord& from, puff::LoginResult& out) {
  {
    puff::TPlayer& to = *out.mutable_player();
    FW_FIELDS_PLAYER(FW_TO_WIRE)
  }
  {
    puff::TPlayerBasket& to = *out.mutable_basket();
    FW_FIELDS_BASKET(FW_TO_WIRE)
  }
  {
    puff::TPlayerAdventure& to = *out.mutable_adventure();
    FW_FIELDS_ADVENTURE(FW_TO_WIRE)
  }
  FillShop(from.shop, *out.mutable_shop());
  FillAd(from.ad, *out.mutable_ad());
}

#undef FW_TO_WIRE
#undef FW_FROM_WIRE

// Texts are UTF-8 on the wire, and the databases refuse anything else; a request carrying other
// bytes in a text field does not decode.
bool AllTextIsUtf8(const google::protobuf::Message& m) {
  namespace gp = google::protobuf;
  // Reflection visits the fields by descriptor, so a text field added to a message is covered
  // without a change here.
  const gp::Descriptor* d = m.GetDescriptor();
  const gp::Reflection* r = m.GetReflection();
  // Only the success of the decoding counts; the decoded text is overwritten by the next field.
  std::u32string scratch;
  // Protobuf may place a string here when it does not hold it as a `std::string`, so a returned
  // reference is good only until the buffer's next use.
  std::string buffer;
  for (int i = 0; i < d->field_count(); ++i) {
    const gp::FieldDescriptor* f = d->field(i);
    if (f->is_repeated()) {
      for (int k = 0; k < r->FieldSize(m, f); ++k) {
        // Protobuf reports both `string` and `bytes` fields as CPPTYPE_STRING, so a `bytes` field
        // in a request has to hold UTF-8 as well.
        if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_STRING &&
            !DecodeUtf8(r->GetRepeatedStringReference(m, f, k, &buffer), scratch)) {
          return false;
        }
        if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE && !AllTextIsUtf8(r->GetRepeatedMessage(m, f, k))) {
          return false;
        }
      }
    } else if (r->HasField(m, f)) {
      // Only fields that are set are visited. This also ends the recursion for a message type that
      // contains itself, since reading an unset sub-message gives a default instance that could be
      // descended into forever.
      if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_STRING &&
          !DecodeUtf8(r->GetStringReference(m, f, &buffer), scratch)) {
        return false;
      }
      if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE && !AllTextIsUtf8(r->GetMessage(m, f))) return false;
    }
  }
  return true;
}

// At most `maxBytes` of a UTF-8 text, never cutting a character in two.
std::string Truncated(const std::string& text, size_t maxBytes) {
  // This return also keeps `text[n]` below within the text, as `n` starts smaller than the size
  // from here on.
  if (text.size() <= maxBytes) return text;
  // `n` is the first byte to be dropped. While that byte continues a character (10xxxxxx), the cut
  // moves back to the character's first byte. For the bytes 61 C3 A9 and a limit of 2, `text[2]`
  // is A9, so `n` drops to 1, where C3 starts a character, and the result is the single byte 61.
  size_t n = maxBytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

// Which payload a request carries, and whether it needs a session.
const google::protobuf::Message* PayloadOf(const puff::Packet& p) {
  using T = puff::Packet;
  // The type alone selects the payload. If the envelope does not carry that payload, the accessor
  // returns a default instance, not null, so null means only that the type is no request. Keep
  // this list equal to the one in `Dispatch`: a kind missing here is refused with 400 before it
  // gets there.
  switch (p.type()) {
    case T::Init: return &p.init();
    case T::Login: return &p.login();
    case T::SaveGame: return &p.savegame();
    case T::SaveAdventure: return &p.saveadventure();
    case T::SaveShop: return &p.saveshop();
    case T::SaveAd: return &p.savead();
    case T::CPStatus: return &p.cpstatus();
    case T::LoadGiftBox: return &p.loadgiftbox();
    case T::GiftBoxReward: return &p.giftboxreward();
    case T::Coupon: return &p.coupon();
    case T::NickNameChange: return &p.nicknamechange();
    case T::Ranking: return &p.ranking();
    case T::AccountChange: return &p.accountchange();
    default: return nullptr;  // a reply type: never sent to the server
  }
}

}  // namespace

// Accepts the scheme in any letter case and extra spaces around the token: "BEARER   ab " gives
// "ab". Whether the token looks like one of ours is checked by `Handle`.
std::string BearerToken(std::string_view value) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  constexpr std::string_view kScheme = "bearer ";
  // The trailing spaces are gone by now, so "Bearer " has shrunk to six characters and ends here
  // as a value without a token.
  if (value.size() <= kScheme.size()) return {};
  for (size_t i = 0; i < kScheme.size(); ++i) {
    // Lower-cased by hand for ASCII letters only, so the result does not depend on the process's
    // locale.
    const char c = value[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    if (lower != kScheme[i]) return {};
  }
  value.remove_prefix(kScheme.size());
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return std::string(value);
}

// One request being answered.
struct RequestHandler::Impl {
  // `Handle` fills these members by position, so their order must match its initialiser. The
  // references are borrowed for the length of one call.
  Storage& storage;
  const Clock& clock;
  const HandlerOptions& options;
  GuestLimiter& guests;
  std::string_view clientAddress;
  int64_t player = 0;  // the session's player, once authorised

  // A `playerID` that a request names must be the session's own (0 stands for "mine").
  bool Mine(int64_t named) const { return named == 0 || named == player; }

  // `AnswersAtOnce` lets this run on an io thread whatever `quickReads` says, so slow work added
  // here would hold up the other connections of that thread.
  HttpReply Init() {
    auto settings = storage.GetSettings();
    if (!settings) return Failure("Init: " + settings.error());
    puff::Packet out;
    out.set_type(puff::Packet::InitResult);
    puff::TCommon* c = out.mutable_initresult()->mutable_common();
    c->set_status(settings->status);
    c->set_latestiosversion(settings->latestIOSVersion);
    c->set_latestandroidversion(settings->latestAndroidVersion);
    c->set_ioslink(settings->iosLink);
    c->set_androidlink(settings->androidLink);
    c->set_inspection(settings->inspection);
    return Encoded(out);
  }

  // For logins that do not succeed: the reply has a status but neither a player nor a token.
  HttpReply LoginReply(puff::STATUS status) {
    puff::Packet out;
    out.set_type(puff::Packet::LoginResult);
    out.mutable_loginresult()->set_status(status);
    return Encoded(out);
  }

  // An empty platform id makes a new guest account; any other id must name an existing one. Both
  // ways store the session under the hash of the token, and the token itself goes out only in the
  // reply.
  HttpReply Login(const puff::Login& in) {
    // Overlong texts are cut, not refused, so a long device id or push token does not keep a
    // player out.
    const LoginInfo info{Truncated(in.deviceuid(), 256), Truncated(in.pushtoken(), 1024)};
    const std::string token = ToHex(SecureRandomBytes(kTokenBytes));
    // Each byte gives two hex digits, so 32 bytes must give 64. A shorter token would be easier to
    // guess and would fail the length check in `Handle`, so the login stops before anything is
    // stored.
    if (token.size() != kTokenBytes * 2) return Failure("Login: no secure random bytes for a session");
    const int64_t expires = clock.NowSeconds() + options.sessionSeconds;
    std::optional<PlayerRecord> found;
    if (in.platformid().empty()) {
      // The game shows a refused login (any status but SUCCESS) and stops; a client that makes
      // accounts in a loop gets the same answer until its bucket refills.
      if (!guests.Take(clientAddress, clock.NowMicros())) {
        // This is still a 200, so that the game gets a packet it can show; setting `refusal` is
        // what brings the case into the refusal log.
        HttpReply r = LoginReply(puff::ERROR);
        r.refusal = "Login: new guest accounts from one address over the limit";
        return r;
      }
      // Storage gets a function, not a finished pair, so it draws the ids itself when it needs
      // them.
      auto made = storage.CreateGuest(info, [] { return GuestIds{NewGuestPlatformID(), NewCsCode()}; });
      if (!made) return Failure("Login: cannot create a guest: " + made.error());
      found = std::move(made.value());
      LogInfo("new guest player " + std::to_string(found->id));
      // `CreateGuest` is not given the token, so the session takes a second call. Without it the
      // token in the reply would be unknown at the player's next request.
      if (Status s = storage.RecordLogin(found->id, info, Sha256Hex(token), expires); !s) {
        return Failure("Login: " + s.error());
      }
    } else {
      if (!IsAcceptablePlatformID(in.platformid())) {
        HttpReply r = LoginReply(puff::NOT_FOUND);
        r.refusal = "Login with a platform id that cannot name an account";
        return r;
      }
      // Two levels of failure: an error in the result is a storage failure and gives 500, while an
      // empty optional means that no account has this id and gives NOT_FOUND.
      auto r = storage.LogIn(in.platformid(), info, Sha256Hex(token), expires);
      if (!r) return Failure("Login: " + r.error());
      if (!r.value()) return LoginReply(puff::NOT_FOUND);
      found = std::move(*r.value());
    }
    // Both ways meet here with `found` set; each path without a player has returned already.
    puff::Packet out;
    out.set_type(puff::Packet::LoginResult);
    puff::LoginResult* r = out.mutable_loginresult();
    r->set_status(puff::SUCCESS);
    FillPlayer(*found, *r);
    r->set_sessiontoken(token);
    return Encoded(out);
  }

  // The four types combine two orders, distance and puffs made, with two views, the whole list by
  // page and the rows around the player. Only the second view depends on a player, so only there
  // is `playerid` checked.
  HttpReply Ranking(const puff::Ranking& in) {
    const bool me = in.type() == puff::ADVENTURE_LEVEL_ME || in.type() == puff::MADE_PUFF_ME;
    const RankKind kind = (in.type() == puff::ADVENTURE_LEVEL_TOT || in.type() == puff::ADVENTURE_LEVEL_ME)
                              ? RankKind::Distance
                              : RankKind::MadePuff;
    if (me && !Mine(in.playerid())) return Refuse(401, "Ranking names another player");
    // Pages count from 1: a request for page 0 or -5 gets the first page.
    auto page = me ? storage.RankingAround(kind, player, options.rankingAroundRows)
                   : storage.RankingPage(kind, std::max<int64_t>(1, in.page()), options.rankingPageSize);
    if (!page) return Failure("Ranking: " + page.error());
    puff::Packet out;
    out.set_type(puff::Packet::RankingResult);
    puff::RankingResult* r = out.mutable_rankingresult();
    r->set_type(in.type());
    r->set_totalcount(page->totalCount);
    for (const RankRow& row : page->rows) {
      puff::TRanking* t = r->add_ranklist();
      t->set_playerid(row.playerID);
      t->set_rank(Clamp32(row.place));
      t->set_nickname(row.nickname);
      t->set_totalmadepuff(row.totalMadePuff);
      t->set_highestdistance(Clamp32(row.highestDistance));
    }
    return Encoded(out);
  }

  // With `quickReads` this runs on an io thread, like `Ranking`, so it should stay a plain read.
  HttpReply LoadGiftBox(const puff::LoadGiftBox& in) {
    if (!Mine(in.playerid())) return Refuse(401, "LoadGiftBox names another player");
    auto boxes = storage.OpenGiftBoxes(player, options.giftBoxLimit);
    if (!boxes) return Failure("LoadGiftBox: " + boxes.error());
    puff::Packet out;
    out.set_type(puff::Packet::LoadGiftBoxResult);
    puff::LoadGiftBoxResult* r = out.mutable_loadgiftboxresult();
    for (const GiftBox& b : boxes.value()) {
      puff::TGiftBox* t = r->add_giftboxes();
      t->set_id(b.id);
      // Values stored by an operator are checked when stored; anything else reads as gold.
      t->set_icontype(puff::ICON_TYPE_IsValid(b.iconType) ? static_cast<puff::ICON_TYPE>(b.iconType) : puff::ICON_GOLD);
      // The setter of a protobuf enum expects a declared value, so the stored number is tested
      // before the cast.
      t->set_rewardtype(puff::ITEM_TYPE_IsValid(b.rewardType) ? static_cast<puff::ITEM_TYPE>(b.rewardType) : puff::GOLD);
      t->set_rewardamount(b.rewardAmount);
      t->set_expiredat(b.expiresAt);
      t->set_localizekey(b.localizeKey);
      t->set_localizevalue(b.localizeValue);
    }
    return Encoded(out);
  }

  // No player id is read from this request. Ownership is decided by `ClaimGiftBox`, which gets the
  // session's player along with the box id.
  HttpReply GiftBoxReward(const puff::GiftBoxReward& in) {
    auto outcome = storage.ClaimGiftBox(player, in.id());
    if (!outcome) return Failure("GiftBoxReward: " + outcome.error());
    // ERROR stands for any outcome that the switch does not name.
    puff::STATUS status = puff::ERROR;
    switch (outcome.value()) {
      case ClaimOutcome::Claimed: status = puff::SUCCESS; break;
      // Another player's box is answered as a box that does not exist, on the same path, so that a
      // client cannot tell which ids exist; only the log tells them apart.
      case ClaimOutcome::NotFound:
      case ClaimOutcome::OtherPlayer: status = puff::NOT_FOUND; break;
      case ClaimOutcome::AlreadyClaimed: status = puff::EXIST; break;
      case ClaimOutcome::Expired: status = puff::ERROR; break;
    }
    puff::Packet out;
    out.set_type(puff::Packet::GiftBoxRewardResult);
    out.mutable_giftboxrewardresult()->set_status(status);
    out.mutable_giftboxrewardresult()->set_id(in.id());
    HttpReply r = Encoded(out);
    // Set after the encoding, so the packet is the same as for a box that does not exist.
    if (outcome.value() == ClaimOutcome::OtherPlayer) r.refusal = "GiftBoxReward for a gift box of another player";
    return r;
  }

  // Serves the replies that consist of a status alone. A type without a case here would be sent
  // without its payload, so a new kind of reply needs its own case.
  HttpReply StatusReply(puff::Packet::Type type, puff::STATUS status) {
    puff::Packet out;
    out.set_type(type);
    switch (type) {
      case puff::Packet::CouponResult: out.mutable_couponresult()->set_status(status); break;
      case puff::Packet::NickNameChangeResult: out.mutable_nicknamechangeresult()->set_status(status); break;
      default: break;
    }
    return Encoded(out);
  }

  HttpReply Coupon(const puff::Coupon& in) {
    if (!Mine(in.playerid())) return Refuse(401, "Coupon names another player");
    const std::string code = NormalizeCouponCode(in.couponno());
    // A code with nothing left after normalising cannot match a coupon, so storage is not asked.
    if (code.empty()) return StatusReply(puff::Packet::CouponResult, puff::NOT_FOUND);
    auto outcome = storage.RedeemCoupon(player, code);
    if (!outcome) return Failure("Coupon: " + outcome.error());
    puff::STATUS status = puff::ERROR;
    switch (outcome.value()) {
      case CouponOutcome::Redeemed: status = puff::SUCCESS; break;
      case CouponOutcome::NotFound: status = puff::NOT_FOUND; break;
      case CouponOutcome::AlreadyRedeemed: status = puff::EXIST; break;
      case CouponOutcome::Expired:
      // The client gets the same ERROR for an expired coupon and a used-up one; EXIST is kept for
      // a coupon that this player has redeemed before.
      case CouponOutcome::UsedUp: status = puff::ERROR; break;
    }
    return StatusReply(puff::Packet::CouponResult, status);
  }

  HttpReply NickNameChange(const puff::NickNameChange& in) {
    if (!Mine(in.playerid())) return Refuse(401, "NickNameChange names another player");
    const NicknameCheck check = CheckNickname(in.nickname());
    if (check.problem != NicknameProblem::None) return StatusReply(puff::Packet::NickNameChangeResult, puff::ERROR);
    // The name and its key both come from the checked nickname, not from the raw text of the
    // request, so the two stay in step.
    auto outcome = storage.SetNickname(player, check.nickname, NicknameKey(check.nickname));
    if (!outcome) return Failure("NickNameChange: " + outcome.error());
    puff::STATUS status = puff::ERROR;
    switch (outcome.value()) {
      case NickOutcome::Changed: status = puff::SUCCESS; break;
      case NickOutcome::Taken: status = puff::EXIST; break;
      case NickOutcome::NoPlayer: status = puff::ERROR; break;
    }
    return StatusReply(puff::Packet::NickNameChangeResult, status);
  }

  HttpReply AccountReply(puff::STATUS status, const std::string& platformID) {
    puff::Packet out;
    out.set_type(puff::Packet::AccountChangeResult);
    out.mutable_accountchangeresult()->set_status(status);
    out.mutable_accountchangeresult()->set_platformid(platformID);
    return Encoded(out);
  }

  HttpReply AccountChange(const puff::AccountChange& in) {
    // Stricter than `Mine`: 0 is not taken as "my own" here, so the request has to name the
    // session's player outright.
    if (in.playerid() != player) return Refuse(401, "AccountChange names another player");
    // A guest id is the credential of a guest account; it is never bound as a game-services id.
    if (!IsAcceptablePlatformID(in.platformid()) || IsGuestPlatformID(in.platformid())) {
      return AccountReply(puff::ERROR, "");
    }
    auto outcome = storage.BindPlatformID(player, in.platformid());
    if (!outcome) return Failure("AccountChange: " + outcome.error());
    // The id is sent back for a bound or a taken one; the ERROR replies carry an empty id.
    switch (outcome.value()) {
      case BindOutcome::Bound: return AccountReply(puff::SUCCESS, in.platformid());
      case BindOutcome::Taken: return AccountReply(puff::EXIST, in.platformid());
      case BindOutcome::NoPlayer: break;
    }
    return AccountReply(puff::ERROR, "");
  }

  // The save messages have no reply kind: a stored save is answered with 204 and no body.
  HttpReply Saved(const engine::Status& s, const char* what) {
    // `what` names the request in the log, since the storage error alone would not tell which save
    // failed.
    if (!s) return Failure(std::string(what) + ": " + s.error());
    HttpReply r;
    r.status = 204;
    return r;
  }

  // Works on the session's player, whatever else the message says. Negative gold and leaf become
  // 0, so -5 gold is stored as 0.
  HttpReply SaveGame(const puff::SaveGame& in) {
    if (!Mine(in.player().id())) return Refuse(401, "SaveGame names another player");
    GameSave save;
    save.gold = std::max<int64_t>(0, in.player().gold());
    save.leaf = std::max<int64_t>(0, in.player().leaf());
    // The basket and the tree count are optional. When one is absent, its fields in `save` keep
    // their initial values and are not filled with the wire's defaults.
    if (in.has_basket()) {
      save.highestPuffLevel = in.basket().highestpufflevel();
      save.basketPuff = in.basket().basketpuff();
    }
    if (in.has_treepuffcount()) save.treePuffCount = std::max(0, in.treepuffcount());
    save.totalMadePuff = in.totalmadepuff();
    return Saved(storage.SaveGame(player, save), "SaveGame");
  }

  HttpReply SaveAdventure(const puff::SaveAdventure& in) {
    if (!Mine(in.player().id())) return Refuse(401, "SaveAdventure names another player");
    // A message without its adventure part has nothing to store and is answered 204 like a
    // finished save. Going on would write the wire's defaults over the player's progress.
    if (!in.has_adventure()) return Saved(engine::Status::Ok(), "SaveAdventure");
    const puff::TPlayerAdventure& a = in.adventure();
    AdventureSave save;
    // Infinity would pass `std::max` and stand as a distance that nobody can beat, so values that
    // are not finite count as 0. A distance of -3.5 becomes 0 too, while 812.5 is kept.
    save.highestDistance = std::isfinite(a.highestdistance()) ? std::max(0.0, a.highestdistance()) : 0.0;
    save.treePuffCount = std::max(0, a.treepuffcount());
    save.totalMadePuff = a.totalmadepuff();
    save.myBookInfo = a.mybookinfo();
    return Saved(storage.SaveAdventure(player, save), "SaveAdventure");
  }

  HttpReply SaveShop(const puff::SaveShop& in) {
    if (!Mine(in.player().id())) return Refuse(401, "SaveShop names another player");
    // As in `SaveAdventure`, a missing part must not reach storage, where it would read as a shop
    // full of default levels.
    if (!in.has_shop()) return Saved(engine::Status::Ok(), "SaveShop");
    return Saved(storage.SaveShop(player, LevelsOf(in.shop())), "SaveShop");
  }

  HttpReply SaveAd(const puff::SaveAd& in) {
    if (!Mine(in.player().id())) return Refuse(401, "SaveAd names another player");
    // The same rule for the ad times: without the part, nothing is written.
    if (!in.has_ad()) return Saved(engine::Status::Ok(), "SaveAd");
    return Saved(storage.SaveAd(player, AdTimesOf(in.ad())), "SaveAd");
  }

  HttpReply CPStatus(const puff::CPStatus& in) {
    // As in `AccountChange`, 0 is not accepted for the player.
    if (in.playerid() != player) return Refuse(401, "CPStatus names another player");
    // Cut to the same 256 bytes as in `Login`, so that one device gives the same text in both
    // places.
    auto outcome = storage.ClaimCrossPromo(player, Truncated(in.deviceuid(), 256));
    if (!outcome) return Failure("CPStatus: " + outcome.error());
    puff::Packet out;
    out.set_type(puff::Packet::CPStatusResult);
    // Any outcome but `NowReceived` is reported as already received.
    out.mutable_cpstatusresult()->set_cpstatus(outcome.value() == CrossPromoOutcome::NowReceived
                                                   ? puff::NOW_RECEIVED
                                                   : puff::ALREADY_RECEIVED);
    return Encoded(out);
  }

  // Checks neither session nor payload; `Handle` has done both and set `player` for the kinds that
  // need it.
  HttpReply Dispatch(const puff::Packet& p) {
    using T = puff::Packet;
    switch (p.type()) {
      case T::Init: return Init();
      case T::Login: return Login(p.login());
      case T::Ranking: return Ranking(p.ranking());
      case T::LoadGiftBox: return LoadGiftBox(p.loadgiftbox());
      case T::GiftBoxReward: return GiftBoxReward(p.giftboxreward());
      case T::Coupon: return Coupon(p.coupon());
      case T::NickNameChange: return NickNameChange(p.nicknamechange());
      case T::AccountChange: return AccountChange(p.accountchange());
      case T::SaveGame: return SaveGame(p.savegame());
      case T::SaveAdventure: return SaveAdventure(p.saveadventure());
      case T::SaveShop: return SaveShop(p.saveshop());
      case T::SaveAd: return SaveAd(p.savead());
      case T::CPStatus: return CPStatus(p.cpstatus());
      default: return Refuse(400, "not a request kind");
    }
  }
};

// Reads a few bytes instead of decoding the packet. A wrong guess changes only the thread that
// does the work, because `Handle` decodes the body again in full.
bool RequestHandler::AnswersAtOnce(std::string_view body) const {
  // The envelope's type is field 1, a varint, which the encoder writes first (tag byte 0x08).
  if (body.empty() || static_cast<unsigned char>(body[0]) != 0x08) return false;
  // A varint holds seven bits per byte, lowest first, and a set top bit means that more follow.
  // The bytes 96 01 give 22 + (1 << 7) = 150.
  uint64_t type = 0;
  // Starts behind the tag byte and reads at most five bytes (shifts 0 to 28). A number that has
  // not ended by then, or a body that stops early, falls through to `false`.
  for (size_t i = 1, shift = 0; i < body.size() && shift < 35; ++i, shift += 7) {
    const auto byte = static_cast<unsigned char>(body[i]);
    type |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) {
      using T = puff::Packet;
      if (type == T::Init) return true;
      return options_.quickReads && (type == T::Ranking || type == T::LoadGiftBox);
    }
  }
  return false;
}

// The storage is held by reference and must outlive the handler; the clock is shared.
RequestHandler::RequestHandler(Storage& storage, std::shared_ptr<Clock> clock, HandlerOptions options)
    : storage_(storage),
      clock_(std::move(clock)),
      options_(options),
      guests_(options.guests),
      refusals_(options.refusalLogSeconds) {}

// May run on several threads at once, since the HTTP server calls it from its workers and its io
// threads. What belongs to one request stays in local variables; storage, the guest limiter and
// the refusal log are shared.
HttpReply RequestHandler::Handle(std::string_view body, std::string_view authorization, std::string_view clientAddress) {
  HttpReply reply;
  try {
    Impl call{storage_, *clock_, options_, guests_, clientAddress};
    auto decoded = PacketSerializer::Shared().Decode<puff::Packet>(body);
    if (!decoded) {
      reply = Refuse(400, decoded.error());
    } else {
      const puff::Packet& packet = decoded.value();
      // An unset type reads as the enum's default, which could select a real payload, so
      // `has_type` is tested first below.
      const google::protobuf::Message* payload = PayloadOf(packet);
      if (!packet.has_type()) {
        reply = Refuse(400, "an envelope without its type");
      } else if (!payload) {
        reply = Refuse(400, "envelope type " + std::to_string(packet.type()) + " is not a request");
      } else if (!payload->IsInitialized()) {
        reply = Refuse(400, payload->GetDescriptor()->name() + " without its required fields");
      } else if (!AllTextIsUtf8(*payload)) {
        reply = Refuse(400, payload->GetDescriptor()->name() + " with a text that is not UTF-8");
      } else if (packet.type() == puff::Packet::Init || packet.type() == puff::Packet::Login) {
        reply = call.Dispatch(packet);
      } else {
        const std::string token = BearerToken(authorization);
        // A token has to be 64 lower-case hex digits, the length that `Login` hands out. Anything
        // else is turned away before a hash and a storage lookup are spent on it.
        const bool wellFormed = token.size() == kTokenBytes * 2 &&
                                std::all_of(token.begin(), token.end(), [](char c) {
                                  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                                });
        if (!wellFormed) {
          reply = Refuse(401, payload->GetDescriptor()->name() + " without a session");
        } else {
          // Sessions are stored under this hash, so the lookup must use the same function as
          // `Login`.
          const std::string hash = Sha256Hex(token);
          auto who = storage_.SessionPlayer(hash);
          if (!who) {
            reply = Failure("session lookup: " + who.error());
          } else if (!who.value()) {
            reply = Refuse(401, payload->GetDescriptor()->name() + " with an unknown or expired session");
          } else {
            // A session in use lives on: once half its lifetime is over, the next request renews
            // it, which costs one write per session per half lifetime. (A game that starts from
            // its local files does not log in again.)
            const int64_t now = clock_->NowSeconds();
            // With the default 30 days (2,592,000 seconds) the limit is 1,296,000. A session with
            // 10 days left (864,000) is renewed, one with 20 days left (1,728,000) is not.
            if (who.value()->expiresAt - now < options_.sessionSeconds / 2) {
              if (Status s = storage_.ExtendSession(hash, now + options_.sessionSeconds); !s) {
                // Only a warning: the session is still valid now, so the request goes on and a
                // later one can try the renewal again.
                LogWarning("renewing a session: " + s.error());
              }
            }
            // Must come before `Dispatch`: the methods compare the named player with this value
            // and pass it to storage.
            call.player = who.value()->playerID;
            reply = call.Dispatch(packet);
          }
        }
      }
    }
  } catch (const std::exception& e) {
    // Keeps an exception from storage or protobuf from reaching the calling thread; the client
    // gets a 500.
    reply = Failure(std::string("request failed: ") + e.what());
  }
  const int64_t now = clock_->NowMicros();
  // A 500 has been logged by `Failure`, so noting it here would report it twice. Requests that are
  // not noted still pass the time to the refusal log.
  if (!reply.refusal.empty() && reply.status < 500) {
    refusals_.Note(reply.status, reply.refusal, now);
  } else {
    refusals_.Tick(now);
  }
  return reply;
}

}  // namespace fw::server
