// The host side of the sprite-command suite: one test module with the real GPU device behind
// it, the geometry tables, the command lengths, the kit's primitive types and the heap set up, a
// packet queue and the sprite ordering table in place; sprite tasks made through the module,
// their records read and written at the offsets the Parts give, scripts written by hand, and
// the doubles' and the imports' logs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "qel_game/native.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/sprite/animation_resource.h"
#include "qel_testkit/test_entry.h"
#include "sprite_commands_entries.h"

namespace sprite_commands_test {

using qel_core::module::AsyncState;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;
using s8 = std::int8_t;

constexpr u32 kPollCount = 0x10000FC8;
constexpr u32 kTables = 0x80030000;    // image records, headers, scripts and variables
constexpr u32 kScripts = 0x80038000;   // scripts a test writes
constexpr u32 kMatrices = 0x80043000;  // view matrices
constexpr u32 kOt = 0x80044000;        // the sprite ordering table, 4096 entries
constexpr u32 kOtEntries = 4096;
constexpr u32 kTerminator = 0x00FFFFFF;

// Globals.
constexpr u32 kFrameSkip = 0x80059198, kScriptSoundBank = 0x8005919C, kPendingList = 0x80059190;
constexpr u32 kMainList = 0x8005958C, kNewTasksActive = 0x800591AC;
constexpr u32 kDrawCallbacks = 0x8004FD40, kSharedSource = 0x8006BE10;
constexpr u32 kCameraEye = 0x8006F99C, kCameraLookAt = 0x8006F9AC, kDepthShift = 0x80050100;
constexpr u32 kPauseTimer = 0x80059428, kRandSeed = 0x8005A1FC;
constexpr u32 kViewMatrix = 0x8004FBB8, kHeapFirstBlock = 0x80059320, kOtEnd = 0x8005698C;
constexpr u32 kGroupMasks = 0x8004FAF8, kSoundFlags = 0x8005957C, kEffectsEnabled = 0x0800;
constexpr u32 kImageList = 0x800592E4, kImageListPosition = 0x800592E8;
constexpr u32 kTpageOverride = 0x80059310, kTpageOverrideMode = 0x80050108;
constexpr u32 kActingSprite = 0x800C3E1C, kBattleArea = 0x800C3EB0;
constexpr u32 kEventTargets = 0x800D363C;
constexpr u32 kGteControl = 0x100C12B8;

// The handlers' code addresses.
constexpr u32 kDrawParts = 0x80025258, kDrawNothing = 0x80025710, kDrawModel = 0x80025718;
constexpr u32 kDrawLitTmd = 0x800257F0, kDrawUnlitTmd = 0x80025A88;
constexpr u32 kDrawPoint = 0x8002541C, kDrawSquare = 0x80025544;

// The records' offsets as the Parts give them.
namespace off {
// Task.
constexpr u32 kOwner = 0, kData = 4, kLink = 20, kNext = 24, kAuxiliary = 28, kSprite = 56;
// Sprite.
constexpr u32 kX = 0, kY = 4, kZ = 8, kSpeedX = 12, kSpeedY = 16, kSpeedZ = 20, kSpeed = 24;
constexpr u32 kGravity = 28, kRenderer = 32, kImage = 36, kRed = 40, kGreen = 41, kBlue = 42;
constexpr u32 kColourFlags = 43, kScale = 44, kDepth = 46, kDepthBias = 48, kDirection = 50;
constexpr u32 kFrame = 52, kHeight = 54, kExtentDepth = 56, kRate = 58, kRender = 60;
constexpr u32 kFlags = 64, kResourceBlock = 68, kAnimations = 72, kResource = 76;
constexpr u32 kSoundBank = 80, kScript = 100, kCallback = 104, kBlock = 108, kParent = 112;
constexpr u32 kPartner = 116, kSequencer = 124, kFacing = 128, kGravityScale = 130;
constexpr u32 kGround = 132, kFrames = 136, kStackTop = 140, kParentAnimation = 141;
constexpr u32 kStack = 142, kCountdown = 158, kTargetX = 160, kTargetY = 162, kTargetZ = 164;
constexpr u32 kFrameBits = 168, kMotion = 172, kB0 = 176;
// Renderer.
constexpr u32 kAngleX = 0, kAngleY = 2, kAngleZ = 4, kScaleX = 6, kScaleY = 8, kScaleZ = 10;
constexpr u32 kMatrix = 12, kFirstBuffer = 44, kSecondBuffer = 48, kEntries = 52;
constexpr u32 kOffsetX = 60, kOffsetY = 61, kColourOffsets = 56;
// Image record.
constexpr u32 kCells = 0, kTextureX = 4, kTextureY = 6;
}  // namespace off

constexpr u32 kDivisorShift = 7, kNormalDivisor = 256;
constexpr u32 kSequencerOwned = 1, kDirty = 1u << 28, kNoView = 1u << 24, kMirror = 1u << 2;

// A logged call of a double.
struct Call {
  u32 tag;
  u32 w[7];
};

class SpriteCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module.set_handler(&imports);
    hosted.attach(imports);
    memory = module.memory().base();
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    ASSERT_TRUE(qel_testkit::sprite::install_command_lengths(ram));
    ASSERT_TRUE(qel_testkit::models::install_primitive_types(ram));
    set_half(0x800568D4, 1024);  // the GPU's limits, as the reset leaves them
    set_half(0x800568D6, 512);
    set(kOtEnd, kTerminator);
    for (u32 g = 0; g < 16; ++g) set_half(kGroupMasks + 2 * g, static_cast<u16>(1u << g));
    const u32 handlers[16] = {kDrawParts,   kDrawNothing, kDrawModel, kDrawNothing,
                              kDrawNothing, kDrawParts,   kDrawParts, kDrawLitTmd,
                              kDrawPoint,   kDrawSquare,  kDrawParts, kDrawParts,
                              kDrawParts,   kDrawParts,   kDrawParts, kDrawUnlitTmd};
    for (u32 k = 0; k < 16; ++k) set(kDrawCallbacks + 4 * k, handlers[k]);
    set(kDepthShift, 2);
    set(kNewTasksActive, 1);
    set_half(kSoundFlags, kEffectsEnabled);
    call(kInitDigests);
    call(kHeapInit);
    call(kSetOt, {kOt});
    call(kAllocQueues, {8192});
    call(kStartFill, {0});
    heap_start = heap_layout();
  }

 public:
  // Memory.
  u32 word(u32 address) const {
    u32 v;
    std::memcpy(&v, memory + address, 4);
    return v;
  }
  s32 sword(u32 address) const { return static_cast<s32>(word(address)); }
  u16 half(u32 address) const {
    return static_cast<u16>(memory[address] | memory[address + 1] << 8);
  }
  s16 shalf(u32 address) const { return static_cast<s16>(half(address)); }
  u8 byte(u32 address) const { return memory[address]; }
  void set(u32 address, u32 v) { std::memcpy(memory + address, &v, 4); }
  void set_half(u32 address, u16 v) { std::memcpy(memory + address, &v, 2); }
  void set_byte(u32 address, u8 v) { memory[address] = v; }
  void put(u32 address, const std::vector<u8>& bytes) {
    std::memcpy(memory + address, bytes.data(), bytes.size());
  }
  std::vector<u8> bytes(u32 address, u32 n) const {
    return std::vector<u8>(memory + address, memory + address + n);
  }
  void set_bits(u32 address, u32 bits, bool on) {
    set(address, on ? word(address) | bits : word(address) & ~bits);
  }
  static u32 u(s32 v) { return static_cast<u32>(v); }

  // Runs.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArguments + 4 * i++, a);
    set(kPollCount, 0);  // no yield to the host inside one call
    auto result = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(result.has_value())
        << "entry " << entry << ": " << (result ? "" : result.error().text) << " "
        << imports.message.value_or("");
    EXPECT_EQ(module.async_state(), AsyncState::Normal);
    return result.value_or(0xDEADDEAD);
  }
  void generic(u32 sprite, u32 opcode, u32 operand) { call(kGeneric, {sprite, opcode, operand}); }
  void tick(u32 sprite) { call(kTick, {sprite}); }

  // The doubles' log.
  std::vector<Call> calls_of(u32 tag) const {
    std::vector<Call> out;
    for (u32 i = 0; i < word(kCalls) && i < kCallCapacity; ++i) {
      const u32 e = kCalls + 4 + 4 * kCallWords * i;
      if (word(e) != tag) continue;
      Call c{word(e), {}};
      for (u32 k = 0; k < 7; ++k) c.w[k] = word(e + 4 + 4 * k);
      out.push_back(c);
    }
    return out;
  }
  // The calls of the named imports, in order, as name and first argument.
  std::vector<std::pair<std::string, u32>> imports_of(std::initializer_list<const char*> names) {
    std::vector<std::pair<std::string, u32>> out;
    for (const auto& c : imports.calls()) {
      for (const char* n : names) {
        if (c.name == n) out.emplace_back(c.name, c.args.empty() ? 0 : c.args.back());
      }
    }
    return out;
  }

  // The heap's blocks from the first: each block's address and whether it is free.
  std::vector<std::pair<u32, bool>> heap_layout() {
    call(kHeapCoalesce);
    std::vector<std::pair<u32, bool>> out;
    for (u32 b = word(kHeapFirstBlock); out.size() < 1000; b = word(b - 8)) {
      const u32 info = word(b - 4);
      const u32 tag = (info >> 21) & 0xF;
      out.emplace_back(b, tag == 0);
      if (tag == 1) break;  // the end sentinel
    }
    return out;
  }

  // An image record whose frame table declares `parts` parts.
  u32 image_record(u32 slot, u32 parts) {
    const u32 image = kTables + 0x40 * slot;
    const u32 cells = image + 0x20;
    set(image, cells);
    set_half(cells, static_cast<u16>(parts << 9));
    return image;
  }
  // A stand-alone sprite task of a kind with the kind's render kind; its sprite's address.
  u32 sprite_of_kind(u32 kind, u32 source) {
    const u32 render_kind = call(kRenderKind, {kind});
    const u32 task = call(kTaskCreate, {kind, render_kind, source, 0, 0});
    const u32 s = task + off::kSprite;
    set(s + off::kFlags, (word(s + off::kFlags) & ~(0xFu << 13)) | kind << 13);
    set(s + off::kRender, (word(s + off::kRender) & ~3u) | render_kind);
    call(kInitByKind, {task});
    return s;
  }
  u32 renderer(u32 s) const { return word(s + off::kRenderer); }
  void set_position(u32 s, s32 x, s32 y, s32 z) {
    set(s + off::kX, u(x * 65536));
    set(s + off::kY, u(y * 65536));
    set(s + off::kZ, u(z * 65536));
  }
  // The tasks of a list from its head, in order.
  std::vector<u32> list(u32 head) const {
    std::vector<u32> out;
    for (u32 t = word(head); t != 0 && out.size() < 1000; t = word(t + off::kNext))
      out.push_back(t);
    return out;
  }
  // A view matrix: rotation rows, then the translation.
  u32 view(const std::vector<s16>& rotation, s32 tx, s32 ty, s32 tz, u32 slot = 0) {
    const u32 m = kMatrices + 32 * slot;
    for (u32 i = 0; i < 9; ++i) set_half(m + 2 * i, static_cast<u16>(rotation[i]));
    set_half(m + 18, 0);
    set(m + 20, u(tx));
    set(m + 24, u(ty));
    set(m + 28, u(tz));
    return m;
  }
  u32 identity_view(s32 tx, s32 ty, s32 tz, u32 slot = 0) {
    return view({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, tx, ty, tz, slot);
  }
  static u32 entry(u32 k) { return kOt + 4 * k; }
  u16 pixel(s32 x, s32 y) {
    return hosted.gpu.vram()[static_cast<u32>(y) * 1024 + static_cast<u32>(x)];
  }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  qel_testkit::HostedGpu hosted;
  u8* memory = nullptr;
  std::vector<std::pair<u32, bool>> heap_start;
};

}  // namespace sprite_commands_test
