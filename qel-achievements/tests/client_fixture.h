#pragma once

// What the suites over the client layer share: a signed-in player and a small set served by the
// stand-in over real HTTP through the worker, synthetic console memory for the memory reader, a
// test clock, and what the client sent and raised.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "qel_achievements/rc/client.h"
#include "qel_achievements/server_call.h"
#include "qel_testkit/achievement_answers.h"
#include "qel_testkit/loopback_service.h"
#include "rc_client_state.h"
#include "transport_fixture.h"

namespace qel_achievements::client_testing {

using namespace qel_achievements::rc;
using qel_achievements::testing::kBound;
namespace http = qel_achievements::http;
namespace kit = qel_testkit::achievements;
using Service = qel_testkit::LoopbackService;

constexpr char kHash[] = "0123456789abcdef0123456789abcdef";
constexpr char kOtherHash[] = "fedcba9876543210fedcba9876543210";
constexpr char kPassword[] = " p&ss=w%rd \xc3\xbc";
constexpr std::string_view kUnreachable = "RetroAchievements could not be reached (";

const kit::Player kPlayer{.user = "Ada Lovelace",
                          .token = "tok+en/1&t=2",
                          .score = 1234,
                          .softcore_score = 56,
                          .messages = 2};

// Two core achievements, the second already unlocked, and a leaderboard.
inline kit::GameSet two_and_one() {
  return {.id = 77,
          .title = "Tessalune",
          .image_icon = "/Images/000777.png",
          .achievements = {{.id = 101,
                            .mem_addr = "0xH0010=1",
                            .title = "First steps",
                            .description = "Walk",
                            .points = 5,
                            .badge = "00123"},
                           {.id = 102,
                            .mem_addr = "0xH0011=1.3.",
                            .title = "Third time",
                            .description = "Again",
                            .points = 10,
                            .badge = "00124"}},
          .leaderboards = {{.id = 201,
                            .mem = "STA:0xH0020=1::CAN:0xH0021=1::SUB:0xH0022=1::VAL:0xH0023",
                            .title = "Fastest",
                            .description = "Quick"}}};
}
const std::vector<std::uint32_t> kUnlocked{102};

// What a call's callback was given, and on which thread.
struct Outcome {
  int calls = 0;
  int result = 1;
  std::optional<std::string> message;
  std::thread::id thread;
};

inline void record(int result, const char* message, rc_client_t* /*client*/, void* data) {
  auto& outcome = *static_cast<Outcome*>(data);
  outcome.calls++;
  outcome.result = result;
  outcome.message = message != nullptr ? std::optional<std::string>(message) : std::nullopt;
  outcome.thread = std::this_thread::get_id();
}

inline std::vector<std::string> logged;
inline void keep_log(const char* message, const rc_client_t* /*client*/) {
  logged.emplace_back(message);
}

// Console memory as the memory reader sees it: 2 MiB of RAM at 0x80000000 and the 1 KiB
// scratchpad at 0x1F800000.
struct SyntheticMemory {
  std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(0x200000);
  std::array<std::uint8_t, 0x400> scratchpad{};

  std::uint8_t& at(std::uint32_t console_address) {
    return console_address < 0x80000000 ? scratchpad.at(console_address - 0x1F800000)
                                        : ram.at(console_address - 0x80000000);
  }
};
inline SyntheticMemory memory;

// rcheevos's PlayStation addresses: RAM from 0, the scratchpad from 0x200000; a read ends at
// the end of its window.
inline std::uint32_t read_memory(std::uint32_t address, std::uint8_t* buffer, std::uint32_t count,
                                 rc_client_t* /*client*/) {
  std::uint32_t console = 0;
  std::uint32_t left = 0;
  if (address < 0x200000) {
    console = 0x80000000 + address;
    left = 0x200000 - address;
  } else if (address < 0x200400) {
    console = 0x1F800000 + (address - 0x200000);
    left = 0x200400 - address;
  }
  const std::uint32_t delivered = std::min(count, left);
  for (std::uint32_t i = 0; i < delivered; i++) buffer[i] = memory.at(console + i);
  return delivered;
}

// An event as the handler saw it; its records live only during the handler.
struct Raised {
  std::uint32_t type = 0;
  std::uint32_t id = 0;  // the achievement's or the leaderboard's
  std::string title;
  std::string text;  // the measured progress or the tracker
  std::string description;
  std::uint32_t points = 0;
  std::string badge;
  std::string api;
  std::string message;

  bool operator==(const Raised&) const = default;
};
inline void PrintTo(const Raised& event, std::ostream* out) {
  *out << "{type " << event.type << ", id " << event.id << ", \"" << event.title << "\", \""
       << event.text << "\", \"" << event.description << "\", " << event.points << " points, \""
       << event.badge << "\", \"" << event.api << "\", \"" << event.message << "\"}";
}
inline std::vector<Raised> raised;
inline void keep_event(const rc_client_event_t* event, rc_client_t* /*client*/) {
  Raised seen{.type = event->type};
  if (const auto* achievement = event->achievement) {
    seen.id = achievement->id;
    seen.title = achievement->title;
    seen.text = achievement->measured_progress;
    seen.description = achievement->description;
    seen.points = achievement->points;
    seen.badge = achievement->badge_name;
  }
  if (const auto* leaderboard = event->leaderboard) {
    seen.id = leaderboard->id;
    seen.title = leaderboard->title;
    seen.text = leaderboard->tracker_value;
  }
  if (const auto* error = event->server_error) {
    seen.api = error->api;
    seen.message = error->error_message;
  }
  raised.push_back(seen);
}
// The types raised, in order.
inline std::vector<std::uint32_t> types_raised() {
  std::vector<std::uint32_t> types;
  for (const Raised& each : raised) types.push_back(each.type);
  return types;
}

inline std::uint64_t now_ms = 0;
inline std::uint64_t test_clock(const rc_client_t* /*client*/) { return now_ms; }

// The post data of every request the client sent, in order, on its way to the worker.
inline std::vector<std::string> sent;
inline void send_counted(const ServerRequest* request, ServerCallback callback, void* callback_data,
                         rc_client_t* client) {
  sent.emplace_back(request->post_data != nullptr ? request->post_data : "");
  qel_achievements::server_call(request, callback, callback_data, client);
}

class ClientLayer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qel_achievements::testing::bypass_proxies(); }
  void SetUp() override {
    rc_client_set_userdata(client, &link->inner);
    rc_client_set_hardcore_enabled(client, 0);
    rc_client_set_host(client, service.host().c_str());
    rc_client_set_event_handler(client, keep_event);
    rc_client_set_get_time_millisecs_function(client, test_clock);
    logged.clear();
    raised.clear();
    sent.clear();
    now_ms = 0;
    memory = {};
  }
  void TearDown() override {
    rc_client_destroy(client);
    rc_client_set_host(nullptr, nullptr);
    link.reset();
    EXPECT_TRUE(qel_achievements::testing::workers_end());
  }

  // Completes answers, in order, until the outcome's callback ran; false when an answer did not
  // come within the bound.
  bool answer_until(const Outcome& outcome) {
    while (outcome.calls == 0) {
      auto response = link->worker.responses.receive_for(kBound);
      if (!response) return false;
      qel_achievements::complete(*response);
    }
    return true;
  }
  // Completes the next answer only.
  bool answer_next() {
    auto response = link->worker.responses.receive_for(kBound);
    if (response) qel_achievements::complete(*response);
    return response.has_value();
  }

  Outcome sign_in(const char* password = kPassword) {
    Outcome outcome;
    rc_client_begin_login_with_password(client, kPlayer.user.c_str(), password, record, &outcome);
    EXPECT_TRUE(answer_until(outcome));
    return outcome;
  }
  Outcome load(const char* hash = kHash) {
    Outcome outcome;
    rc_client_begin_load_game(client, hash, record, &outcome);
    EXPECT_TRUE(answer_until(outcome));
    return outcome;
  }
  // The form members "r" of the requests the stand-in saw, from the given one on.
  std::vector<std::string> calls_seen(std::size_t from = 0) const {
    std::vector<std::string> out;
    const auto seen = service.requests();
    for (std::size_t i = from; i < seen.size(); i++) out.push_back(seen[i].form("r").value_or(""));
    return out;
  }

  Service service;
  struct Link {
    http::Worker worker = http::spawn("qel-test/1.0 (Linux) rcheevos/10.6");
    qel_achievements::Inner inner{worker.requests};
  };
  std::unique_ptr<Link> link = std::make_unique<Link>();
  rc_client_t* client = rc_client_create(read_memory, send_counted);
};

}  // namespace qel_achievements::client_testing
