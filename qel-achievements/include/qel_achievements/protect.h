#pragma once

// The kept account's token, protected for the user who runs the program: AES-256-GCM under a
// key of 32 random bytes that only this user can read, made on first use and kept apart from
// the data directory. A stored token is kMark followed by the base64 of the nonce, the
// encrypted text and the tag; a text without the mark is a plain token.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qel_achievements::protect {

inline constexpr std::string_view kMark = "protected:1:";
inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;

// qel/achievements.key in the user's configuration folder (XDG_CONFIG_HOME, else ~/.config);
// none when neither is known.
std::optional<std::filesystem::path> default_key_file();

// The token as stored; the key is made at key_file when there is none yet (its folder 0700,
// the file 0600). Fails when no key can be made or read, or when the key's file is not the
// user's own and private.
std::expected<std::string, std::string> protect(
    std::string_view token, const std::optional<std::filesystem::path>& key_file);

// The token of a stored text: a plain one as it is, a protected one opened; none when it does
// not open (no key, another key, or a damaged text).
std::optional<std::string> unprotect(std::string_view stored,
                                     const std::optional<std::filesystem::path>& key_file);

}  // namespace qel_achievements::protect
