#pragma once

// The kept account: the signed-in user's name and token, kept for the next start in
// retroachievements.json of the data directory, the token protected for this user.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel_achievements/rc/client.h"

namespace qel_achievements {

inline constexpr std::string_view kKeptFileName = "retroachievements.json";
inline constexpr std::uint64_t kKeptFileLimit = 65'536;

struct Kept {
  std::string username;
  std::string token;
  bool operator==(const Kept&) const = default;
};

// The user name and the token as the file stores them: an object of exactly the two string
// members "username" and "token", or an array of exactly those two strings; none otherwise.
std::optional<Kept> parse_kept(std::span<const std::uint8_t> bytes);
// The file's text: the indented object, "username" first, without a final line break.
std::string kept_text(const Kept& stored);

// The kept account of the file, its token opened; none when the file is missing, too large,
// not a kept account, or its token does not open.
std::optional<Kept> read_kept(const std::filesystem::path& file,
                              const std::optional<std::filesystem::path>& key_file);
// Writes the file, readable by this user alone, the token protected; the failure's text.
std::expected<void, std::string> write_kept(const std::filesystem::path& file, const Kept& kept,
                                            const std::optional<std::filesystem::path>& key_file);

// The unlocks kept while the service does not answer, for the next start: beside the account in
// retroachievements-unlocks.json, their list protected as the token is (each request carries it).
inline constexpr std::string_view kKeptUnlocksFileName = "retroachievements-unlocks.json";
inline constexpr std::uint64_t kKeptUnlocksFileLimit = 4'194'304;

// The kept unlocks of the file; none when it is missing, too large, damaged or does not open,
// and at most rc::kKeptLimit.
std::vector<rc::rc_client_kept_unlock_t> read_kept_unlocks(
    const std::filesystem::path& file, const std::optional<std::filesystem::path>& key_file);
// Replaces the file, readable by this user alone; the failure's text.
std::expected<void, std::string> write_kept_unlocks(
    const std::filesystem::path& file, std::span<const rc::rc_client_kept_unlock_t> unlocks,
    const std::optional<std::filesystem::path>& key_file);

}  // namespace qel_achievements
