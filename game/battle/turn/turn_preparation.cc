// A party member's turn before the command menu: the actor marker over its panel, the lost and
// the automatic turn, the menu bytes, the wait for the panel's opening, the command seals with
// the characters' own rules, and the menu's first state and cursor. Also the command loop's
// leave, which tidies the menus away and saves the unspent action points.
#include "battle/hud/hud.h"
#include "battle/setup/setup.h"
#include "battle/turn/turn.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"

namespace battle {
namespace {

// Takes one party member from the start of its turn to an open command menu, or ends the turn
// early on its status words. The marker goes up first, then the statuses decide; a turn neither
// lost nor automatic resets the turn state, waits for the panel to open and fills the slot's
// command masks, where nonzero means sealed. battle_leave_command_loop later clears the member's
// HUD bytes and reads the points and flags left in the turn state.
constexpr u32 kMarkerCorners = 25552, kMarkerBytes = 24;
constexpr u32 kMarkerBuffer = 25620, kMarkerShown = 25621;
constexpr u32 kPanelXEntries = 9;
constexpr s16 kMarkerTop = 8, kMarkerBottom = 32, kMarkerLeft = 16, kMarkerRight = 40;
constexpr s32 kPanelStride = 96;

// Bytes of the HUD record.
constexpr u32 kUiPanelRefresh = 124, kUiMemberMenu = 127, kUiPanelState = 144;
constexpr u32 kUiCommandWindow = 175, kUiPanelDrawn = 203;
constexpr u8 kPanelOpening = 3, kPanelOpen = 1;

constexpr u32 kMenuOpenSound = 90;
constexpr u8 kMaxSavedAp = 28;

// Pilot status bits of the lost, the automatic and the down-facing turn.
constexpr u16 kLostIn124 = 0x2000 | 0x0080, kLostIn128 = 0x1000;
constexpr u16 kActsAloneIn128 = 0x2000;
constexpr u16 kOpensDown = 0x0002;

// Command numbers the characters' rules seal.
constexpr u32 kAttackCommand = 9, kFirstShot = 0, kSecondShot = 2;
constexpr u32 kGearMenuCommand = 4, kGearModeCommand = 13;
constexpr u8 kShooter = 4, kNoGearMenu = 7;
constexpr u32 kFirstAmmoItem = 50, kAmmoKinds = 48, kGears = 20;

enum Direction : u8 { kRight = 0, kDown = 1, kUp = 3 };
constexpr u8 kNoDirection = 255;

u8& ui(u32 offset) { return folded<u8>(at<u32>(kUi) + offset); }
u16 seal_bits(u32 command) { return at<u16>(setup::kCommandSealBits + 2 * command); }
bool in_gear(u8 member) { return slot_flags(member).unk1 != 0; }

void show_marker(u8 member) {
  const u32 layout = static_cast<u32>(at<u8>(setup::kPartyPanelLayout)) * 3 + member;
  // Layout 2 and member 1 give entry 7 of the nine; an index past them counts as offset 0. With an
  // entry of 10, member 1's base is 106 and the marker spans x 122 to 146.
  const s32 left = layout < kPanelXEntries ? at<u16>(setup::kPanelXByLayout + 2 * layout) : 0;
  const s32 base = left + kPanelStride * member;
  const u32 buffer = at<u32>(kDrawingBufferByte) & 1;
  const u32 graphics = at<u32>(kGraphics);
  const u32 corners = graphics + kMarkerCorners + kMarkerBytes * buffer;
  const s16 x0 = static_cast<s16>(base + kMarkerLeft), x1 = static_cast<s16>(base + kMarkerRight);
  const s16 points[4][2] = {
      {x0, kMarkerTop}, {x1, kMarkerTop}, {x0, kMarkerBottom}, {x1, kMarkerBottom}};
  for (u32 k = 0; k < 4; ++k) {
    folded<s16>(corners + 4 * k) = points[k][0];
    folded<s16>(corners + 4 * k + 2) = points[k][1];
  }
  folded<u8>(graphics + kMarkerBuffer) = static_cast<u8>(buffer);
  folded<u8>(graphics + kMarkerShown) = 1;
}

// An entry that is no ammunition item needs no shots, so only a counted item can run dry.
bool out_of_shots(u8 item, bool gear_rounds) {
  // An item below 50 wraps to a huge unsigned index, so one comparison turns away both ends: 49
  // and 98 are no ammunition, 50 and 97 are the first and last kinds.
  const u32 index = static_cast<u32>(item) - kFirstAmmoItem;
  if (index >= kAmmoKinds) return false;
  // The gear's counts follow directly after the first 48.
  const u32 counts = __builtin_offsetof(GameData, ammo) + (gear_rounds ? kAmmoKinds : 0);
  return at<u8>(mode::game_data_field(counts) + index) == 0;
}
bool gear_out_of_shots(u8 gear, u32 part) {
  return gear < kGears && out_of_shots(mode::gear_record(gear).partItems[part], true);
}

void apply_character_rules(u8 member, TurnSlot& slot) {
  const u8 id = at<u8>(kPartyCharacterIds + member);
  const bool gear = in_gear(member);
  // Overwrites the mask with the command's full seal bits, whatever the statuses gave, so the
  // rules have to run after the statuses have filled the masks.
  auto seal = [&slot](u32 command) { slot.commandMasks[command] = seal_bits(command); };
  if (id == kNoGearMenu && gear) {
    seal(kGearModeCommand);
    seal(kGearMenuCommand);
  } else if (id == kShooter && !gear) {
    const CharacterRecord& c = mode::character_record(kShooter);
    if (out_of_shots(c.entryItems[0], false)) seal(kFirstShot);
    if (out_of_shots(c.entryItems[3], false)) seal(kSecondShot);
  } else if (id == kShooter) {
    if (gear_out_of_shots(mode::character_record(kShooter).gearId, 0)) seal(kFirstShot);
    if (gear_out_of_shots(mode::character_record(id).gearId, 3)) seal(kSecondShot);
  }
}

void open_menu(u8 member) {
  TurnState& t = turn_state();
  t.countsAsTurn = 1;
  t.attackCursorLocked = 0;
  t.commandGiven = 0;
  t.panelDim = 0;
  t.attackDone = 0;
  t.lastState = 255;
  t.strikeMade = 0;
  t.deathblowPending = 0;
  t.stepCommand = 0;
  t.apMax = slot_flags(member).unk2[2];
  t.apLeft = t.apMax;
  ui(kUiPanelState + member) = kPanelOpening;
  t.stepsTaken = 0;
  u8* direction = &at<u8>(kDirectionInput);
  direction[1] = kNoDirection;
  // Nothing in this loop sets the panel state; it has to change to open while frames are waited
  // for, or the loop does not end.
  do {
    battle_wait_frame();
  } while (ui(kUiPanelState + member) != kPanelOpen);
  at<u8>(kCommandMenuSoundsEnabled) = 1;
  battle_play_menu_sound(kMenuOpenSound);
  at<u8>(kCommandMenuSoundsEnabled) = 0;

  TurnSlot& slot = t.slots[member];
  const u16 statuses = combatant(member).pilot.statusWords[0];
  // A command is sealed when the member's statuses share a bit with its seal bits: statuses 0x0005
  // against seal bits 0x0004 store 0x0004.
  for (u32 k = 0; k < 16; ++k) slot.commandMasks[k] = statuses & seal_bits(k);
  apply_character_rules(member, slot);

  const bool attack_sealed = slot.commandMasks[kAttackCommand] != 0;
  direction[0] = attack_sealed ? kUp : kRight;
  if (in_gear(member)) {
    // The gear's first states are those on foot plus 15: 16 for 1, and 19 for 4 when the attack is
    // sealed.
    t.menuState = attack_sealed ? 19 : 16;
    battle_gear_hud_show(member);
  } else {
    t.menuState = attack_sealed ? 4 : 1;
    // This comes last on foot so that it overrides a sealed attack's state and direction; a member
    // in its gear skips it.
    if ((combatant(member).pilot.statusWords[1] & kOpensDown) != 0) {
      t.menuState = 2;
      direction[0] = kDown;
    }
    battle_alloc_hud_lists();
  }
  for (u32 k = 0; k < 7; ++k) t.chainSteps[k] = kNoSlot;
}

}  // namespace
}  // namespace battle

using namespace battle;

extern "C" u32 battle_prepare_party_turn(u8 member) {
  if (member >= kPartySlotCount) return kPartyTurnLost;
  show_marker(member);
  const CharacterRecord& p = combatant(member).pilot;
  // Lost is tested before automatic, so a member with both loses the turn. The same 0x2000 loses
  // it in word 1 and hands it to the automatic action in word 3.
  if ((p.statusWords[1] & kLostIn124) != 0 || (p.statusWords[3] & kLostIn128) != 0) {
    return kPartyTurnLost;
  }
  if ((p.statusWords[3] & kActsAloneIn128) != 0) {
    battle_run_automatic_action(member);
    return kPartyTurnActedAlone;
  }
  open_menu(member);
  return kPartyTurnMenu;
}

extern "C" void battle_hide_actor_marker() { folded<u8>(at<u32>(kGraphics) + kMarkerShown) = 0; }

extern "C" void battle_leave_command_loop(u8 member) {
  if (member >= kPartySlotCount) return;
  const TurnState& t = turn_state();
  ui(kUiPanelDrawn) = 0;
  ui(kUiCommandWindow) = 0;
  ui(kUiPanelState + member) = 0;
  ui(kUiMemberMenu + member) = 0;
  // Points are banked only after a strike, and the sum is taken wider than a byte before the cap:
  // 25 saved and 5 left make 28.
  if (t.strikeMade != 0) {
    u8& saved = slot_flags(member).unk0;
    const u32 sum = static_cast<u32>(saved) + t.apLeft;
    saved = static_cast<u8>(sum < kMaxSavedAp ? sum : kMaxSavedAp);
  }
  at<u8>(kCommandMenuSoundsEnabled) = 0;
  // Leaving with no command given and no outcome set skips these releases.
  if (t.commandGiven != 0 || area().outcome != 0) {
    battle_command_menu_release_module_block();
    battle_command_menu_release_file3_block();
    battle_leave_member_menu(member);
    battle_ammo_window_release(member);
  }
  TurnQueue& q = turn_queue();
  q.timers[1][member] = q.timers[0][member];
  ui(kUiPanelRefresh + member) = 1;
  at<u8>(kActingWithPartner) = 0;
}
