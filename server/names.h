#pragma once
// The rules for the texts players and operators choose or are given: nicknames, coupon codes,
// platform ids and support codes.
#include <string>
#include <string_view>

namespace fw::server {

enum class NicknameProblem {
  None,
  BadEncoding,
  Empty,               // nothing but white space, or nothing at all
  TooLong,
  ControlCharacter,    // control characters, line separators, text-direction overrides
  FormatCharacter,     // other format characters: zero-width spaces and joiners, soft hyphen, BOM
  InvisibleCharacter,  // fillers that draw nothing (Hangul fillers, the blank Braille pattern,
                       // combining grapheme joiner, variation selectors), private-use and unassigned
  MarkupCharacter,     // '[' or ']', which start the labels' colour and style markup
  Blank,               // no character that draws on its own: only white space and combining marks
};

struct NicknameCheck {
  NicknameProblem problem = NicknameProblem::None;
  std::string nickname;  // trimmed, when there is no problem
};

constexpr size_t kNicknameMaxCharacters = 12;

// Trims white space at both ends and checks: valid UTF-8, 1 to 12 characters, none of the
// characters the problems above name (also in their compatibility form: a full-width '［' is a
// '['), and at least one character that draws on its own.
NicknameCheck CheckNickname(std::string_view text);
// The form under which nicknames are unique: Unicode's NFKC_Casefold (compatibility forms folded,
// so full-width and other look-alike variants compare equal; case folded; characters that draw
// nothing dropped). Text that is not UTF-8 is its own key.
std::string NicknameKey(std::string_view nickname);

constexpr size_t kCouponCodeLength = 12;
// A typed coupon code in its stored form (upper case), or empty when it cannot be a code:
// exactly 12 letters A-Z or digits, in either case.
std::string NormalizeCouponCode(std::string_view text);

// A platform id that may name an account: 1 to 256 bytes of UTF-8 without control characters.
bool IsAcceptablePlatformID(std::string_view id);
// Guest accounts: "G_" followed by 128 random bits in hex.
bool IsGuestPlatformID(std::string_view id);
std::string NewGuestPlatformID();
// Support codes: 10 characters from an alphabet without look-alikes (no 0/O, 1/I).
std::string NewCsCode();

// Decodes UTF-8 into code points; false when the text is not valid UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included).
bool DecodeUtf8(std::string_view text, std::u32string& out);
std::string EncodeUtf8(std::u32string_view text);

}  // namespace fw::server
