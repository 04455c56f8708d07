// The battle sprite commands in the module: one row per command (the sprite, globals and operand
// bytes before, every watched byte after, the calls in order with the host's sound source among
// them), then the edge cases of the motion, display, waiting, sound and disc commands, the
// commands issued from scripts, the video-memory commands through the GPU device against a
// model of their rectangles, and the stand-ins of the effect commands.
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "battle/global_addresses.h"
#include "battle_sprite_commands_fixture.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"

namespace battle_sprite_commands_test {
namespace {

using battle_sprites_test::Call;
using s8 = std::int8_t;
namespace sp = battle_sprites_test::sprite;

// The short names stand for addresses in the module's memory that the rows below repeat
// constantly: the sprite a command runs on, its renderer, the partner and the parent. They are not
// host pointers, so each access goes through the fixture's byte, half, word and set helpers.
constexpr u32 S = kSprite, R = kRendererAt, P = kPartnerSprite, Q = kParentSprite;
// Some commands read a signed offset here and find their data relative to this address, before it
// as well as after it. An image list below starts 0x40 bytes under it, so the space on both sides
// has to stay free of other fixtures.
constexpr u32 A = 0x80021800;  // operand bytes
// Two voice sets, one for the sprite's own bank and one for the script's. The half at +20 becomes
// the upper half of a logged sound id: bank 3 and operand 7 give 0x30007. The tests give the two
// sets different numbers, 3 and 5, so that a command using the wrong one shows in the log.
constexpr u32 kVoice = 0x80021900, kScriptVoice = 0x80021940;
constexpr u32 kEntries = 0x80020700, kParts = 0x80021A00;
constexpr u32 kUnit = 130;  // the sprite's velocity unit, s16
constexpr u32 kSoundBankMember = 80, kResource = 76, kRendererEntries = 52, kRendererOffset = 60;
constexpr u32 kPartList = 48, kLightAngles = 68, kLightColour = 76;
// Set in the render word by the commands that change the renderer's turns or the sprite's rate.
// The cases where nothing is written also expect it to stay clear.
constexpr u32 kDirty = 1u << 28;

// Battle globals.
constexpr u32 kAreaSprites = kBattleArea + 35980;
// Each slot record is 28 bytes. The tests use the byte at +2, which selects the gear's sound, and
// the half at +10, the slot's home x. A sprite's slot is its motion word's low two bits times four
// plus the top two bits of its frame word: 1 and 2 give slot 6.
constexpr u32 kSlots = kBattleArea + 4, kSlotBytes = 28;
// Both draw buffers carry a background flag and three colour bytes from kIsbg on. The stage
// drawing commands write the two alike, so the rows pin the four bytes in each.
constexpr u32 kBuffer0 = game_globals::battle_area + 2928,
              kBuffer1 = game_globals::battle_area + 19424, kIsbg = 24;
constexpr u32 kStageDrawingOff = game_globals::battle_stage_drawing_off,
              kSavedFlag = game_globals::battle_saved_background_flag,
              kSavedColour = game_globals::battle_saved_background_color;
constexpr u32 kRequest = game_globals::battle_single_action_start_request,
              kUploadRequested = game_globals::battle_image_upload_requested,
              kFadeBlocked = game_globals::battle_screen_fade_blocked;
constexpr u32 kSlotMark = game_globals::battle_unread_sprite_slot_mark,
              kSkipGearHeights = game_globals::battle_camera_skip_gear_heights,
              kDebugger = game_globals::battle_sprite_for_debugger;
// A word of all ones here means that no monitor is present, and commands 68 and 69 then leave the
// debugger's sprite alone. Zero counts as present, which is why the table sets it to zero before
// each row.
constexpr u32 kMonitor = 0x80010000;
constexpr u32 kPendingHits = game_globals::battle_pending_hit_count,
              kEffectHits = game_globals::battle_effect_hit_count;
// One bit for each slot: 0x30 names slots 4 and 5. The camera and object script doubles log masks
// of the same form, so a command that adds the actor in slot 1 turns 0x30 into 0x32.
constexpr u32 kTargetMask = game_globals::battle_area_event_target_mask,
              kScriptSoundBank = game_globals::sprite_script_sound_bank;
constexpr u32 kWaveBank7 = game_globals::battle_wave_bank_7_loaded,
              kGearSoundSlots = game_globals::battle_gear_sound_played_slots,
              kHudHidden = game_globals::battle_turn_hud_hidden;
constexpr u32 kFadeBack = game_globals::battle_music_fade_back_pending,
              kMusicSeq = game_globals::battle_music_seq;
constexpr u32 kColumnRect = game_globals::battle_vram_column_rect,
              kGearPlaces = game_globals::battle_gear_image_places,
              kFileList = game_globals::battle_object_file_list;
constexpr u32 kFrameSkip = game_globals::sprite_frame_skip;
// Each point is three halves, and the two lie eight bytes apart. These are the points the camera
// is to reach; kViewEye and kViewTarget hold where the view is now, and the camera wait compares
// the two pairs.
constexpr u32 kCameraEye = kCamera + 4, kCameraTarget = kCamera + 12;

// Packs two coordinates into one logged argument, the first in the low half. Going through u16
// keeps a negative first value from spreading its sign into the second: pair(768, 256) is
// 0x01000300.
u32 pair(s32 a, s32 b) { return static_cast<u16>(a) | static_cast<u32>(static_cast<u16>(b)) << 16; }

// One little-endian value in module memory. The helpers take it apart into bytes from the lowest
// up, so pokes of different widths may name overlapping addresses, and a comparison can point at
// the single byte that differs.
struct Poke {
  u32 address;
  u8 width;  // 1, 2 or 4
  u32 value;
};

// One command with its whole effect. A byte that is not in the after list is expected unchanged,
// so a row must list each side effect of its command, and an empty list claims that the command
// writes nothing watched. The calls are compared in order and with their arguments.
struct Row {
  u32 command;
  std::vector<u8> operands;  // at A
  std::vector<Poke> before;
  std::vector<Poke> after;  // every other watched byte keeps its value
  std::vector<Call> calls;
  std::vector<Poke> ignored = {};  // bytes the row does not pin (the value is unused)
};

Poke b1(u32 a, u32 v) { return {a, 1, v}; }
Poke b2(u32 a, u32 v) { return {a, 2, v}; }
Poke b4(u32 a, u32 v) { return {a, 4, v}; }
// Lets a negative number stand in a poke's unsigned value: w(-200) is 0xFFFFFF38, the same 32
// bits.
u32 w(s32 v) { return static_cast<u32>(v); }

// The motion word of a sprite at normal speed. A row that pokes this word replaces all four bytes,
// so it has to OR its flags onto this value or it would wipe the divisor that the reset put there.
const u32 kNormalMotion = sp::kNormalDivisor;

// Builds the rows anew at each call; nothing is kept between calls. Turns count 4096 to the circle
// and positions and speeds are 16.16 fixed point, so 512 is an eighth of a turn and 5 << 16 is the
// coordinate 5. Commands that need more than one starting state have their further cases in the
// tests after the table.
std::vector<Row> rows() {
  const u32 motion = kNormalMotion;
  // As an example, row 39 has three parts (flags 3 << 2), 24 bytes apart, and operands 2 and 1.
  // Bit 15 of each palette word is dropped, then 2 + (1 << 6) = 0x42 is added: 0x8005 becomes
  // 0x0047, while 0x7FFF becomes 0x8041, the bit set again by the carry. The fourth part's 0x1234
  // must stay, which shows where the count ends.
  return {
      {0, {}, {}, {}, {}},
      {57, {}, {}, {}, {}},
      {108, {}, {}, {}, {}},
      {255, {}, {}, {}, {}},
      {8,
       {},
       {b4(R + kRendererEntries, kEntries), b4(kEntries, 0x01020304), b4(kEntries + 60, 7),
        b2(R + kRendererOffset, 0x0505)},
       {b4(S + sp::kFlags, 1u << 19), b4(kEntries, 0), b4(kEntries + 60, 0),
        b2(R + kRendererOffset, 0)},
       {}},
      {9,
       {},
       {b4(S + sp::kSpeedX, 100), b4(S + sp::kSpeedY, w(-200)), b4(S + sp::kSpeedZ, 300),
        b2(S + sp::kDirection, 1000)},
       {b4(S + sp::kSpeedX, w(-100)), b4(S + sp::kSpeedY, 200), b4(S + sp::kSpeedZ, w(-300)),
        b2(S + sp::kDirection, 3048)},
       {}},
      {10,
       {},
       {b4(S + sp::kSpeedX, 0x10000), b4(S + sp::kSpeedY, 0x10000)},
       {b2(R + 4, 512), b4(S + sp::kRender, kDirty)},
       {}},
      {11,
       {},
       {b4(S + sp::kSpeedX, 0x10000), b4(S + sp::kSpeedZ, w(-0x10000))},
       {b2(R + 0, 0xFE00), b4(S + sp::kRender, kDirty)},
       {}},
      {12,
       {},
       {b4(S + sp::kSpeedX, 0x10000), b4(S + sp::kSpeedZ, 0x10000), b2(R + 0, 77)},
       {b2(R + 0, 0), b2(R + 2, 0xFE00), b2(R + 4, 0), b4(S + sp::kRender, kDirty)},
       {}},
      {13,
       {64},
       {b4(S + sp::kSpeedX, 0x10000)},
       {b4(S + sp::kSpeedX, 0), b4(S + sp::kSpeedY, 0x10000)},
       {}},
      {14, {0x10}, {b2(S + sp::kDirection, 5)}, {b2(S + sp::kDirection, 256)}, {}},
      {15,
       {},
       {b4(S + sp::kMotion, motion | 0xC), b4(S + sp::kRender, 0x18 | 1),
        b2(S + sp::kDirection, 500)},
       {b4(S + sp::kMotion, motion), b4(S + sp::kRender, 1), b2(S + sp::kDirection, 0)},
       {}},
      {16,
       {},
       {b2(kViewTarget, 5), b2(kViewTarget + 2, w(-6)), b2(kViewTarget + 4, 7)},
       {b4(S + sp::kX, 5u << 16), b4(S + sp::kY, w(-6) << 16), b4(S + sp::kZ, 7u << 16)},
       {}},
      {17, {}, {}, {b1(kPaused, 1)}, {}},
      {18,
       {},
       {b1(kBuffer0 + kIsbg + 1, 1), b1(kBuffer0 + kIsbg + 2, 2), b1(kBuffer0 + kIsbg + 3, 3),
        b1(kBuffer1 + kIsbg + 1, 4), b1(kBuffer1 + kIsbg + 2, 5), b1(kBuffer1 + kIsbg + 3, 6)},
       {b1(kStageDrawingOff, 1), b1(kSavedColour, 1), b1(kSavedColour + 1, 2),
        b1(kSavedColour + 2, 3), b1(kBuffer0 + kIsbg, 1), b1(kBuffer0 + kIsbg + 1, 0),
        b1(kBuffer0 + kIsbg + 2, 0), b1(kBuffer0 + kIsbg + 3, 0), b1(kBuffer1 + kIsbg, 1),
        b1(kBuffer1 + kIsbg + 1, 0), b1(kBuffer1 + kIsbg + 2, 0), b1(kBuffer1 + kIsbg + 3, 0)},
       {}},
      {19, {}, {b1(kPaused, 1)}, {b1(kPaused, 0)}, {}},
      {20,
       {},
       {b1(kStageDrawingOff, 1), b1(kSavedFlag, 1), b1(kSavedColour, 7), b1(kSavedColour + 1, 8),
        b1(kSavedColour + 2, 9)},
       {b1(kStageDrawingOff, 0), b1(kBuffer0 + kIsbg, 1), b1(kBuffer0 + kIsbg + 1, 7),
        b1(kBuffer0 + kIsbg + 2, 8), b1(kBuffer0 + kIsbg + 3, 9), b1(kBuffer1 + kIsbg, 1),
        b1(kBuffer1 + kIsbg + 1, 7), b1(kBuffer1 + kIsbg + 2, 8), b1(kBuffer1 + kIsbg + 3, 9)},
       {}},
      {21, {}, {}, {b4(S + sp::kRender, 1u << 24)}, {}},
      {22, {}, {}, {b4(S + sp::kRender, 1u << 25)}, {}},
      {23,
       {0xC0},
       {b4(S + sp::kSpeedX, 256), b4(S + sp::kSpeedY, w(-1)), b4(S + sp::kSpeedZ, 3)},
       {b4(S + sp::kSpeedX, w(-256)), b4(S + sp::kSpeedY, 1), b4(S + sp::kSpeedZ, w(-3))},
       {}},
      {27,
       {},
       {b4(S + sp::kParent, Q), b4(Q + sp::kSpeedX, 1), b4(Q + sp::kSpeedY, 2),
        b4(Q + sp::kSpeedZ, 3)},
       {b4(S + sp::kSpeedX, 1), b4(S + sp::kSpeedY, 2), b4(S + sp::kSpeedZ, 3)},
       {}},
      // Straight along +z at the scalar speed: yaw -1024, the velocity all in z.
      {28,
       {},
       {b4(S + sp::kSpeed, 0x10000), b2(S + sp::kTargetZ, 100)},
       {b2(S + sp::kDirection, 0xFC00), b4(S + sp::kSpeedZ, 0x10000)},
       {}},
      {31,
       {},
       {b4(S + sp::kRender, (1u << 26) | 1), b2(S + sp::kGround, 99), b4(kGroundHeight, 7),
        b4(S + sp::kTriangle, 5)},
       {b4(S + sp::kRender, 1), b2(S + sp::kGround, 7), b4(S + sp::kTriangle, 0)},
       {}},
      {33, {1}, {b2(S + kUnit, 256)}, {b4(S + sp::kSpeedZ, 4096)}, {}},
      {34, {1}, {b2(S + kUnit, 256), b4(S + sp::kSpeedZ, 10)}, {b4(S + sp::kSpeedZ, 266)}, {}},
      {35,
       {},
       {b2(S + sp::kTargetZ, 100)},
       {b2(S + sp::kDirection, 3072)},
       {{kFacing, S, 3072, 0}}},
      {38, {5, 2}, {b4(kAreaSprites + 8, P)}, {}, {{kAnimate, P, 5, 0}}},
      {39,
       {2, 1},
       {b4(S + sp::kFlags, 3u << 2), b4(R + kPartList, kParts), b2(kParts + 12, 0x8005),
        b2(kParts + 36, 0x0041), b2(kParts + 60, 0x7FFF), b2(kParts + 84, 0x1234)},
       {b2(kParts + 12, 0x0047), b2(kParts + 36, 0x0083), b2(kParts + 60, 0x8041)},
       {}},
      {40, {1}, {b2(S + kUnit, 256)}, {b4(S + sp::kSpeedX, 256)}, {}},
      {41, {1}, {b2(S + kUnit, 256), b4(S + sp::kSpeedX, 4)}, {b4(S + sp::kSpeedX, 260)}, {}},
      {42, {1}, {b2(S + kUnit, 256)}, {b4(S + sp::kSpeedY, 4096)}, {}},
      {43, {1}, {b2(S + kUnit, 256), b4(S + sp::kSpeedY, 4)}, {b4(S + sp::kSpeedY, 260)}, {}},
      {45,
       {0x02, 0x00, 0x02, 0x01, 0x00, 0x80, 0xFF, 0xFF},
       {},
       {b4(S + sp::kX, 258u << 16), b4(S + sp::kY, 0x80000000u), b4(S + sp::kZ, 0xFFFF0000u)},
       {}},
      {46,
       {0x02, 0x00, 10, 0, 0xEC, 0xFF, 30, 0},
       {},
       {b2(S + sp::kTargetX, 10), b2(S + sp::kTargetY, w(-20)), b2(S + sp::kTargetZ, 30)},
       {}},
      {47, {}, {}, {b4(kRequest, S)}, {{kSingleAction, S, 0, 0}}},
      {48,
       {3},
       {b4(S + sp::kRender, 1), b4(R + kRendererEntries, kEntries), b1(kEntries + 24, 5),
        b1(kEntries + 25, 0xF9)},
       {b1(R + kRendererOffset, 5), b1(R + kRendererOffset + 1, 0xF9)},
       {}},
      {49, {}, {}, {}, {}},
      {50, {}, {}, {}, {}},
      {51, {6}, {b4(S + sp::kAnimations, 0x80030000)}, {}, {{kAnimate, S, 6, 0}}},
      {52, {16}, {b2(S + kUnit, 128), b4(kFrameSkip, 1)}, {b4(S + sp::kGravity, 128)}, {}},
      {53, {}, {}, {b4(S + sp::kRender, 1u << 27)}, {}},
      {54, {}, {b4(S + sp::kRender, (1u << 27) | 1)}, {b4(S + sp::kRender, 1)}, {}},
      {55, {}, {}, {b1(kUploadRequested, 1)}, {}},
      {56, {0x10, 0x00}, {}, {}, {{kImageList, A + 16, 0, 0}}},  // an empty list
      {59, {}, {}, {b4(S + sp::kRender, 1u << 29)}, {}},
      {60, {}, {b4(S + sp::kRender, (1u << 29) | 1)}, {b4(S + sp::kRender, 1)}, {}},
      {61,
       {},
       {b4(R + kPartList, kParts), b2(kParts + 10, 0x13), b1(kParts + 4, 40), b1(kParts + 5, 8),
        b2(kParts + 12, 0x7A02)},
       {},
       {}},  // its copies: the video memory test
      {62,
       {},
       {b4(kTargets, P), b4(kTargets + 4, Q), b2(kTargetCount, 2)},
       {b4(S + sp::kPartner, Q)},
       {}},
      {63, {}, {}, {b4(S + sp::kRender, 1u << 26)}, {}},
      {64, {8}, {b4(S + sp::kSpeedX, 0x10000), b2(S + sp::kTargetX, 100)}, {}, {}},
      {65,
       {},
       {b4(kActingSprite, Q), b4(Q + sp::kFrameBits, 1u << 30), b4(P + sp::kMotion, motion | 1)},
       {},
       {{kCameraMove, 0x12, 0, 0}}},
      {66, {}, {b4(S + sp::kMotion, motion | 1u << 5)}, {b4(S + sp::kMotion, motion)}, {}},
      {67, {}, {}, {b4(S + sp::kRender, 1u << 31)}, {}},
      {68, {}, {}, {b4(kDebugger, S)}, {}},
      {69, {}, {b4(kDebugger, S)}, {b4(kDebugger, 0)}, {}},
      {71, {1}, {b2(kTargetMask, 0x30)}, {}, {{kObjectOwnScript, 11, 0x30, 1}}},
      {72, {}, {}, {b4(S + sp::kFlags, 1)}, {}},
      {73, {0xFF}, {}, {b2(R + 0, 0xFFFF), b4(S + sp::kRender, kDirty)}, {}},
      {74, {5}, {b2(R + 2, 10)}, {b2(R + 2, 15), b4(S + sp::kRender, kDirty)}, {}},
      {75, {0xFB}, {b2(R + 4, 10)}, {b2(R + 4, 5), b4(S + sp::kRender, kDirty)}, {}},
      {76, {}, {}, {b4(S + sp::kFlags, 2)}, {}},
      {77,
       {7},
       {b4(S + kSoundBankMember, kVoice), b2(kVoice + 20, 3)},
       {},
       {{kStopSound, 0x30007, 0, 0}}},
      {78,
       {7},
       {b4(kScriptSoundBank, kScriptVoice), b2(kScriptVoice + 20, 5)},
       {},
       {{kStopSound, 0x50007, 0, 0}}},
      {79,
       {7},
       {b4(S + kSoundBankMember, kVoice), b2(kVoice + 20, 3)},
       {},
       {{kSoundSource, S, 0, 0}, {kPlayOnLastChannels, 0x30007, 0, 0}, {kSoundSource, 0, 0, 0}}},
      {80, {}, {b2(kPendingHits, 2)}, {b2(kPendingHits, 1), b2(S + sp::kCountdown, 1)}, {}},
      {81, {}, {}, {}, {{kFreeObject, 11, 0, 0}}},
      {82,
       {5, 2},
       {b4(S + kSoundBankMember, kVoice), b2(kVoice + 20, 3)},
       {},
       {{kSoundSource, S, 0, 0}, {kPlayOnChannel, 0x30005, 2, 0}, {kSoundSource, 0, 0, 0}}},
      {83,
       {},
       {b4(S + sp::kMotion, motion | 0xC), b4(S + sp::kRender, 0x18 | 1),
        b2(S + sp::kDirection, 500)},
       {b4(S + sp::kMotion, motion), b4(S + sp::kRender, 1)},
       {}},
      {85,
       {},
       {b4(kActingSprite, Q), b4(Q + sp::kFrameBits, 1u << 30), b2(kTargetMask, 0x30)},
       {},
       {{kCameraMove, 0x32, 0, 0}}},
      {86,
       {},
       {b1(kWaveBank7, 1), b1(kSlots + 2, 3), b4(kScriptSoundBank, kScriptVoice),
        b2(kScriptVoice + 20, 5)},
       {b2(kGearSoundSlots, 1)},
       {{kSoundSource, S, 0, 0}, {kPlaySound, 0x50000 + 85, 0, 0}, {kSoundSource, 0, 0, 0}}},
      {87, {}, {}, {}, {{kObjectDrawing, 1, 0, 0}}},
      {88, {}, {}, {}, {{kObjectDrawing, 0, 0, 0}}},
      {89, {}, {b1(kFadeBlocked, 1)}, {b1(kFadeBlocked, 0)}, {}},
      {90, {}, {}, {b1(kFadeBlocked, 1)}, {}},
      {91,
       {2, 0, 1, 0, 2, 0, 3, 0},
       {},
       {b2(R + kLightAngles, 1), b2(R + kLightAngles + 2, 2), b2(R + kLightAngles + 4, 3)},
       {}},
      {92,
       {2, 0, 1, 0, 2, 0, 3, 0},
       {},
       {b2(R + kLightColour, 1), b2(R + kLightColour + 2, 2), b2(R + kLightColour + 4, 3)},
       {}},
      {93,
       {2, 0, 1, 0, 2, 0, 0xFF, 0xFF},
       {b2(R + kLightAngles, 10), b2(R + kLightAngles + 2, 10), b2(R + kLightAngles + 4, 0)},
       {b2(R + kLightAngles, 11), b2(R + kLightAngles + 2, 12), b2(R + kLightAngles + 4, 0xFFFF)},
       {}},
      {94,
       {2, 0, 1, 0, 2, 0, 3, 0},
       {b2(R + kLightColour, 10), b2(R + kLightColour + 2, 10), b2(R + kLightColour + 4, 10)},
       {b2(R + kLightColour, 11), b2(R + kLightColour + 2, 12), b2(R + kLightColour + 4, 13)},
       {}},
      {95, {}, {}, {b1(kSlotMark, 1)}, {}},
      {96,
       {},
       {b4(S + sp::kMotion, motion | 3), b4(S + sp::kFrameBits, 3u << 30)},
       {b1(kSlotMark, 17)},
       {}},
      // Beside a partner right of its slot's home: the target lies four units further right.
      {97,
       {4},
       {b4(P + sp::kX, 50u << 16), b4(P + sp::kZ, 20u << 16), b2(kSlots + 10, 10),
        b2(S + sp::kGround, 3), b4(S + sp::kGravity, 0x4000), b4(S + sp::kSpeedY, w(-0x40000))},
       {b2(S + sp::kTargetX, 54), b2(S + sp::kTargetZ, 20)},
       {},
       {b4(S + sp::kX, 0), b4(S + sp::kY, 0), b4(S + sp::kZ, 0), b4(S + sp::kSpeedX, 0),
        b4(S + sp::kSpeedY, 0), b4(S + sp::kSpeedZ, 0), b4(S + sp::kSpeed, 0),
        b2(S + sp::kDirection, 0), b2(S + sp::kGround, 0), b4(S + sp::kTriangle, 0)}},
      {98, {}, {b4(S + sp::kFrameBits, 2u << 30)}, {}, {{kSlotResult, 2, 0, 0}}},
      {99,
       {},
       {b2(kModeRange, 513), b4(S + sp::kFlags, 0x1F01)},
       {b2(S + sp::kRate, 513), b4(S + sp::kFlags, 0x0301), b4(S + sp::kRender, kDirty)},
       {}},
      {100, {}, {b2(kModeRange, 512)}, {b4(S + sp::kB0, 0x80 | 1u << 9)}, {}},
      {101, {}, {b2(kTargetMask, 0x30)}, {}, {{kCameraMove, 0x30, 0, 0}}},
      {102, {}, {}, {b1(kSkipGearHeights, 1)}, {}},
      {103, {}, {b2(kCameraEye, 3), b2(kViewTarget, 3)}, {b2(S + sp::kCountdown, 1)}, {}},
      {104,
       {},
       {b4(S + sp::kMotion, motion | 1u << 31), b4(S + kResource, 0x1234)},
       {b4(S + sp::kB0, 0x80 | 1u << 10)},
       {{kBindResource, S, 0x1234, 0}}},
      {105,
       {},
       {b4(S + sp::kAnimations, 0x5678), b4(S + kResource, 0x1234),
        b4(S + sp::kB0, 0x80 | 1u << 10 | 1u << 9)},
       {},
       {{kBindResource, S, 0x1234, 0}}},
      {106,
       {},
       {b1(kFadeBack, 1), b4(kMusicSeq, 9)},
       {b1(kHudHidden, 1), b1(kFadeBack, 0)},
       {{kSeqFade, 9, 0, 120}}},
      {107,
       {},
       {b2(kGearPlaces, 10), b2(kGearPlaces + 2, 20), b2(kGearPlaces + 4, 30),
        b2(kGearPlaces + 6, 40), b2(kGearPlaces + 8, 50), b2(kGearPlaces + 10, 60)},
       {b2(kColumnRect, 512), b2(kColumnRect + 2, 256), b2(kColumnRect + 4, 64),
        b2(kColumnRect + 6, 256)},
       {}},
  };
}

class BattleSpriteCommands : public BattleSpriteCommandsTest {
 protected:
  // Zeroes every byte a row names, so that rows start alike.
  void clear(const std::vector<Row>& all) {
    // All rows are cleared, not just the one about to run, because a global left over from an
    // earlier row could change what a later command does. This also zeroes sprite members, so the
    // sprites have to be reset after it.
    for (const Row& r : all)
      for (const auto* list : {&r.before, &r.after, &r.ignored})
        for (const Poke& p : *list)
          for (u32 k = 0; k < p.width; ++k) set_byte(p.address + k, 0);
  }
  // Writes lowest byte first, matching the module's little-endian memory and the way the expected
  // bytes are taken apart in the table test.
  void poke(const Poke& p) {
    for (u32 k = 0; k < p.width; ++k) set_byte(p.address + k, static_cast<u8>(p.value >> 8 * k));
  }
  // Snapshots the three sprites, the first 84 bytes of the renderer and each address any row
  // names. A command is therefore also checked against the globals of the other commands: a stray
  // write to a byte that only another row mentions still fails. Keying by address makes
  // overlapping pokes collapse into one entry.
  std::map<u32, u8> watched(const std::vector<Row>& all) {
    std::map<u32, u8> out;
    for (const u32 base : {S, P, Q})
      for (u32 k = 0; k < sp::kBytes; ++k) out[base + k] = byte(base + k);
    for (u32 k = 0; k < 84; ++k) out[R + k] = byte(R + k);
    for (const Row& r : all)
      for (const auto* list : {&r.before, &r.after, &r.ignored})
        for (const Poke& p : *list)
          for (u32 k = 0; k < p.width; ++k) out[p.address + k] = byte(p.address + k);
    return out;
  }
};

// Runs each row from the same state and compares the watched bytes and the logged calls. The order
// of the preparation matters: clear first, then the sprite resets that put non-zero defaults back,
// then the renderer and partner links, and the row's own values last so that they win.
TEST_F(BattleSpriteCommands, EveryCommandTable) {
  const std::vector<Row> all = rows();
  // Taken once before the first row and compared after each one, so a block that a command leaves
  // allocated is reported under that command's trace and again under the rows after it.
  const auto heap_start = heap_layout();
  std::set<u32> seen;
  for (const Row& r : all) {
    SCOPED_TRACE("command " + std::to_string(r.command));
    // A second row for the same command would fail here. The set shows only that rows are unique,
    // not that each command number has one; the commands left out of the table are tested
    // separately.
    EXPECT_TRUE(seen.insert(r.command).second) << "one row a command";
    clear(all);
    reset_sprite(S);
    reset_sprite(P);
    reset_sprite(Q);
    set(S + sp::kRenderer, R);
    set(S + sp::kPartner, P);
    for (u32 k = 0; k < 84; ++k) set_byte(R + k, 0);
    set(kMonitor, 0);
    for (u32 k = 0; k < r.operands.size(); ++k) set_byte(A + k, r.operands[k]);
    for (const Poke& p : r.before) poke(p);
    // The snapshot has to follow the pokes and come before the command: it holds the row's
    // starting values, and the after list is then laid over it to give the full expected state.
    auto expected = watched(all);
    for (const Poke& p : r.after)
      for (u32 k = 0; k < p.width; ++k) expected[p.address + k] = static_cast<u8>(p.value >> 8 * k);
    // Bytes that a command writes but the row gives no value for. Row 97 starts a whole flight and
    // pins only the landing place, so its position, speed, heading and ground members are left out
    // of the comparison. They are still cleared between rows.
    std::set<u32> free_bytes;
    for (const Poke& p : r.ignored)
      for (u32 k = 0; k < p.width; ++k) free_bytes.insert(p.address + k);

    // Runs the command and compares what the doubles logged meanwhile. The vectors must agree in
    // length and order, so a sound played outside its pair of source calls fails even when each
    // call taken alone is right.
    EXPECT_EQ(command(r.command, A), r.calls);
    for (const auto& [address, value] : expected) {
      if (free_bytes.count(address) != 0) continue;
      EXPECT_EQ(byte(address), value) << std::hex << "at 0x" << address;
    }
    EXPECT_EQ(heap_layout(), heap_start) << "scratch blocks are freed";
  }
}

// Commands issued from scripts: the operand's address, the sound source around the effect, and
// the repeat onto the issuing opcode.
class IssuedCommands : public BattleSpriteCommandsTest {
 protected:
  static constexpr u32 B = kScriptBase;
  // Places the bytes, points the sprite at them and clears the countdown. Without the zero the
  // sprite would still be sleeping from an earlier wait and the next run would not reach the first
  // opcode.
  void script(std::initializer_list<u8> bytes) {
    put(B, bytes);
    set(S + sp::kScript, B);
    set_half(S + sp::kCountdown, 0);
  }
  // The opcodes' lengths are disc data: a command without operands is two bytes long.
  void two_byte_commands() { set_byte(game_globals::sprite_command_lengths + (0xC3 - 0x80), 2); }
};

// Commands 79 and 82 play through the sprite's own bank and name the sprite as the sound's source;
// 77 and 78 stop sounds and name none. Bank 3 on the sprite and bank 5 on the script make the
// source of each id visible: 0x30007 against 0x50007.
TEST_F(IssuedCommands, TheSoundSourceBracketsOnlyTheSpritesOwnSounds) {
  set(S + kSoundBankMember, kVoice);
  set_half(kVoice + 20, 3);
  set(kScriptSoundBank, kScriptVoice);
  set_half(kScriptVoice + 20, 5);
  script({0xC3, 79, 7, 0x40});
  run();
  EXPECT_EQ(log(), (std::vector<Call>{{kSoundSource, S, 0, 0},
                                      {kPlayOnLastChannels, 0x30007, 0, 0},
                                      {kSoundSource, 0, 0, 0}}));
  // The command takes three bytes, B to B + 2, and the 0x40 after it is read in the same run and
  // ends the frame, which leaves the script at B + 4.
  EXPECT_EQ(word(S + sp::kScript), B + 4) << "past the opcode, then the frame command";
  script({0xC3, 78, 7, 0x40});
  run();
  EXPECT_EQ(log(), (std::vector<Call>{{kStopSound, 0x50007, 0, 0}}));
  // Without a voice set nothing sounds, but the source is still named and cleared.
  set(S + kSoundBankMember, 0);
  EXPECT_EQ(command(82, A), (std::vector<Call>{{kSoundSource, S, 0, 0}, {kSoundSource, 0, 0, 0}}));
  EXPECT_EQ(command(77, A), std::vector<Call>{});
}

// The operand byte 0x85 names a variable instead of a value, and the command gets the variable's
// address as its operand pointer. The block offset 2 is then counted from the variable, so the
// coordinates are read from kFramesArea + 7.
TEST_F(IssuedCommands, AVariableOperandHandsTheVariablesAddress) {
  // Variable 0x85 is byte 5 of the frames area: the position block two bytes after it.
  put(kFramesArea + 5, {0x02, 0x00, 0x02, 0x01, 0x00, 0x80, 0xFF, 0xFF});
  script({0xE8, 45, 0x85, 0x40});
  run();
  EXPECT_EQ(word(S + sp::kX), 258u << 16);
  EXPECT_EQ(word(S + sp::kY), 0x80000000u);
  EXPECT_EQ(word(S + sp::kZ), 0xFFFF0000u);
}

// Shows that the offset is signed and counted from the operand itself. The block from A - 2 holds
// 5, -2 and 9, where the middle half is the offset word at A read a second time as y.
TEST_F(IssuedCommands, ABlockOffsetCanLieBeforeTheOperand) {
  // Offset -2: the block starts two bytes before the operand and covers the offset itself.
  put(A - 2, {0x05, 0x00, 0xFE, 0xFF, 0x09, 0x00});
  command(45, A);
  EXPECT_EQ(sword(S + sp::kX), 5 << 16);
  EXPECT_EQ(sword(S + sp::kY), -2 << 16);
  EXPECT_EQ(sword(S + sp::kZ), 9 << 16);
}

// The hits run 2, 1, 0. Two runs consume one each and move past the command; the third finds none,
// leaves the count at zero instead of wrapping it, and puts the script back on B so that the same
// opcode is tried again next frame.
TEST_F(IssuedCommands, AWaitForHitsTakesOneHitARunAndRepeatsWithoutOne) {
  two_byte_commands();
  set_half(kPendingHits, 2);
  const struct { u32 pending_after, script_after; } runs[] = {{1, B + 2}, {0, B + 2}, {0, B}};
  for (const auto& r : runs) {
    // The script is written afresh for each run so that each starts at B with no sleep left; the
    // hit count is deliberately carried over from the run before.
    script({0xC3, 80, 0x40});
    run();
    EXPECT_EQ(half(kPendingHits), r.pending_after);
    EXPECT_EQ(word(S + sp::kScript), r.script_after);
    EXPECT_EQ(countdown(), 1u) << "a frame's sleep also on the run that goes on";
  }
}

// Both points have to be nearer than four units in a straight line, and exactly four still waits.
// The cases tell this from simpler rules: (2, 2, 2) has length 3.46 and passes although its parts
// add up to 6, while (3, 3, 0) has length 4.24 and waits although each part is under 4.
TEST_F(IssuedCommands, AWaitForTheCameraHoldsUntilBothPointsAreWithinFourUnits) {
  two_byte_commands();
  struct Case {
    s16 eye[3], target[3];  // wanted minus current
    bool repeats;
  };
  const Case cases[] = {
      {{3, 0, 0}, {0, 3, 0}, false},   {{4, 0, 0}, {0, 0, 0}, true}, {{0, 0, 0}, {0, 0, -4}, true},
      {{2, 2, 2}, {-2, 2, -2}, false}, {{3, 3, 0}, {0, 0, 0}, true}, {{-3, 0, 0}, {3, -3, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.eye[0]) + "," + std::to_string(c.target[2]));
    // The view stands at 100 and -50 on each axis and the wanted points lie at the case's offsets
    // from it. Starting away from zero keeps a command that looks at only one of the two points
    // from passing.
    for (u32 k = 0; k < 3; ++k) {
      set_half(kViewEye + 2 * k, 100);
      set_half(kViewTarget + 2 * k, static_cast<u16>(-50));
      set_half(kCameraEye + 2 * k, static_cast<u16>(100 + c.eye[k]));
      set_half(kCameraTarget + 2 * k, static_cast<u16>(-50 + c.target[k]));
    }
    script({0xC3, 103, 0x40});
    run();
    EXPECT_EQ(word(S + sp::kScript), c.repeats ? B : B + 2);
    EXPECT_EQ(countdown(), 1u);
  }
}

// A sprite script through the battle interpreter, frame by frame, with opcodes of three lengths:
// it loads the effect object's files, builds object 11 and runs its scripts on the actor and
// the targets, waits for two hits and for the camera, sounds and stops its own sound with
// itself named, frees the object and ends. The heap ends as it started once the file blocks
// (the object's own business) go.
TEST_F(IssuedCommands, AnEffectObjectsScriptFromLoadToFree) {
  set_byte(game_globals::sprite_command_lengths + (0xC3 - 0x80), 2);
  set_byte(game_globals::sprite_command_lengths + (0xEC - 0x80), 3);
  set_byte(game_globals::sprite_command_lengths + (0xF9 - 0x80), 4);
  set(kFileSizeBase, 0x200);
  set(kSelectedGroup, 12);
  set(kSelectedSub, 2);
  set(kActingSprite, S);  // the sprite acts itself, from slot 0
  set_half(kTargetMask, 0x0030);
  set(S + kSoundBankMember, kVoice);
  set_half(kVoice + 20, 3);
  // Puts the wanted eye 40 units from the view on each axis, far outside the camera wait's limit,
  // so the script stops at B + 14 until a frame settles the view.
  for (u32 k = 0; k < 3; ++k) {
    set_half(kCameraEye + 2 * k, 40);
    set_half(kViewEye + 2 * k, 0);
  }
  const auto start = heap_layout();
  // The opcodes differ in how many bytes they carry: 0xC3 only the command number, 0xEC one
  // operand and 0xF9 two. The offsets in the margin follow from those lengths, and the frames
  // below expect the script to rest on them, so inserting a command shifts the later ones.
  script({0xEC, 70,  3,     // B + 0: files 7 and 8
          0xF9, 71,  2, 0,  // B + 3: build the object, its script 2 on the actor
          0xEC, 71,  1,     // B + 7: its script 1 on the targets
          0xC3, 80,         // B + 10: a hit
          0xC3, 80,         // B + 12: another
          0xC3, 103,        // B + 14: the camera
          0xF9, 82,  5, 1,  // B + 16: its own sound 5 on channel 1
          0xEC, 77,  5,     // B + 20: stopped
          0xC3, 81,         // B + 23: object 11 freed
          0x8E});           // B + 25: the end
  struct Frame {
    u16 hits;     // signalled before the frame
    bool settle;  // the view reaches the camera before the frame
    u32 script_after;
    std::vector<u32> routines;
  };
  // The first frame runs through the load and both object scripts and rests at B + 10 because no
  // hit is there. The two hits of frame 3 are spent one a frame, in frames 3 and 4, since a
  // successful wait also sleeps. Frame 5 waits for the camera, frame 6 passes it, and frame 7 runs
  // the rest and leaves a script pointer of 0.
  const Frame frames[] = {
      {0,
       false,
       B + 10,
       {kSelectDirectory, kReadFileList, kSelectDirectory, kCreateObject, kObjectOwnScript,
        kObjectOwnScript}},
      {0, false, B + 10, {}},
      {2, false, B + 12, {}},
      {0, false, B + 14, {}},
      {0, false, B + 14, {}},
      {0, true, B + 16, {}},
      {0, true, 0, {kSoundSource, kPlayOnChannel, kSoundSource, kStopSound, kFreeObject}},
  };
  u32 n = 0;
  for (const Frame& f : frames) {
    SCOPED_TRACE(++n);
    // New hits are added to those still waiting. Setting the count instead would throw away the
    // second hit before frame 4 could use it.
    set_half(kPendingHits, static_cast<u16>(half(kPendingHits) + f.hits));
    if (f.settle)
      for (u32 k = 0; k < 3; ++k) set_half(kViewEye + 2 * k, 40);
    // The waits leave a countdown of 1, so it is cleared by hand to let each pass of the loop
    // reach the script instead of sleeping.
    set_half(S + sp::kCountdown, 0);
    run();
    EXPECT_EQ(word(S + sp::kScript), f.script_after);
    std::vector<u32> routines;
    for (const Call& c : log()) routines.push_back(c.routine);
    EXPECT_EQ(routines, f.routines);
    // The masks come from different places: script 2 goes to the actor, slot 0, so its mask is 1
    // << 0, and script 1 goes to the slots in the target mask, 0x30. Calls 0 to 3 are the loading
    // of the files and the creation of the object.
    if (n == 1) {
      const auto calls = log();
      EXPECT_EQ(calls[4], (Call{kObjectOwnScript, 11, 0x1, 2}));
      EXPECT_EQ(calls[5], (Call{kObjectOwnScript, 11, 0x30, 1}));
    }
    if (n == 7) {
      EXPECT_EQ(log()[0], (Call{kSoundSource, S, 0, 0}));
      EXPECT_EQ(log()[1], (Call{kPlayOnChannel, 0x30005, 1, 0}));
      EXPECT_EQ(log()[3], (Call{kStopSound, 0x30005, 0, 0}));
    }
  }
  EXPECT_EQ(half(kPendingHits), 0u);
  // The list has eight bytes an entry, the file number at +0 and the block's address at +4.
  // Operand 3 chose files 2 x 3 + 1 = 7 and 8. The list has to be freed last, because the
  // addresses of the other two blocks are read out of it.
  const u32 list = word(kFileList);
  EXPECT_EQ(half(list), 7u);
  EXPECT_EQ(half(list + 8), 8u);
  call(kHeapFreeEntry, {word(list + 4)});
  call(kHeapFreeEntry, {word(list + 12)});
  call(kHeapFreeEntry, {list});
  EXPECT_EQ(heap_layout(), start);
}

using MotionCommands = BattleSpriteCommandsTest;

// Each reversal negates the three speeds and adds 2048 to the heading. From 0x7000 two of them
// give 0x8000, which a command that kept headings below 4096 would have turned into 0.
TEST_F(MotionCommands, ReversingTwiceRestoresTheVelocityAndTurnsAWholeTurn) {
  set(S + sp::kSpeedX, 5);
  set(S + sp::kSpeedY, w(-6));
  set(S + sp::kSpeedZ, 0x10000);
  set_half(S + sp::kDirection, 0x7000);
  command(9, A);
  command(9, A);
  EXPECT_EQ(sword(S + sp::kSpeedX), 5);
  EXPECT_EQ(sword(S + sp::kSpeedY), -6);
  EXPECT_EQ(sword(S + sp::kSpeedZ), 0x10000);
  EXPECT_EQ(half(S + sp::kDirection), 0x8000u) << "16-bit wrap, no masking to a turn";
}

// The operand is a factor in 64ths: 64 keeps the speed and -64 reverses it. Quotients drop their
// fraction, so 32 x -5 / 64 = -2.5 gives -2. The last case fits a product of four times the
// operand divided by 256: 8 x 0x10000000 is 0x80000000, negative in 32 bits, and over 256 that is
// -0x800000.
TEST_F(MotionCommands, VelocityScalesRoundTowardZero) {
  struct Case {
    s8 b;
    s32 before, after;
  };
  const Case cases[] = {
      {64, 1000, 1000}, {64, -7, -7}, {-64, 1000, -1000},
      {-64, -3, 3},     {1, -1, 0},   {1, 255, 3},
      {1, -255, -3},    {32, -5, -2}, {2, 0x10000000, -0x800000}};  // the product wraps at 32 bits
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.b) + " " + std::to_string(c.before));
    for (const u32 m : {sp::kSpeedX, sp::kSpeedY, sp::kSpeedZ}) set(S + m, w(c.before));
    put(A, {static_cast<u8>(c.b)});
    command(23, A);
    for (const u32 m : {sp::kSpeedX, sp::kSpeedY, sp::kSpeedZ}) EXPECT_EQ(sword(S + m), c.after);
  }
}

// The operand times the unit is divided by 256, dropping the fraction, and then scaled: 3 x 100 /
// 256 is 1, which command 42 makes 4096. So -1 x 255 gives 0, not a small negative speed. Commands
// 40, 42 and 33 replace the old speed of 9; 41, 43 and 34 add to it, and 1 x 256 gives 265 there.
TEST_F(MotionCommands, AxisVelocitiesFromAScriptByteAndTheSpritesUnit) {
  struct Case {
    u32 command;
    s8 b;
    s16 unit;
    u32 member;
    s32 before, after;
  };
  const Case cases[] = {
      {40, 1, 256, sp::kSpeedX, 9, 256},
      {42, 1, 256, sp::kSpeedY, 9, 4096},
      {33, 1, 256, sp::kSpeedZ, 9, 4096},
      {41, 1, 256, sp::kSpeedX, 9, 265},
      {43, 1, 256, sp::kSpeedY, 9, 265},
      {34, 1, 256, sp::kSpeedZ, 9, 265},
      {40, -1, 1, sp::kSpeedX, 9, 0},
      {42, -1, 255, sp::kSpeedY, 9, 0},
      {40, -1, 256, sp::kSpeedX, 9, -256},
      {42, 3, 100, sp::kSpeedY, 0, 4096},
      {40, -128, 4096, sp::kSpeedX, 0, -128 * 16 * 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " " + std::to_string(c.b) + " " +
                 std::to_string(c.unit));
    reset_sprite(S);
    set_half(S + kUnit, static_cast<u16>(c.unit));
    set(S + c.member, w(c.before));
    put(A, {static_cast<u8>(c.b)});
    command(c.command, A);
    EXPECT_EQ(sword(S + c.member), c.after);
  }
}

// With no speed along x the yaw can only be a quarter turn either way: 0xFC00 is -1024, toward +z,
// and 0x0400 is +1024, toward -z. A depth speed of exactly zero is treated like a positive one, so
// a sprite at rest still gets a definite yaw.
TEST_F(MotionCommands, FacingTheVelocityTakesASmallDepthAsFour) {
  // Straight up the x axis' zero: the yaw answers the depth's sign alone.
  struct Case {
    s32 speed_z;
    u16 yaw;
  };
  for (const Case c : {Case{100, 0xFC00}, {-100, 0x0400}, {0x10000, 0xFC00}, {0, 0xFC00}}) {
    SCOPED_TRACE(c.speed_z);
    set(S + sp::kSpeedX, 0);
    set(S + sp::kSpeedZ, w(c.speed_z));
    command(12, A);
    EXPECT_EQ(half(R + 2), c.yaw);
  }
}

// The sprite's position and its target are both zero after the reset, so there is no direction to
// aim in. The yaw comes out as 0 and the full scalar speed goes into x; the sprite does not stop.
// The heading of 99 beforehand shows that it is really overwritten.
TEST_F(MotionCommands, AimingAtItsOwnPlaceFliesAlongX) {
  set(S + sp::kSpeed, 0x10000);
  set_half(S + sp::kDirection, 99);
  command(28, A);
  EXPECT_EQ(half(S + sp::kDirection), 0u);
  EXPECT_EQ(sword(S + sp::kSpeedX), 0x10000);
  EXPECT_EQ(sword(S + sp::kSpeedY), 0);
  EXPECT_EQ(sword(S + sp::kSpeedZ), 0);
}

// The operand is a turning limit in steps of four: 16 allows 64 units of 4096 and 255 allows 1020.
// A target an eighth of a turn away, 512, is therefore approached by 64 in one case and reached at
// once in the other. The sprite starts along +x, so the new yaw is also the amount turned.
TEST_F(MotionCommands, SteeringTurnsAtMostTheLimitAndKeepsTheSpeed) {
  struct Case {
    u8 n;
    s16 target_x, target_z;
    double yaw;  // of the new velocity, 4096 a turn, counted as ratan2 counts (toward +z)
  };
  const Case cases[] = {
      {0, 0, 100, 0},        // no turn at all
      {0, -100, 0, 0},       // straight behind, still none
      {16, -100, 0, 64},     // behind: -2048 clamps to -64, the yaw grows by 64
      {16, 100, 100, 64},    // an eighth turn away: one step of 64
      {255, 100, 100, 512},  // within the limit: straight at the target
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " " + std::to_string(c.target_x));
    reset_sprite(S);
    set(S + sp::kRenderer, R);
    set(S + sp::kSpeedX, 0x10000);
    set_half(S + sp::kTargetX, static_cast<u16>(c.target_x));
    set_half(S + sp::kTargetZ, static_cast<u16>(c.target_z));
    put(A, {c.n});
    command(64, A);
    // Doubles are needed because the squares do not fit: 65536 squared is 2 to the 32nd. The speed
    // may differ by 512, under one percent, since rebuilding a velocity from an angle in fixed
    // point loses a little.
    const double x = sword(S + sp::kSpeedX), y = sword(S + sp::kSpeedY), z = sword(S + sp::kSpeedZ);
    EXPECT_NEAR(std::atan2(z, x) * 4096 / (2 * M_PI), c.yaw, 1.0);
    EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 65536, 512) << "the speed is kept";
    EXPECT_EQ(y, 0);
  }
}

TEST_F(MotionCommands, JumpingBesideThePartnerPicksTheSideFromItsSlotsHome) {
  struct Case {
    s16 partner_x, home_x;
    bool mirror;
    s8 k;
    s16 scale;
    s16 target_x;
  };
  const Case cases[] = {
      {50, 10, false, -1, 4096, 49}, {50, 10, false, 4, 4096, 54}, {10, 10, false, 4, 4096, 6},
      {10, 10, true, 4, 4096, 14},   {50, -5, false, 4, 4096, 46}, {-20, 10, false, 4, 4096, -24},
      {50, 10, false, -3, 2048, 49}, {50, 10, false, 3, 2048, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.partner_x) + " " + std::to_string(c.home_x) + " " +
                 std::to_string(c.k));
    reset_sprite(S);
    reset_sprite(P);
    set(S + sp::kRenderer, R);
    set(S + sp::kPartner, P);
    set(P + sp::kMotion, kNormalMotion | 1);  // slot 4
    set(P + sp::kX, static_cast<u32>(c.partner_x) << 16);
    set(P + sp::kZ, 20u << 16);
    // The home must be written to the partner's slot, not the sprite's. The partner's motion bit
    // above puts it in slot 4, so this is the half at 4 x 28 + 10 = 122 bytes into the slots.
    set_half(kSlots + 4 * kSlotBytes + 10, static_cast<u16>(c.home_x));
    if (c.mirror) set(S + sp::kMotion, kNormalMotion | 4);
    set_half(S + sp::kScale, static_cast<u16>(c.scale));
    set(S + sp::kGravity, 0x4000);
    set(S + sp::kSpeedY, w(-0x40000));
    put(A, {static_cast<u8>(c.k)});
    command(97, A);
    EXPECT_EQ(shalf(S + sp::kTargetX), c.target_x);
    EXPECT_EQ(shalf(S + sp::kTargetZ), 20);
    EXPECT_EQ(shalf(S + sp::kTargetY), 0);
  }
}

using DisplayCommands = BattleSpriteCommandsTest;

TEST_F(DisplayCommands, StageDrawingOnRestoresWhatTheFirstOffSaved) {
  // Reads a buffer's background flag together with its colour, since off and on change the four
  // bytes as one setting.
  const auto background = [&](u32 buffer) {
    return std::vector<u8>{byte(buffer + kIsbg), byte(buffer + kIsbg + 1), byte(buffer + kIsbg + 2),
                           byte(buffer + kIsbg + 3)};
  };
  // The buffers start with different flags and colours so that it shows which one is saved: after
  // off and on, both hold the first one's 0, 10, 20, 30, and the 1, 40, 50, 60 of the second are
  // gone.
  put(kBuffer0 + kIsbg, {0, 10, 20, 30});
  put(kBuffer1 + kIsbg, {1, 40, 50, 60});
  command(18, A);
  EXPECT_EQ(background(kBuffer0), (std::vector<u8>{1, 0, 0, 0}));
  EXPECT_EQ(background(kBuffer1), (std::vector<u8>{1, 0, 0, 0}));
  EXPECT_EQ(byte(kStageDrawingOff), 1);
  command(20, A);
  EXPECT_EQ(background(kBuffer0), (std::vector<u8>{0, 10, 20, 30}));
  EXPECT_EQ(background(kBuffer1), (std::vector<u8>{0, 10, 20, 30})) << "buffer 0's settings";
  EXPECT_EQ(byte(kStageDrawingOff), 0);
  // Off twice saves the black of the first: on then keeps black.
  command(18, A);
  command(18, A);
  command(20, A);
  EXPECT_EQ(background(kBuffer0), (std::vector<u8>{1, 0, 0, 0}));
  EXPECT_EQ(background(kBuffer1), (std::vector<u8>{1, 0, 0, 0}));
}

// The renderer, its anchor list and the animations may each be null, and the command must then
// leave the draw offset at 0x0303. Command 48 takes an anchor only when the kind in the render
// word is 1, and only from the first eight: operand 1 reads the pair at +8 and gives 0xF906,
// operand 8 is past the end.
TEST_F(DisplayCommands, OptionalPartsOfTheSpriteAreTestedFirst) {
  struct Case {
    const char* what;
    u32 command;
    u32 renderer, entries, render, animations;
    u8 operand;
    u32 offset_after;  // the renderer's draw offset, x | y << 8
    size_t animations_started;
  };
  const Case cases[] = {
      {"8 without a renderer", 8, 0, kEntries, 1, 0, 0, 0x0303, 0},
      {"8 without anchors", 8, R, 0, 1, 0, 0, 0x0303, 0},
      {"8 with both", 8, R, kEntries, 1, 0, 0, 0, 0},
      {"48 on two sides", 48, R, kEntries, 2, 0, 1, 0x0303, 0},
      {"48 on no sides", 48, R, kEntries, 0, 0, 1, 0x0303, 0},
      {"48 past the anchors", 48, R, kEntries, 1, 0, 8, 0x0303, 0},
      {"48 on parts", 48, R, kEntries, 1, 0, 1, 0xF906, 0},
      {"51 without animations", 51, R, kEntries, 1, 0, 1, 0x0303, 0},
      {"51 with animations", 51, R, kEntries, 1, 0x80030000, 1, 0x0303, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_sprite(S);
    set(S + sp::kRenderer, c.renderer);
    set(S + sp::kRender, c.render);
    set(S + sp::kAnimations, c.animations);
    set(R + kRendererEntries, c.entries);
    set_half(R + kRendererOffset, 0x0303);
    put(kEntries + 8, {6, 0xF9});
    put(A, {c.operand});
    const auto calls = command(c.command, A);
    EXPECT_EQ(half(R + kRendererOffset), c.offset_after);
    // Command 8 sets this flag in each of its cases, with or without a renderer, so the flag does
    // not tell whether an offset was actually cleared.
    if (c.command == 8) {
      EXPECT_EQ(word(S + sp::kFlags), 1u << 19);
    }
    EXPECT_EQ(calls.size(), c.animations_started);
  }
}

// There are eleven slot pointers, 0 to 10. Slot 11 is given a real sprite on purpose: were it
// null, the check for an empty slot would hide a missing check of the range.
TEST_F(DisplayCommands, ASlotSpriteIsAnimatedOnlyWhenTheSlotHasOne) {
  set(kAreaSprites + 4 * 10, P);
  set(kAreaSprites + 4 * 3, 0);
  set(kAreaSprites + 4 * 11, Q);  // the word after the slot sprites
  // The comma expression writes the operands and then yields their address, so the bytes are in
  // place before the command is called.
  EXPECT_EQ(command(38, (put(A, {7, 10}), A)), (std::vector<Call>{{kAnimate, P, 7, 0}}));
  EXPECT_EQ(command(38, (put(A, {7, 3}), A)), std::vector<Call>{}) << "an empty slot";
  EXPECT_EQ(command(38, (put(A, {7, 11}), A)), std::vector<Call>{}) << "past the slots";
}

// Sets an offset of (1, 2) before each command, so a command that did nothing would be noticed.
// Both centre the picture at x 160 and differ only in y.
TEST_F(DisplayCommands, GeometryOffsets) {
  constexpr u32 kOut = 0x80021F00;
  for (const auto& [number, y] : {std::pair{49u, 112}, std::pair{50u, 164}}) {
    call(kSetGeomOffset, {1, 2});
    command(number, A);
    call(kReadGeomOffset, {kOut, kOut + 4});
    EXPECT_EQ(sword(kOut), 160);
    EXPECT_EQ(sword(kOut + 4), y);
  }
}

using StateCommands = BattleSpriteCommandsTest;

// A rate is taken only from a range above 512 as a signed number: 512 is just too small and 0xFFFF
// counts as -1. When it is taken, the flags' bits 8 to 12 become 3, so 0x1C05 turns into 0x0305,
// and the sprite is marked dirty. Command 100 also sets bit 9 of kB0, 0x80 to 0x280, whether or
// not a rate is taken.
TEST_F(StateCommands, RateFromTheCameraRange) {
  struct Case {
    u32 command;
    u16 range;
    u16 rate;
    u32 flags, b0;
    bool dirty;
  };
  const Case cases[] = {
      {99, 512, 0, 0x1C05, 0x80, false},      {99, 513, 513, 0x0305, 0x80, true},
      {99, 0xFFFF, 0, 0x1C05, 0x80, false},   {100, 400, 0, 0x1C05, 0x280, false},
      {100, 2000, 2000, 0x0305, 0x280, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " " + std::to_string(c.range));
    reset_sprite(S);
    set(S + sp::kRenderer, R);
    set(S + sp::kFlags, 0x1C05);
    set_half(kModeRange, c.range);
    command(c.command, A);
    EXPECT_EQ(half(S + sp::kRate), c.rate);
    EXPECT_EQ(word(S + sp::kFlags), c.flags);
    EXPECT_EQ(word(S + sp::kB0), c.b0);
    EXPECT_EQ((word(S + sp::kRender) & kDirty) != 0, c.dirty);
  }
}

// With the word all ones neither command may touch the debugger's sprite, neither setting nor
// clearing it, so 0x1234 has to survive both. With any other value tried here, 68 stores the
// sprite and 69 clears it.
TEST_F(StateCommands, TheMonitorsSpriteOnlyWithAMonitor) {
  set(kMonitor, 0xFFFFFFFF);
  set(kDebugger, 0x1234);
  command(68, A);
  EXPECT_EQ(word(kDebugger), 0x1234u);
  command(69, A);
  EXPECT_EQ(word(kDebugger), 0x1234u);
  set(kMonitor, 7);
  command(68, A);
  EXPECT_EQ(word(kDebugger), S);
  command(69, A);
  EXPECT_EQ(word(kDebugger), 0u);
}

// Command 104 chooses by bit 31 of the motion word, binding the resource member if it is set and
// the animations if not, and records the choice in bit 10 of kB0. Command 105 binds again by that
// record alone.
TEST_F(StateCommands, RebindingBindsTheResourceChosenLast) {
  set(S + sp::kAnimations, 0xA000);
  set(S + kResource, 0xB000);
  for (const bool alternate : {false, true}) {
    SCOPED_TRACE(alternate);
    set(S + sp::kMotion, kNormalMotion | (alternate ? 1u << 31 : 0));
    set(S + sp::kB0, alternate ? 0x80 : 0x80 | 1u << 10);
    const u32 bound = alternate ? 0xB000 : 0xA000, b0 = alternate ? 0x480 : 0x80;
    EXPECT_EQ(command(104, A), (std::vector<Call>{{kBindResource, S, bound, 0}}));
    EXPECT_EQ(word(S + sp::kB0), b0);
    set(S + sp::kMotion, kNormalMotion | (alternate ? 0 : 1u << 31));  // 105 ignores it
    EXPECT_EQ(command(105, A), (std::vector<Call>{{kBindResource, S, bound, 0}}));
    EXPECT_EQ(word(S + sp::kB0), b0);
  }
}

// Each command must test for the renderer before writing. The turns and lights lie within the
// first 82 bytes of a renderer, so the 96 bytes checked at the start of RAM cover wherever a write
// through null would land. The render word must not be marked dirty either.
TEST_F(StateCommands, RendererTurnsAndLightsWithoutARendererChangeNothing) {
  set(S + sp::kRenderer, 0);
  put(A, {2, 0, 1, 0, 2, 0, 3, 0});
  for (const u32 number : {73u, 74u, 75u, 91u, 92u, 93u, 94u}) {
    SCOPED_TRACE(number);
    command(number, A);
    EXPECT_EQ(word(S + sp::kRender), 0u);
    // A null renderer's members fold onto the start of RAM: nothing is written there.
    for (u32 k = 0; k < 96; ++k) EXPECT_EQ(byte(0x80000000 + k), 0) << k;
  }
}

using SoundCommands = BattleSpriteCommandsTest;

// The slot's kind picks the sound effect and a bit for each slot remembers that it has sounded:
// slots 0, 1, 4 and 9 together leave 1 + 2 + 0x10 + 0x200 = 0x0213. The source is named and
// cleared even when nothing plays, so silence still logs two calls.
TEST_F(SoundCommands, EachSlotSoundsItsGearOnce) {
  set(kScriptSoundBank, kScriptVoice);
  set_half(kScriptVoice + 20, 5);
  set_byte(kWaveBank7, 1);
  const struct {
    u32 slot;
    u8 kind;
    u32 effect;
  } slots[] = {{0, 8, 97}, {1, 3, 85}, {4, 9, 84}, {9, 10, 88}};
  for (const auto& s : slots) set_byte(kSlots + s.slot * kSlotBytes + 2, s.kind);
  for (const auto& s : slots) {
    SCOPED_TRACE(s.slot);
    set(Q + sp::kMotion, kNormalMotion | s.slot >> 2);
    set(Q + sp::kFrameBits, (s.slot & 3) << 30);
    const std::vector<Call> once{
        {kSoundSource, Q, 0, 0}, {kPlaySound, 0x50000 + s.effect, 0, 0}, {kSoundSource, 0, 0, 0}};
    EXPECT_EQ(command(86, A, Q), once);
    EXPECT_EQ(command(86, A, Q),
              (std::vector<Call>{{kSoundSource, Q, 0, 0}, {kSoundSource, 0, 0, 0}}))
        << "the second time is silent";
  }
  EXPECT_EQ(half(kGearSoundSlots), 0x0213u);
  // The marks are cleared first so that the missing wave bank is the only reason left for silence.
  // The marks then stay clear: a sound that could not play does not use up the slot's turn.
  set_half(kGearSoundSlots, 0);
  set_byte(kWaveBank7, 0);
  EXPECT_EQ(command(86, A, Q).size(), 2u) << "no wave bank 7: no sound";
  EXPECT_EQ(half(kGearSoundSlots), 0u);
}

// The actor sits in slot 1. With 0x32 its bit is already among the targets and commands 85 and 101
// must frame the same slots; with 0x30 only 85 adds it. The bit is ORed in, since adding 2 to 0x32
// would name other slots.
TEST_F(SoundCommands, FramingTheTargetsAndTheActorWhenTheActorIsATarget) {
  set(kActingSprite, Q);
  set(Q + sp::kFrameBits, 1u << 30);
  set_half(kTargetMask, 0x0032);
  EXPECT_EQ(command(85, A), command(101, A));
  set_half(kTargetMask, 0x0030);
  EXPECT_EQ(command(85, A), (std::vector<Call>{{kCameraMove, 0x32, 0, 0}}));
}

using ObjectCommands = BattleSpriteCommandsTest;

// Operand n selects files 2n + 1 and 2n + 2. The directory is switched to 40 for the read and then
// back to the one that was selected, 12 and 2. Starting a new effect also drops both hit counts,
// so hits left from an earlier one cannot satisfy its first wait.
TEST_F(ObjectCommands, LoadingTheEffectObjectsFilesListsTwoBlocksOfTheirSizes) {
  set(kFileSizeBase, 0x100);
  set(kSelectedGroup, 12);
  set(kSelectedSub, 2);
  for (const auto& [n, first] : {std::pair{0u, 1u}, std::pair{3u, 7u}}) {
    SCOPED_TRACE(n);
    const auto start = heap_layout();
    set_half(kPendingHits, 5);
    set_half(kEffectHits, 6);
    put(A, {static_cast<u8>(n)});
    const auto calls = command(70, A);
    const u32 list = word(kFileList);
    EXPECT_EQ(calls, (std::vector<Call>{{kSelectDirectory, 40, 0, 0},
                                        {kReadFileList, list, 0, 0},
                                        {kSelectDirectory, 12, 2, 0}}));
    for (u32 k = 0; k < 2; ++k) {
      EXPECT_EQ(half(list + 8 * k), first + k);
      const u32 block = word(list + 8 * k + 4);
      // File 7 has 0x100 + 16 x 7 = 0x170 bytes. The block is only required to be at least that
      // large, since the heap may hand out a little more than was asked for.
      EXPECT_GE(call(kBlockSize, {block}), 0x100 + 16 * (first + k));
    }
    EXPECT_NE(word(list + 4), word(list + 12));
    // The third entry, file 0 with a null address, ends the list.
    EXPECT_EQ(half(list + 16), 0u);
    EXPECT_EQ(word(list + 20), 0u);
    EXPECT_EQ(half(kPendingHits), 0u);
    EXPECT_EQ(half(kEffectHits), 0u);
    // The list and the two file blocks are all it leaves on the heap.
    call(kHeapFreeEntry, {word(list + 4)});
    call(kHeapFreeEntry, {word(list + 12)});
    call(kHeapFreeEntry, {list});
    EXPECT_EQ(heap_layout(), start);
  }
}

// Operand 2 first creates object 11 and then runs its script 2 on the actor alone, 1 << 6 = 0x40.
// Operand 1 only runs script 1 on the target mask and relies on the object being there already, so
// scripts have to issue 2 before 1.
TEST_F(ObjectCommands, ScriptTwoBuildsTheObjectAndAimsAtTheActor) {
  set(kActingSprite, Q);
  set(Q + sp::kMotion, kNormalMotion | 1);
  set(Q + sp::kFrameBits, 2u << 30);  // slot 6
  set_half(kTargetMask, 0x0300);
  const auto start = heap_layout();
  EXPECT_EQ(command(71, (put(A, {2}), A)),
            (std::vector<Call>{{kCreateObject, 11, pair(768, 256), 475},
                               {kObjectOwnScript, 11, 0x40, 2}}));
  EXPECT_EQ(command(71, (put(A, {1}), A)), (std::vector<Call>{{kObjectOwnScript, 11, 0x300, 1}}));
  EXPECT_EQ(heap_layout(), start);
}

// Video memory through the GPU device: a picture over the whole of it, then the commands'
// uploads and copies, against a model that moves the rules' rectangles over the same picture.
class VideoMemoryCommands : public BattleSpriteCommandsTest {
 protected:
  static constexpr u32 kWidth = 1024, kHeight = 512;
  // Fills the model and the device with the same picture. The value depends on both coordinates,
  // so that a block copied from or to a slightly wrong place differs from the model instead of
  // matching by chance.
  void SetUp() override {
    BattleSpriteCommandsTest::SetUp();
    model.resize(kWidth * kHeight);
    for (u32 y = 0; y < kHeight; ++y)
      for (u32 x = 0; x < kWidth; ++x)
        model[kWidth * y + x] = static_cast<u16>((x * 37 + y * 101 + (x >> 3) * (y >> 2)) & 0xFFFF);
    // Row by row through the device's image load.
    for (u32 y = 0; y < kHeight; ++y) {
      // An image load packet: the command word, the destination with x 0 and y in the upper half,
      // then the size with a height of one row. Pixels follow two to a word, the left one in the
      // low half, which needs the even width.
      std::vector<u32> words{0xA0000000, y << 16, kWidth | 1u << 16};
      for (u32 x = 0; x < kWidth; x += 2)
        words.push_back(model[kWidth * y + x] | static_cast<u32>(model[kWidth * y + x + 1]) << 16);
      hosted.gpu.core().write_gp0_words(words);
    }
  }
  // Copies a rectangle inside the model. The whole source is read before anything is written, so
  // overlapping rectangles behave like a copy through memory. Nothing is clipped or wrapped: both
  // rectangles must lie inside the 1024 x 512 picture.
  void move(u32 x, u32 y, u32 w, u32 h, u32 to_x, u32 to_y) {
    std::vector<u16> block(w * h);
    for (u32 r = 0; r < h; ++r)
      for (u32 c = 0; c < w; ++c) block[w * r + c] = model[kWidth * (y + r) + x + c];
    for (u32 r = 0; r < h; ++r)
      for (u32 c = 0; c < w; ++c) model[kWidth * (to_y + r) + to_x + c] = block[w * r + c];
  }
  // Commands may only have queued their transfers, so the queue is drained before the memory is
  // read. The whole picture is compared, which also catches writes outside the expected
  // rectangles; only the first difference is located, to keep the message short.
  void expect_vram_equals_model() {
    call(kDrawSync);
    const auto vram = hosted.gpu.vram();
    u32 differing = 0, first = 0;
    for (u32 k = 0; k < kWidth * kHeight; ++k)
      if (vram[k] != model[k] && differing++ == 0) first = k;
    EXPECT_EQ(differing, 0u) << "first at (" << first % kWidth << ", " << first / kWidth << ")";
  }
  std::vector<u16> model;
};

// Texture page 0x13 is column 3 x 64 = 192 in the lower half; four texels share a 16-bit pixel, so
// u 40 adds 10 and gives (202, 264). Palette word 0x7A02 is x 2 x 16 = 32 and y 0x7A02 >> 6 = 488.
// The second case sets the unused upper bits to show that they are masked: 0xFFFF >> 6 is 1023,
// which is row 511.
TEST_F(VideoMemoryCommands, APartsTextureAndPaletteGoToTheirFixedPlace) {
  struct Case {
    u16 tpage;
    u8 u, v;
    u16 clut;
    u32 x, y, palette_x, palette_y;
  };
  const Case cases[] = {
      {0x13, 40, 8, 0x7A02, 202, 264, 32, 488},
      {0xFFE0 | 0x0F, 200, 248, 0xFFFF, 960 + 50, 248, 1008, 511},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tpage);
    set(S + sp::kRenderer, R);
    set(R + kPartList, kParts);
    set_half(kParts + 10, c.tpage);
    put(kParts + 4, {c.u, c.v});
    set_half(kParts + 12, c.clut);
    command(61, A);
    move(c.x, c.y, 8, 8, 1008, 496);
    move(c.palette_x, c.palette_y, 16, 1, 1008, 494);
    expect_vram_equals_model();
  }
}

TEST_F(VideoMemoryCommands, TheGearColumnsGoToTheirPlacesInOrder) {
  // The second place overlaps the first column's source: the order of the copies shows.
  const u32 places[3][2] = {{0, 0}, {600, 256}, {100, 100}};
  for (u32 n = 0; n < 3; ++n) {
    set_half(kGearPlaces + 4 * n, static_cast<u16>(places[n][0]));
    set_half(kGearPlaces + 4 * n + 2, static_cast<u16>(places[n][1]));
  }
  const auto start = heap_layout();
  command(107, A);
  // The columns are taken from right to left, so the shared rectangle is left at x 512 afterwards,
  // the value the command's table row expects.
  const u32 columns[3] = {640, 576, 512};
  for (u32 n = 0; n < 3; ++n) move(columns[n], 256, 64, 256, places[n][0], places[n][1]);
  expect_vram_equals_model();
  EXPECT_EQ(heap_layout(), start);
}

TEST_F(VideoMemoryCommands, AnImageListGoesWhereItsEntriesSay) {
  // Two records 0x40 bytes before the operand: a 4x2 image at (300, 20) offset by (5, 6), and a
  // 2x1 palette at (0, 480).
  constexpr u32 kList = A - 0x40;
  struct Image {
    u32 kind;
    s16 offset_x, offset_y, x, y, w, h;
  };
  const Image images[] = {{0x1100, 5, 6, 300, 20, 4, 2}, {0x1101, 0, 0, 0, 480, 2, 1}};
  set(kList, 2);
  // Records follow the count and one further word for each image. That is why the first starts at
  // 4 + 4 x 2 = 12.
  u32 at_record = kList + 4 + 4 * 2;
  for (const Image& i : images) {
    set(at_record, i.kind);
    set_half(at_record + 4, static_cast<u16>(i.offset_x));
    set_half(at_record + 6, static_cast<u16>(i.offset_y));
    set_half(at_record + 8, static_cast<u16>(i.x));
    set_half(at_record + 10, static_cast<u16>(i.y));
    set_half(at_record + 12, static_cast<u16>(i.w));
    set_half(at_record + 14, static_cast<u16>(i.h));
    for (u32 k = 0; k < static_cast<u32>(i.w * i.h); ++k) {
      // The kind's low bits go into the pixel values, so the image starts at 0x0077 and the
      // palette at 0x4077 and the two cannot be confused. The model is written at the place plus
      // the offset: the image's first pixel lands at (305, 26).
      const u16 pixel = static_cast<u16>(0x4000 * (i.kind & 3) + 0x77 + k);
      set_half(at_record + 16 + 2 * k, pixel);
      model[kWidth * (i.y + i.offset_y + k / i.w) + i.x + i.offset_x + k % i.w] = pixel;
    }
    // A record's length depends on its pixels, so the next one is found only by stepping over the
    // header and two bytes for each pixel.
    at_record += 16 + 2 * i.w * i.h;
  }
  put(A, {0xC0, 0xFF});
  EXPECT_EQ(command(56, A), (std::vector<Call>{{kImageList, kList, 0, 0}}));
  expect_vram_equals_model();
}

// The effect commands of effects not built yet stop the game, each with its own code.
TEST_F(ObjectCommands, EffectCommandsAreStandInsThatStop) {
  // Collects the code each command stops with. Four different codes at the end mean that the
  // reported stop tells which effect was asked for.
  std::set<u32> codes;
  for (const u32 number : {24u, 29u, 58u, 84u}) {
    SCOPED_TRACE(number);
    imports.clear();
    // Writes sprite, command and argument into words 0, 1 and 2. The index is worked out by
    // comparing values, which holds only while the three differ; the command numbers here are far
    // below the two addresses.
    for (const u32 a : {S, number, A}) set(kArgs + 4 * (a == S ? 0 : a == number ? 1 : 2), a);
    const auto result = qel_testkit::call_test(module, kCommand);
    EXPECT_FALSE(result.has_value());
    ASSERT_EQ(imports.count("missing"), 1u);
    for (const auto& c : imports.calls())
      if (c.name == "missing") codes.insert(c.args.at(0));
    // A stopped module is not called again, so each command gets a new one. The handler has to be
    // attached and the memory base fetched again before SetUp, because the old base belonged to
    // the module just replaced.
    module = qel_game::native::NativeModule::create();
    module.set_handler(&imports);
    memory = module.memory().base();
    SetUp();
  }
  EXPECT_EQ(codes.size(), 4u);
}

// The effect task commands reach their effects: each starts a task owned by the sprite's task
// with its effect's routines.
TEST_F(ObjectCommands, EffectTaskCommandsStartTheirEffectsTasks) {
  constexpr u32 kMainList = game_globals::task_main_list;
  struct Case {
    u32 number, update, draw;
  };
  for (const Case c : {Case{25, 0x801FC000, 0x801FC020}, Case{36, 0x801FC0EC, 0x801FC508},
                       Case{37, 0x801FC0EC, 0x801FC5C4}}) {
    SCOPED_TRACE(c.number);
    command(c.number, A);
    // Each new task is expected at the head of the list, so the loop can read it there without
    // removing the tasks of the commands before it. The check for zero stops the test before the
    // members of a null task would be read.
    const u32 t = word(kMainList);
    ASSERT_NE(t, 0u);
    EXPECT_EQ(word(t), word(S + 108));
    EXPECT_EQ(word(t + 8), c.update);
    EXPECT_EQ(word(t + 28 + 8), c.draw);
  }
}

}  // namespace
}  // namespace battle_sprite_commands_test
