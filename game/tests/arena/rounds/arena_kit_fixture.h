// The kit's two fighters loaded from their files and set up, in place of the duel's records:
// the files carry the duel's animations (their lengths, no tracks), parameters, move slots and
// frame events, and the roster the duel's move list with its chances, so that whole bouts run.
// The set-up's texture uploads run on the real GPU device.
#pragma once

#include "arena_rounds_fixture.h"
#include "qel_testkit/arena/fighter_files.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/models/model_builder.h"

namespace arena_rounds_test {

constexpr u32 kOverlayEnd = 0x800A2000, kHeapStart = 0x8006FB00;
constexpr u32 kRosterRules = 0x80047000;  // MoveList[49]
constexpr u32 kModels[2] = {4, 7};
constexpr u32 kParts[2] = {8, 10};

// The kit's fighters set up from their files in place of the duel's records.
class KitRounds : public Rounds {
 protected:
  void SetUp() override {
    Rounds::SetUp();
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::models::install_primitive_types(ram));
    set_half(g::gpu_max_width, 1024);
    set_half(g::gpu_max_height, 512);
    hosted.attach(imports);
    call(kHeapInit);
    ASSERT_LE(call(kHeapAlloc, {kOverlayEnd - kHeapStart, 0}), kOther);
    set(g::arena_select_roster_rules, kRosterRules);
    for (u32 k = 0; k < 49 * 32; ++k) set_byte(kRosterRules + k, 0);
    for (const u32 side : {0u, 1u}) {
      const u32 w = side * kSideStride;
      const u32 list = kRosterRules + 32 * kModels[side];
      std::memcpy(memory + list, memory + kMoveList + w, 32);
      for (u32 c = 0; c < 4; ++c) set_byte(list + 6 + c, static_cast<u8>(50 + 10 * c + side));
      auto fighter = kit::kit_fighter(kModels[side], kParts[side]);
      fighter.scene.model_scale = static_cast<u16>(3000 + 500 * side);
      // The duel's animations, parameters, move slots and events, as a file carries them.
      std::vector<std::optional<kit::Animation>> anims;
      fighter.anim_params.clear();
      for (u32 n = 0; n < kAnims; ++n) {
        kit::Animation a;
        a.end_frame = shalf(kAnimations + w + 8 * n);
        anims.push_back(a);
        fighter.anim_params.push_back({byte(kPairs + w + 2 * n), byte(kPairs + w + 2 * n + 1)});
      }
      fighter.animations = anims;
      for (u32 k = 0; k < kit::kMoveSlots; ++k) {
        const u32 at = kMoveSlots + w + 4 * k;
        fighter.move_slots[k] = {byte(at), byte(at + 1), byte(at + 2), byte(at + 3)};
      }
      fighter.scene.events.assign(memory + kAnimTable + w, memory + kSkeleton + w);
      auto layout = kit::build_fighter_file(fighter, 0x80030000);
      // The header's fields no description chooses: separation and body radii, speeds.
      layout.bytes[layout.header + 0x03] = 120;
      layout.bytes[layout.header + 0x0C] = 0;
      layout.bytes[layout.header + 0x0D] = 1;
      layout.bytes[layout.header + 0x0F] = 56;
      layout.bytes[layout.header + 0x13] = 40;
      const u32 file = call(kHeapAlloc, {static_cast<u32>(layout.bytes.size()), 0});
      std::memcpy(memory + file, layout.bytes.data(), layout.bytes.size());
      set_byte(kActors[side] + actor::model_id, static_cast<u8>(kModels[side]));
      call(kSetUpFighter, {kActors[side], file, side});
    }
    set(g::arena_mode_match_kind, 3);
    set_byte(g::arena_settings + 5, 1);
    set_byte(g::arena_settings + 6, 1);
    set(g::arena_bout_match_number, 1);
    set(g::arena_mode_anim_speed, 256);
    set(kHarnessRig, 0);
    call(kHarnessStart);
    ASSERT_NE(word(kHarnessRig), 0u);
  }
  qel_testkit::HostedGpu hosted;
};

}  // namespace arena_rounds_test
