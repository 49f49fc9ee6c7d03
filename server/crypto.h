#pragma once
// Secure random draws and hashes (OpenSSL). Identifiers that stand for a credential (session tokens,
// guest platform ids) come from here, never from the game's seedable random source.
#include <string>
#include <string_view>

namespace fw::server {

// `n` bytes from the operating system's secure generator; empty when it fails.
std::string SecureRandomBytes(size_t n);
std::string ToHex(std::string_view bytes);
std::string Sha256Hex(std::string_view data);
// Compares without an early exit, so the time taken does not tell how much matched.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace fw::server
