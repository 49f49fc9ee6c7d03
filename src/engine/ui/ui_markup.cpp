/*
 * Turns tagged label text into styled runs in a single left-to-right pass. ParseMarkup offers each
 * '[' to ApplyTag, which works on a copy of the State; only a recognised tag commits that copy,
 * closes the current run and starts the next one through RunFor. Append then merges neighbours of
 * equal style and drops empty runs.
 */
#include "engine/ui/ui_markup.h"

#include <optional>

namespace fw::engine {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each pair of digits gives one channel, so FF8000 becomes 1, 128/255 and 0, and alpha stays 1
// when only six digits are given.
std::optional<Color> ParseHexColor(std::string_view hex) {
  if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
  float ch[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.f;
  }
  return Color{ch[0], ch[1], ch[2], ch[3]};
}

// Colours form a stack while the other styles are counters, so in "[b][b]x[/b]y" the y is still
// bold.
struct State {
  std::vector<Color> colors;
  int bold = 0, italic = 0, underline = 0, strike = 0, ignoreTint = 0;
};

// Applies the tag at text[i] (a '[') to the state; the tag's length, or 0 when it is no tag.
size_t ApplyTag(std::string_view text, size_t i, State& st) {
  const size_t close = text.find(']', i + 1);
  if (close == std::string_view::npos) return 0;
  const std::string_view tag = text.substr(i + 1, close - i - 1);
  const size_t len = close - i + 1;
  // A closing tag with nothing open leaves the counter at 0, so a later opening tag still takes
  // effect.
  auto counter = [&](int& c, bool open) {
    if (open) ++c;
    else if (c > 0) --c;
    return len;
  };
  if (tag == "-") {
    if (!st.colors.empty()) st.colors.pop_back();
    return len;
  }
  if (tag == "b" || tag == "/b") return counter(st.bold, tag[0] != '/');
  if (tag == "i" || tag == "/i") return counter(st.italic, tag[0] != '/');
  if (tag == "u" || tag == "/u") return counter(st.underline, tag[0] != '/');
  if (tag == "s" || tag == "/s") return counter(st.strike, tag[0] != '/');
  if (tag == "c" || tag == "/c") return counter(st.ignoreTint, tag[0] != '/');
  if (tag == "sub" || tag == "/sub" || tag == "sup" || tag == "/sup" || tag == "/url") return len;
  if (tag.substr(0, 4) == "url=") return len;
  if (auto c = ParseHexColor(tag)) {
    st.colors.push_back(*c);
    return len;
  }
  return 0;
}

UIMarkupRun RunFor(const State& st) {
  UIMarkupRun r;
  if (!st.colors.empty()) {
    r.color = st.colors.back();
    r.colored = true;
  }
  r.bold = st.bold > 0;
  r.italic = st.italic > 0;
  r.underline = st.underline > 0;
  r.strike = st.strike > 0;
  r.ignoreTint = st.ignoreTint > 0;
  return r;
}

void Append(std::vector<UIMarkupRun>& runs, UIMarkupRun run) {
  if (run.text.empty()) return;
  if (!runs.empty() && runs.back().SameStyle(run)) runs.back().text += run.text;
  else runs.push_back(std::move(run));
}

}  // namespace

std::vector<UIMarkupRun> ParseMarkup(std::string_view text, bool encoding) {
  std::vector<UIMarkupRun> runs;
  if (!encoding) {
    UIMarkupRun plain;
    plain.text = std::string(text);
    Append(runs, std::move(plain));
    return runs;
  }
  State st;
  UIMarkupRun cur = RunFor(st);
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '[') {
      State next = st;
      // On 0 only the bracket itself is taken as text, and scanning resumes right after it: "[[b]"
      // shows "[" and then turns bold on.
      if (const size_t len = ApplyTag(text, i, next)) {
        // The run is stored with the old style before the state changes; cur is moved from here
        // and must be rebuilt below.
        Append(runs, std::move(cur));
        st = next;
        cur = RunFor(st);
        i += len;
        continue;
      }
    }
    cur.text += text[i++];
  }
  Append(runs, std::move(cur));
  return runs;
}

std::string StripMarkup(std::string_view text) {
  std::string out;
  for (const auto& r : ParseMarkup(text)) out += r.text;
  return out;
}

}  // namespace fw::engine
