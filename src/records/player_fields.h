#pragma once
// The player record's fields, once: every field that the save files, the server and the scenario
// driver carry. The player state, the five local records and the backup record, their MS-NRBF
// member lists, the login reply's records, the server's storage and the driver's field names are
// all made from these lists, so a field is added by adding its line here (plus its field in
// proto/puff.proto and, on the server, the migration that adds its column).
//
// One list per save record, each in the member order of its save file (MS-NRBF writes member
// names and types, and their order is part of the format). The records group the fields exactly
// as the protocol's records do: player = TPlayer, shop = TPlayerShop, basket = TPlayerBasket,
// adventure = TPlayerAdventure, ads = TPlayerAd.
//
// Columns of F(member, Type, start, save, wire, accessor, column, codec, driver, older):
//   member    the PlayerState member
//   Type      its type in the player state
//   start     the value a new player has (the save record's member starts at it too)
//   save      the member name in the save record (LocalXData and FernwickPlayerData)
//   wire      the field name in the protocol's record, as puff.proto spells it
//   accessor  the same field as protoc names its accessors (lower case)
//   column    the server's column in its players table
//   codec     how the state's value becomes the save and the wire value (player/field_codecs.h):
//               Copy          the same value in all three
//               Text          an optional text: absent in the save record, "" on the wire
//               Stamp         a time-stamp text, always present in the state; a save record
//                             whose stamp is absent leaves the state's stamp as it is
//               WholeSeconds  a float of the state; whole seconds (int32) on the wire
//               BasketText    the basket: its basket text in the save record and on the wire
//               BookText      the book: the bool array in the save record, the book text on the wire
//   driver    the scenario driver's name for the field (`get tplayer.NAME`)
//   older     the member name in the older version's JSON player record, "" when it had none
//
// It holds macros only and includes nothing: a layer of its own below the player state and the
// server (which shares no game code), so both make their records from the same lists.

// clang-format off
#define FW_FIELDS_PLAYER(F) \
  F(id,         int64_t,                    0,  id,         id,         id,         id,          Copy, "id",         "") \
  F(csCode,     std::optional<std::string>, {}, cs_code,    csCode,     cscode,     cs_code,     Text, "csCode",     "") \
  F(gold,       int64_t,                    0,  gold,       gold,       gold,       gold,        Copy, "gold",       "gold") \
  F(leaf,       int64_t,                    0,  leaf,       leaf,       leaf,       leaf,        Copy, "leaf",       "leaf") \
  F(platformID, std::optional<std::string>, {}, platformId, platformID, platformid, platform_id, Text, "platformID", "") \
  F(nickName,   std::optional<std::string>, {}, nickname,   nickName,   nickname,   nickname,    Text, "nickName",   "")

#define FW_FIELDS_SHOP(F) \
  F(makepuff,           int32_t, 1, makepuff,           makePuff,           makepuff,           shop_make_puff,             Copy,         "makepuff",           "makepuff") \
  F(automerge,          int32_t, 1, automerge,          autoMerge,          automerge,          shop_auto_merge,            Copy,         "automerge",          "automerge") \
  F(treelevel,          int32_t, 1, treelevel,          treeLevel,          treelevel,          shop_tree_level,            Copy,         "treelevel",          "treelevel") \
  F(basketcap,          int32_t, 1, basketcap,          basketCap,          basketcap,          shop_basket_cap,            Copy,         "basketcap",          "basketcap") \
  F(poopspeed,          int32_t, 1, poopspeed,          poopSpeed,          poopspeed,          shop_poop_speed,            Copy,         "poopspeed",          "poopspeed") \
  F(poopofftime,        int32_t, 1, poopofftime,        poopOfftime,        poopofftime,        shop_poop_offtime,          Copy,         "poopofftime",        "poopofftime") \
  F(heartprobability,   int32_t, 1, heartprobability,   heartProbability,   heartprobability,   shop_heart_probability,     Copy,         "heartprobability",   "heartprobability") \
  F(leafprobability,    int32_t, 1, leafprobability,    leafProbability,    leafprobability,    shop_leaf_probability,      Copy,         "leafprobability",    "leafprobability") \
  F(reduceblockdamage,  int32_t, 1, reduceblockdamage,  reduceBlockDamage,  reduceblockdamage,  shop_reduce_block_damage,   Copy,         "reduceblockdamage",  "reduceblockdamage") \
  F(reduceplanedamage,  int32_t, 1, reduceplanedamage,  reducePlaneDamage,  reduceplanedamage,  shop_reduce_plane_damage,   Copy,         "reduceplanedamage",  "reduceplanedamage") \
  F(reducebirddamage,   int32_t, 1, reducebirddamage,   reduceBirdDamage,   reducebirddamage,   shop_reduce_bird_damage,    Copy,         "reducebirddamage",   "reducebirddamage") \
  F(plusheart,          int32_t, 1, plusheart,          plusHeart,          plusheart,          shop_plus_heart,            Copy,         "plusheart",          "plusheart") \
  F(deltaAutoMergeTime, float,   0, deltaAutoMergeTime, deltaAutoMergeTime, deltaautomergetime, shop_delta_auto_merge_time, WholeSeconds, "deltaAutoMergeTime", "deltaAutoMergeTime")

#define FW_FIELDS_BASKET(F) \
  F(BasketPuff,       std::vector<BasketPuffPtr>, {}, basketpuff_str,   basketPuff,       basketpuff,       basket_puff,        BasketText, "basket",           "") \
  F(highestpufflevel, int32_t,                    1,  highestpufflevel, highestPuffLevel, highestpufflevel, highest_puff_level, Copy,       "highestpufflevel", "highestpufflevel")

#define FW_FIELDS_ADVENTURE(F) \
  F(highestdistance, double,    0,  highestdistance, highestDistance, highestdistance, highest_distance, Copy,     "highestdistance", "highestdistance") \
  F(totalmadepuff,   int64_t,   0,  totalmadepuff,   totalMadePuff,   totalmadepuff,   total_made_puff,  Copy,     "totalmadepuff",   "totalmadepuff") \
  F(treePuffCount,   int32_t,   3,  treepuffcount,   treePuffCount,   treepuffcount,   tree_puff_count,  Copy,     "treePuffCount",   "treePuffCount") \
  F(myBookInfo,      BookArray, {}, mybookinfo,      myBookInfo,      mybookinfo,      my_book_info,     BookText, "book",            "myBookInfo")

#define FW_FIELDS_ADS(F) \
  F(FreeAdCount,           int32_t,     0,                freeAdCount,           freeAdCount,           freeadcount,           ad_free_ad_count,             Copy,  "FreeAdCount",           "FreeAdCount") \
  F(lastFreeFebricBoxTime, std::string, StartTickText(),  lastFreeFabricBoxTime, lastFreeFebricBoxTime, lastfreefebricboxtime, ad_last_free_febric_box_time, Stamp, "lastFreeFebricBoxTime", "lastFreeFebricBoxTime") \
  F(lastFreePaperBoxTime,  std::string, StartTickText(),  lastFreePaperBoxTime,  lastFreePaperBoxTime,  lastfreepaperboxtime,  ad_last_free_paper_box_time,  Stamp, "lastFreePaperBoxTime",  "lastFreePaperBoxTime") \
  F(lastWatchAdTime,       std::string, StartTickText(),  lastWatchAdTime,       lastWatchAdTime,       lastwatchadtime,       ad_last_watch_ad_time,        Stamp, "lastWatchAdTime",       "lastWatchAdTime")
// clang-format on

// Every field, in the backup record's order: player, shop, basket, adventure, ads.
#define FW_FIELDS_ALL(F) FW_FIELDS_PLAYER(F) FW_FIELDS_SHOP(F) FW_FIELDS_BASKET(F) FW_FIELDS_ADVENTURE(F) FW_FIELDS_ADS(F)

// The type of a field's value in the save record and on the wire, from its codec and its state type.
#define FW_FIELD_SAVE_TYPE(codec, Type) FW_FIELD_SAVE_TYPE_##codec(Type)
#define FW_FIELD_SAVE_TYPE_Copy(Type) Type
#define FW_FIELD_SAVE_TYPE_Text(Type) std::optional<std::string>
#define FW_FIELD_SAVE_TYPE_Stamp(Type) std::optional<std::string>
#define FW_FIELD_SAVE_TYPE_WholeSeconds(Type) Type
#define FW_FIELD_SAVE_TYPE_BasketText(Type) std::optional<std::string>
#define FW_FIELD_SAVE_TYPE_BookText(Type) Type

#define FW_FIELD_WIRE_TYPE(codec, Type) FW_FIELD_WIRE_TYPE_##codec(Type)
#define FW_FIELD_WIRE_TYPE_Copy(Type) Type
#define FW_FIELD_WIRE_TYPE_Text(Type) std::string
#define FW_FIELD_WIRE_TYPE_Stamp(Type) std::string
#define FW_FIELD_WIRE_TYPE_WholeSeconds(Type) int32_t
#define FW_FIELD_WIRE_TYPE_BasketText(Type) std::string
#define FW_FIELD_WIRE_TYPE_BookText(Type) std::string
