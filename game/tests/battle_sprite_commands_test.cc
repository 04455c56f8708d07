// The battle sprite commands in the module: one row per command (the sprite, globals and operand
// bytes before, every watched byte after, the calls in order with the host's sound source among
// them), then the edge cases of the motion, display, waiting, sound and disc commands, the
// commands issued from scripts, and the stand-ins of the effect commands.
#include <map>
#include <set>
#include <string>

#include "tests/battle_sprite_commands_fixture.h"

namespace battle_sprite_commands_test {
namespace {

using battle_sprites_test::Call;
namespace sp = battle_sprites_test::sprite;

// Each row runs on S, which the test links to renderer R and partner P. Q is joined only by rows
// that store its address, such as 27 through kParent and 65 through kActingSprite. All three
// sprites are reset before every row and watched in full, so a stray write to P or Q fails the
// row.
constexpr u32 S = kSprite, R = kRendererAt, P = kPartnerSprite, Q = kParentSprite;
// Only as many bytes as a row lists are written here, and nothing clears the rest, so a row must
// list every byte its command reads. Rows 45, 46, 56 and 91 to 94 begin with a 16-bit offset
// counted from A itself: 2, 0 puts the first value at A + 2, and row 56's 0x10, 0x00 gives A + 16.
constexpr u32 A = 0x80021800;  // operand bytes
// Two banks tell the sprite's own sounds from the script's. The half-word at + 20 becomes the high
// half of the sound number: 3 there and operand 7 give 0x30007 in row 77 through the sprite's
// bank, while 5 gives 0x50007 in row 78 through the global one.
constexpr u32 kVoice = 0x80021900, kScriptVoice = 0x80021940;
// Memory for the lists the renderer points to. Row 48 finds entry 3 at kEntries + 24, so those
// entries are 8 bytes apart; the parts of row 39 are 24 bytes apart, with the half-words at + 12,
// 36, 60 and 84.
constexpr u32 kEntries = 0x80020700, kParts = 0x80021A00;
// With unit 256 and operand 1, rows 33 and 42 set a speed of 4096, sixteen times the 256 that row
// 40 sets. The adding rows 34, 41 and 43 use 256 on every axis, so 10 becomes 266 in row 34.
constexpr u32 kUnit = 130;  // the sprite's velocity unit, s16
// The first two offsets belong to the sprite and the last two to the renderer, so each must be
// added to the right base.
constexpr u32 kSoundBankMember = 80, kResource = 76, kRendererEntries = 52, kRendererOffset = 60;
// Offsets in the renderer. kLightColour equals kResource, but the two never meet because kResource
// is added to S and this to R. Angles and colour are three half-words each, ending within the 84
// renderer bytes that are watched.
constexpr u32 kPartList = 48, kLightAngles = 68, kLightColour = 76;
// Set in the sprite's kRender word. Rows that change the renderer's first three half-words, such
// as 10 to 12 and 73 to 75, expect it, as does the rate change of row 99.
constexpr u32 kDirty = 1u << 28;

// Battle globals.
constexpr u32 kAreaSprites = kBattleArea + 35980;
// Row 97 reads the half-word at kSlots + 10 as the home x: the partner's 50 is greater than 10, so
// operand 4 is added and the target x is 54.
constexpr u32 kSlots = kBattleArea + 4, kSlotBytes = 28;
// Rows 18 and 20 expect the same change in both drawing buffers. At kIsbg lies a flag byte,
// followed by the three colour bytes at + 1 to + 3.
constexpr u32 kBuffer0 = 0x800C4A20, kBuffer1 = 0x800C8A90, kIsbg = 24;
constexpr u32 kStageDrawingOff = 0x800C372C, kSavedFlag = 0x800C3CAC, kSavedColour = 0x800C3CB0;
constexpr u32 kRequest = 0x800C3628, kUploadRequested = 0x800C3621, kFadeBlocked = 0x800D3638;
constexpr u32 kSlotMark = 0x800C3564, kSkipGearHeights = 0x800C3688, kDebugger = 0x800C3568;
// Set to 0 before each row. No row names this address, so a change here would not be noticed.
constexpr u32 kMonitor = 0x80010000;
constexpr u32 kPendingHits = 0x800D36BC, kEffectHits = 0x800D2D4C;
constexpr u32 kTargetMask = 0x800D3634, kScriptSoundBank = 0x8005919C;
// Mind the widths when poking these: the half-word at kGearSoundSlots ends right before kRequest,
// and kUploadRequested is the byte just before kWaveBank7, so a wider poke would spill into
// another global.
constexpr u32 kWaveBank7 = 0x800C3622, kGearSoundSlots = 0x800C3626, kHudHidden = 0x800C492A;
constexpr u32 kFadeBack = 0x800C35D4, kMusicSeq = 0x800C3E54;
// Row 107 reuses one rectangle for three moves, its x stepping through 640, 576 and 512. The row
// therefore expects the last one, 512, 256, 64, 256, to remain in kColumnRect.
constexpr u32 kColumnRect = 0x800C3C9C, kGearPlaces = 0x800C3668, kFileList = 0x800C3B78;
constexpr u32 kFrameSkip = 0x80059198;
constexpr u32 kCameraEye = kCamera + 4, kCameraTarget = kCamera + 12;

// Packs two halves into one word, the first in the low half, to match how the recorded calls carry
// positions and sizes: pair(640, 256) is 0x01000280. The casts to u16 keep a negative first value
// from filling the upper half with sign bits.
u32 pair(s32 a, s32 b) { return static_cast<u16>(a) | static_cast<u32>(static_cast<u16>(b)) << 16; }

// One little-endian store. Bits of the value above the width are dropped, so a sign-extended value
// may be given for a half-word: b2 of w(-6) stores 0xFFFA.
struct Poke {
  u32 address;
  u8 width;  // 1, 2 or 4
  u32 value;
};

// One command's complete contract. An empty after list is a claim too: no watched byte may change.
// Calls must match in number, order and arguments.
struct Row {
  u32 command;
  std::vector<u8> operands;  // at A
  std::vector<Poke> before;
  std::vector<Poke> after;   // every other watched byte keeps its value
  std::vector<Call> calls;
  // The default lets a row end after its calls. Row 97 needs the list because its command also
  // moves the sprite, and the row pins only the target it sets.
  std::vector<Poke> ignored = {};  // bytes the row does not pin (the value is unused)
};

// The digit is the width in bytes, which decides how many bytes are cleared, written and compared.
Poke b1(u32 a, u32 v) { return {a, 1, v}; }
Poke b2(u32 a, u32 v) { return {a, 2, v}; }
Poke b4(u32 a, u32 v) { return {a, 4, v}; }
// Turns a negative number into its 32-bit pattern before any shift, so that w(-6) << 16 is a
// well-defined 0xFFFA0000.
u32 w(s32 v) { return static_cast<u32>(v); }

// A poke replaces the whole kMotion word, so rows put their bits on top of this base value. The
// low two bits of kMotion are the upper part of a sprite's slot number, and the top two bits of
// kFrameBits the lower part. In row 65 the acting sprite Q has 1 in kFrameBits, slot 1, and P has
// 1 in kMotion, slot 4, so the camera mask is 0x02 | 0x10 = 0x12.
const u32 kNormalMotion = sp::kNormalDivisor;

// A new row widens the check of all the others, because clear() and watched() walk the whole
// table. Values are chosen to differ where the source matters: row 18 gives the two buffers
// colours 1, 2, 3 and 4, 5, 6 and expects 1, 2, 3 to be saved, which shows that the first buffer
// is the one read.
std::vector<Row> rows() {
  const u32 motion = kNormalMotion;
  // Angles run 4096 to the turn. Row 9 turns 1000 by half a turn to 3048; row 13's operand 64
  // counts as 64 * 16 = 1024, a quarter turn that carries the speed from x to y. The heading along
  // +z is kept as -1024 (0xFC00) in row 28 but wrapped to 3072 in row 35. Positions hold whole
  // units in the upper half-word, so 5 is stored as 5 << 16.
  return {
      {0, {}, {}, {}, {}},
      {57, {}, {}, {}, {}},
      {108, {}, {}, {}, {}},
      {255, {}, {}, {}, {}},
      {8, {}, {b4(R + kRendererEntries, kEntries), b4(kEntries, 0x01020304), b4(kEntries + 60, 7),
               b2(R + kRendererOffset, 0x0505)},
       {b4(S + sp::kFlags, 1u << 19), b4(kEntries, 0), b4(kEntries + 60, 0), b2(R + kRendererOffset, 0)},
       {}},
      {9, {}, {b4(S + sp::kSpeedX, 100), b4(S + sp::kSpeedY, w(-200)), b4(S + sp::kSpeedZ, 300),
               b2(S + sp::kDirection, 1000)},
       {b4(S + sp::kSpeedX, w(-100)), b4(S + sp::kSpeedY, 200), b4(S + sp::kSpeedZ, w(-300)),
        b2(S + sp::kDirection, 3048)},
       {}},
      {10, {}, {b4(S + sp::kSpeedX, 0x10000), b4(S + sp::kSpeedY, 0x10000)},
       {b2(R + 4, 512), b4(S + sp::kRender, kDirty)}, {}},
      {11, {}, {b4(S + sp::kSpeedX, 0x10000), b4(S + sp::kSpeedZ, w(-0x10000))},
       {b2(R + 0, 0xFE00), b4(S + sp::kRender, kDirty)}, {}},
      {12, {}, {b4(S + sp::kSpeedX, 0x10000), b4(S + sp::kSpeedZ, 0x10000), b2(R + 0, 77)},
       {b2(R + 0, 0), b2(R + 2, 0xFE00), b2(R + 4, 0), b4(S + sp::kRender, kDirty)}, {}},
      {13, {64}, {b4(S + sp::kSpeedX, 0x10000)}, {b4(S + sp::kSpeedX, 0), b4(S + sp::kSpeedY, 0x10000)},
       {}},
      {14, {0x10}, {b2(S + sp::kDirection, 5)}, {b2(S + sp::kDirection, 256)}, {}},
      {15, {}, {b4(S + sp::kMotion, motion | 0xC), b4(S + sp::kRender, 0x18 | 1), b2(S + sp::kDirection, 500)},
       {b4(S + sp::kMotion, motion), b4(S + sp::kRender, 1), b2(S + sp::kDirection, 0)}, {}},
      {16, {}, {b2(kViewTarget, 5), b2(kViewTarget + 2, w(-6)), b2(kViewTarget + 4, 7)},
       {b4(S + sp::kX, 5u << 16), b4(S + sp::kY, w(-6) << 16), b4(S + sp::kZ, 7u << 16)}, {}},
      {17, {}, {}, {b1(kPaused, 1)}, {}},
      {18, {}, {b1(kBuffer0 + kIsbg + 1, 1), b1(kBuffer0 + kIsbg + 2, 2), b1(kBuffer0 + kIsbg + 3, 3),
                b1(kBuffer1 + kIsbg + 1, 4), b1(kBuffer1 + kIsbg + 2, 5), b1(kBuffer1 + kIsbg + 3, 6)},
       {b1(kStageDrawingOff, 1), b1(kSavedColour, 1), b1(kSavedColour + 1, 2), b1(kSavedColour + 2, 3),
        b1(kBuffer0 + kIsbg, 1), b1(kBuffer0 + kIsbg + 1, 0), b1(kBuffer0 + kIsbg + 2, 0),
        b1(kBuffer0 + kIsbg + 3, 0), b1(kBuffer1 + kIsbg, 1), b1(kBuffer1 + kIsbg + 1, 0),
        b1(kBuffer1 + kIsbg + 2, 0), b1(kBuffer1 + kIsbg + 3, 0)},
       {}},
      {19, {}, {b1(kPaused, 1)}, {b1(kPaused, 0)}, {}},
      {20, {}, {b1(kStageDrawingOff, 1), b1(kSavedFlag, 1), b1(kSavedColour, 7), b1(kSavedColour + 1, 8),
                b1(kSavedColour + 2, 9)},
       {b1(kStageDrawingOff, 0), b1(kBuffer0 + kIsbg, 1), b1(kBuffer0 + kIsbg + 1, 7),
        b1(kBuffer0 + kIsbg + 2, 8), b1(kBuffer0 + kIsbg + 3, 9), b1(kBuffer1 + kIsbg, 1),
        b1(kBuffer1 + kIsbg + 1, 7), b1(kBuffer1 + kIsbg + 2, 8), b1(kBuffer1 + kIsbg + 3, 9)},
       {}},
      {21, {}, {}, {b4(S + sp::kRender, 1u << 24)}, {}},
      {22, {}, {}, {b4(S + sp::kRender, 1u << 25)}, {}},
      {23, {0xC0}, {b4(S + sp::kSpeedX, 256), b4(S + sp::kSpeedY, w(-1)), b4(S + sp::kSpeedZ, 3)},
       {b4(S + sp::kSpeedX, w(-256)), b4(S + sp::kSpeedY, 1), b4(S + sp::kSpeedZ, w(-3))}, {}},
      {27, {}, {b4(S + sp::kParent, Q), b4(Q + sp::kSpeedX, 1), b4(Q + sp::kSpeedY, 2), b4(Q + sp::kSpeedZ, 3)},
       {b4(S + sp::kSpeedX, 1), b4(S + sp::kSpeedY, 2), b4(S + sp::kSpeedZ, 3)}, {}},
      // Straight along +z at the scalar speed: yaw -1024, the velocity all in z.
      {28, {}, {b4(S + sp::kSpeed, 0x10000), b2(S + sp::kTargetZ, 100)},
       {b2(S + sp::kDirection, 0xFC00), b4(S + sp::kSpeedZ, 0x10000)}, {}},
      {31, {}, {b4(S + sp::kRender, (1u << 26) | 1), b2(S + sp::kGround, 99), b4(kGroundHeight, 7),
                b4(S + sp::kTriangle, 5)},
       {b4(S + sp::kRender, 1), b2(S + sp::kGround, 7), b4(S + sp::kTriangle, 0)}, {}},
      {33, {1}, {b2(S + kUnit, 256)}, {b4(S + sp::kSpeedZ, 4096)}, {}},
      {34, {1}, {b2(S + kUnit, 256), b4(S + sp::kSpeedZ, 10)}, {b4(S + sp::kSpeedZ, 266)}, {}},
      {35, {}, {b2(S + sp::kTargetZ, 100)}, {b2(S + sp::kDirection, 3072)}, {{kFacing, S, 3072, 0}}},
      {38, {5, 2}, {b4(kAreaSprites + 8, P)}, {}, {{kAnimate, P, 5, 0}}},
      {39, {2, 1}, {b4(S + sp::kFlags, 3u << 2), b4(R + kPartList, kParts), b2(kParts + 12, 0x8005),
                    b2(kParts + 36, 0x0041), b2(kParts + 60, 0x7FFF), b2(kParts + 84, 0x1234)},
       {b2(kParts + 12, 0x0047), b2(kParts + 36, 0x0083), b2(kParts + 60, 0x8041)},
       {}},
      {40, {1}, {b2(S + kUnit, 256)}, {b4(S + sp::kSpeedX, 256)}, {}},
      {41, {1}, {b2(S + kUnit, 256), b4(S + sp::kSpeedX, 4)}, {b4(S + sp::kSpeedX, 260)}, {}},
      {42, {1}, {b2(S + kUnit, 256)}, {b4(S + sp::kSpeedY, 4096)}, {}},
      {43, {1}, {b2(S + kUnit, 256), b4(S + sp::kSpeedY, 4)}, {b4(S + sp::kSpeedY, 260)}, {}},
      {45, {0x02, 0x00, 0x02, 0x01, 0x00, 0x80, 0xFF, 0xFF}, {},
       {b4(S + sp::kX, 258u << 16), b4(S + sp::kY, 0x80000000u), b4(S + sp::kZ, 0xFFFF0000u)}, {}},
      {46, {0x02, 0x00, 10, 0, 0xEC, 0xFF, 30, 0}, {},
       {b2(S + sp::kTargetX, 10), b2(S + sp::kTargetY, w(-20)), b2(S + sp::kTargetZ, 30)}, {}},
      {47, {}, {}, {b4(kRequest, S)}, {{kSingleAction, S, 0, 0}}},
      {48, {3}, {b4(S + sp::kRender, 1), b4(R + kRendererEntries, kEntries), b1(kEntries + 24, 5),
                 b1(kEntries + 25, 0xF9)},
       {b1(R + kRendererOffset, 5), b1(R + kRendererOffset + 1, 0xF9)}, {}},
      {49, {}, {}, {}, {}},
      {50, {}, {}, {}, {}},
      {51, {6}, {b4(S + sp::kAnimations, 0x80030000)}, {}, {{kAnimate, S, 6, 0}}},
      {52, {16}, {b2(S + kUnit, 128), b4(kFrameSkip, 1)}, {b4(S + sp::kGravity, 128)}, {}},
      {53, {}, {}, {b4(S + sp::kRender, 1u << 27)}, {}},
      {54, {}, {b4(S + sp::kRender, (1u << 27) | 1)}, {b4(S + sp::kRender, 1)}, {}},
      {55, {}, {}, {b1(kUploadRequested, 1)}, {}},
      {56, {0x10, 0x00}, {}, {}, {{kImageList, A + 16, 0, 0}}},
      {59, {}, {}, {b4(S + sp::kRender, 1u << 29)}, {}},
      {60, {}, {b4(S + sp::kRender, (1u << 29) | 1)}, {b4(S + sp::kRender, 1)}, {}},
      {61, {}, {b4(R + kPartList, kParts), b2(kParts + 10, 0x13), b1(kParts + 4, 40), b1(kParts + 5, 8),
                b2(kParts + 12, 0x7A02)},
       {},
       {{kMoveImage, pair(202, 264), pair(8, 8), pair(1008, 496)},
        {kMoveImage, pair(32, 488), pair(16, 1), pair(1008, 494)}}},
      {62, {}, {b4(kTargets, P), b4(kTargets + 4, Q), b2(kTargetCount, 2)}, {b4(S + sp::kPartner, Q)}, {}},
      {63, {}, {}, {b4(S + sp::kRender, 1u << 26)}, {}},
      {64, {8}, {b4(S + sp::kSpeedX, 0x10000), b2(S + sp::kTargetX, 100)}, {}, {}},
      {65, {}, {b4(kActingSprite, Q), b4(Q + sp::kFrameBits, 1u << 30), b4(P + sp::kMotion, motion | 1)},
       {}, {{kCameraMove, 0x12, 0, 0}}},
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
      {77, {7}, {b4(S + kSoundBankMember, kVoice), b2(kVoice + 20, 3)}, {}, {{kStopSound, 0x30007, 0, 0}}},
      {78, {7}, {b4(kScriptSoundBank, kScriptVoice), b2(kScriptVoice + 20, 5)}, {},
       {{kStopSound, 0x50007, 0, 0}}},
      {79, {7}, {b4(S + kSoundBankMember, kVoice), b2(kVoice + 20, 3)}, {},
       {{kSoundSource, S, 0, 0}, {kPlayOnLastChannels, 0x30007, 0, 0}, {kSoundSource, 0, 0, 0}}},
      {80, {}, {b2(kPendingHits, 2)}, {b2(kPendingHits, 1), b2(S + sp::kCountdown, 1)}, {}},
      {81, {}, {}, {}, {{kFreeObject, 11, 0, 0}}},
      {82, {5, 2}, {b4(S + kSoundBankMember, kVoice), b2(kVoice + 20, 3)}, {},
       {{kSoundSource, S, 0, 0}, {kPlayOnChannel, 0x30005, 2, 0}, {kSoundSource, 0, 0, 0}}},
      {83, {}, {b4(S + sp::kMotion, motion | 0xC), b4(S + sp::kRender, 0x18 | 1), b2(S + sp::kDirection, 500)},
       {b4(S + sp::kMotion, motion), b4(S + sp::kRender, 1)}, {}},
      {85, {}, {b4(kActingSprite, Q), b4(Q + sp::kFrameBits, 1u << 30), b2(kTargetMask, 0x30)}, {},
       {{kCameraMove, 0x32, 0, 0}}},
      {86, {}, {b1(kWaveBank7, 1), b1(kSlots + 2, 3), b4(kScriptSoundBank, kScriptVoice),
                b2(kScriptVoice + 20, 5)},
       {b2(kGearSoundSlots, 1)},
       {{kSoundSource, S, 0, 0}, {kPlaySound, 0x50000 + 85, 0, 0}, {kSoundSource, 0, 0, 0}}},
      {87, {}, {}, {}, {{kObjectDrawing, 1, 0, 0}}},
      {88, {}, {}, {}, {{kObjectDrawing, 0, 0, 0}}},
      {89, {}, {b1(kFadeBlocked, 1)}, {b1(kFadeBlocked, 0)}, {}},
      {90, {}, {}, {b1(kFadeBlocked, 1)}, {}},
      {91, {2, 0, 1, 0, 2, 0, 3, 0}, {},
       {b2(R + kLightAngles, 1), b2(R + kLightAngles + 2, 2), b2(R + kLightAngles + 4, 3)}, {}},
      {92, {2, 0, 1, 0, 2, 0, 3, 0}, {},
       {b2(R + kLightColour, 1), b2(R + kLightColour + 2, 2), b2(R + kLightColour + 4, 3)}, {}},
      {93, {2, 0, 1, 0, 2, 0, 0xFF, 0xFF},
       {b2(R + kLightAngles, 10), b2(R + kLightAngles + 2, 10), b2(R + kLightAngles + 4, 0)},
       {b2(R + kLightAngles, 11), b2(R + kLightAngles + 2, 12), b2(R + kLightAngles + 4, 0xFFFF)}, {}},
      {94, {2, 0, 1, 0, 2, 0, 3, 0},
       {b2(R + kLightColour, 10), b2(R + kLightColour + 2, 10), b2(R + kLightColour + 4, 10)},
       {b2(R + kLightColour, 11), b2(R + kLightColour + 2, 12), b2(R + kLightColour + 4, 13)}, {}},
      {95, {}, {}, {b1(kSlotMark, 1)}, {}},
      {96, {}, {b4(S + sp::kMotion, motion | 3), b4(S + sp::kFrameBits, 3u << 30)}, {b1(kSlotMark, 17)}, {}},
      // Beside a partner right of its slot's home: the target lies four units further right.
      {97, {4}, {b4(P + sp::kX, 50u << 16), b4(P + sp::kZ, 20u << 16), b2(kSlots + 10, 10),
                 b2(S + sp::kGround, 3), b4(S + sp::kGravity, 0x4000), b4(S + sp::kSpeedY, w(-0x40000))},
       {b2(S + sp::kTargetX, 54), b2(S + sp::kTargetZ, 20)}, {},
       {b4(S + sp::kX, 0), b4(S + sp::kY, 0), b4(S + sp::kZ, 0), b4(S + sp::kSpeedX, 0),
        b4(S + sp::kSpeedY, 0), b4(S + sp::kSpeedZ, 0), b4(S + sp::kSpeed, 0), b2(S + sp::kDirection, 0),
        b2(S + sp::kGround, 0), b4(S + sp::kTriangle, 0)}},
      {98, {}, {b4(S + sp::kFrameBits, 2u << 30)}, {}, {{kSlotResult, 2, 0, 0}}},
      {99, {}, {b2(kModeRange, 513), b4(S + sp::kFlags, 0x1F01)},
       {b2(S + sp::kRate, 513), b4(S + sp::kFlags, 0x0301), b4(S + sp::kRender, kDirty)}, {}},
      {100, {}, {b2(kModeRange, 512)}, {b4(S + sp::kB0, 0x80 | 1u << 9)}, {}},
      {101, {}, {b2(kTargetMask, 0x30)}, {}, {{kCameraMove, 0x30, 0, 0}}},
      {102, {}, {}, {b1(kSkipGearHeights, 1)}, {}},
      {103, {}, {b2(kCameraEye, 3), b2(kViewTarget, 3)}, {b2(S + sp::kCountdown, 1)}, {}},
      {104, {}, {b4(S + sp::kMotion, motion | 1u << 31), b4(S + kResource, 0x1234)},
       {b4(S + sp::kB0, 0x80 | 1u << 10)}, {{kBindResource, S, 0x1234, 0}}},
      {105, {}, {b4(S + sp::kAnimations, 0x5678), b4(S + kResource, 0x1234),
                 b4(S + sp::kB0, 0x80 | 1u << 10 | 1u << 9)},
       {}, {{kBindResource, S, 0x1234, 0}}},
      {106, {}, {b1(kFadeBack, 1), b4(kMusicSeq, 9)}, {b1(kHudHidden, 1), b1(kFadeBack, 0)},
       {{kSeqFade, 9, 0, 120}}},
      {107, {}, {b2(kGearPlaces, 10), b2(kGearPlaces + 2, 20), b2(kGearPlaces + 4, 30),
                 b2(kGearPlaces + 6, 40), b2(kGearPlaces + 8, 50), b2(kGearPlaces + 10, 60)},
       {b2(kColumnRect, 512), b2(kColumnRect + 2, 256), b2(kColumnRect + 4, 64), b2(kColumnRect + 6, 256)},
       {{kMoveImage, pair(640, 256), pair(64, 256), pair(10, 20)},
        {kMoveImage, pair(576, 256), pair(64, 256), pair(30, 40)},
        {kMoveImage, pair(512, 256), pair(64, 256), pair(50, 60)}}},
  };
}

// Helpers that bring memory to a known state, apply a row's stores and take the picture that the
// result is compared with.
class BattleSpriteCommands : public BattleSpriteCommandsTest {
 protected:
  // Zeroes every byte a row names, so that rows start alike.
  void clear(const std::vector<Row>& all) {
    // Walks every row, not just the current one, so that nothing an earlier command left behind
    // reaches this one. It also zeroes sprite and renderer members that rows name, so it has to
    // run before the sprites are reset and linked.
    for (const Row& r : all)
      for (const auto* list : {&r.before, &r.after, &r.ignored})
        for (const Poke& p : *list)
          for (u32 k = 0; k < p.width; ++k) set_byte(p.address + k, 0);
  }
  // Writes byte by byte, so the address needs no alignment.
  void poke(const Poke& p) {
    // The multiplication binds tighter than the shift: byte k is the value shifted down by 8 * k
    // bits, so 0x01020304 is stored as 04, 03, 02, 01.
    for (u32 k = 0; k < p.width; ++k) set_byte(p.address + k, static_cast<u8>(p.value >> 8 * k));
  }
  // Maps each watched address to its present value. The map keeps one entry per address, so rows
  // that name the same byte, or overlap the sprites, do no harm.
  std::map<u32, u8> watched(const std::vector<Row>& all) {
    std::map<u32, u8> out;
    for (const u32 base : {S, P, Q})
      for (u32 k = 0; k < sp::kBytes; ++k) out[base + k] = byte(base + k);
    for (u32 k = 0; k < 84; ++k) out[R + k] = byte(R + k);
    // Addresses from all rows are included, so a command that touches a global belonging to
    // another command's row is caught. Bytes that no row names, outside the sprites and the
    // renderer, go unchecked.
    for (const Row& r : all)
      for (const auto* list : {&r.before, &r.after, &r.ignored})
        for (const Poke& p : *list)
          for (u32 k = 0; k < p.width; ++k) out[p.address + k] = byte(p.address + k);
    return out;
  }
};

// Each row starts from zeroed and reset memory, so rows do not depend on their order in the table.
TEST_F(BattleSpriteCommands, EveryCommandTable) {
  const std::vector<Row> all = rows();
  // Taken once, before the first row. A block left allocated by one command therefore also fails
  // the heap check of the rows after it while it stays allocated; look at the first failure.
  const auto heap_start = heap_layout();
  std::set<u32> seen;
  for (const Row& r : all) {
    SCOPED_TRACE("command " + std::to_string(r.command));
    // insert() reports false for a number already seen. The expectation does not stop the test, so
    // the repeated row still runs.
    EXPECT_TRUE(seen.insert(r.command).second) << "one row a command";
    clear(all);
    // The links to R and P are set after this reset, and the row's own pokes come last so that
    // they can override any of these defaults.
    reset_sprite(S);
    reset_sprite(P);
    reset_sprite(Q);
    set(S + sp::kRenderer, R);
    set(S + sp::kPartner, P);
    for (u32 k = 0; k < 84; ++k) set_byte(R + k, 0);
    set(kMonitor, 0);
    for (u32 k = 0; k < r.operands.size(); ++k) set_byte(A + k, r.operands[k]);
    for (const Poke& p : r.before) poke(p);
    // The picture must be taken after the pokes and before the command: it then holds the state
    // the command starts from, and every byte not overwritten from the after list is expected to
    // stay as it is.
    auto expected = watched(all);
    for (const Poke& p : r.after)
      for (u32 k = 0; k < p.width; ++k) expected[p.address + k] = static_cast<u8>(p.value >> 8 * k);
    // An ignored byte is skipped even if the after list names it as well.
    std::set<u32> free_bytes;
    for (const Poke& p : r.ignored)
      for (u32 k = 0; k < p.width; ++k) free_bytes.insert(p.address + k);

    // Runs the command with its operands at A. Memory is compared afterwards, even when the calls
    // differ, so one run shows both kinds of failure.
    EXPECT_EQ(command(r.command, A), r.calls);
    for (const auto& [address, value] : expected) {
      if (free_bytes.count(address) != 0) continue;
      EXPECT_EQ(byte(address), value) << std::hex << "at 0x" << address;
    }
    EXPECT_EQ(heap_layout(), heap_start) << "scratch blocks are freed";
  }
}

}  // namespace
}  // namespace battle_sprite_commands_test
