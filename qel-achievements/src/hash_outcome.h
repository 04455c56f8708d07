#pragma once

// What a hash run gives: the hash text, or rcheevos's last message.

#include <expected>
#include <string>

namespace qel_achievements {

// What a hash run gives: the hash text when result is non-zero; otherwise rcheevos's last
// message or, without one, "not a PlayStation disc". Both buffers are read up to their NUL
// or their size (33 and 160 bytes).
std::expected<std::string, std::string> hash_outcome(int result, const char* hash,
                                                     const char* error);

}  // namespace qel_achievements
