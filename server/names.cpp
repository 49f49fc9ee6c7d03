#include "server/names.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

#include "base/utf8.h"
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

utf8proc_category_t Category(char32_t c) { return utf8proc_category(static_cast<utf8proc_int32_t>(c)); }

// Letters and symbols that draw nothing or a blank box. The Hangul fillers are default-ignorable in
// Unicode's own tables too; they are named here so that the rule does not hang on one version.
bool IsBlankLookAlike(char32_t c) {
  return c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0  // Hangul fillers
         || c == 0x2800                                            // Braille pattern blank
         || c == 0xFFFC                                            // object replacement character
         || c == 0x1D159;                                          // musical symbol null notehead
}

bool IsInvisible(char32_t c) {
  if (utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->ignorable) return true;
  const utf8proc_category_t cat = Category(c);
  return cat == UTF8PROC_CATEGORY_CO || cat == UTF8PROC_CATEGORY_CN || IsBlankLookAlike(c);
}

bool IsMark(char32_t c) {
  const utf8proc_category_t cat = Category(c);
  return cat == UTF8PROC_CATEGORY_MN || cat == UTF8PROC_CATEGORY_MC || cat == UTF8PROC_CATEGORY_ME;
}

// The text in a normal form of utf8proc (its `options`), or empty when utf8proc refuses it.
std::string Mapped(std::string_view text, int options) {
  utf8proc_uint8_t* out = nullptr;
  const utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                          static_cast<utf8proc_ssize_t>(text.size()), &out,
                                          static_cast<utf8proc_option_t>(options));
  std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
  if (n < 0 || !out) return {};
  return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
}

constexpr int kNfkc = UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT;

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
  for (char32_t c : text) fw::AppendUtf8(out, c);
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
  for (char32_t c : trimmed) {
    if (Category(c) == UTF8PROC_CATEGORY_CF) return {NicknameProblem::FormatCharacter, {}};
  }
  for (char32_t c : trimmed) {
    if (IsInvisible(c)) return {NicknameProblem::InvisibleCharacter, {}};
  }
  // Markup is looked for in the compatibility form (which keeps '[' and ']' as they are), so that
  // a full-width bracket, which a later normalisation would turn into one, counts as one.
  std::string name = EncodeUtf8(trimmed);
  std::u32string folded;
  if (!DecodeUtf8(Mapped(name, kNfkc), folded)) return {NicknameProblem::BadEncoding, {}};
  for (char32_t c : folded) {
    if (c == '[' || c == ']') return {NicknameProblem::MarkupCharacter, {}};
  }
  bool draws = false;
  for (char32_t c : folded) draws = draws || (!IsSpace(c) && !IsMark(c) && !IsInvisible(c));
  if (!draws) return {NicknameProblem::Blank, {}};
  return {NicknameProblem::None, std::move(name)};
}

std::string NicknameKey(std::string_view nickname) {
  std::u32string cps;
  if (!DecodeUtf8(nickname, cps)) return std::string(nickname);
  std::string key = Mapped(nickname, kNfkc | UTF8PROC_CASEFOLD | UTF8PROC_IGNORE);
  return key.empty() && !nickname.empty() ? std::string(nickname) : key;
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
