#pragma once
// Rows of the three design tables and the event-box record.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/csv_reader.h"

namespace fw {

// One Puff level ("puff_info").
struct Puff_info {
  int32_t INDEX = 0;
  std::string ID;
  std::string NAME;
  std::string DESC;
  float IN_TIME = 0;
  int64_t IN_COIN = 0;
  float OUT_TIME = 0;
  int64_t OUT_COIN = 0;
  int32_t HP = 0;
  float RECOVER_TIME = 0;

  // Copies all ten fields; nothing when `other` is absent.
  void Set(const Puff_info* other);
};

// One level of one upgrade ("shop_info").
struct Shop_info {
  std::string KEY;
  int32_t LEVEL = 0;
  float VALUE = 0;
  std::string UNIT;
  std::string PRICE;
};

// One difficulty level of the adventure run ("adventure_level").
struct Adventure_level {
  int32_t LEVEL = 0;
  float SPEED = 0;
  int32_t RANGE = 0;
  int32_t B_EASY = 0;
  int32_t B_MIDDLE = 0;
  int32_t B_HARD = 0;
  int32_t B_DAMAGE = 0;
  int32_t CE_DISTANCE = 0;
  int32_t CE_EASY = 0;
  int32_t CE_MIDDLE = 0;
  int32_t CE_HARD = 0;
  int32_t CE_DAMAGE = 0;
  float LE_TIME = 0;
  int32_t LE_CHANCE = 0;
  float LE_SPEED = 0;
  int32_t LE_DAMAGE = 0;
  int32_t P_HEART = 0;
  int32_t P_LEAF = 0;
  int32_t LEVELUP_DISTANCE = 0;
};

// The event-box record.
struct EventData {
  std::string EventEndDate;
  bool isWoodenBox = false;
  int32_t openCount = 0;
  std::string lastOpenEventBoxTime;

  EventData();
};

// Converts table rows to row objects. A row with a missing column or a cell that does not parse is
// logged (table, line, column, what was wrong) and skipped; the other rows are kept.
std::vector<Puff_info> ConvertPuffInfo(const std::vector<CSVReader::Row>& rows);
std::vector<Shop_info> ConvertShopInfo(const std::vector<CSVReader::Row>& rows);
std::vector<Adventure_level> ConvertAdventureLevel(const std::vector<CSVReader::Row>& rows);

// Number cells: decimal text with optional surrounding blanks, as the tables are written.
std::optional<int32_t> ParseInt32(std::string_view text);
std::optional<int64_t> ParseInt64(std::string_view text);
std::optional<uint64_t> ParseUInt64(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);

// Lookups: the first matching row in file order, or nullptr.
const Puff_info* FindPuffInfo(const std::vector<Puff_info>& rows, int32_t index);
const Puff_info* FindPuffInfoById(const std::vector<Puff_info>& rows, std::string_view id);
const Shop_info* FindShopInfo(const std::vector<Shop_info>& rows, std::string_view key, int32_t level);
const Adventure_level* FindAdventureLevel(const std::vector<Adventure_level>& rows, int32_t level);

}  // namespace fw
