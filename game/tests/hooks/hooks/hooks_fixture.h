// The host side of the hooks test module: the real GPU device behind the module's GPU imports
// (each wait runs the device's due work at once), the test kit's translation packages, the
// game's font installed in console RAM, and readers and writers of module memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "dialogue/global_addresses.h"
#include "hooks_ids.h"
#include "mode/global_addresses.h"
#include "qel_testkit/font_globals.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/translation_package.h"
#include "tests/shared/host/staging_area.h"

namespace hooks_test {

using u32 = std::uint32_t;
using Bytes = std::vector<std::uint8_t>;
using qel_core::module::ImportResult;
namespace locale = qel_testkit::locale;

constexpr u32 kScratchGlyph = game_globals::dialogue_scratch_glyph;
constexpr u32 kNameSlots = game_globals::game_data;
constexpr u32 kSingleLineWindow = game_globals::window_single_line_window;
constexpr u32 kSingleLineLayout = game_globals::window_single_line_layout;

class HooksModule : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    hosted.attach(imports);
    call(kHeapInit);
  }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return qel_testkit::call_entry(module, imports, kArgs, entry, args);
  }
  std::string text_at(u32 address) {
    std::string out;
    for (u32 a = address; byte(a) != 0 && out.size() < 4096; a++)
      out.push_back(static_cast<char>(byte(a)));
    return out;
  }

  // Bytes in staging memory, word-aligned; their address.
  u32 stage(std::span<const std::uint8_t> data) {
    const u32 at = staging_.take(data.size());
    put(at, data);
    return at;
  }
  u32 stage_text(std::string_view s) { return stage(locale::game_text(s)); }

  locale::Installed install(const locale::Package& package) {
    auto ram = module.memory();
    auto installed = locale::install(package, ram);
    EXPECT_TRUE(installed.has_value()) << (installed ? "" : installed.error());
    return installed.value_or(locale::Installed{});
  }
  void set_language(u32 language) { set(locale::kActiveLanguage, language); }

  // The game's own font in console RAM, with the game's copies of its fields.
  u32 install_game_font(const locale::Font& font) {
    const u32 record = stage(font.record());
    qel_testkit::install_font_globals(memory, record);
    return record;
  }

  qel_testkit::HostedGpu hosted;
  qel_core::devices::gpu::Gpu& gpu = hosted.gpu;

 private:
  StagingArea staging_{kStaging, kStagingEnd};
};

}  // namespace hooks_test
