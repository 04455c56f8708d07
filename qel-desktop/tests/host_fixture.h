#pragma once

// A host on a real window of the suite's X server, with settings kept in memory.

#include "desktop_fixture.h"
#include "qel_desktop/host.h"
#include "qel_host/events.h"

namespace qel_desktop::testing {

class HostTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (HasFatalFailure()) return;
    auto sdl = qel_host::sdl::Sdl::init();
    ASSERT_TRUE(sdl) << sdl.error();
    sdl_.emplace(std::move(*sdl));
    auto window = qel_host::sdl::Window::open("Tessalune Ostravel", 1280, 800);
    ASSERT_TRUE(window) << window.error();
    window_.emplace(std::move(*window));
  }
  void TearDown() override {
    host_.reset();
    window_.reset();
    sdl_.reset();
    DesktopTest::TearDown();
  }

  ::testing::AssertionResult make_host(const Options& options) {
    auto host = Host::create(*window_, settings_, options);
    if (!host) return ::testing::AssertionFailure() << host.error();
    host_ = std::move(*host);
    // Whatever SDL queued while the window opened is not part of a script.
    while (qel_host::sdl::poll_event()) {
    }
    return ::testing::AssertionSuccess();
  }

  qel_host::view::StandInPanel& panel() {
    return static_cast<qel_host::view::StandInPanel&>(host_->view().panel());
  }

  std::optional<qel_host::sdl::Sdl> sdl_;
  std::optional<qel_host::sdl::Window> window_;
  Settings settings_ = std::make_shared<qel_settings::SettingsService>(
      qel_settings::SettingsService::with_defaults(std::make_unique<qel_settings::MemoryStore>()));
  std::unique_ptr<Host> host_;
};

}  // namespace qel_desktop::testing
