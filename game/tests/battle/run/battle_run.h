// The booted battle's harness: the battle kit's whole disc (the set-up's directories with the
// high overlays and the growth file, the effect modules, the battle mode's packed overlay with
// the mode-table entry naming its main routine), the file tables in the executable; the game
// program booted from it through the real runtime and devices, the battle's game data and
// encounter put in place, and the kernel menu's second line entering mode 2 through the mode
// kernel.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <expected>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "battle/global_addresses.h"
#include "field/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/readers/context.h"
#include "qel_testkit/battle/battle_description.h"
#include "qel_testkit/battle/battle_disc.h"
#include "qel_testkit/battle/hud.h"
#include "qel_testkit/battle/records.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/menu/menu_set.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/mode/boot/boot_disc.h"

namespace battle_run {

namespace bk = qel_testkit::battle;
using boot_disc::words;
using u32 = std::uint32_t;
using Bytes = std::vector<std::uint8_t>;

constexpr u32 kModeTable = game_globals::mode_table;
constexpr u32 kKernelMenuEntry = 0x8001A4B4;
constexpr u32 kKernelMenuCursor = game_globals::mode_kernel_menu_cursor;
constexpr u32 kKernelMenuRunning = game_globals::mode_kernel_menu_running;
constexpr u32 kKernelMenu = 0, kBattle = 2, kMovie = 6;
constexpr u32 kOverlayFile = 8;  // the first file after the resident ones
constexpr std::uint16_t kPadCircle = 0x2000;
constexpr int kFrameLimit = 1500;
// What the field leaves for a battle: the start mode, the chosen formation and the encounter set.
constexpr u32 kBattleKind = game_globals::field_battle_kind,
              kFormationSelectedIndex = game_globals::field_formation_selected_index;
constexpr u32 kEncounterSet = game_globals::field_encounter_set;
constexpr u32 kSpriteInBattle = game_globals::sprite_in_battle;
constexpr u32 kNewGameDirectory = 16;

inline Bytes resident_mode(u32 entry) { return words({entry, 0x80080000, 0x80080400, 0}); }

// The boot executable's rows beside the battle's own: the kernel menu as modes 0 and 6, and the
// library data the boot leaves to the disc.
inline std::vector<std::pair<u32, Bytes>> executable_rows() {
  std::vector<std::pair<u32, Bytes>> rows = {
      {kModeTable + 16 * kKernelMenu, resident_mode(kKernelMenuEntry)},
      {kModeTable + 16 * kMovie, resident_mode(kKernelMenuEntry)}};
  for (auto& row : boot_disc::library_rows()) rows.push_back(std::move(row));
  return rows;
}

inline std::expected<std::string, std::string> read_text(const char* path) {
  std::ifstream in(path);
  if (!in) return std::unexpected(std::string("cannot read ") + path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The root mean square of the left channel's samples of `audio` (left and right pairs) from
// sample `from` up to `to`.
inline double loudness(const std::vector<std::int16_t>& audio, std::size_t from, std::size_t to) {
  double power = 0;
  std::size_t n = 0;
  for (std::size_t i = from & ~std::size_t{1}; i < to && i < audio.size(); i += 2, ++n) {
    power += double(audio[i]) * audio[i];
  }
  return n == 0 ? 0 : std::sqrt(power / double(n));
}

// A booted battle fought by pad presses, over any run that gives its runtime and steps it one
// host frame: the battle's context, its ring, presses held a few frames and the frames after
// them the battle needs to read them, and the results' wait for the confirm press.
class BattleSteps {
 public:
  using Runtime = std::function<qel_game::boot::GameRuntime&()>;
  using Frame = std::function<std::expected<void, std::string>()>;
  static constexpr int kRingFrameLimit = 1200;
  static constexpr int kHeldFrames = 4, kPressFrames = 60;
  static constexpr u32 kRingPage = 1;
  static constexpr u32 kHp = 76;
  static constexpr std::uint16_t kCircle = 0x2000, kCross = 0x4000, kSquare = 0x8000;
  static constexpr u32 kFirstEnemySlot = 3, kSlots = 11;
  static constexpr u32 kUi = game_globals::battle_ui, kUiKeepPressedKey = 207;

  BattleSteps(Runtime runtime, Frame frame)
      : runtime_(std::move(runtime)), frame_(std::move(frame)) {}

  qel_core::context::Context context() {
    return qel_core::context::read_context(runtime_().memory(), kBattle);
  }
  // Whether the battle's context is the command ring.
  bool at_ring() {
    const auto c = context();
    const auto* b = std::get_if<qel_core::context::Battle>(&c);
    return b != nullptr && b->page == kRingPage && !b->attack && !b->targeting;
  }
  // Host frames until the battle's context is the command ring.
  std::expected<void, std::string> run_to_ring() {
    for (int n = 0; n < kRingFrameLimit; ++n) {
      if (at_ring()) return {};
      if (auto ran = frame_(); !ran) return ran;
    }
    return std::unexpected("the ring never showed");
  }
  // A press held for a few host frames, then released, `frames` host frames in all; the battle's
  // context afterwards.
  std::expected<qel_core::context::Battle, std::string> press(std::uint16_t raw,
                                                              int frames = kPressFrames) {
    for (int k = 0; k < frames; ++k) {
      runtime_().services().pads.ports[0].buttons = k < kHeldFrames ? raw : 0;
      if (auto ran = frame_(); !ran) return std::unexpected(ran.error());
    }
    const auto c = context();
    const auto* b = std::get_if<qel_core::context::Battle>(&c);
    if (b == nullptr) return std::unexpected("no battle context");
    return *b;
  }
  u32 hp(u32 slot) {
    return runtime_().memory().read_u16(bk::combatant_address(slot) + kHp).value_or(0);
  }
  bk::TurnQueue queue() {
    return bk::get<bk::TurnQueue>(runtime_().memory(), bk::kTurnQueue).value_or(bk::TurnQueue{});
  }
  // Whether an enemy present in the battle still has hit points.
  bool enemies_stand() {
    const bk::TurnQueue q = queue();
    for (u32 slot = kFirstEnemySlot; slot < kSlots; ++slot) {
      if (q.present[slot] != 0 && hp(slot) > 0) return true;
    }
    return false;
  }
  // Each party turn, at its ring: circle opens the attack page, square strikes once, cross ends
  // the attack; until no enemy stands. The strikes it took.
  std::expected<u32, std::string> strike_until_the_enemies_fall(u32 most_strikes) {
    u32 strikes = 0;
    for (; enemies_stand(); ++strikes) {
      if (strikes == most_strikes) return std::unexpected("the enemies still stand");
      if (auto ring = run_to_ring(); !ring) return std::unexpected(ring.error());
      for (const std::uint16_t raw : {kCircle, kSquare, kCross}) {
        if (auto pressed = press(raw); !pressed) return std::unexpected(pressed.error());
      }
    }
    return strikes;
  }
  // Host frames until the results wait for the confirm press.
  std::expected<void, std::string> run_to_results() {
    for (int n = 0; n < kRingFrameLimit; ++n) {
      if (results_wait()) return {};
      if (auto ran = frame_(); !ran) return ran;
    }
    return std::unexpected("the results never waited for the confirm press");
  }
  bool results_wait() {
    const u32 ui = runtime_().memory().read_u32(kUi).value_or(0);
    return ui != 0 && runtime_().memory().read_u8(ui + kUiKeepPressedKey).value_or(0) == 1;
  }
  // Circle pressed at the results until the battle leaves mode 2.
  std::expected<void, std::string> confirm_results() {
    auto& pad = runtime_().services().pads.ports[0].buttons;
    for (int n = 0; runtime_().services().mode == kBattle; ++n) {
      if (n == kRingFrameLimit) return std::unexpected("the battle never left");
      pad = n < kHeldFrames ? kCircle : 0;
      if (auto ran = frame_(); !ran) return ran;
    }
    pad = 0;
    return {};
  }

 private:
  Runtime runtime_;
  Frame frame_;
};

// The heap's blocks of one owner tag, walked in address order up to the end marker; whether
// each is protected.
struct HeapBlock {
  u32 address;
  bool kept;
};
inline std::vector<HeapBlock> blocks_of_tag(qel_core::memory::GameMemory& memory, u32 tag) {
  constexpr u32 kFirstBlock = game_globals::heap_first_block, kTagShift = 21, kTagMask = 0xF,
                kEndTag = 1;
  constexpr u32 kProtected = 0x02000000, kMostBlocks = 100000;
  std::vector<HeapBlock> found;
  u32 block = memory.read_u32(kFirstBlock).value_or(0);
  for (u32 n = 0; n < kMostBlocks; ++n) {
    const auto next = memory.read_u32(block - 8), info = memory.read_u32(block - 4);
    if (!next || !info) break;
    const u32 t = *info >> kTagShift & kTagMask;
    if (t == kEndTag) break;
    if (t == tag) found.push_back({block, (*info & kProtected) != 0});
    block = *next;
  }
  return found;
}

class BattleRun {
 public:
  // Changes the kit's battle disc before it is put on the booted disc, as hostile data would.
  std::function<void(bk::BattleDisc&)> patch_disc;

  // Booted from the kit's disc of the description at `path`, the kernel menu not yet reached.
  std::expected<void, std::string> boot(const char* path, std::uint8_t start_mode) {
    auto text = read_text(path);
    if (!text) return std::unexpected(text.error());
    auto battle = bk::read_battle_description(*text);
    if (!battle) return std::unexpected(battle.error());
    battle_ = std::move(*battle);
    auto disc = bk::kit_battle_disc(*battle_);
    if (!disc) return std::unexpected(disc.error());
    if (patch_disc) patch_disc(*disc);
    boot_disc::DiscExtras extras;
    extras.executable = executable_rows();
    extras.add = [disc = std::move(*disc)](qel_testkit::disc::TessaluneDisc& d) {
      return bk::add_battle(d, disc, kOverlayFile);
    };
    // The new game's data the kernel menu takes: the battle's party and inventory.
    Bytes data(sizeof(qel_testkit::menu::GameData));
    std::memcpy(data.data(), &battle_->data, data.size());
    extras.directories.push_back({kNewGameDirectory, {Bytes(16, 1), Bytes(16, 2), data}});
    disc_.emplace(qel_testkit::disc::TessaluneDisc::Tables::kInExecutable, extras);
    auto booted = disc_->boot({.sound_output = true});
    if (!booted) return std::unexpected(booted.error());
    booted_.emplace(std::move(*booted));
    start_mode_ = start_mode;
    return {};
  }

  // Booted from the description at `path` and mode 2 entered from the kernel menu.
  std::expected<void, std::string> start(const char* path, std::uint8_t start_mode) {
    if (auto booted = boot(path, start_mode); !booted) return booted;
    return enter_battle();
  }

  // From the kernel menu (mode `menu_mode`), its second line: mode 2 entered.
  std::expected<void, std::string> enter_battle(u32 menu_mode = kMovie) {
    for (int n = 0; word(kKernelMenuRunning) != 1 || runtime().services().mode != menu_mode; ++n) {
      if (n == kFrameLimit) return std::unexpected("the kernel menu never ran");
      if (auto ran = frame(); !ran) return ran;
    }
    // What the field leaves for the battle, once the kernel menu has set up the game.
    auto& memory = runtime().memory();
    if (auto put = bk::put(memory, kEncounterSet, battle_->formation); !put) return put;
    if (!memory.write_u8(kFormationSelectedIndex, 0) || !memory.write_u8(kBattleKind, start_mode_))
      return std::unexpected("no room for the encounter");
    if (!memory.write_u32(kKernelMenuCursor, kBattle - 1)) return std::unexpected("no cursor");
    runtime().services().pads.ports[0].buttons = kPadCircle;
    for (int n = 0; runtime().services().mode != kBattle; ++n) {
      if (n == kFrameLimit) return std::unexpected("mode 2 was never entered");
      if (auto ran = frame(); !ran) return ran;
    }
    runtime().services().pads.ports[0].buttons = 0;
    entered_ = true;
    return {};
  }

  std::expected<void, std::string> frame() {
    const std::size_t before = audio_.size();
    auto report = runtime().run_frame();
    if (!report) {
      return std::unexpected(report.error().message() + " (mode " +
                             std::to_string(runtime().services().mode) + ", host frame " +
                             std::to_string(host_frames_) + ")");
    }
    runtime().services().devices.spu->take_output(audio_);
    ++host_frames_;
    if (marked_address_ && !marked_ && byte(*marked_address_) != 0) marked_ = before;
    if (left_at_ == 0 && entered_ && runtime().services().mode != kBattle) left_at_ = audio_.size();
    return {};
  }

  // From now on, the captured audio's length before the first host frame after which the byte
  // at `address` is non-zero (when a sound began, by the flag its starter sets).
  void mark_when_set(u32 address) {
    marked_address_ = address;
    marked_.reset();
  }
  std::optional<std::size_t> marked() const { return marked_; }
  // The captured audio's length when the battle left mode 2 (0 while it has not).
  std::size_t left_at() const { return left_at_; }

  qel_game::boot::GameRuntime& runtime() { return booted_->game.runtime(); }
  // The ring, the presses and the results' wait over this run's frames.
  BattleSteps steps() {
    return BattleSteps([this]() -> qel_game::boot::GameRuntime& { return runtime(); },
                       [this] { return frame(); });
  }
  qel_core::devices::gpu::Gpu& gpu() {
    return static_cast<qel_core::devices::gpu::Gpu&>(*runtime().services().devices.gpu);
  }
  u32 word(u32 address) { return console_memory::word(runtime().memory(), address); }
  std::uint8_t byte(u32 address) { return runtime().memory().read_u8(address).value_or(0); }
  const std::vector<std::int16_t>& audio() const { return audio_; }
  int host_frames() const { return host_frames_; }
  const bk::SetupBattle& battle() const { return *battle_; }

 private:
  std::optional<bk::SetupBattle> battle_;
  std::optional<boot_disc::SyntheticDisc> disc_;
  std::optional<qel_game::boot::Booted> booted_;
  std::vector<std::int16_t> audio_;
  int host_frames_ = 0;
  std::uint8_t start_mode_ = 0;
  bool entered_ = false;
  std::size_t left_at_ = 0;
  std::optional<u32> marked_address_;
  std::optional<std::size_t> marked_;
};

}  // namespace battle_run
