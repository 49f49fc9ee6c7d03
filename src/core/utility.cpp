#include "core/utility.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

#include "base/ticks.h"

namespace fw {
namespace {

constexpr uint64_t kThousand = 1'000ULL;
constexpr uint64_t kMillion = 1'000'000ULL;
constexpr uint64_t kBillion = 1'000'000'000ULL;
constexpr uint64_t kTrillion = 1'000'000'000'000ULL;
constexpr uint64_t kQuadrillion = 1'000'000'000'000'000ULL;     // "q"
constexpr uint64_t kQuintillion = 1'000'000'000'000'000'000ULL;  // "Q"

// The ladder from the top; the "K" step's lower bound differs between the formats, so it is
// passed separately.
struct Step {
  uint64_t bound;
  const char* suffix;
};
constexpr std::array<Step, 5> kUpperSteps{{
    {kQuintillion, "Q"},
    {kQuadrillion, "q"},
    {kTrillion, "T"},
    {kBillion, "B"},
    {kMillion, "M"},
}};

std::string Digits(uint64_t value) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;  // 24 bytes always hold a 64-bit number
  return std::string(buf, end);
}

std::string Grouped(uint64_t magnitude, bool negative) {
  const std::string digits = Digits(magnitude);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  if (negative) out.push_back('-');
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

// |value| without overflow for the most negative value.
uint64_t Magnitude(int64_t value) {
  return value < 0 ? 0ULL - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// Prefixes are inserted rather than concatenated to a literal: g++ 12 reports a false -Wrestrict
// on `"$" + text` at -O3.
std::string WithSymbol(std::string text, bool withSymbol) {
  if (withSymbol) text.insert(text.begin(), '$');
  return text;
}

// The ladder over a non-negative magnitude: quotient with group separators and suffix, or the
// whole value below kBound.
std::string Ladder(uint64_t value, uint64_t kBound) {
  for (const Step& step : kUpperSteps) {
    if (value >= step.bound) return Grouped(value / step.bound, false) + step.suffix;
  }
  if (value >= kBound) return Grouped(value / kThousand, false) + "K";
  return Grouped(value, false);
}

// Signed values below the "K" bound (all negative ones included) are shown whole.
std::string SignedLadder(int64_t value, uint64_t kBound) {
  if (value < 0) return Grouped(Magnitude(value), true);
  return Ladder(static_cast<uint64_t>(value), kBound);
}

const char* SuffixReached(uint64_t value) {
  for (const Step& step : kUpperSteps) {
    if (value >= step.bound) return step.suffix;
  }
  return value >= kThousand ? "K" : "";
}

// One version part as int.Parse reads it: blanks around, an optional sign, decimal digits, within
// the 32-bit range. Anything else is 0.
int32_t VersionPart(std::string_view part) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!part.empty() && isBlank(part.front())) part.remove_prefix(1);
  while (!part.empty() && isBlank(part.back())) part.remove_suffix(1);
  bool negative = false;
  if (!part.empty() && (part.front() == '+' || part.front() == '-')) {
    negative = part.front() == '-';
    part.remove_prefix(1);
  }
  if (part.empty() || part.front() < '0' || part.front() > '9') return 0;
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
  if (ec != std::errc() || ptr != part.data() + part.size()) return 0;
  if (negative) v = -v;
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(v);
}

// Double to int64 cut toward zero, saturating at the ends of the range; NaN is 0.
int64_t TruncateToInt64(double d) {
  if (std::isnan(d)) return 0;
  // 2^63 is exactly representable; everything at or above it saturates.
  constexpr double kTwo63 = 9223372036854775808.0;
  if (d >= kTwo63) return std::numeric_limits<int64_t>::max();
  if (d < -kTwo63) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

// "{0:00}": at least two digits, the sign in front of the padding.
std::string TwoDigits(int64_t v) {
  std::string digits = Digits(Magnitude(v));
  if (digits.size() < 2) digits.insert(0, 1, '0');
  if (v < 0) digits.insert(digits.begin(), '-');
  return digits;
}

std::string PlainSigned(int64_t v) {
  std::string digits = Digits(Magnitude(v));
  if (v < 0) digits.insert(digits.begin(), '-');
  return digits;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (true) {
    const size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text, pos, std::string::npos);
  return out;
}

// --- MD5 (RFC 1321) -----------------------------------------------------------------------------

class Md5 {
 public:
  void Update(const unsigned char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      buffer_[bufferSize_++] = data[i];
      if (bufferSize_ == 64) {
        Transform(buffer_.data());
        bufferSize_ = 0;
      }
    }
    length_ += static_cast<uint64_t>(size);
  }

  std::array<unsigned char, 16> Finish() {
    const uint64_t bitLength = length_ * 8;
    // Padding: one 1 bit, zeros up to 56 bytes mod 64, then the bit length, little-endian.
    static constexpr unsigned char kPad[64] = {0x80};
    const size_t padSize = bufferSize_ < 56 ? 56 - bufferSize_ : 120 - bufferSize_;
    Update(kPad, padSize);
    unsigned char lengthBytes[8];
    for (int i = 0; i < 8; ++i) lengthBytes[i] = static_cast<unsigned char>(bitLength >> (8 * i));
    Update(lengthBytes, 8);
    std::array<unsigned char, 16> digest{};
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<unsigned char>(state_[i] >> (8 * j));
    }
    return digest;
  }

 private:
  static uint32_t Rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

  void Transform(const unsigned char* block) {
    // Per-round shift amounts and the sine-derived constants of RFC 1321, section 3.4.
    static constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                       5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                       4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                       6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    static constexpr uint32_t kT[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
        0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
        0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
        0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
        0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
        0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
        0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
        0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
        0xeb86d391};
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
      x[i] = static_cast<uint32_t>(block[4 * i]) | (static_cast<uint32_t>(block[4 * i + 1]) << 8) |
             (static_cast<uint32_t>(block[4 * i + 2]) << 16) |
             (static_cast<uint32_t>(block[4 * i + 3]) << 24);
    }
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
      uint32_t f;
      int g;
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (b & d) | (c & ~d);
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }
      const uint32_t next = b + Rotl(a + f + kT[i] + x[g], kShift[i]);
      a = d;
      d = c;
      c = b;
      b = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
  }

  std::array<uint32_t, 4> state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  std::array<unsigned char, 64> buffer_{};
  size_t bufferSize_ = 0;
  uint64_t length_ = 0;
};

}  // namespace

// --- Money formats ------------------------------------------------------------------------------

std::string Utility::BeautyMoney(int64_t value, bool withSymbol) {
  return WithSymbol(SignedLadder(value, 100'000), withSymbol);
}

std::string Utility::BeautyMoney(int32_t value) { return BeautyMoney(static_cast<int64_t>(value), true); }

std::string Utility::BeautyMoney(uint64_t value, bool withSymbol) {
  return WithSymbol(Ladder(value, 100'000), withSymbol);
}

std::string Utility::BeautyMoneyTiny(int32_t value, bool withSymbol) {
  std::string text;
  if (value > 999'999'999) {
    text = CommaNumber(value / 1'000'000'000) + "B";
  } else if (value > 999'999) {
    text = CommaNumber(value / 1'000'000) + "M";
  } else if (value >= 1'000) {
    text = CommaNumber(value / 1'000) + "K";
  } else {
    text = CommaNumber(value);
  }
  return WithSymbol(std::move(text), withSymbol);
}

std::string Utility::BeautyMoneyTiny(int64_t value, bool withSymbol) {
  return WithSymbol(SignedLadder(value, kThousand), withSymbol);
}

std::string Utility::ShortMoney(uint64_t value, bool withSymbol) {
  std::string text;
  if (value >= kThousand) {
    uint64_t dice = kThousand;
    for (const Step& step : kUpperSteps) {
      if (value >= step.bound) {
        dice = step.bound;
        break;
      }
    }
    text = PointNumber(value, dice);
  } else {
    text = Digits(value);
  }
  if (text.empty()) text.push_back('0');  // never empty in practice; the rule guards it
  return WithSymbol(std::move(text), withSymbol);
}

std::string Utility::PointNumber(uint64_t value, uint64_t dice) {
  if (dice == 0) dice = 1;
  std::string text = Digits(value / dice);
  const uint64_t tenth = dice / 10;
  const uint64_t rest = value % dice;
  if (tenth > 0 && rest >= tenth) {
    text.push_back('.');
    text += Digits(rest / tenth);
  }
  text += SuffixReached(value);
  return text;
}

std::string Utility::CommaNumber(int32_t value) { return CommaNumber(static_cast<int64_t>(value)); }

std::string Utility::CommaNumber(int64_t value) { return Grouped(Magnitude(value), value < 0); }

std::string Utility::CommaNumber(uint64_t value) { return Grouped(value, false); }

uint64_t Utility::CutLeftMoney(uint64_t value) {
  if (value < kThousand) return value;
  uint64_t unit = 100;  // 1,000 to 999,999: hundreds
  for (const Step& step : kUpperSteps) {
    if (value >= step.bound) {
      unit = step.bound / 10;
      break;
    }
  }
  return value - value % unit;
}

// --- Numbers ------------------------------------------------------------------------------------

int32_t Utility::GetVersionInt(std::string_view version) {
  // Parts from the right, weighed 1, 1,000, 1,000,000, ...; unsigned arithmetic wraps where the
  // game's 32-bit integers would overflow.
  uint32_t sum = 0;
  uint32_t weight = 1;
  size_t end = version.size();
  while (true) {
    const size_t dot = end == 0 ? std::string_view::npos : version.rfind('.', end - 1);
    const size_t begin = dot == std::string_view::npos ? 0 : dot + 1;
    sum += static_cast<uint32_t>(VersionPart(version.substr(begin, end - begin))) * weight;
    if (dot == std::string_view::npos) break;
    weight *= 1000u;
    end = dot;
  }
  return static_cast<int32_t>(sum);
}

int64_t Utility::myLerp(int64_t s, int64_t e, float step) {
  // e - s and the final sum wrap like unchecked 64-bit arithmetic instead of overflowing.
  const auto diff = static_cast<int64_t>(static_cast<uint64_t>(e) - static_cast<uint64_t>(s));
  const int64_t delta = TruncateToInt64(static_cast<double>(diff) * static_cast<double>(step));
  return static_cast<int64_t>(static_cast<uint64_t>(s) + static_cast<uint64_t>(delta));
}

double Utility::myLerp(double s, double e, float step) { return (e - s) * static_cast<double>(step) + s; }

// --- Time ---------------------------------------------------------------------------------------

std::string Utility::CountdownText(double seconds) {
  const int64_t whole = seconds > 0 ? TruncateToInt64(seconds) : 0;
  if (whole < 60) return "0:" + TwoDigits(whole);
  return PlainSigned(whole / 60) + ":" + TwoDigits(whole % 60);
}

std::string Utility::BeautyTime(double seconds) {
  const int64_t s = TruncateToInt64(seconds);
  if (s < 3600) return PlainSigned(s / 60) + ":" + TwoDigits(s % 60);
  return PlainSigned(s / 3600) + ":" + TwoDigits(s % 3600 / 60) + ":" + TwoDigits(s % 60);
}

double Utility::ToSeconds(int64_t utcTicks) {
  const auto sinceEpoch =
      static_cast<int64_t>(static_cast<uint64_t>(utcTicks) - static_cast<uint64_t>(engine::kUnixEpochTicks));
  return static_cast<double>(sinceEpoch) / static_cast<double>(engine::kTicksPerSecond);
}

double Utility::GetTime() {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
  const auto sinceEpoch = std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
  return ToSeconds(engine::kUnixEpochTicks + sinceEpoch.count());
}

std::string Utility::ToPrettyFormat(int64_t spanTicks) {
  if (spanTicks == 0) return std::string("Now") + "Before";
  constexpr int64_t kTicksPerMinute = 60 * engine::kTicksPerSecond;
  constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
  // The span's components as a time span splits them: whole days, then hours of the day and
  // minutes of the hour, each carrying the span's sign.
  const int64_t days = spanTicks / engine::kTicksPerDay;
  const int64_t hours = spanTicks / kTicksPerHour % 24;
  const int64_t minutes = spanTicks / kTicksPerMinute % 60;
  std::string text;
  if (days >= 1) {
    text = PlainSigned(days) + "Day";
  } else {
    if (hours != 0) text += PlainSigned(hours) + "Hour ";
    if (minutes != 0) text += PlainSigned(minutes) + "Minute";
  }
  text += "Before";
  return text;
}

// --- Text and misc ------------------------------------------------------------------------------

std::string Utility::MD5(std::string_view bytes) {
  Md5 md5;
  md5.Update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  const auto digest = md5.Finish();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (unsigned char byte : digest) {
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0f]);
  }
  return out;
}

std::string Utility::EscapeMarkupSymbols(std::string_view text) {
  std::string out(text);
  out = ReplaceAll(std::move(out), "[b]", "(b)");
  out = ReplaceAll(std::move(out), "[i]", "(i)");
  out = ReplaceAll(std::move(out), "[u]", "(u)");
  out = ReplaceAll(std::move(out), "[s]", "(s)");
  out = ReplaceAll(std::move(out), "[sup]", "(sup)");
  return out;
}

int32_t Utility::getPingQuality(int32_t ping) {
  if (ping < 100) return 3;
  if (ping < 200) return 2;
  return 1;
}

engine::Vec2 Utility::RotateVector2D(engine::Vec2 point, engine::Vec2 origin, float angle) {
  const double rad = static_cast<double>(angle) * (3.14159265358979323846 / 180.0);
  const double c = std::cos(rad);
  const double s = std::sin(rad);
  const double dx = static_cast<double>(point.x) - origin.x;
  const double dy = static_cast<double>(point.y) - origin.y;
  return engine::Vec2{static_cast<float>(dx * c - dy * s + origin.x), static_cast<float>(dx * s + dy * c + origin.y)};
}

}  // namespace fw
