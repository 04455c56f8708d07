/*
 * Converts between slot or event numbers and game memory addresses so that tests can put and read
 * battle records by number. It also builds starting records for a combatant and an empty slot, and
 * lays out the pair of frame buffers that take turns being drawn and shown.
 */
#include "qel_testkit/battle/records.h"

namespace qel_testkit::battle {
namespace {

// How the battle mode sets up a frame buffer: drawing at `draw_y`, showing `show_y`.
FrameBuffer frame_buffer(s16 draw_y, s16 show_y, const Screen& screen) {
  FrameBuffer b{};
  b.drawEnv.clip = {0, draw_y, kScreenWidth, kScreenHeight};
  b.drawEnv.ofs[0] = 0;
  // The offset equals the clip's top, so a primitive drawn at y 0 lands on the first line of
  // whichever buffer is in use.
  b.drawEnv.ofs[1] = draw_y;
  b.drawEnv.dfe = 1;
  // With isbg set, the drawing area is cleared to r0, g0, b0 when this environment is put into
  // effect.
  b.drawEnv.isbg = 1;
  b.drawEnv.r0 = screen.r;
  b.drawEnv.g0 = screen.g;
  b.drawEnv.b0 = screen.b;
  b.dispEnv.disp = {0, show_y, kScreenWidth, kScreenHeight};
  return b;
}

}  // namespace

std::expected<void, std::string> put_slot(qel_core::memory::GameMemory& memory, u32 slot,
                                          const BattleSlot& record) {
  return put(memory, slot_address(slot), record);
}

std::expected<BattleSlot, std::string> read_slot(qel_core::memory::GameMemory& memory, u32 slot) {
  return get<BattleSlot>(memory, slot_address(slot));
}

std::expected<void, std::string> put_combatant(qel_core::memory::GameMemory& memory, u32 slot,
                                               const Combatant& record) {
  return put(memory, combatant_address(slot), record);
}

std::expected<Combatant, std::string> read_combatant(qel_core::memory::GameMemory& memory,
                                                     u32 slot) {
  return get<Combatant>(memory, combatant_address(slot));
}

std::expected<void, std::string> put_event(qel_core::memory::GameMemory& memory, u32 index,
                                           const BattleEvent& record) {
  return put(memory, event_address(index), record);
}

Combatant combatant_of(const GameData& data, u32 character, u32 gear) {
  Combatant c{};
  // The remainders keep any number inside the arrays: character 12 takes entry 1 and gear 20 takes
  // entry 0.
  c.pilot = data.characters[character % 11];
  c.gear = data.gears[gear % 20];
  return c;
}

BattleSlot empty_slot() {
  BattleSlot s{};
  // A zeroed record alone does not mark a slot as empty; this field does.
  s.field2 = kEmptySlot;
  return s;
}

std::expected<void, std::string> put_frame_buffers(qel_core::memory::GameMemory& memory,
                                                   const Screen& screen) {
  if (auto done = put(memory, buffer_address(0), frame_buffer(0, kScreenHeight, screen)); !done) {
    return done;
  }
  // The two buffers mirror each other: each draws in the half of video memory that the other one
  // shows.
  if (auto done = put(memory, buffer_address(1), frame_buffer(kScreenHeight, 0, screen)); !done) {
    return done;
  }
  // `current` holds the address of a buffer, not its index.
  if (auto done = memory.write_u32(area_field(offsetof(BattleArea, current)), buffer_address(1));
      !done) {
    return std::unexpected(done.error().message());
  }
  return {};
}

}  // namespace qel_testkit::battle
