// The boot sequence with its sound start-up, and the soft reset, against a scripted host.
#include <algorithm>

#include "boot_fixture.h"
#include "mode/global_addresses.h"
#include "movie/global_addresses.h"
#include "runtime/cells.h"
#include "sound/global_addresses.h"
#include "system/global_addresses.h"

namespace boot_test {
namespace {

// Runs the boot module against scripted imports and judges it by two things: the ordered trace of
// imports and marks, and the console memory it leaves. Tests that boot write the cells that steer
// the doubles first, run until the mode switch's double stops the game, then read the results. The
// soft reset tests instead call single entries of the module, with a restart import that suspends
// the call.
constexpr u32 kTablesWord = game_globals::mode_executable_first_word;
constexpr u32 kLibraryStarted = game_globals::system_library_started;
constexpr u32 kPort0Held = game_globals::pad_port0_held;
constexpr u32 kDriverFlags = game_globals::sound_driver_flags;
constexpr u32 kPadsStarted = cells::kPadsStarted;
constexpr u32 kCritical = cells::kCritical;

class Boot : public BootModule {
 protected:
  // Boots with start kind 2 until the mode switch's double stops the game.
  void boot() {
    // The run has to end in failure: the mode switch's double stops it through the "missing"
    // import with kMissingCode. A boot that stopped anywhere else leaves another last call, so
    // each test that boots also checks that the whole sequence was passed.
    EXPECT_FALSE(module.run(2, 0));
    ASSERT_FALSE(imports.calls().empty());
    EXPECT_EQ(imports.calls().back().name, "missing");
    EXPECT_EQ(imports.calls().back().args.at(0), kMissingCode);
  }
  // Index of the first match, or t.size() when there is none; a search that starts there then
  // covers an empty range and finds nothing.
  std::size_t position(const std::vector<std::string>& t, const std::string& item) {
    return static_cast<std::size_t>(std::find(t.begin(), t.end(), item) - t.begin());
  }
};

TEST_F(Boot, RunsToTheMovieModeInTheOrderGiven) {
  boot();
  // Marks compare as text, the id in decimal and the argument in hexadecimal: mark(kCdReadRaw, 24)
  // is "9:18". The vectors are compared whole, so an extra, missing or swapped step fails as well.
  const std::vector<std::string> expected = {
      "card_init", "card_start", "card_bu_init", "spu_write_io",
      // The drive, then the file tables from the disc.
      mark(kCdInit), mark(kCdDataCallback), mark(kCdSyncCallback), mark(kCdReadyCallback),
      mark(kLibcdControl, 7), mark(kCdSetMode, 0xA0), mark(kCdSyncReads), mark(kCdReadRaw, 24),
      mark(kCdSyncReads), mark(kCdReadRaw, 40), mark(kCdSyncReads),
      // The sound driver and the host's sound mode.
      "rcnt_set", "rcnt_start", mark(kSoundSetOutputMode, 1), mark(kSoundSetStereoVolume, 0x3FFF),
      mark(kSoundSetCdVolume, 0x7FFF), mark(kSoundGetSeqSize, 16), mark(kSoundResetSeq),
      mark(kSoundLinkSeq), mark(kSoundSetReverb, 4), "sound_mode",
      // The resident files.
      mark(kCdSelectDirectory, 1), mark(kCdGetFileSize, 2), mark(kCdGetFileSize, 3),
      mark(kCdGetFileSize, 4), mark(kCdGetFileSize, 5), mark(kCdReadFile, 2), mark(kCdReadFile, 3),
      mark(kCdReadFile, 4), mark(kCdReadFile, 5), mark(kCdSyncReads), mark(kSoundLoadWaveBank, 0),
      mark(kSoundLoadWaveBank, 0), mark(kSoundLoadWaveBank, 0), mark(kSoundLoadWaveBank, 0),
      mark(kCdGetFileSize, 6), mark(kCdReadFile, 6), mark(kCdSyncReads), mark(kTextUnpack, 1),
      mark(kCdGetFileSize, 7), mark(kCdReadFile, 7), mark(kCdSyncReads), mark(kTextUnpack, 1),
      mark(kTextRelocate), mark(kSoundSyncTransfer, 16),
      // The mode kernel, the logo and the mode loop.
      mark(kModeInitGameData), mark(kSpriteClearPending), mark(kModeSetArenaTask),
      mark(kCdGetDiscNumber), mark(kTextUnpack, 1), mark(kModeSelectNextMode, 6),
      mark(kModeDispatch, 0)};
  // Keeping "debug_break" lets a break that is not a mark show up under its own name, so an
  // unexpected one breaks the comparison.
  auto t = trace({"card_init", "card_start", "card_bu_init", "spu_write_io", "rcnt_set",
                  "rcnt_start", "sound_mode", "debug_break"});
  // Wave bank buffers are heap addresses; only their count and place matter.
  for (auto& item : t) {
    // The first three characters of "25:0" are "25:", the id with its colon, so the match covers
    // this mark with whatever argument it carries. Each match is rewritten to argument 0, as in
    // the expected list.
    if (item.starts_with(mark(kSoundLoadWaveBank, 0).substr(0, 3))) item = mark(kSoundLoadWaveBank);
  }
  EXPECT_EQ(t, expected);
}

TEST_F(Boot, LeavesTheConsoleStartedAndTheSoundProcessorInAKnownState) {
  for (u32 i = 0; i < 4; ++i) set(game_globals::system_initial_block + 4 * i, 0x11223344 + i);
  boot();
  // Pads read at every vertical blank from the two receive buffers.
  EXPECT_EQ(byte(kPadsStarted), 1);
  EXPECT_EQ(word(0x100C11B4), 0x800625FCu);
  EXPECT_EQ(word(0x100C11B8), 0x8006261Eu);
  // The length equals the distance between the two buffers, 0x8006261E - 0x800625FC = 0x22 = 34,
  // so they lie end to end.
  EXPECT_EQ(word(0x100C11BC), 34u);
  // The lowest byte comes first in memory, so the eight entries read 1, 0, 3, 2, 4, 5, 6, 7: the
  // first two pairs are swapped and the rest map to themselves.
  EXPECT_EQ(word(game_globals::pad_button_assignment), 0x02030001u);
  EXPECT_EQ(word(game_globals::pad_button_assignment + 4), 0x07060504u);
  EXPECT_EQ(word(0x100C11D8), 0x8003634Cu);  // the pad handler as the VSync callback
  // The sound processor: on, reverb allowed, CD audio mixed in, every voice at full pitch
  // from byte 0x1000.
  EXPECT_EQ(half(kSoundWindow + 0x1AA), 0xC081);
  // Each voice has 16 bytes of registers, with the pitch at offset 4 and the start address at
  // offset 6. The address counts 8-byte units: 0x200 * 8 = 0x1000, the same place the spu_write_io
  // call below fills with 16 bytes.
  for (u32 v = 0; v < 24; ++v) {
    EXPECT_EQ(half(kSoundWindow + 16 * v + 4), 0x3FFF);
    EXPECT_EQ(half(kSoundWindow + 16 * v + 6), 0x200);
    EXPECT_EQ(half(game_globals::system_voice_attributes + 2 * v), 0xC000);
  }
  const auto write = std::find_if(imports.calls().begin(), imports.calls().end(),
                                  [](const auto& c) { return c.name == "spu_write_io"; });
  ASSERT_NE(write, imports.calls().end());
  EXPECT_EQ(write->args, (std::vector<u32>{0x1000, game_globals::system_initial_block, 16}));
  // The transfer event opened and enabled; the 240 Hz tick on root counter 2.
  EXPECT_EQ(word(kLibraryStarted), 1u);
  EXPECT_EQ(count_events(0xF0000009), 1u);
  EXPECT_EQ(word(0x100C1208 + 16), 0x8004CB3Cu);
  EXPECT_EQ(imports.count("rcnt_set"), 1u);
  const auto rcnt = std::find_if(imports.calls().begin(), imports.calls().end(),
                                 [](const auto& c) { return c.name == "rcnt_set"; });
  // Counter 2 can count an eighth of the 33,868,800 Hz system clock, which is 4,233,600 a second;
  // a target of 17,640 then gives 4,233,600 / 17,640 = 240 ticks a second.
  EXPECT_EQ(rcnt->args, (std::vector<u32>{2, 17640, 0x1000}));
  EXPECT_EQ(half(kDriverFlags), 0xB801);
  // The low half of the event handle is the index of its 28-byte record in kEvents. The record
  // starts with the event class and holds the handler's address at offset 12.
  const u32 tick = word(game_globals::sound_tick_event);
  EXPECT_EQ(word(kEvents + 28 * (tick & 0xFFFF)), 0xF2000002u);
  EXPECT_EQ(word(kEvents + 28 * (tick & 0xFFFF) + 12), 0x8003C020u);
  // The disc's file tables, the heap's owner tag put back, the CD file system idle.
  EXPECT_EQ(word(game_globals::cd_file_index), 0x80010004u);
  EXPECT_EQ(word(game_globals::cd_directory_table), 0x80018004u);
  EXPECT_EQ(word(game_globals::cd_pc_file_names), 0u);
  EXPECT_EQ(half(game_globals::heap_owner_tag), 6);  // the logo's owner tag is left in force
  EXPECT_EQ(word(game_globals::heap_first_block), 0x8006FAF8u);
}

// The driver's pool holds the transfer ring and the effect sequence, its sound memory map the
// reserve, and what the tick and the host read starts empty.
TEST_F(Boot, StartsTheSoundDriverOnItsPoolAndSoundMemoryMap) {
  // Non-zero leftovers go in first, so the zeros checked after the boot must come from the
  // driver's own start and not from memory that was already clear.
  for (u32 v = 0; v < 24; ++v) set(game_globals::sound_voice_owners + 4 * v, 0x80100000);
  set(game_globals::sound_fast_key_off_mask, 0xFFFFFF);
  set(game_globals::sound_wave_bank_list, 0x80100000);
  boot();
  constexpr u32 kHead = game_globals::sound_pool_head_block;
  EXPECT_EQ(word(game_globals::sound_memory_pool_head), kHead);
  EXPECT_EQ(word(game_globals::sound_memory_pool_end), 0x8006BE00u);
  EXPECT_EQ(word(kHead + 12), 0x80065B20u);
  // Each block has a 16-byte header before its data. The first header is at 0x80065B20, so the
  // ring starts at 0x80065B30; 160 bytes later, at 0x80065BD0, comes the next header, and the
  // effect sequence follows at 0x80065BE0.
  EXPECT_EQ(word(game_globals::sound_transfer_ring), 0x80065B30u);  // the transfer ring, 160 bytes
  EXPECT_EQ(word(game_globals::sound_effect_channels),
            0x80065BE0u);  // the effect sequence after it
  // The header's word at offset 8 is the end of the block's data. The size is 148 bytes for the
  // sequence itself and 344 for each of its 16 channels: 148 + 16 * 344 = 5652.
  EXPECT_EQ(word(0x80065BD0 + 8), 0x80065BE0u + 5652);
  EXPECT_EQ(half(0x80065BE0 + 16), 2);                    // its flags
  EXPECT_EQ(byte(0x80065BE0 + 148 + 344 * 15 + 39), 23);  // channel 15 on voice 23
  // The permanent block, then the reserve at 0x10000; the library's table marks the rest free.
  EXPECT_EQ(word(game_globals::sound_spu_memory_map), 0x00010581u);
  // 0x1010 is 0x1000 + 16, just past the 16 bytes that the sound start writes at 0x1000.
  EXPECT_EQ(word(game_globals::sound_spu_memory_map + 8), 0x1010u);
  EXPECT_EQ(word(0x8006FA0C), 0x00000080u);
  EXPECT_EQ(word(0x8006FA0C + 4), 0x10000u);
  EXPECT_EQ(word(0x8006FA0C + 8), 0x2000u);
  EXPECT_EQ(word(game_globals::sound_spu_malloc_table), 0x40001010u);
  // The free rest begins at 0x1010 and runs to the end of the 512 KiB of sound memory: 0x1010 +
  // 0x7EFF0 = 0x80000.
  EXPECT_EQ(word(0x8006FACC), 0x7EFF0u);
  EXPECT_EQ(word(game_globals::system_allocator_table), game_globals::sound_spu_malloc_table);
  for (u32 v = 0; v < 24; ++v) EXPECT_EQ(word(game_globals::sound_voice_owners + 4 * v), 0u) << v;
  EXPECT_EQ(word(game_globals::sound_fast_key_off_mask), 0u);
  EXPECT_EQ(word(game_globals::sound_wave_bank_list), 0u);
  EXPECT_EQ(word(game_globals::sound_random_state), 0x12345678u);
  EXPECT_EQ(word(game_globals::sound_effect_channel_count), 16u);
  EXPECT_EQ(word(game_globals::sound_effect_voice_count), 8u);
  // The reverb setter is a double here, so the request for type 4 shows up in the trace while the
  // work address and the type keep their starting values. With the real setter the address becomes
  // 0x7C000.
  EXPECT_EQ(word(game_globals::sound_reverb_work_address), 0xFFFFFFFFu);
  EXPECT_EQ(byte(game_globals::sound_reverb_settings + 1), 255);
  EXPECT_EQ(half(game_globals::sound_volumes + 40), 0x3FFF);  // the master volume and its slide
  EXPECT_EQ(word(game_globals::sound_volumes + 48), 0x3FFF0000u);
  // The effect sequence's allocation enabled the tick.
  const u32 tick = word(game_globals::sound_tick_event);
  EXPECT_EQ(word(kEvents + 28 * (tick & 0xFFFF) + 20), 1u);
}

TEST_F(Boot, TheLogoFadesInHoldsAndFadesOut) {
  boot();
  // The sprite's colour word goes to the GPU with its code 0x64.
  std::vector<u32> levels;
  std::size_t vsyncs = 0;
  bool logo = false;
  for (const auto& c : imports.calls()) {
    // Counting opens at the first unpack mark with argument 1 and stays open, which leaves out the
    // waits of the drive and sound start-up. In the boot order that mark is the font's, ahead of
    // the logo's own.
    if (c.name == "debug_break" && c.args[0] == (kMark | kTextUnpack << 16 | 1)) logo = true;
    if (!logo) continue;
    if (c.name == "yield" && c.args.at(0) == 1) vsyncs += 1;
    // The top byte of the word is the GPU's sprite command and the low byte its red level, which
    // stands for the brightness of the whole logo.
    if (c.name == "gpu_gp0" && (c.args.at(0) >> 24) == 0x64) levels.push_back(c.args[0] & 0xFF);
  }
  std::vector<u32> expected;
  for (u32 c = 0; c <= 120; c += 8) expected.push_back(c);
  // The counter is signed because it has to fall below 0 to end the loop; an unsigned one would
  // wrap round after 0 and never stop.
  for (int c = 128; c >= 0; c -= 8) expected.push_back(static_cast<u32>(c));
  EXPECT_EQ(levels, expected);
  // The fade in draws 16 levels, 0 to 120, and the fade out 17, 128 to 0, with one wait per level.
  // The 110 waits of the hold add no draws, so 143 waits go with 33 levels.
  EXPECT_EQ(vsyncs, 16u + 110u + 17u);
}

// The first data word and what boot should do with it: 0 starts the drive and reads the tables
// from the disc, 0xFFFFFFFF starts the drive but reads no tables, and an address selects host
// files, is kept as the file name table and leaves the drive alone.
struct TablesCase {
  u32 word;
  bool drive_started;
  bool tables_read;
  u32 pc_file_names;
};

class BootTables : public Boot, public ::testing::WithParamInterface<TablesCase> {};

TEST_P(BootTables, TheFirstDataWordChoosesWhereTheTablesComeFrom) {
  const TablesCase& c = GetParam();
  set(kTablesWord, c.word);
  boot();
  const auto t = trace({"debug_break"});
  EXPECT_EQ(std::count(t.begin(), t.end(), mark(kCdInit)), c.drive_started ? 1 : 0);
  EXPECT_EQ(std::count(t.begin(), t.end(), mark(kCdReadRaw, 24)), c.tables_read ? 1 : 0);
  // Counts only breaks that are not marks, since a mark is listed as "id:argument". The host file
  // case makes exactly one, the disc cases none.
  EXPECT_EQ(std::count(t.begin(), t.end(), "debug_break"), c.drive_started ? 0 : 1);
  EXPECT_EQ(word(game_globals::cd_pc_file_names), c.pc_file_names);
}

INSTANTIATE_TEST_SUITE_P(Words, BootTables,
                         ::testing::Values(TablesCase{0, true, true, 0},
                                           TablesCase{0xFFFFFFFF, true, false, 0},
                                           TablesCase{0x80030000, false, false, 0x80030000}));

TEST_F(Boot, DriveStartIsRetriedUntilItSucceeds) {
  set(kCdInitFailures, 3);
  boot();
  const auto t = trace();
  // Three failed starts and the one that succeeds make four marks.
  EXPECT_EQ(std::count(t.begin(), t.end(), mark(kCdInit)), 4);
}

// host is the answer of the sound_mode import, driver the mode that the driver's double reports,
// and changed whether boot must set the host's mode.
struct SoundModeCase {
  u32 host;
  u32 driver;
  bool changed;
};

class BootSoundMode : public Boot, public ::testing::WithParamInterface<SoundModeCase> {};

TEST_P(BootSoundMode, TheHostsModeIsAppliedWhenItDiffers) {
  imports.answer("sound_mode", GetParam().host);
  set(kOutputMode, GetParam().driver);
  boot();
  const auto t = trace({"sound_mode"});
  // The search begins at the host's query because the driver's start has already set mode 1 before
  // it. Over the whole trace, the case where host and driver are both 1 would find that earlier
  // mark and look like a change.
  const auto after = t.begin() + static_cast<long>(position(t, "sound_mode"));
  const bool set_after =
      std::find(after, t.end(), mark(kSoundSetOutputMode, GetParam().host)) != t.end();
  EXPECT_EQ(set_after, GetParam().changed);
}

// Both modes that differ from the driver's 1 are applied, including 0. An equal mode sets nothing,
// and neither does 0xFFFFFFFF, although it differs too.
INSTANTIATE_TEST_SUITE_P(Modes, BootSoundMode,
                         ::testing::Values(SoundModeCase{2, 1, true}, SoundModeCase{0, 1, true},
                                           SoundModeCase{1, 1, false},
                                           SoundModeCase{0xFFFFFFFF, 1, false}));

TEST_F(Boot, ALibraryAlreadyStartedOpensNoSecondTransferEvent) {
  set(kLibraryStarted, 1);
  boot();
  // An ordinary boot leaves one such event open, so 0 shows that the flag alone made the start
  // skip opening it.
  EXPECT_EQ(count_events(0xF0000009), 0u);
}

TEST_F(Boot, NoRoomForTheEffectSequenceRunsWithoutSoundEffects) {
  set(kEffectPoolFull, 1);
  boot();
  const auto t = trace();
  EXPECT_NE(std::find(t.begin(), t.end(), mark(kSoundReportError, 30)), t.end());
  // Linking needs the sequence that could not be allocated, so boot reports error 30, leaves the
  // link out and still reaches the mode loop.
  EXPECT_EQ(std::find(t.begin(), t.end(), mark(kSoundLinkSeq)), t.end());
  EXPECT_EQ(t.back(), mark(kModeDispatch, 0));
}

TEST_F(Boot, AFontThatCannotBeUnpackedLeavesItUnsetAndBootGoesOn) {
  set(kUnpackFails, 2);  // the font and the system text
  boot();
  const auto t = trace();
  // Relocation works on unpacked text, so it must not run when the unpacking failed.
  EXPECT_EQ(std::find(t.begin(), t.end(), mark(kTextRelocate)), t.end());
  EXPECT_EQ(t.back(), mark(kModeDispatch, 0));
  // The unclassified class is back for the next allocation.
  EXPECT_EQ(half(game_globals::heap_next_class), 32);
}

TEST_F(Boot, RequestsTheOpeningMovieOfTheDiscInTheDrive) {
  // Pairs of disc number and movie index: disc 1 opens with movie 16, and disc 2 with movie 7, as
  // does a disc number of 0.
  const std::pair<u32, std::uint8_t> cases[] = {{1, 16}, {2, 7}, {0, 7}};
  for (const auto& [disc, movie] : cases) {
    SCOPED_TRACE(disc);
    set(kDiscNumber, disc);
    // Boots again on the same module for each disc. boot() looks only at the last import, so calls
    // recorded by an earlier pass do not disturb its check.
    boot();
    EXPECT_EQ(byte(game_globals::cd_movie_request_kind), 1) << "picture and audio";
    EXPECT_EQ(byte(game_globals::cd_movie_request_index), movie);
    EXPECT_EQ(byte(game_globals::cd_movie_request_next_mode), 1) << "then the field";
    EXPECT_EQ(byte(game_globals::cd_movie_request_unskippable), 0) << "skippable";
  }
}

// The soft reset, from a running game.
class SoftReset : public BootModule {
 protected:
  void SetUp() override {
    BootModule::SetUp();
    // The restart import suspends the call, so nothing of the module runs after it and it stays
    // the last import recorded, which is what restarted() looks for.
    imports.on("restart", [](const auto&, auto&) { return ImportResult::suspend(); });
  }
  bool restarted() const {
    return !imports.calls().empty() && imports.calls().back().name == "restart";
  }
};

struct ChordCase {
  std::uint16_t port0;
  std::uint16_t port1;
  bool resets;
};

class ResetChord : public SoftReset, public ::testing::WithParamInterface<ChordCase> {};

TEST_P(ResetChord, OnlyTheExactChordOnPortZeroResets) {
  // The two ports' held words lie 4 bytes apart. Of the cases, 0x090D is the chord with one more
  // button and 0x0908 the chord with one missing; neither may reset, nor may the full chord on
  // port 1.
  set_half(kPort0Held, GetParam().port0);
  set_half(kPort0Held + 4, GetParam().port1);
  (void)qel_testkit::call_test(module, kCheckSoftReset);
  EXPECT_EQ(restarted(), GetParam().resets);
}

INSTANTIATE_TEST_SUITE_P(Chords, ResetChord,
                         ::testing::Values(ChordCase{0x090C, 0, true}, ChordCase{0x090D, 0, false},
                                           ChordCase{0x0908, 0, false},
                                           ChordCase{0, 0x090C, false}));

TEST_F(SoftReset, TearsDownDiscSoundAndCallbacksThenRestartsAtBoot) {
  // Starting the library opens the transfer event, so that finding none afterwards proves the
  // teardown closed it. The writes that follow set up the rest of a running game by hand.
  call(kStartLibrary);
  set_half(kDriverFlags, 0xB801);
  set(game_globals::sound_registers, kSoundWindow);
  set(0x100C11D8, 0x8003634C);
  set(game_globals::gpu_draw_sync_callback, 0x80012345);
  set(kPadsStarted, 1);
  set(game_globals::cd_pending_read_count, 3);
  // Drops the imports of the library's start, so the trace compared below holds the teardown
  // alone.
  imports.clear();
  (void)qel_testkit::call_test(module, kRestart);
  ASSERT_TRUE(restarted());
  EXPECT_EQ(imports.calls().back().args, (std::vector<u32>{0, 0}));
  const auto t = trace({"rcnt_stop", "cd_flush"});
  std::vector<std::string> expected = {
      mark(kCdStopRead),      mark(kCdSyncReads),     mark(kCdControlB, 9),
      mark(kCdSetMode, 0xA0), mark(kCdSyncReads),     mark(kCdDataCallback),
      mark(kCdSyncCallback),  mark(kCdReadyCallback), "rcnt_stop"};
  // All 24 voices are released in order after the tick's counter has stopped and before the final
  // cache flush.
  for (u32 v = 0; v < 24; ++v) expected.push_back(mark(kSoundVoiceRelease, v));
  expected.push_back("cd_flush");
  EXPECT_EQ(t, expected);
  EXPECT_EQ(half(kDriverFlags), 0);
  // The two key-off registers hold one bit per voice: 16 in the first and the remaining 8 in the
  // second, so 0xFFFF and 0x00FF silence all 24.
  EXPECT_EQ(half(kSoundWindow + 0x18C), 0xFFFF);
  EXPECT_EQ(half(kSoundWindow + 0x18E), 0x00FF);
  // The flag has to be cleared along with the event: with it still set, the next boot would open
  // no transfer event.
  EXPECT_EQ(word(kLibraryStarted), 0u);
  EXPECT_EQ(count_events(0xF0000009), 0u);
  EXPECT_EQ(word(0x100C1208 + 16), 0u);
  EXPECT_EQ(word(0x100C11D8), 0u);
  EXPECT_EQ(word(game_globals::gpu_draw_sync_callback), 0u);
  EXPECT_EQ(word(game_globals::cd_pending_read_count), 0u);
  EXPECT_EQ(byte(game_globals::cd_sync_status), 2);
  EXPECT_EQ(byte(kPadsStarted), 0);
  EXPECT_EQ(byte(kCritical), 1);
}

// A non-zero file name table means files come from the host, so the teardown must not talk to the
// drive. The driver was never started here either, which gives error 41 and leaves no counter to
// stop.
TEST_F(SoftReset, HostFileModeSendsNoDriveCommandsAndAStoppedDriverIsReported) {
  set(game_globals::cd_pc_file_names, 0x80030000);
  (void)qel_testkit::call_test(module, kRestart);
  ASSERT_TRUE(restarted());
  const auto t = trace();
  EXPECT_EQ(std::find(t.begin(), t.end(), mark(kCdControlB, 9)), t.end());
  EXPECT_EQ(std::find(t.begin(), t.end(), mark(kCdSetMode, 0xA0)), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), mark(kSoundReportError, 41)), t.end());
  EXPECT_EQ(imports.count("rcnt_stop"), 0u);
}

}  // namespace
}  // namespace boot_test
