// The host side of the battle sprite commands suite: the battle sprites suite's fixture with the
// command entry, the host's sound-source import written into the doubles' log so that it keeps
// its place among the calls, the real GPU device behind the GPU library, and the heap's layout.
#pragma once

#include "battle_sprite_commands_ids.h"
#include "qel_testkit/hosted_gpu.h"
#include "system/global_addresses.h"
#include "tests/battle/sprites/battle_sprites_fixture.h"

namespace battle_sprite_commands_test {

constexpr u32 kHeapFirstBlock = game_globals::heap_first_block;
constexpr u32 kMovePacket = game_globals::gpu_move_packet;

class BattleSpriteCommandsTest : public battle_sprites_test::BattleSpritesTest {
 protected:
  void SetUp() override {
    BattleSpritesTest::SetUp();
    hosted.attach(imports);
    set_half(game_globals::gpu_max_width, 1024);  // the GPU's limits, as the reset leaves them
    set_half(game_globals::gpu_max_height, 512);
    set(kMovePacket, 0x04FFFFFF);  // the copy packet's tag and command, boot image data
    set(kMovePacket + 4, 0x80000000);
    imports.on("spu_sound_source", [this](const auto& c, auto&) {
      append(kSoundSource, c.arg(0));
      return qel_core::module::ImportResult::done();
    });
  }
  void append(u32 routine, u32 a = 0, u32 b = 0, u32 c = 0) {
    const u32 n = word(kLogCount);
    if (n >= kLogLimit) return;
    const u32 r = kLog + 16 * n;
    set(r, routine);
    set(r + 4, a);
    set(r + 8, b);
    set(r + 12, c);
    set(kLogCount, n + 1);
  }
  // Runs one command and answers the calls it made.
  std::vector<battle_sprites_test::Call> command(u32 number, u32 argument, u32 s = kSprite) {
    set(kLogCount, 0);
    call(kCommand, {s, number, argument});
    return log();
  }
  std::vector<std::pair<u32, bool>> heap_layout() {
    call(kHeapCoalesce);
    std::vector<std::pair<u32, bool>> out;
    for (u32 b = word(kHeapFirstBlock); out.size() < 1000; b = word(b - 8)) {
      const u32 info = word(b - 4);
      const u32 tag = (info >> 21) & 0xF;
      out.emplace_back(b, tag == 0);
      if (tag == 1) break;
    }
    return out;
  }

  qel_testkit::HostedGpu hosted;
};

}  // namespace battle_sprite_commands_test
