#pragma once

// What the achievements client's suites share: the client over the stand-in service (reached
// through QEL_RETROACHIEVEMENTS_HOST), a data directory and a key folder of the test's own, a
// clock moved by hand, and the updates run until something has happened.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client_callbacks.h"
#include "client_fixture.h"
#include "qel_achievements/achievements.h"
#include "qel_achievements/rc/client.h"
#include "qel_testkit/achievement_answers.h"
#include "qel_testkit/loopback_service.h"
#include "qel_testkit/temp_dir.h"
#include "qel_testkit/window_memory.h"
#include "transport_fixture.h"

namespace qel_achievements::achievements_testing {

namespace fs = std::filesystem;
namespace kit = qel_testkit::achievements;
using namespace std::chrono_literals;
using qel_host::Instant;
using Service = qel_testkit::LoopbackService;
using State = Account::State;
using Kind = Notice::Kind;

inline constexpr char kHash[] = "0123456789abcdef0123456789abcdef";
inline constexpr char kOtherHash[] = "fedcba9876543210fedcba9876543210";
inline constexpr char kClientName[] = "TessaluneOstravel/1.23";

inline const kit::Player kPlayer{
    .user = "Ada", .token = "tok+en/1&t=2", .score = 120, .softcore_score = 15};

// Two core achievements: a byte of RAM at 0x10 set once, and one at 0x11 set three times.
inline kit::GameSet two_achievements() {
  kit::GameSet set = client_testing::two_and_one();
  set.image_icon.clear();
  set.leaderboards.clear();
  return set;
}

// Console RAM; the scratchpad and everything else is out of bounds.
class Ram {
 public:
  // A byte at rcheevos's address of it.
  void set(std::uint32_t rc_address, std::uint8_t value) {
    (void)memory_.write_u8(qel_core::memory::kRamBase + rc_address, value);
  }
  qel_core::memory::GameMemory& memory() { return memory_; }

 private:
  qel_testkit::WindowMemory memory_{qel_core::memory::kRamBase, qel_core::memory::kRamSize};
};

class ClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qel_achievements::testing::bypass_proxies(); }
  void SetUp() override {
    ::setenv(kHostVariable, service.host().c_str(), 1);
    fs::create_directories(data);
  }
  void TearDown() override {
    client.reset();
    ::unsetenv(kHostVariable);
    rc::rc_client_set_host(nullptr, nullptr);
    EXPECT_TRUE(qel_achievements::testing::workers_end());
  }

  Doors doors() {
    return {.clock = [this] { return now; }, .key_file = key_file};
  }
  // A client over the suite's data directory (none: without one).
  std::unique_ptr<Achievements> make(bool with_data = true) {
    return std::make_unique<Achievements>(with_data ? std::optional(data) : std::nullopt,
                                          kClientName, doors());
  }

  // Updates until done holds; false when it did not within the bound.
  bool until(const std::function<bool()>& done, qel_core::memory::GameMemory* memory = nullptr,
             bool frames_ran = false) {
    const auto bound = std::chrono::steady_clock::now() + qel_achievements::testing::kBound;
    while (!done()) {
      if (std::chrono::steady_clock::now() > bound) return false;
      client->update(memory, frames_ran);
      std::this_thread::yield();
    }
    return true;
  }
  State account() const { return client->status().account.state; }
  Load::State load() const { return client->load().state; }
  // Notices taken by updates until count of them came.
  std::vector<Notice> notices(std::size_t count) {
    std::vector<Notice> taken;
    EXPECT_TRUE(until([&] {
      for (Notice& notice : client->take_notices()) taken.push_back(std::move(notice));
      return taken.size() >= count;
    })) << taken.size()
        << " of " << count << " notices";
    return taken;
  }

  // The stand-in answers the player and the set; the client signs in with a password.
  void sign_in(const kit::GameSet& set = two_achievements()) {
    kit::serve(service, kPlayer, set, {});
    ASSERT_EQ(client->sign_in(kPlayer.user, "secret"), std::nullopt);
    ASSERT_TRUE(until([&] { return account() == State::SignedIn; }));
    (void)client->take_notices();
  }
  // Signed in, the disc booted and its set loaded; the notices so far taken.
  void load_set(const kit::GameSet& set = two_achievements(), const char* hash = kHash) {
    if (!client) client = make();
    sign_in(set);
    client->boot(std::string(hash));
    ASSERT_TRUE(until([&] { return load() == Load::State::Loaded; }));
    (void)client->take_notices();
  }

  // The form members "r" of the stand-in's requests, from the given one on.
  std::vector<std::string> calls_seen(std::size_t from = 0) const {
    std::vector<std::string> out;
    const auto seen = service.requests();
    for (std::size_t i = from; i < seen.size(); i++) out.push_back(seen[i].form("r").value_or(""));
    return out;
  }
  fs::path kept_file() const { return data / std::string(kKeptFileName); }

  // The requests the client queued until now, as the stand-in saw them: a badge fetch queued
  // now as a marker arrives after every one of them, since the worker keeps the queue's order.
  std::vector<Service::Request> requests_so_far() {
    const std::string badge = "marker" + std::to_string(++markers_);
    const rc::rc_client_achievement_t record{.badge_name = badge.c_str()};
    const rc::rc_client_event_t happened{.type = rc::kEventAchievementTriggered,
                                         .achievement = &record};
    event(&happened, client->rc_client());
    (void)client->take_notices();
    const std::string path = "/Badge/" + badge + ".png";
    for (std::size_t count = 1; service.wait_for_arrivals(count); count++) {
      auto seen = service.requests();
      if (seen.size() < count) continue;
      if (seen[count - 1].path() == path) {
        seen.resize(count - 1);
        return seen;
      }
    }
    ADD_FAILURE() << "the marker did not arrive";
    return {};
  }

  Service service;
  qel_testkit::TempDir root;
  fs::path data = root.path() / "data";
  fs::path key_file = root.path() / "config" / "qel" / "achievements.key";
  Instant now = 1'000s;
  std::unique_ptr<Achievements> client;
  int markers_ = 0;
};

}  // namespace qel_achievements::achievements_testing
