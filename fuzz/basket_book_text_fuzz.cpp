// Fuzzes the basket and book texts (save records, the server's records, the driver): whatever a
// text loads writes out to a text that loads to the same basket or book.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "player_support.h"
#include "player/player_state.h"

using fw::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fw::fuzz::ForgetLogAfterInput forgetLog;
  fw::fuzz::ReadyAsGameStart();
  const std::string text(reinterpret_cast<const char*>(data), size);

  fw::PlayerState first;
  first.LoadPuffInfo(text);
  const auto basket = first.SaveBasketPuffInfo();
  fw::PlayerState second;
  second.LoadPuffInfo(basket);
  Require(second.SaveBasketPuffInfo() == basket, "a written basket text loads to the same basket");
  Require(second.BasketPuff.size() == first.BasketPuff.size(), "no Puff lost or added by writing");

  first.LoadPuffBookInfo(text);
  const std::string book = first.SavePuffBookInfo();
  fw::PlayerState third;
  third.LoadPuffBookInfo(book);
  Require(third.SavePuffBookInfo() == book && third.myBookInfo == first.myBookInfo,
          "a written book text loads to the same book");

  (void)fw::MakeInfoPuffFromEntry(text);
  return 0;
}
