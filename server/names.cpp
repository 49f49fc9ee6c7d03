#include "server/names.h"

#include <locale.h>
#include <wctype.h>

#include "server/crypto.h"

namespace fw::server {
namespace {

bool IsSpace(char32_t c) {
  return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0xFFFE || c == 0xFFFF;
}

// Case mapping of the C.UTF-8 locale: the same on every machine that has it, whatever the
// process's own locale is.
char32_t Lower(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (!utf8) return c;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8));
}

}  // namespace

bool DecodeUtf8(std::string_view text, std::u32string& out) {
  out.clear();
  size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
      out += static_cast<char32_t>(b0);
      ++i;
      continue;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
      extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
      return false;
    }
    if (i + static_cast<size_t>(extra) >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out += cp;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

NicknameCheck CheckNickname(std::string_view text) {
  std::u32string cps;
  if (!DecodeUtf8(text, cps)) return {NicknameProblem::BadEncoding, {}};
  size_t begin = 0;
  size_t end = cps.size();
  while (begin < end && IsSpace(cps[begin])) ++begin;
  while (end > begin && IsSpace(cps[end - 1])) --end;
  const std::u32string_view trimmed(cps.data() + begin, end - begin);
  if (trimmed.empty()) return {NicknameProblem::Empty, {}};
  if (trimmed.size() > kNicknameMaxCharacters) return {NicknameProblem::TooLong, {}};
  for (char32_t c : trimmed) {
    if (IsControl(c)) return {NicknameProblem::ControlCharacter, {}};
  }
  return {NicknameProblem::None, EncodeUtf8(trimmed)};
}

std::string NicknameKey(std::string_view nickname) {
  std::u32string cps;
  if (!DecodeUtf8(nickname, cps)) return std::string(nickname);
  for (char32_t& c : cps) c = Lower(c);
  return EncodeUtf8(cps);
}

std::string NormalizeCouponCode(std::string_view text) {
  if (text.size() != kCouponCodeLength) return {};
  std::string out(text);
  for (char& ch : out) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (!ok) return {};
  }
  return out;
}

bool IsAcceptablePlatformID(std::string_view id) {
  if (id.empty() || id.size() > 256) return false;
  std::u32string cps;
  if (!DecodeUtf8(id, cps)) return false;
  for (char32_t c : cps) {
    if (IsControl(c)) return false;
  }
  return true;
}

bool IsGuestPlatformID(std::string_view id) { return id.rfind("G_", 0) == 0; }

std::string NewGuestPlatformID() {
  const std::string bytes = SecureRandomBytes(16);
  if (bytes.size() != 16) return {};
  return "G_" + ToHex(bytes);
}

std::string NewCsCode() {
  static constexpr char kAlphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";  // 32 symbols
  const std::string bytes = SecureRandomBytes(10);
  if (bytes.size() != 10) return {};
  std::string out;
  for (unsigned char b : bytes) out += kAlphabet[b & 31];
  return out;
}

}  // namespace fw::server
