#pragma once

// The callbacks the achievements client gives rcheevos, and what they share with its parts:
// the set's life (achievements.cc), the account (account.cc) and the notices (notices.cc).

#include <cstdint>
#include <string>

#include "qel_achievements/rc/client.h"

namespace qel_achievements {

// rcheevos's PlayStation addresses: 2 MiB of RAM from 0, then the 1 KiB scratchpad.
inline constexpr std::uint32_t kRcScratchpad = 0x200000;
inline constexpr std::uint32_t kRcScratchpadEnd = 0x200400;

// Reads game memory while the inner record holds it; the number of bytes delivered.
std::uint32_t read_memory(std::uint32_t address, std::uint8_t* buffer, std::uint32_t count,
                          rc::rc_client_t* client);
// Files a finished call in the inner record's completions.
void completed(int result, const char* error_message, rc::rc_client_t* client,
               void* callback_userdata);
// Turns an rcheevos event into a notice.
void event(const rc::rc_client_event_t* event, rc::rc_client_t* client);
// "qel-achievements: " and the message, on standard error.
void log(const char* message, const rc::rc_client_t* client);

// Why a call failed: rcheevos's message, or the words for its result.
std::string reason(int result, const std::string& message);

}  // namespace qel_achievements
