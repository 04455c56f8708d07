#pragma once

// The operations over a real game driver (the translated session test module with the real
// devices and the Kanji-font installer), a settings service kept in memory, a storage folder of
// the test's own, and a scripted dialog door: a program that logs its arguments and answers
// with whatever the test put in its reply script. Picker suites also open a real window on a
// private X server.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "../game/session_fixture.h"
#include "qel_core/text/bios/kanji.h"
#include "qel_host/operations.h"
#include "qel_host/sdl.h"
#include "qel_settings/service.h"
#include "qel_testkit/temp_dir.h"
#include "qel_testkit/time_limit.h"
#include "qel_testkit/xvfb.h"

namespace qel_host::operations {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The runtime's reader of the Kanji font: whether the substitute is in use.
inline std::expected<bool, std::string> install_font(
    qel_core::memory::GameMemory& memory, std::optional<std::span<const std::uint8_t>> bios) {
  const auto installed = qel_core::bios::install_kanji_font(memory, bios);
  if (!installed) return std::unexpected(installed.error());
  return *installed == qel_core::bios::KanjiFont::Substitute;
}

inline std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void put_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

inline void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << (outcome.ok ? "success(" : "failure(") << outcome.message << ")";
}

inline AppRequest action_request(AppAction action) { return {AppRequest::Action{action}}; }

class OperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(door_) << "#!/bin/sh\necho \"$@\" >> " << (dir_ / "door.log").string() << "\n. "
                         << (dir_ / "reply.sh").string() << "\n";
    ::chmod(door_.c_str(), 0755);
    answer("exit 1");
    fs::create_directories(storage_);
    ops_.emplace(storage_, sdl::FileDialogs(door_.string()));
    if (!with_window()) {
      auto sdl = sdl::Sdl::init_without_video();
      ASSERT_TRUE(sdl) << sdl.error();
      sdl_.emplace(std::move(*sdl));
    }
  }
  void TearDown() override {
    game_.reset();
    window_.reset();
    sdl_.reset();
    server_.reset();
  }
  virtual bool with_window() const { return false; }

  // The door's next answer, as shell lines.
  void answer(const std::string& lines) { std::ofstream(dir_ / "reply.sh") << lines << "\n"; }
  // The arguments of each picker the door showed, a line each.
  std::string door_log() {
    std::ifstream in(dir_ / "door.log");
    return {std::istreambuf_iterator<char>(in), {}};
  }

  game::Game& boot() {
    qel_core::runtime::GameReaders readers;
    readers.install_kanji_font = install_font;
    game_ = std::make_unique<game::Game>(
        game::make_session([] { return qel_core::rewind::Time{}; }, false, readers),
        [this] { return now_ += 1ms; });
    return *game_;
  }

  Outcome execute(const AppRequest& request) {
    return ops_->execute(request, window_ ? &*window_ : nullptr, game_.get(), settings_);
  }
  Outcome execute(AppAction action) { return execute(action_request(action)); }

  // The picker's answer once the door's thread sent it; bounded, so a lost answer fails.
  std::pair<AppAction, Outcome> finished() {
    const auto deadline = std::chrono::steady_clock::now() + qel_testkit::kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto done = ops_->poll(game_.get(), settings_)) return std::move(*done);
      std::this_thread::yield();
    }
    ADD_FAILURE() << "the picker never answered";
    return {};
  }

  qel_testkit::TempDir dir_;
  fs::path door_ = dir_ / "door";
  fs::path storage_ = dir_ / "data";
  std::optional<qel_testkit::Xvfb> server_;
  std::optional<sdl::Sdl> sdl_;
  std::optional<sdl::Window> window_;
  qel_settings::SettingsService settings_ =
      qel_settings::SettingsService::with_defaults(std::make_unique<qel_settings::MemoryStore>());
  std::optional<Operations> ops_;
  game::Instant now_{0};
  std::unique_ptr<game::Game> game_;
};

// With a window on a private X server, so that pickers open.
class PickerTest : public OperationsTest {
 protected:
  void SetUp() override {
    auto server = qel_testkit::Xvfb::start(640, 480);
    ASSERT_TRUE(server) << server.error();
    server_.emplace(std::move(*server));
    auto sdl = sdl::Sdl::init();
    ASSERT_TRUE(sdl) << sdl.error();
    sdl_.emplace(std::move(*sdl));
    auto window = sdl::Window::open("qel", 640, 480);
    ASSERT_TRUE(window) << window.error();
    window_.emplace(std::move(*window));
    OperationsTest::SetUp();
  }
  bool with_window() const override { return true; }
};

}  // namespace qel_host::operations
