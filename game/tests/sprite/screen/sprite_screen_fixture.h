// The host side of the sprites-on-screen suite: one test module with the real GPU device behind
// it (each wait runs the device's due work at once), the geometry tables, the command lengths,
// the group masks and the heap set up; sprites made from the sprite kit's resources, frame
// tables and parts written by hand, and the records at their offsets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "gte/gte.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/sprite/animation_resource.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "sprite/global_addresses.h"
#include "sprite_screen_entries.h"
#include "system/global_addresses.h"

namespace sprite_screen_test {

using qel_core::module::AsyncState;
using qel_testkit::sprite::Animation;
using qel_testkit::sprite::AnimationResource;
using qel_testkit::sprite::PlacedResource;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;
using s8 = std::int8_t;

constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kResources = 0x80020000;  // the kit's resources, 0x1000 apart
constexpr u32 kTables = 0x80030000;     // frame tables and palettes written by hand
constexpr u32 kPixels = 0x80038000;     // texels and pixel buffers
constexpr u32 kMatrices = 0x80043000;   // view matrices
constexpr u32 kOt = 0x80044000;         // the sprite ordering table, 4096 entries
// At 4 bytes an entry the table fills 0x80044000 to 0x80047FFF, so anything placed by hand has to
// stay out of that range.
constexpr u32 kOtEntries = 4096;

// Globals.
constexpr u32 kPendingList = game_globals::sprite_pending_list;
constexpr u32 kAreaRow = game_globals::sprite_texture_area_row,
              kAreaColumn = game_globals::sprite_texture_area_column;
constexpr u32 kInBattle = game_globals::sprite_in_battle,
              kInWorldmap = game_globals::sprite_in_worldmap;
constexpr u32 kQueueIndex = game_globals::sprite_queue_index,
              kQueueSize = game_globals::sprite_queue_size,
              kFreeLists = game_globals::sprite_queue_free_lists;
constexpr u32 kQueueStarts = game_globals::sprite_queue_starts,
              kUploadLists = game_globals::sprite_queue_upload_lists;
constexpr u32 kBlockStart = game_globals::sprite_queue_block_start,
              kBlockEnd = game_globals::sprite_queue_block_end,
              kNextFree = game_globals::sprite_queue_next_free;
constexpr u32 kSpriteOt = game_globals::sprite_ot;
constexpr u32 kCellPages = game_globals::sprite_cell_page_positions,
              kGroupMasks = game_globals::sprite_group_masks;
constexpr u32 kShadowCorners = game_globals::sprite_shadow_corners,
              kQuadCorners = game_globals::sprite_quad_corners,
              kViewMatrix = game_globals::sprite_view_matrix;
constexpr u32 kHeapFirstBlock = game_globals::heap_first_block;
constexpr u32 kOtEnd = game_globals::gpu_ot_end;
// The 24-bit link value that ends a chain of primitives.
constexpr u32 kTerminator = 0x00FFFFFF;
// Both sets lie in one run of words, so control register r is at kGte + 4 * (32 + r).
constexpr u32 kGte = gte::kData;  // data registers 0-31, then control registers 0-31
constexpr u32 kAlternativeActive = 0x70B00000, kAlternativeSprite = 0x70B0000C;
constexpr u32 kAlternativeUploads = 0x70B04178, kAlternativeUploadCount = 0x70B04498;
constexpr u32 kRecording = 0x70000018, kCapture = 0x70A00000;
constexpr u32 kProjectionCount = 0x70000000, kProjections = 0x70000020;
constexpr u32 kWideView = 0x70500000;

// The records' offsets as the game lays them out.
namespace off {
constexpr u32 kX = 0, kY = 4, kZ = 8, kRenderer = 32, kImage = 36, kRed = 40, kColourFlags = 43;
constexpr u32 kScale = 44, kFrame = 52, kHeight = 54, kExtentDepth = 56, kRender = 60;
constexpr u32 kFlags = 64, kSequencer = 124, kGround = 132, kFrameBits = 168, kMotion = 172;
// Renderer.
constexpr u32 kAngles = 0, kScales = 6, kMatrix = 12, kTranslation = 32, kParts = 44;
constexpr u32 kEntries = 52, kOffset = 60;
// Image record.
constexpr u32 kCells = 0, kTextureX = 4, kTextureY = 6, kPaletteX = 8, kPaletteY = 10;
constexpr u32 kPalettes = 12;
// SpritePart.
constexpr u32 kPartX = 0, kPartY = 2, kPartU = 4, kPartV = 5, kPartW = 6, kPartH = 7;
constexpr u32 kPartExtraW = 8, kPartExtraH = 9, kPartTpage = 10, kPartClut = 12;
// The last field ends at byte 24, the stride that part() and set_part() use.
constexpr u32 kPartColour = 16, kPartFlags = 20;
}  // namespace off

// One SpritePart as the tests write and read it.
struct Part {
  // part() fills this struct by position, so the order of the fields here must match the order of
  // its reads. The halfword at offset 14 of the record is not carried.
  s16 x = 0, y = 0;
  u8 u = 0, v = 0, w = 0, h = 0, extra_w = 0, extra_h = 0;
  u16 tpage = 0, clut = 0;
  u32 colour = 0, flags = 0;
  bool operator==(const Part&) const = default;
};
// The bytes are widened to int because a stream would print them as characters. The base goes back
// to decimal at the end so that later output is not left in hex.
inline std::ostream& operator<<(std::ostream& o, const Part& p) {
  return o << "{x " << p.x << " y " << p.y << " u " << int{p.u} << " v " << int{p.v} << " w "
           << int{p.w} << " h " << int{p.h} << " +w " << int{p.extra_w} << " +h " << int{p.extra_h}
           << std::hex << " tpage " << p.tpage << " clut " << p.clut << " colour " << p.colour
           << " flags " << p.flags << std::dec << "}";
}

// One queued upload: its rectangle and pixels.
struct Upload {
  // Mirrors the first 12 bytes of a queued record; the link to the next record, at offset 12, is
  // followed by uploads() and not kept.
  s16 x, y, w, h;
  u32 pixels;
  bool operator==(const Upload&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Upload& u) {
  return o << "{" << u.x << ", " << u.y << ", " << u.w << ", " << u.h << ", " << std::hex
           << u.pixels << std::dec << "}";
}

class SpriteScreenTest : public qel_testkit::ModuleTest {
 protected:
  // A derived fixture has to run this before its own setup, since allocating queues or making
  // sprites needs the heap. No queue is started here: a test that builds or draws calls
  // start_queues() itself.
  void SetUp() override {
    // Comes first so that the device already answers the imports when the entries below run.
    hosted.attach(imports);
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    ASSERT_TRUE(qel_testkit::sprite::install_command_lengths(ram));
    set_half(game_globals::gpu_max_width, 1024);  // the GPU's limits, as the reset leaves them
    set_half(game_globals::gpu_max_height, 512);
    set(kOtEnd, kTerminator);
    // Group g gets the mask with only bit g set, so group 5 gets 0x0020.
    for (u32 g = 0; g < 16; ++g) set_half(kGroupMasks + 2 * g, static_cast<u16>(1u << g));
    call(kInitDigests);
    call(kHeapInit);
    call(kSetOt, {kOt});
  }

 public:
  // Memory.
  void put(u32 address, const std::vector<u8>& bytes) {
    // Console addresses index the module's memory directly, so no translation is needed.
    std::memcpy(memory + address, bytes.data(), bytes.size());
  }

  // Runs.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    // Only the words given are written; the rest of the block keeps what an earlier call left.
    // Pass every argument the entry reads, and no more than eight.
    u32 i = 0;
    for (const u32 a : args) set(kArguments + 4 * i++, a);
    set(kPollCount, 0);  // no yield to the host inside one call
    auto result = qel_testkit::call_test(module, entry);
    // A failed call marks the test as failed but lets it run on, so one fault may bring further
    // failures after it.
    EXPECT_TRUE(result.has_value())
        << "entry " << entry << ": " << (result ? "" : result.error().text) << " "
        << imports.message.value_or("");
    // Any other state would mean the call was suspended partway and its effects are not complete.
    EXPECT_EQ(module.async_state(), AsyncState::Normal);
    // An odd stand-out value, so that a failed call's result is not taken for a real address or
    // zero.
    return result.value_or(0xDEADDEAD);
  }
  // For passing negative arguments: u(-100) is 0xFFFFFF9C, which the module's sarg() turns back
  // into -100.
  static u32 u(s32 v) { return static_cast<u32>(v); }

  // Queues.
  void start_queues(u32 size, u32 index = 0) {
    // Needs the heap from SetUp. The queues are allocated first, then queue `index` is made the
    // one being filled.
    call(kAllocQueues, {size});
    call(kStartFill, {index});
  }
  // Read just before a draw, this is the address the first primitive of that draw will take.
  u32 next_free() const { return word(kNextFree); }
  // Bytes left in the current block. A textured quad takes 40, ten words.
  u32 room() const { return word(kBlockEnd) - word(kNextFree); }
  std::vector<Upload> uploads() const {
    std::vector<Upload> out;
    // Walks the list of the queue now being filled, from its head through the link at offset 12
    // until a zero link. The limit of 200 ends the walk if a broken list loops.
    for (u32 up = word(kUploadLists + 4 * word(kQueueIndex)); up != 0 && out.size() < 200;
         up = word(up + 12)) {
      out.push_back({shalf(up), shalf(up + 2), shalf(up + 4), shalf(up + 6), word(up + 8)});
    }
    return out;
  }

  // Sprites: made from a resource of `parts` parts with one animation, then pointed at frame
  // tables written by hand.
  u32 make_sprite(u32 parts = 8, u32 slot = 0) {
    // The smallest resource that makes a sprite: one animation and one frame. The count has to fit
    // the 6-bit field that part_count() reads, so 63 at most.
    AnimationResource r;
    r.animations.push_back(Animation{0, {{1}}, {0x80}});
    r.frames.push_back({0, {}});
    r.part_count = static_cast<u16>(parts);
    auto ram = module.memory();
    // Slot 1 lies at 0x80021000. Sprites alive together need different slots if their resources
    // differ, and slots past 15 would run into kTables.
    auto placed = r.place(ram, kResources + 0x1000 * slot);
    EXPECT_TRUE(placed) << (placed ? "" : placed.error());
    // Every sprite made here gets its palette at (0, 480) and its texture at (512, 0) in video
    // memory.
    return call(kCreate, {kResources + 0x1000 * slot, 0, 480, 512, 0});
  }
  u32 renderer(u32 sprite) const { return word(sprite + off::kRenderer); }
  u32 image(u32 sprite) const { return word(sprite + off::kImage); }
  // The pointer to the parts is the second word at kParts, at offset 48 of the renderer.
  u32 parts(u32 sprite) const { return word(renderer(sprite) + off::kParts + 4); }
  // The count occupies bits 2 to 7 of the flags: eight parts are stored as 0x20.
  u32 part_count(u32 sprite) const { return (word(sprite + off::kFlags) >> 2) & 63; }
  // Changes the count alone, not the storage behind it, so n should not exceed the count the
  // sprite was made with. It is not masked either: above 63 it would spill into bit 8.
  void set_part_count(u32 sprite, u32 n) {
    set(sprite + off::kFlags, (word(sprite + off::kFlags) & ~0xFCu) | n << 2);
  }
  Part part(u32 sprite, u32 k) const {
    // Parts are 24 bytes apart, so part 2 starts 48 bytes in. k is not checked against the count.
    const u32 p = parts(sprite) + 24 * k;
    return {shalf(p),    shalf(p + 2), byte(p + 4),  byte(p + 5),  byte(p + 6),  byte(p + 7),
            byte(p + 8), byte(p + 9),  half(p + 10), half(p + 12), word(p + 16), word(p + 20)};
  }
  void set_part(u32 sprite, u32 k, const Part& q) {
    // Writes the fields part() reads, at the same offsets, and leaves the halfword at offset 14 as
    // it was.
    const u32 p = parts(sprite) + 24 * k;
    set_half(p, static_cast<u16>(q.x));
    set_half(p + 2, static_cast<u16>(q.y));
    for (const auto& [o, v] :
         {std::pair{4u, q.u}, {5u, q.v}, {6u, q.w}, {7u, q.h}, {8u, q.extra_w}, {9u, q.extra_h}}) {
      set_byte(p + o, v);
    }
    set_half(p + 10, q.tpage);
    set_half(p + 12, q.clut);
    set(p + 16, q.colour);
    set(p + 20, q.flags);
  }
  // Positions are 16.16 fixed point: x = -60 is stored as 0xFFC40000. Whole units must therefore
  // fit in -32768..32767.
  void set_position(u32 sprite, s32 x, s32 y, s32 z) {
    set(sprite + off::kX, u(x * 65536));
    set(sprite + off::kY, u(y * 65536));
    set(sprite + off::kZ, u(z * 65536));
  }
  // `bits` is a mask, not a bit number: pass 1u << 3 for bit 3. The other bits of the word keep
  // their values.
  void set_render_bits(u32 sprite, u32 bits, bool on) {
    const u32 r = word(sprite + off::kRender);
    set(sprite + off::kRender, on ? r | bits : r & ~bits);
  }

  // A view matrix: rotation rows, then the translation.
  u32 view(const std::vector<s16>& rotation, s32 tx, s32 ty, s32 tz, u32 slot = 0) {
    // Matrices are 32 bytes apart: nine halfwords of rotation, a pad, then three words of
    // translation from offset 20. `rotation` must hold nine values.
    const u32 m = kMatrices + 32 * slot;
    for (u32 i = 0; i < 9; ++i) set_half(m + 2 * i, static_cast<u16>(rotation[i]));
    set_half(m + 18, 0);
    set(m + 20, u(tx));
    set(m + 24, u(ty));
    set(m + 28, u(tz));
    // The matrix is only written to memory; it takes effect once this address is passed to
    // kSetViewMatrix.
    return m;
  }
  u32 identity_view(s32 tx, s32 ty, s32 tz) {
    // 4096 is 1.0 in the GTE's fixed point, which has 12 fraction bits.
    return view({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, tx, ty, tz);
  }

  // The ordering table: entry k and the primitives linked at it, in drawing order.
  static u32 entry(u32 k) { return kOt + 4 * k; }
  // Unlinks whatever was drawn into the table; after it, chain() finds every entry empty.
  void clear_ot() { call(kClearOt, {kOt, kOtEntries}); }
  std::vector<u32> chain(u32 at_entry) const {
    std::vector<u32> out;
    // In a cleared table an entry links to the one 4 bytes below, so reaching that address means
    // this entry's own primitives are over.
    const u32 next_entry = at_entry - 4;
    // Links hold only the low 24 bits of an address, and 0x80000000 is put back to follow them. A
    // new primitive goes in at the head, so two quads drawn one after the other come out last
    // first. The walk also ends at the terminator or at the kOtEnd cell that holds it, and 300
    // steps stop a looped chain.
    for (u32 p = word(at_entry) & kTerminator; p != kTerminator && p != (kOtEnd & kTerminator) &&
                                               (p | 0x80000000) != next_entry && out.size() < 300;
         p = word(p | 0x80000000) & kTerminator) {
      out.push_back(p | 0x80000000);
    }
    return out;
  }
  std::vector<std::string> present_kinds() const {
    // Lists the first argument of each `present` call, in call order. Calls pile up from setup
    // onwards, so a test clears `imports` just before the draw it wants to look at.
    std::vector<std::string> out;
    for (const auto& c : imports.calls()) {
      if (c.name == "present") out.push_back(std::to_string(c.args.at(0)));
    }
    return out;
  }

  // Public so that a test outside the fixture can compare the video memory of two scenes.
  qel_testkit::HostedGpu hosted;
};

}  // namespace sprite_screen_test
