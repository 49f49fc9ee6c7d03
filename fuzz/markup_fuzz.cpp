// Fuzzes the label markup parser, which draws texts from outside (other players' nicknames): the
// runs hold exactly the text without its markup, none is empty, and neighbours differ in style.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ui/ui_markup.h"
#include "fuzz_support.h"

using fw::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fw::fuzz::ForgetLogAfterInput forgetLog;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto runs = fw::engine::ParseMarkup(text);
  std::string joined;
  for (size_t i = 0; i < runs.size(); ++i) {
    Require(!runs[i].text.empty(), "no empty run");
    if (i > 0) Require(!runs[i].SameStyle(runs[i - 1]), "neighbouring runs of one style are merged");
    joined += runs[i].text;
  }
  const std::string stripped = fw::engine::StripMarkup(text);
  Require(joined == stripped, "the runs hold the text without its markup");
  Require(stripped.size() <= text.size(), "markup only removes");

  const auto plain = fw::engine::ParseMarkup(text, false);
  Require(text.empty() ? plain.empty() : plain.size() == 1 && plain[0].text == text, "without encoding the text is one run");
  return 0;
}
