// The driver's `tplayer.NAME` for every field of the player record's table: what one state shows
// under a field's driver name, set on a new state, gives that state the same field.
#include "app/fields.h"

#include <gtest/gtest.h>

#include "player/player_fields_sample.h"
#include "support/game_fixture.h"

namespace fw::app {
namespace {

class DriverFieldsTest : public fw::testing::GameFixture {};

TEST_F(DriverFieldsTest, EveryRecordFieldGetsAndSetsUnderItsDriverName) {
  PlayerState sample;
  fw::testing::FillEveryField(sample);
  PlayerState copy;
  const char* names[] = {
#define FW_DRIVER_NAME(member, Type, start, save, wire, accessor, column, codec, driver, ...) driver,
      FW_FIELDS_ALL(FW_DRIVER_NAME)
#undef FW_DRIVER_NAME
  };
  for (const char* name : names) {
    std::string value, error;
    ASSERT_TRUE(GetPlayerField(sample, name, value, error)) << name << ": " << error;
    ASSERT_TRUE(SetPlayerField(copy, name, value, error)) << name << " = " << value << ": " << error;
  }
  fw::testing::ExpectSameRecordFields(sample, copy, "driver get -> driver set");
}

TEST_F(DriverFieldsTest, BasketAndBookReadAsTheirTexts) {
  PlayerState p;
  std::string value, error;
  ASSERT_TRUE(SetPlayerField(p, "basket", "3,WORKING,0:5,RECOVER,12.5:", error)) << error;
  ASSERT_TRUE(GetPlayerField(p, "BasketPuff.count", value, error)) << error;
  EXPECT_EQ(value, "2");
  ASSERT_TRUE(SetPlayerField(p, "book", "True::False:True:", error)) << error;
  ASSERT_TRUE(GetPlayerField(p, "myBookInfo[3]", value, error)) << error;
  EXPECT_EQ(value, "true");
  ASSERT_TRUE(GetPlayerField(p, "book", value, error)) << error;
  EXPECT_EQ(value.substr(0, 24), "True:False:False:True:Fa");
  EXPECT_FALSE(SetPlayerField(p, "makepuff", "two", error));
  EXPECT_EQ(p.makepuff, 1) << "a refused value changes nothing";
}

}  // namespace
}  // namespace fw::app
