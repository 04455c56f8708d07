// The battle stage suite's world: one test module with the geometry tables and the
// coprocessor's screen set up, the stage's records laid out by the battle kit in staging
// memory, readers and writers of module memory and the doubles' log.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_stage_ids.h"
#include "field/global_addresses.h"
#include "gte/gte.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/stage.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "tests/battle/shared/host/battle_world_log.h"
#include "tests/gear_model/gear_model/gear_model_host_gte.h"

namespace battle_stage_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
using s8 = std::int8_t;
using gear_model_test::HostGte;
using gear_model_test::HostMatrix;
namespace kit = qel_testkit::battle;

constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kGteData = gte::kData, kGteControl = gte::kControl;
// The battle's globals the stage reads and writes.
constexpr u32 kImageAnim = game_globals::battle_stage_image_anim;
constexpr u32 kImageWidth = game_globals::battle_stage_image_width,
              kImageHeight = game_globals::battle_stage_image_height;
constexpr u32 kColorsSaved = game_globals::battle_stage_colors_saved,
              kColorsWorking = game_globals::battle_stage_colors_working;
constexpr u32 kSkyPointer = game_globals::battle_stage_sky,
              kBackdrops = game_globals::battle_stage_backdrops;
constexpr u32 kScrolls = game_globals::battle_stage_texture_scrolls,
              kPartsPointer = game_globals::battle_stage_model_parts,
              kTablePointer = game_globals::battle_stage_model_table;
constexpr u32 kLightSlots = game_globals::battle_light_slots;
constexpr u32 kBackgroundPointers =
    game_globals::battle_buffer0_background_color_ptr;  // then 0x800D2D48
constexpr u32 kCameraMatrix = 0x800D30BC, kEye = game_globals::battle_camera_view_eye,
              kTarget = game_globals::battle_camera_view_target;
constexpr u32 kDepthShiftWord = game_globals::field_model_ot_depth_shift;
constexpr u32 kProjectionKind = 0x70000004, kWideView = 0x70500004, kCaptureFlag = 0x70A00000;
constexpr u32 kScratchPart = 0x1F800040;
// ImageAnim fields.
constexpr u32 kAnimPixels = 4, kAnimPixels2 = 8, kAnimDirty = 17, kAnimActive = 26, kAnimRect = 40;
// Staging.
constexpr u32 kOt = 0x80011000;
constexpr u32 kOtEntries = 4096;
// The last of the 4096 entries, at 0x80014FFC.
constexpr u32 kFar = kOt + 4 * 4095;
// The two copies lie 0x20000 bytes apart, exactly 256 x 256 pixels of two bytes. A larger image
// would run from the first into the second, and from there into the saved colours.
constexpr u32 kPixels = 0x80100000, kPixels2 = 0x80120000;
constexpr u32 kSaved = 0x80140000, kWorking = 0x80140100;
constexpr u32 kSky = 0x80141000;
constexpr u32 kBackdrop0 = 0x80143000, kBackdrop1 = 0x80143400;
constexpr u32 kBackground0 = 0x80144000, kBackground1 = 0x80144010;
// There are 4096 bytes between the parts and the table, room for 33 records of 124 bytes with the
// root among them.
constexpr u32 kParts = 0x80145000, kTable = 0x80146000, kPackets = 0x80150000;
constexpr u32 kScrollBlocks = 0x80147000;
constexpr u32 kModels = 0x801E0000;  // model k at kModels + 0x100 k
// Links hold 24 bits, so the end mark is 24 set bits, and readers mask off a tag's top byte before
// comparing.
constexpr u32 kTerminator = 0x00FFFFFF;
// The GPU queue's upload worker.
constexpr u32 kUploadWorker = 0x800460A0;

// Whole pixels here. The offset registers hold 16 fraction bits, hence the shifts by 16 wherever
// these are loaded.
constexpr s32 kOffsetX = 160, kOffsetY = 120, kDistance = 512;

using Call = battle_world::Call<kCallWords>;

// Shared base of the stage fixtures. Call start() first; after that a test lays out records, calls
// run() and inspects memory, the ordering table or the call log.
class StageWorld : public qel_testkit::ModuleHost {
 public:
  // Brings the module to a known state and returns false at the first step that fails. The trap
  // text is filled only by a failed run(), so it stays empty when installing the tables is what
  // failed.
  bool start() {
    auto ram = module.memory();
    if (!qel_testkit::geometry_tables::install(ram)) return false;
    if (!run(kInitGeom)) return false;
    // Written after the geometry initialisation, so these are the values the tests start with.
    // They match the screen that host_gte() gives the host side.
    set_control(24, static_cast<u32>(kOffsetX << 16));
    set_control(25, static_cast<u32>(kOffsetY << 16));
    set_control(26, kDistance);
    set(kDepthShiftWord, 2);
    // With the pointers at zero, a test that sets up one record does not draw another left from
    // elsewhere.
    for (u32 g : {kColorsSaved, kColorsWorking, kSkyPointer, kBackdrops, kBackdrops + 4,
                  kPartsPointer, kTablePointer}) {
      set(g, 0);
    }
    for (u32 i = 0; i < 48; i++) set_byte(kScrolls + i, 0);
    for (u32 i = 0; i < 24; i++) set_byte(kLightSlots + i, 0);
    for (u32 i = 0; i < 48; i++) set_byte(kImageAnim + i, 0);
    set(kBackgroundPointers, kBackground0);
    set(kBackgroundPointers + 8, kBackground1);
    set(kWideView, 0);
    set(kCaptureFlag, 0);
    set_matrix(kCameraMatrix, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 0});
    // Selects buffer 0. The table and the log are cleared afterwards, so nothing from the setup is
    // counted in a test.
    if (!run(kSetFrame, {kOt, 0})) return false;
    clear_ot();
    clear_log();
    return true;
  }

  // Keeps the low 16 bits, so -64 is stored as 0xFFC0.
  void set_shalf(u32 a, s32 v) { set_half(a, static_cast<u16>(v)); }
  void set_control(u32 reg, u32 v) { set(kGteControl + 4 * reg, v); }
  void put(u32 a, const std::vector<u8>& bytes) {
    std::memcpy(memory + a, bytes.data(), bytes.size());
  }
  // Writes are applied in order, so where two overlap the later one stands.
  void put(const std::vector<kit::Placed>& writes) {
    for (const kit::Placed& p : writes) put(p.address, p.bytes);
  }

  // Runs one entry with up to eight argument words to its end.
  std::optional<u32> run(u32 entry, std::initializer_list<u32> args = {}) {
    // Only the words given are stored. An entry run with fewer arguments finds the earlier call's
    // words still in the remaining slots.
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    set(kPollCount, 0);
    // A 256 x 256 image polls past the budget: the yields are resumed at once.
    auto result = qel_testkit::call_test_resumed(module, entry, 0, 0, 0, 64, [] {});
    // On a trap the text is kept and the result is empty, so callers check has_value() and print
    // trap. A later successful run does not clear the text.
    if (!result) {
      trap = result.error().text;
      return std::nullopt;
    }
    return *result;
  }
  static u32 w(s32 v) { return static_cast<u32>(v); }

  // Nine halves, a zeroed pad at 18, then three translation words from 20: 32 bytes in all.
  // matrix_at() reads the same layout and ignores the pad.
  void set_matrix(u32 m, const std::array<s16, 9>& r, std::array<s32, 3> t) {
    for (u32 i = 0; i < 9; ++i) set_shalf(m + 2 * i, r[i]);
    set_half(m + 18, 0);
    for (u32 i = 0; i < 3; ++i) set(m + 20 + 4 * i, static_cast<u32>(t[i]));
  }
  void set_matrix(u32 m, const HostMatrix& h) { set_matrix(m, h.m, h.t); }
  HostMatrix matrix_at(u32 m) const {
    HostMatrix h;
    for (u32 i = 0; i < 9; ++i) h.m[i] = shalf(m + 2 * i);
    for (u32 i = 0; i < 3; ++i) h.t[i] = sword(m + 20 + 4 * i);
    return h;
  }
  // The fourth half is padding and is zeroed, so the eight bytes are fully defined.
  void set_svector(u32 a, std::array<s16, 3> v) {
    for (u32 i = 0; i < 3; i++) set_shalf(a + 2 * i, v[i]);
    set_half(a + 6, 0);
  }

  // The stage image: w x h unlit pixels, its working copy, dirty and active.
  void make_image(s16 width, s16 height, const std::vector<u16>& pixels) {
    set_shalf(kImageWidth, width);
    set_shalf(kImageHeight, height);
    // The vector's length decides how many pixels are written, so it should equal width x height.
    // The working copy starts as 0xBEEF, which makes a pixel that was never written stand out.
    for (u32 k = 0; k < pixels.size(); k++) {
      set_half(kPixels + 2 * k, pixels[k]);
      set_half(kPixels2 + 2 * k, 0xBEEF);
    }
    set(kImageAnim + kAnimPixels, kPixels);
    set(kImageAnim + kAnimPixels2, kPixels2);
    set_byte(kImageAnim + kAnimDirty, 1);
    set_half(kImageAnim + kAnimActive, 1);
    // The rectangle is x, y, width and height, with the image placed at x 320, y 0.
    for (u32 i = 0; i < 4; i++)
      set_half(kImageAnim + kAnimRect + 2 * i,
               std::array<u16, 4>{320, 0, static_cast<u16>(width), static_cast<u16>(height)}[i]);
  }
  void set_slots(const std::array<kit::LightSlotSpec, 4>& s) {
    put(kLightSlots, kit::light_slots(s));
  }

  // Zeroes only the log's first word; the old records behind it stay in memory.
  void clear_log() { set(kCalls, 0); }
  std::vector<Call> calls(u32 tag) const {
    return battle_world::calls_with<kCallWords>(memory, kCalls, kCallCapacity, tag);
  }
  void clear_ot() { battle_world::clear_ot(memory, kOt, kOtEntries, kTerminator); }
  // The primitives of one entry in drawing order (the head first); at most 4096.
  std::vector<u32> chain(u32 entry) const {
    std::vector<u32> out;
    u32 p = word(entry) & kTerminator;
    while (p != kTerminator && out.size() < 4096) {
      // A link lacks the address's top byte, so it is put back before use: 0x141024 becomes
      // 0x80141024. The limit on the loop condition ends the walk even if the links form a circle.
      out.push_back(p | 0x80000000);
      p = word(p | 0x80000000) & kTerminator;
    }
    return out;
  }

  // Returns a fresh coprocessor with the screen set but no matrix loaded, so load one before
  // projecting.
  HostGte host_gte() const {
    HostGte g;
    g.set_screen(kOffsetX << 16, kOffsetY << 16, kDistance, 0);
    return g;
  }

  std::string trap;
};

}  // namespace battle_stage_test
