#pragma once

// The rcheevos client's user data: what its callbacks reach. It lives at one address for the
// client's life, since rcheevos keeps that address.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "qel_achievements/http.h"
#include "qel_core/memory/memory.h"
#include "qel_host/achievements_client.h"
#include "qel_host/clock.h"

namespace qel_achievements {

using qel_host::achievements::Notice;

// The kind of an rcheevos call that reports through the completion callback; its code is the
// low two bits of the callback's user data.
enum class Call : std::uint8_t { Login = 0, LoadGame = 1, ChangeMedia = 2 };

// A finished call, acted on at the next update.
struct Completion {
  Call call = Call::Login;
  std::uint64_t generation = 0;
  std::int32_t result = 0;
  std::string message;
};

// A queued notice, with the badge image to show beside it.
struct Held {
  Notice notice;
  std::optional<std::string> badge_url;
  qel_host::Instant queued_at{0};
};

struct Inner {
  http::RequestSender requests;
  std::deque<Held> held;
  std::vector<Completion> completions;
  // Set only while rcheevos may read game memory; every other read delivers nothing.
  qel_core::memory::GameMemory* memory = nullptr;
  qel_host::Clock clock = qel_host::steady_now;

  void notify(Notice notice, std::optional<std::string> badge_url = std::nullopt) {
    held.push_back({std::move(notice), std::move(badge_url), clock()});
  }
};

}  // namespace qel_achievements
