/*
 * Changes the player state and converts it to and from basket and book texts and the server's
 * records. Both texts are ':'-separated and are cut apart by the same Split. The server records go
 * through macros that the field table expands once per field, so both directions follow one list.
 * The save methods pass the state and a list of files to LocalDataManager, and each list includes
 * the Player file.
 */
#include "player/player_state.h"

#include "base/log.h"
#include "base/ticks.h"
#include "core/constants.h"
#include "core/game_manager.h"
#include "base/log.h"
#include "player/field_codecs.h"
#include "player/local_data_manager.h"

namespace fw {

using engine::Log;

namespace {

// Empty parts are kept: "a:b:" gives "a", "b" and "", and an empty text gives one empty part. The
// loaders rely on this and skip empty parts themselves.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

}  // namespace

// Normally the queue holds just this amount and is drained at once. While `addingGold` is set the
// amount only waits, and MyGold does not show it until AddGoldQueue runs.
void PlayerState::AddGold(int64_t add) {
  goldQueue.push_back(add);
  if (!addingGold && goldQueue.size() <= 1) AddGoldQueue();
}

void PlayerState::AddGoldQueue() {
  while (!goldQueue.empty()) {
    gold += goldQueue.front();
    goldQueue.pop_front();
  }
  addingGold = false;
}

int32_t PlayerState::GetMaxBasketCapacity() const {
  auto v = GameManager::Get().ShopValue(Constants::ShopKey::BASKET_CAP, basketcap);
  if (!v) {
    Log::Error("GetMaxBasketCapacity : no BASKETCAP row for level " + std::to_string(basketcap));
    return 0;
  }
  // The cast drops a fraction, so 12.9 gives 12.
  return static_cast<int32_t>(*v);
}

// The text is created at the first non-null Puff, so a basket of null pointers also gives an
// absent text.
std::optional<std::string> PlayerState::SaveBasketPuffInfo() const {
  std::optional<std::string> text;
  for (const auto& p : BasketPuff) {
    if (!p) continue;
    auto d = p->GetPuffData();
    if (!text) text.emplace();
    *text += d.level + "," + d.state + "," + d.recoverTime + ":";
  }
  return text;
}

// "5,RECOVER,12.5" gives level 5, state RECOVER and rest 12.5. Fields after the third are ignored,
// and an unknown state name becomes NONE instead of rejecting the entry.
BasketPuffPtr MakeInfoPuffFromEntry(const std::string& entry) {
  auto fields = Split(entry, ',');
  if (fields.size() < 3) {
    Log::Error("basket text entry \"" + entry + "\" has fewer than three fields; skipped");
    return nullptr;
  }
  auto level = ParseInt32(fields[0]);
  auto rest = ParseFloat(fields[2]);
  if (!level || !rest) {
    Log::Error("basket text entry \"" + entry + "\" has a level or rest time that is not a number; skipped");
    return nullptr;
  }
  auto puff = std::make_shared<OneBasketPuff>();
  puff->MakeBasketPuff(*level, fields[1], true);
  // MakeBasketPuff leaves the rest time alone; without this call it would stay at the default 60.
  puff->SetDeltaRecoverTime(*rest);
  return puff;
}

void PlayerState::LoadPuffInfo(const std::optional<std::string>& text) {
  Log::Info(text ? *text : std::string("(null)"));
  if (!text || text->empty()) return;
  // Cleared before the entries are parsed, so a text whose entries are all broken leaves the
  // basket empty.
  BasketPuff.clear();
  for (const std::string& part : Split(*text, ':')) {
    if (part.empty() || part.front() == ',') continue;  // empty first field: the part after the last ':'
    if (auto puff = MakeInfoPuffFromEntry(part)) BasketPuff.push_back(std::move(puff));
  }
}

std::string PlayerState::SavePuffBookInfo() const {
  std::string text;
  // "False:" is the longer entry with 6 characters, so 80 * 6 = 480 bytes hold the whole book.
  text.reserve(kBookSize * 6);
  for (bool b : myBookInfo) text += b ? "True:" : "False:";
  return text;
}

void PlayerState::LoadPuffBookInfo(const std::string& text) {
  if (text.empty()) return;
  auto parts = Split(text, ':');
  // A full book text ends in ':', so its 80 entries split into 81 parts with the last one empty.
  // That case is normal; only 82 parts or more, or text in the 81st, brings the warning.
  if (parts.size() > static_cast<size_t>(kBookSize) + 1 ||
      (parts.size() == static_cast<size_t>(kBookSize) + 1 && !parts.back().empty()))
    Log::Warning("book text has more than " + std::to_string(kBookSize) + " entries; the rest is ignored");
  for (size_t i = 0; i < parts.size() && i < static_cast<size_t>(kBookSize); ++i) {
    if (parts[i].empty()) continue;
    // The comparison is exact: "true" or any other non-empty part sets the entry to false.
    myBookInfo[i] = parts[i] == "True";
  }
}

// The server's records, field by field as the player record's table lists them.
#define FW_FROM_WIRE(member, Type, start, save, wire, accessor, column, codec, ...) \
  field_codec::codec::FromWire(*this, member, w.wire);
// Expects a state `s` and a record `r` in the function that expands it, as FW_FROM_WIRE expects
// `w` and `this`. The codec gets the whole state besides the member, so a conversion can use more
// than the one value.
#define FW_TO_WIRE(member, Type, start, save, wire, accessor, column, codec, ...) \
  r.wire = field_codec::codec::ToWire(s, s.member);

void PlayerState::SetADInfo(const TPlayerAd& w) { FW_FIELDS_ADS(FW_FROM_WIRE) }

void PlayerState::SetAdventureInfo(const TPlayerAdventure& w) { FW_FIELDS_ADVENTURE(FW_FROM_WIRE) }

void PlayerState::SetBasketInfo(const TPlayerBasket& w) { FW_FIELDS_BASKET(FW_FROM_WIRE) }

void PlayerState::SetPlayerInfo(const TPlayer& w) { FW_FIELDS_PLAYER(FW_FROM_WIRE) }

void PlayerState::SetShopInfo(const TPlayerShop& w) { FW_FIELDS_SHOP(FW_FROM_WIRE) }

TPlayer MakeTPlayer(const PlayerState& s) {
  TPlayer r;
  FW_FIELDS_PLAYER(FW_TO_WIRE)
  return r;
}

TPlayerShop MakeTPlayerShop(const PlayerState& s) {
  TPlayerShop r;
  FW_FIELDS_SHOP(FW_TO_WIRE)
  return r;
}

TPlayerBasket MakeTPlayerBasket(const PlayerState& s) {
  TPlayerBasket r;
  FW_FIELDS_BASKET(FW_TO_WIRE)
  return r;
}

TPlayerAdventure MakeTPlayerAdventure(const PlayerState& s) {
  TPlayerAdventure r;
  FW_FIELDS_ADVENTURE(FW_TO_WIRE)
  return r;
}

TPlayerAd MakeTPlayerAd(const PlayerState& s) {
  TPlayerAd r;
  FW_FIELDS_ADS(FW_TO_WIRE)
  return r;
}

#undef FW_FROM_WIRE
#undef FW_TO_WIRE

void PlayerState::SaveGameInfo() {
  Log::Info("SAVE Player, Basket, Adventure INFO");
  LocalDataManager::Save(*this, {SaveFile::Basket, SaveFile::Player, SaveFile::Adventure});
}

void PlayerState::SaveShopInfo() {
  Log::Info("SAVE SHOP INFO");
  LocalDataManager::Save(*this, {SaveFile::Shop, SaveFile::Player});
}

// Shared by all player states and empty until assigned, so it is tested before the call.
std::function<void(const PlayerState&)> PlayerState::afterAdventureSave;

// Only this save calls the hook; SaveGameInfo writes the adventure file too but does not.
void PlayerState::SaveAdventureInfo() {
  Log::Info("SAVE ADVENTURE INFO");
  LocalDataManager::Save(*this, {SaveFile::Adventure, SaveFile::Player});
  if (afterAdventureSave) afterAdventureSave(*this);
}

void PlayerState::SaveAdInfo() {
  Log::Info("SAVE AD INFO");
  LocalDataManager::Save(*this, {SaveFile::Ads, SaveFile::Player});
}

}  // namespace fw
