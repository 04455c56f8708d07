// The loader's helpers on their own: the layer models, the fixed images and text palette, the
// map's image stream, and the start-up primitives (wide overlay strips, compass markers, the
// dialogue windows).
#include "dialogue/global_addresses.h"
#include "field/global_addresses.h"
#include "field_map_fixture.h"
#include "gear_model/global_addresses.h"
#include "mode/global_addresses.h"

namespace field_map_test {
namespace {

// These are offsets into the field work record, so a change to that record's layout must be
// repeated here. The count at 0x1EC says how many entries of the other per-layer arrays are in
// use.
constexpr u32 kLayerCountMember = kWork + 0x1EC;  // unk2264
constexpr u32 kLayerNumbers = kWork + 0x164;      // unk21DC
constexpr u32 kLayerShifts = kWork + 0x1E7;       // unk225F
constexpr u32 kLayerScales = kWork + 0x194;
// Each request takes 8 bytes: a halfword file number at +0 and the destination address at +4. A
// request of zeros ends the list.
constexpr u32 kLayerRequests = game_globals::field_layer_file_requests;
constexpr u32 kLayerModule = game_globals::field_layer_module;
constexpr u32 kScriptFiles = game_globals::field_layer_script_files;
constexpr u32 kModelFiles = game_globals::field_layer_model_files;
constexpr u32 kStandalone = game_globals::mode_field_standalone;
constexpr u32 kHeapTop = game_globals::field_heap_top;
constexpr u32 kStreamRunning = game_globals::field_map_stream_running;
constexpr u32 kStreamRing = game_globals::field_map_stream_ring;

class LayerTest : public FieldMapTest {
 protected:
  // The base set-up runs first, so these two values win over whatever it leaves behind.
  void SetUp() override {
    FieldMapTest::SetUp();
    set(kHeapTop, 0x801E0008);
    set(kStandalone, 0);
  }
  // Returns exactly n requests and does not stop at the terminator, so a test asks for one more
  // than it expects and checks the end itself.
  std::vector<std::pair<u32, u32>> requests(u32 n) const {
    std::vector<std::pair<u32, u32>> out;
    for (u32 k = 0; k < n; ++k)
      out.emplace_back(half(kLayerRequests + 8 * k), word(kLayerRequests + 8 * k + 4));
    return out;
  }
};

// With a count of zero both steps must return before any logged routine, disc waits and directory
// selection included.
TEST_F(LayerTest, AMapWithoutLayerModelsDoesNothing) {
  set(kLayerCountMember, 0);
  call(kLayerLoad);
  call(kLayerStart);
  EXPECT_TRUE(calls().empty());
}

TEST_F(LayerTest, OneLayerModelReadsItsTwoFilesAndTheModuleInOneList) {
  set(kLayerCountMember, 1);
  // Layer number 6 leads to the neighbouring files 1728 and 1729. The module, 1721, does not
  // depend on the layer and comes last.
  set_half(kLayerNumbers, 6);
  call(kLayerLoad);
  const auto list = requests(4);
  EXPECT_EQ(list[0].first, 1728u);
  EXPECT_EQ(list[1].first, 1729u);
  EXPECT_EQ(list[2].first, 1721u);
  // Without this zero entry the list would have no end after its three files.
  EXPECT_EQ(list[3], (std::pair<u32, u32>{0, 0}));
  // The destinations must equal the block addresses kept in the globals, because the start step
  // finds the loaded data through those globals.
  EXPECT_EQ(list[0].second, word(kScriptFiles));
  EXPECT_EQ(list[1].second, word(kModelFiles));
  EXPECT_EQ(list[2].second, word(kLayerModule));
  // Placement 0 from the bottom of the heap, placement 1 from its top.
  EXPECT_LT(list[0].second, list[1].second);
  EXPECT_LT(list[0].second, list[2].second);
  // All three files go through one list read, which gets the address of the request array and not
  // a copy.
  const auto read = calls_of(kCallReadFileList);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].args[0], kLayerRequests);
  EXPECT_EQ(calls_of(kCallMusicWait).size(), 2u);
  EXPECT_EQ(calls_of(kCallSelectDirectory).at(0).args[0], 4u);
}

TEST_F(LayerTest, TheModuleBlockIgnoresTheModuleFileUnlessTheFieldRunsOnItsOwn) {
  set(kLayerCountMember, 1);
  call(kLayerLoad);
  // Size queries for other files are allowed here; only the module's number is ruled out.
  for (const Call& c : calls_of(kCallAlignedSize)) EXPECT_NE(c.args[0], 1721u);
  // Clearing the log makes the first size query below belong to the second load.
  clear_calls();
  set(kStandalone, 1);
  call(kLayerLoad);
  EXPECT_EQ(calls_of(kCallAlignedSize).at(0).args[0], 1721u);
}

TEST_F(LayerTest, TwoLayerModelsStartSideBySideAndFreeTheirModelFiles) {
  set(kLayerCountMember, 2);
  set_byte(kLayerShifts, 0);
  set_byte(kLayerShifts + 1, 0);
  // 0xFFF0 is -16 as a signed halfword, so the result also proves sign extension. The field lies
  // at +28 of each 32-byte actor record and has to be filled before the start, because the create
  // double only points at the records.
  set_half(kGearActorRecords + 28, 0xFFF0);
  set_half(kGearActorRecords + 32 + 28, 300);
  call(kLayerLoad);
  // Taken before the start so that it can be compared after the model files are freed.
  const u32 model0 = word(kModelFiles);
  call(kLayerStart);
  const auto made = calls_of(kCallGearCreate);
  ASSERT_EQ(made.size(), 2u);
  // The image columns step left by 64 from one model to the next: 576, then 512.
  EXPECT_EQ(made[0].args[3], 576u);
  EXPECT_EQ(made[1].args[3], 512u);
  // The double packs two arguments into one word: the image row 256 in the low half and the
  // palette row, 252 plus the model's index, in the high half.
  EXPECT_EQ(made[0].args[4], 256u | 252u << 16);
  EXPECT_EQ(made[1].args[4], 256u | 253u << 16);
  // Each model has its own 8-byte position, so the second model's begins 8 bytes into the array.
  EXPECT_EQ(made[1].args[5], kWork + 0x174 + 8);
  // With a shift of 0 the scales are the record values unchanged, widened to signed words.
  EXPECT_EQ(sword(kLayerScales), -16);
  EXPECT_EQ(sword(kLayerScales + 4), 300);
  EXPECT_EQ(word(kModelFiles), model0) << "the freed block's address stays";
  EXPECT_EQ(calls_of(kCallGearInit).at(0).args[0], 0u);
  EXPECT_EQ(word(game_globals::gear_model_color_matrix), kWork + 0x1C4);
  // One sync and flush serves both models; it is not repeated per model.
  EXPECT_EQ(calls_of(kCallSyncAndFlush).size(), 1u);
}

// A TIM in memory: a 4-bit image of 4 x 2 words with a 16 x 1 palette kept at (0, 500).
class TimTest : public FieldMapTest {
 protected:
  // Builds a 4-bit TIM with a palette (mode 0) or a 16-bit one without (mode 2). Its own image
  // position, (5, 6), differs from every target used below, so pixels found at a target got there
  // through the arguments.
  void place(bool palette) {
    K::TimImage t;
    t.mode = palette ? 0 : 2;
    t.x = 5, t.y = 6, t.width = 4, t.height = 2;
    t.pixels = {11, 12, 13, 14, 15, 16, 17, 18};
    if (palette) {
      std::vector<u16> colors(16);
      for (u16 k = 0; k < 16; ++k) colors[k] = static_cast<u16>(0x100 + k);
      t.palette = K::TimImage::Palette{0, 500, 16, 1, colors};
    }
    put(kStaging, K::tim_bytes(t));
  }
  // The palette rectangle follows three words: the TIM's id, its flags and the palette block's
  // length. In a TIM without a palette the image's rectangle sits here instead, so this is read
  // only after place(true).
  static constexpr u32 kPaletteRect = kStaging + 12;
  std::vector<s16> palette_rect() const {
    return {shalf(kPaletteRect), shalf(kPaletteRect + 2), shalf(kPaletteRect + 4),
            shalf(kPaletteRect + 6)};
  }
};

// A palette width and height of 0 select the TIM's own size, here 16 by 1.
TEST_F(TimTest, APaletteMovesToTheGivenPlaceWithItsOwnSize) {
  place(true);
  // After the TIM come the image's x and y, then the palette's x, y, width and height.
  call(kLoadTimAt, {kStaging, 640, 256, 0, 480, 0, 0});
  // The sync comes before any pixel is read, so that queued uploads have reached video memory.
  call(kSync);
  EXPECT_EQ(pixel(0, 480), 0x100);
  EXPECT_EQ(pixel(15, 480), 0x10F);
  EXPECT_EQ(pixel(640, 256), 11);
  // The last of the eight words: column 3 of row 1 is index 1 * 4 + 3 = 7, which holds 18.
  EXPECT_EQ(pixel(643, 257), 18);
  EXPECT_EQ(palette_rect(), (std::vector<s16>{0, 480, 16, 1})) << "the TIM keeps the new place";
}

TEST_F(TimTest, PaletteRowMinusOneKeepsTheTimsOwnPlace) {
  place(true);
  // The column 77 is ignored as well: a row of -1 keeps both coordinates at (0, 500).
  call(kLoadTimAt, {kStaging, 640, 256, 77, u(-1), 0, 0});
  call(kSync);
  EXPECT_EQ(pixel(0, 500), 0x100);
  EXPECT_EQ(palette_rect(), (std::vector<s16>{0, 500, 16, 1}));
}

TEST_F(TimTest, AGivenPaletteSizeOverridesTheTims) {
  place(true);
  call(kLoadTimAt, {kStaging, 640, 256, 0, 480, 256, 2});
  call(kSync);
  // Only the stored rectangle is checked, since the placed TIM carries colours for just 16
  // entries.
  EXPECT_EQ(palette_rect(), (std::vector<s16>{0, 480, 256, 2}));
}

TEST_F(TimTest, AnImageWithoutPaletteUploadsOnlyItsPixels) {
  place(false);
  // Palette arguments are passed although the TIM has none; the zero at (0, 480) below shows that
  // they cause no upload.
  call(kLoadTimAt, {kStaging, 300, 20, 0, 480, 16, 1});
  call(kSync);
  EXPECT_EQ(pixel(300, 20), 11);
  EXPECT_EQ(pixel(0, 480), 0);
}

// The kernel's stand-ins count from 0xF000; the mark is number 3303.
TEST_F(FieldMapTest, TheMonitorsCpuTimeMarkReportsItsRoutineMissingAndStops) {
  EXPECT_EQ(call_stopping(kCpuTimeMark), (std::vector<u32>{0xF000 + 3303}));
}

TEST_F(FieldMapTest, TheTextPaletteGoesToItsFixedPlace) {
  for (u16 k = 0; k < 32; ++k)
    set_half(game_globals::text_palette + 2 * k, static_cast<u16>(0x2000 + k));
  call(kTextPalette);
  call(kSync);
  EXPECT_EQ(pixel(256, 240), 0x2000);
  // The last colour: column 256 + 31 = 287 holds 0x2000 + 31 = 0x201F. The zeros to its right and
  // one row down bound the upload to 32 by 1.
  EXPECT_EQ(pixel(287, 240), 0x201F);
  EXPECT_EQ(pixel(288, 240), 0);
  EXPECT_EQ(pixel(256, 241), 0);
}

TEST_F(FieldMapTest, MapsAFixedDistanceApartStreamTheSameImageFile) {
  // Map ids 5 and 4101 must both lead to file 195.
  for (const s32 map : {5, 5 + 0x1000}) {
    clear_calls();
    set(kFieldMapId, u(map));
    call(kStreamStart);
    const auto started = calls_of(kCallStartImageLoad);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].args[0], 195u) << map;
    EXPECT_EQ(started[0].args[1], word(kStreamRing));
    EXPECT_EQ(calls_of(kCallCreateRing).at(0).args[0], 4u);
    // Stopping lets the next pass start afresh; a stream still running would make the second start
    // create no ring.
    call(kStreamStop);
  }
}

TEST_F(FieldMapTest, StoppingWithoutAStreamOnlyBrightensTheTextStrip) {
  call(kStreamStop);
  const auto all = calls();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].tag, kCallBrightenStrip);
}

TEST_F(FieldMapTest, AStreamStartedTwiceHasOneRingFreedOnce) {
  call(kStreamStart);
  // The running flag guards the start: the second call finds it set and allocates nothing, so the
  // first ring's address is not lost.
  call(kStreamStart);
  EXPECT_EQ(calls_of(kCallCreateRing).size(), 1u);
  EXPECT_EQ(word(kStreamRunning), 1u);
  call(kStreamStop);
  EXPECT_EQ(word(kStreamRunning), 0u);
  // Heap frees are not logged here, so the disc sync serves as the sign that the stop took its
  // freeing branch.
  EXPECT_EQ(calls_of(kCallSyncReads).size(), 1u);
  call(kStreamStop);
  EXPECT_EQ(calls_of(kCallSyncReads).size(), 1u) << "nothing more to free";
  // The brightening is outside that branch and runs on both stops.
  EXPECT_EQ(calls_of(kCallBrightenStrip).size(), 2u);
}

TEST_F(FieldMapTest, TheWideOverlayStripsCoverTheScreenFromTheirOwnPages) {
  load(empty_map());
  // Five strips in two copies give ten 12-byte draw modes, 120 bytes, and the sprites follow
  // directly.
  const u32 modes = game_globals::field_wide_overlay_sprites, sprites = modes + 120;
  for (u32 s = 0; s < 5; ++s) {
    for (u32 k = 0; k < 2; ++k) {
      const u32 mode = word(modes + 12 * (2 * s + k) + 4);
      // The low four bits pick the texture page's column, in steps of 64 video memory words. An
      // 8-bit strip 128 pixels wide fills exactly 64 words, so each strip needs the next page.
      EXPECT_EQ(mode & 0xF, 10 + s) << s;
      EXPECT_EQ((mode >> 7) & 3, 1u) << "8-bit";
      const u32 sprite = sprites + 20 * (2 * s + k);
      EXPECT_EQ(shalf(sprite + 8), static_cast<s16>(128 * s));
      EXPECT_EQ(shalf(sprite + 16), 128);
      EXPECT_EQ(shalf(sprite + 18), 224);
    }
  }
}

TEST_F(FieldMapTest, CompassMarkersAreBuiltOnTheirGrid) {
  load(empty_map());
  const auto quads = calls_of(kCallCompassQuad);
  ASSERT_EQ(quads.size(), 21u);
  // The first 16 markers fill a 4 by 4 grid row by row: marker 6 is column 2, row 1.
  for (u32 k = 0; k < 16; ++k) {
    EXPECT_EQ(quads[k].args[0], game_globals::field_compass_markers + 112 * k);
    EXPECT_EQ(quads[k].args[1], k % 4);
    EXPECT_EQ(quads[k].args[2], k / 4);
    EXPECT_EQ(quads[k].args[3], 0u);
  }
  // The remaining five run down the diagonal from (4, 4) to (8, 8) and use kind 1.
  for (u32 j = 0; j < 5; ++j) {
    EXPECT_EQ(quads[16 + j].args[1], j + 4);
    EXPECT_EQ(quads[16 + j].args[2], j + 4);
    EXPECT_EQ(quads[16 + j].args[3], 1u);
  }
}

TEST_F(FieldMapTest, DialogueWindowsAreSetUpAndTheirLastBorderPiecesAndTextKept) {
  constexpr u32 kWindows = game_globals::field_dialogue_windows, kWindowSize = 1176;
  // The pattern is laid before the load, so any word still reading 0xEEEEEEEE afterwards was never
  // written.
  fill(kWindows, 4 * kWindowSize, 0xEE);
  // Border piece 3's texture window: its size is the piece's sprite size.
  const u32 piece3 = game_globals::field_dialogue_texture_windows + 8 * 3;
  set_half(piece3 + 4, 24);
  set_half(piece3 + 6, 8);
  load(empty_map());
  for (u32 w = 0; w < 4; ++w) {
    const u32 base = kWindows + kWindowSize * w;
    EXPECT_EQ(shalf(base + 1038), -1) << "busy";
    EXPECT_EQ(shalf(base + 1046), 255) << "owner";
    EXPECT_EQ(half(base + 1040), 0xFFFF) << "age";
    EXPECT_EQ(shalf(base + 1034), 2) << "prompt delay";
    // The frame starts 172 bytes into the window and its border sprites 320 bytes into the frame.
    // A sprite takes 20 bytes, with its width at +16 and height at +18.
    const u32 border = base + 172 + 320;  // frame.border[0][0]
    EXPECT_EQ(shalf(border + 20 * 3 + 16), 24);
    EXPECT_EQ(shalf(border + 20 * 3 + 18), 8);
    // Set-up must leave pieces 8 and 9 and their 12-byte draw modes alone; code that relies on
    // their contents would see a change if a loop ran to 10.
    for (u32 p = 8; p < 10; ++p) {
      EXPECT_EQ(word(border + 20 * p), 0xEEEEEEEEu) << w << " piece " << p;
      EXPECT_EQ(word(base + 172 + 80 + 12 * p), 0xEEEEEEEEu) << "its draw mode";
    }
    EXPECT_EQ(word(base + 24), 0xEEEEEEEEu) << "the text record";
    EXPECT_EQ(word(base + 164), 0xEEEEEEEEu);
    EXPECT_EQ(sword(game_globals::field_dialogue_message_slots + 4 * w), -1) << "message slot";
  }
}

}  // namespace
}  // namespace field_map_test
