// The current event's results shown over the slots once each, the fall of the slots just
// knocked out (waiting until it is over), and the event that lets the targeted enemies react
// to an art or an item.
#include "battle/hud/hud.h"
#include "battle/resolve/resolve.h"
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"

using namespace battle;

namespace {

constexpr u8 kHidesActing = 7;  // a counter's mark: the acting slot's own result stays unshown
constexpr u32 kFallAnimation = 21;
constexpr u32 kFallScript = 21;
constexpr u32 kListedSprites = 12;
constexpr u32 kObjectBusy = 56;
constexpr u16 kReacts = 0x0800;  // the character record's flags34
constexpr u16 kEnemyMask = 0xFFF8;

// The current event: the area event index counts from 1; none outside the queue.
BattleEvent* current_event() {
  const s32 index = at<s32>(kAreaEventIndex);
  if (index < 1 || static_cast<u32>(index) > kEventCount) return nullptr;
  return &event(static_cast<u32>(index - 1));
}

u32 animation_of(const Sprite& s) { return s.motion >> 24; }

// Starts one slot's fall; false when the slot counts while down and is not played.
bool start_fall(u32 sprite, bool& gear_used) {
  const u32 slot = sprite_slot(sprite);
  if ((at<u16>(kSlotsCountingWhileDown) >> slot & 1) != 0) return false;
  Sprite& s = folded<Sprite>(sprite);
  s.countdown = 0;
  if (slot < kSlotCount && slot_record(slot).gear != 0) {
    const u32 object = at<u32>(kObjects + 4 * slot);
    if (object != 0) folded<u8>(object + kObjectBusy) = 1;
    battle_start_object_script_on_own_stack(slot, slot, kFallScript);
    gear_used = true;
  } else if (animation_of(s) != kFallAnimation) {
    sprite_start_animation(sprite, kFallAnimation);
  }
  at<u16>(kKnockedDownMask) = static_cast<u16>(at<u16>(kKnockedDownMask) | 1u << slot);
  return true;
}

bool any_falling(const u32* list, u32 n) {
  bool moving = false;
  for (u32 i = 0; i < n; ++i) {
    if (list[i] != 0) {
      const Sprite& s = folded<Sprite>(list[i]);
      if (s.animations != 0 && s.countdown != 0) moving = true;
    }
    qel_loop_poll();
  }
  return moving;
}

}  // namespace

extern "C" {

void battle_show_slot_result(s32 slot) {
  BattleEvent* e = current_event();
  if (e == nullptr || slot < 0 || static_cast<u32>(slot) >= kSlotCount) return;
  const u8 code = e->codes[slot];
  if (code == kNoResult) return;
  const u16 amount = e->amounts[slot];
  if (amount == kShownAmount) return;
  const u32 sprite = area().sprites[slot];
  if (sprite == 0) return;
  at<s32>(hud::kRunningTotal) = e->accumulated[slot];
  at<s32>(hud::kPopupColourKind) = e->accumulatedCodes[slot];
  battle_damage_popup_show(sprite, amount, code);
  e->amounts[slot] = kShownAmount;
}

void battle_show_results() {
  const BattleEvent* e = current_event();
  if (e == nullptr) return;
  const u32 acting = at<u32>(kActingSprite);
  bool hide_acting = false;
  for (u32 s = 0; s < kSlotCount; ++s) {
    if (e->codes[s] == kHidesActing) hide_acting = true;
    const u32 sprite = area().sprites[s];
    if (sprite != 0 && (!hide_acting || sprite != acting))
      battle_show_slot_result(static_cast<s32>(s));
    qel_loop_poll();
  }
}

void battle_show_results_if_menu_open() {
  if (at<u32>(kCurrentMenu) != 0) battle_show_results();
}

s32 battle_knock_down_slots() {
  u32 list[kListedSprites] = {};
  const u16 mask = static_cast<u16>(area().knockedOut & ~at<u16>(kKnockedDownMask));
  u32 n = battle_list_slot_sprites(mask, address_of(list), 0);
  if (n > kListedSprites) n = kListedSprites;
  s32 count = 0;
  bool gear_used = false;
  for (u32 i = n; i-- > 0;) {
    if (list[i] != 0) {
      if (start_fall(list[i], gear_used)) {
        ++count;
      } else {
        list[i] = 0;
      }
    }
    qel_loop_poll();
  }
  if (count != 0) {
    while (any_falling(list, n)) {
      battle_upload_requested_images();
      battle_run_frame();
      qel_loop_poll();
    }
  }
  if (gear_used) battle_wait_objects_idle();
  return count;
}

// Party slots never react; an enemy reacts when its record carries the reaction flag.
void battle_queue_reacting_enemies_event(s32 mask, s32 actor) {
  u16 m = static_cast<u16>(mask & kEnemyMask);
  for (u32 k = kPartySlotCount; k < kSlotCount; ++k) {
    const u16 bit = static_cast<u16>(battle_get_slot_bit(static_cast<u8>(k)));
    if ((m & bit) != 0 && (combatant(k).pilot.flags34 & kReacts) == 0)
      m = static_cast<u16>(m & ~bit);
    qel_loop_poll();
  }
  if (m == 0) return;
  battle_queue_event_at_cursor(kReactionEvent, static_cast<u8>(actor), m);
}

}  // extern "C"
