// The party's files read in one list and unpacked into the members' sprite blocks, the reload
// after a battle, the read-ahead of the next map, and the music stop.
#include <map>

#include "mode/global_addresses.h"
#include "mode_fixture.h"
#include "system/global_addresses.h"

namespace mode_test {
namespace mode_party_test {
namespace {

// Drives the party's file loading through its stages and compares console globals, heap blocks and
// the trace after each one. A sync or reload builds a file list and marks the files pending; an
// unpack then waits for the disc, expands them into the sprite blocks and clears the mark. Tests
// that need a loaded party therefore call sync and then unpack first. The read-ahead and music
// tests need no party and start from the bare module fixture.
constexpr u32 kGameData = game_globals::game_data;
// Three bytes, one character number per slot, with 255 for an empty slot.
constexpr u32 kParty = kGameData + 0x1D34;
constexpr u32 kCurrentData = game_globals::game_current_data;
constexpr u32 kMembers = game_globals::mode_party_members;
constexpr u32 kFileIds = game_globals::mode_party_file_ids;
constexpr u32 kFileList = game_globals::mode_party_file_list;
constexpr u32 kFileBlocks = game_globals::mode_party_file_blocks;
constexpr u32 kSpriteBlocks = game_globals::mode_party_sprite_blocks;
constexpr u32 kFileKind = game_globals::mode_party_file_kind;
constexpr u32 kUsesGearFiles = game_globals::mode_party_uses_gear_files;
constexpr u32 kFilesPending = game_globals::mode_party_files_pending;
constexpr u32 kFieldReturnPending = game_globals::mode_field_return_pending;
constexpr u32 kFieldMapId = game_globals::mode_field_map_id;
constexpr u32 kQuietFailures = game_globals::heap_quiet_failures;
// A bit of the header word that sits four bytes before a block's address.
constexpr u32 kProtected = 0x02000000;
constexpr u32 kSpriteBlockSize = 0x800;

// Character records are 164 bytes long and start at 0x26C, with the gear byte at 0xA0 inside each.
// For character 6 that is 620 + 984 + 160 = 1764 bytes into the game data.
u32 gear_id_address(u32 character) { return kGameData + 0x26C + 164 * character + 0xA0; }

class PartyFiles : public ModeModule {
 protected:
  void SetUp() override {
    // Must come first: it initialises the heap that the sprite blocks below are taken from.
    ModeModule::SetUp();
    // Files 8 and 11 belong to characters 3 and 6, 21 and 23 to their gear choices, and 167 and
    // 168 are the extras of a reload. The largest pattern is 768 bytes, so each one fits a sprite
    // block of 0x800.
    for (u32 file : {8u, 11u, 21u, 23u, 167u, 168u}) {
      contents[file] = pattern(600 + file, file);
      // The disc holds the packed form, while the plain bytes stay in contents to be compared
      // after unpacking.
      put_file(file, qel_testkit::lzss::pack(contents[file]));
    }
    for (u32 i = 0; i < 3; i++) {
      set(kSpriteBlocks + 4 * i, call(kHeapAlloc, kSpriteBlockSize, 0));
      call(kHeapProtect, word(kSpriteBlocks + 4 * i));
    }
    // The gap in the middle slot makes the code close up the party, giving members 3, 6, 255.
    set_party(3, 255, 6);
    // Here 255 means no gear, so character 3 exercises the fallback to file 21.
    set_byte(gear_id_address(3), 255);
    set_byte(gear_id_address(6), 2);
  }

  void set_party(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    set_byte(kParty, a);
    set_byte(kParty + 1, b);
    set_byte(kParty + 2, c);
  }
  std::vector<u32> words_at(u32 address, u32 count) {
    std::vector<u32> out;
    for (u32 i = 0; i < count; i++) out.push_back(word(address + 4 * i));
    return out;
  }
  // The list's files up to and including the end entry.
  std::vector<u32> listed_files() {
    std::vector<u32> files;
    // A list entry is 8 bytes, with the file number in its first halfword and the destination
    // address at offset 4. The bound of 8 ends the walk if no zero entry turns up.
    for (u32 n = 0; n < 8; n++) {
      files.push_back(half(kFileList + 8 * n));
      if (files.back() == 0) break;
    }
    return files;
  }
  bool is_protected(u32 block) { return (word(block - 4) & kProtected) != 0; }

  std::map<u32, Bytes> contents;
};

TEST_F(PartyFiles, APartyOfTwoReadsTwoFilesAndEndsTheListAtTheThird) {
  set(kFieldMapId, 0x0012);
  call(kSyncPartyFiles);
  EXPECT_EQ(trace(), (std::vector<std::string>{"sync 0", "list 2"}));
  EXPECT_EQ(words_at(kMembers, 3), (std::vector<u32>{3, 6, 255}));
  EXPECT_EQ(listed_files(), (std::vector<u32>{8, 11, 0}));
  // Offset 12 is the address field of entry 1 (8 + 4), and offset 20 below is that of the end
  // entry (16 + 4).
  EXPECT_EQ(word(kFileList + 12), word(kFileBlocks + 4));
  EXPECT_EQ(word(kFileList + 20), 0u);
  // The empty slot requests nothing, so a reload after a battle asks for two files too.
  EXPECT_EQ(words_at(kFileIds, 3), (std::vector<u32>{3, 6, 255}));
  EXPECT_TRUE(is_protected(word(kFileBlocks)));
  EXPECT_TRUE(is_protected(word(kFileBlocks + 4)));
  EXPECT_EQ(word(kFilesPending), 1u);
  EXPECT_EQ(word(kFileKind), 1u);
  EXPECT_EQ(word(kUsesGearFiles), 0u);
  EXPECT_EQ(word(kCurrentData), kGameData);
}

TEST_F(PartyFiles, GearMapsReadGearFilesAndFile21ForAMemberWithoutAGear) {
  set(kFieldMapId, 0x4005);
  call(kSyncPartyFiles);
  // Map 0x4005 selects gear files where 0x0012 selected character files. Gear 2 gives id 18 and
  // file 23; no gear gives id 16 and file 21, so a file number is its id plus 5.
  EXPECT_EQ(listed_files(), (std::vector<u32>{21, 23, 0}));
  EXPECT_EQ(words_at(kFileIds, 2), (std::vector<u32>{16, 18}));
  EXPECT_EQ(word(kFileKind), 2u);
  EXPECT_EQ(word(kUsesGearFiles), 1u);
}

TEST_F(PartyFiles, UnpackingFillsTheSpriteBlocksAndFreesThePackedFiles) {
  call(kSyncPartyFiles);
  // Taken before the unpack, because the check below needs the addresses of the blocks it frees.
  const std::vector<u32> packed = words_at(kFileBlocks, 2);
  // With two members the third sprite block has no file, so its bytes must come through unchanged.
  const Bytes third = bytes(word(kSpriteBlocks + 8), 16);
  imports.clear();
  call(kUnpackPartyFiles);
  EXPECT_EQ(trace(), (std::vector<std::string>{"sync 0"}));
  EXPECT_EQ(bytes(word(kSpriteBlocks), contents[8].size()), contents[8]);
  EXPECT_EQ(bytes(word(kSpriteBlocks + 4), contents[11].size()), contents[11]);
  EXPECT_EQ(bytes(word(kSpriteBlocks + 8), 16), third);
  // The whole header word equals the free mark, so the protection bit set by the sync is gone as
  // well.
  for (u32 block : packed) EXPECT_EQ(word(block - 4), kFreeMark);
  EXPECT_EQ(word(kFilesPending), 0u);
  // Nothing pending: a second unpack does nothing.
  imports.clear();
  call(kUnpackPartyFiles);
  EXPECT_TRUE(trace().empty());
}

TEST_F(PartyFiles, ASyncOnAMapOfTheSameKindUnpacksWhatCameAndRequestsNothing) {
  call(kSyncPartyFiles);
  imports.clear();
  call(kSyncPartyFiles);
  // There is no list mark, so nothing new was requested. An unpack alone accounts for one of the
  // two waits, as the test above shows.
  EXPECT_EQ(trace(), (std::vector<std::string>{"sync 0", "sync 0"}));
  EXPECT_EQ(bytes(word(kSpriteBlocks), contents[8].size()), contents[8]);
  EXPECT_EQ(word(kFilesPending), 0u);
}

// Differs from the test before it by the pending return: with that flag set, the same party on the
// same kind of map is read again.
TEST_F(PartyFiles, AReturnToTheFieldReadsTheSameFilesAgain) {
  call(kSyncPartyFiles);
  call(kUnpackPartyFiles);
  set(kFieldReturnPending, 1);
  imports.clear();
  call(kSyncPartyFiles);
  EXPECT_EQ(trace(), (std::vector<std::string>{"sync 0", "list 2"}));
  EXPECT_EQ(listed_files(), (std::vector<u32>{8, 11, 0}));
  EXPECT_EQ(word(kFilesPending), 1u);
}

TEST_F(PartyFiles, AReloadWithExtrasAddsTheTextImagesAndTheEffectBank) {
  call(kSyncPartyFiles);
  call(kUnpackPartyFiles);
  set(game_globals::mode_effect_bank_not_preloaded, 1);
  call(kReloadPartyFiles, 1);
  // The extras follow the two party files, so their address fields lie at 16 + 4 = 20 and 24 + 4 =
  // 28 in the list.
  EXPECT_EQ(listed_files(), (std::vector<u32>{8, 11, 167, 168, 0}));
  EXPECT_EQ(word(kFileList + 20), word(game_globals::mode_preloaded_text_images));
  EXPECT_EQ(word(kFileList + 28), word(game_globals::mode_preloaded_effect_bank));
  // The text images are compared in packed form: the reload leaves them as they came from the
  // disc.
  const Bytes images = qel_testkit::lzss::pack(contents[167]);
  EXPECT_EQ(bytes(word(game_globals::mode_preloaded_text_images), images.size()), images);
  EXPECT_TRUE(is_protected(word(game_globals::mode_preloaded_effect_bank)));
  EXPECT_EQ(word(game_globals::mode_text_images_preloaded), 1u);      // text images preloaded
  EXPECT_EQ(word(game_globals::mode_effect_bank_not_preloaded), 0u);  // the effect bank is
  EXPECT_EQ(word(kQuietFailures), 0u);
}

TEST_F(PartyFiles, AReloadWithoutRoomFreesWhatItTookAndReadsNothing) {
  call(kSyncPartyFiles);
  call(kUnpackPartyFiles);
  // Only the size in the disc table changes, to 3 MB, more than the heap can supply. The bytes
  // staged for file 11 don't matter because no read may start.
  put_file_size(11, 0x300000);
  const std::vector<u32> before = used_blocks();
  imports.clear();
  call(kReloadPartyFiles, 0);
  EXPECT_EQ(trace(), std::vector<std::string>{});
  // The three sprite blocks are in both lists; a block left over from the failed reload would show
  // up as an extra one.
  EXPECT_EQ(used_blocks(), before);
  EXPECT_EQ(word(kQuietFailures), 0u);
  EXPECT_EQ(word(kFilesPending), 0u);
}

class ReadAhead : public ModeModule {
 protected:
  void SetUp() override {
    ModeModule::SetUp();
    // Maps 5 and 6 are read from files 189 and 190, whose different sizes and seeds tell the two
    // blocks apart.
    put_file(189, pattern(300, 1));
    put_file(190, pattern(500, 2));
    set(game_globals::mode_read_ahead_slot, 0xFFFFFFFF);  // nothing kept
  }
};

TEST_F(ReadAhead, AMapIsReadOnceThenReportedReady) {
  // The call that starts a read answers -1 even though the bytes are already in place; a later
  // call for the same map answers 0 without touching the disc.
  EXPECT_EQ(call(kReadMapAhead, 5, 1), 0xFFFFFFFFu);
  EXPECT_EQ(trace(), (std::vector<std::string>{"sync 0", "read 189,128"}));
  const u32 block = word(game_globals::mode_read_ahead_block);
  EXPECT_EQ(bytes(block, 300), pattern(300, 1));
  EXPECT_EQ(word(block - 4) & 0x02000000, 0x02000000u);
  EXPECT_EQ(word(game_globals::mode_read_ahead_size), 300u);
  imports.clear();
  EXPECT_EQ(call(kReadMapAhead, 5, 1), 0u);
  EXPECT_TRUE(trace().empty());
}

TEST_F(ReadAhead, WhileTheDiscIsBusyNothingChanges) {
  call(kReadMapAhead, 5, 1);
  const u32 block = word(game_globals::mode_read_ahead_block);
  imports.clear();
  set(kPendingReads, 1);
  // The single pending read makes this query find the disc busy and counts it down to zero, so the
  // next call finds it idle.
  EXPECT_EQ(call(kReadMapAhead, 6, 1), 0xFFFFFFFFu);
  EXPECT_TRUE(trace().empty());
  EXPECT_EQ(word(game_globals::mode_read_ahead_map), 5u);
  EXPECT_EQ(word(game_globals::mode_read_ahead_block), block);
  // Once it is idle, the kept block gives way to the new map's.
  EXPECT_EQ(call(kReadMapAhead, 6, 1), 0xFFFFFFFFu);
  EXPECT_EQ(trace(), (std::vector<std::string>{"sync 0", "read 190,128"}));
  // This fixture allocates no blocks of its own, so a list of exactly one block shows that map 5's
  // was freed.
  EXPECT_EQ(used_blocks(), std::vector<u32>{word(game_globals::mode_read_ahead_block)});
  EXPECT_EQ(bytes(word(game_globals::mode_read_ahead_block), 500), pattern(500, 2));
  EXPECT_EQ(call(kReadMapAhead, 6, 1), 0u);
}

using ModeMusic = ModeModule;

// Each row sets the music flags, stops the music and compares the sound calls. Unstarted music
// makes no calls and keeps its active and bank flags, yet the loaded track and wave are reset to
// -1 in each case.
TEST_F(ModeMusic, OnlyStartedMusicIsStoppedAndReleased) {
  struct Case {
    u32 started, active, reuse, bank;
    std::vector<std::string> calls;
  };
  // The marks carry only the low half of an address, so sequence 0x80101234 shows as 1234 and bank
  // 0x80105678 as 5678. With reuse set, the sequence is stopped but not released, and its address
  // moves to the cached slot.
  const Case cases[] = {
      {0, 1, 0, 1, {}},
      {1, 1, 0, 0, {"stop seq 1234", "release seq 1234"}},
      {1, 1, 1, 0, {"stop seq 1234"}},
      {1, 0, 0, 1, {"release bank 5678"}},
  };
  for (const Case& c : cases) {
    imports.clear();
    set(game_globals::mode_music_started, c.started);
    set(game_globals::mode_music_seq_active, c.active);
    set(game_globals::mode_music_reuse_seq, c.reuse);
    set(game_globals::mode_music_wave_bank_loaded, c.bank);
    set(game_globals::mode_music_cached_seq, 0);
    set(game_globals::mode_music_seq, 0x80101234);
    set(game_globals::mode_music_wave_bank, 0x80105678);
    call(kStopMusic);
    EXPECT_EQ(trace(), c.calls) << c.started << c.active << c.reuse << c.bank;
    EXPECT_EQ(word(game_globals::mode_music_loaded_track), 0xFFFFFFFFu);  // loaded track
    EXPECT_EQ(word(game_globals::mode_music_loaded_wave), 0xFFFFFFFFu);   // loaded wave
    EXPECT_EQ(word(game_globals::mode_music_started), 0u);
    EXPECT_EQ(word(game_globals::mode_music_seq_active), c.started ? 0u : c.active);
    EXPECT_EQ(word(game_globals::mode_music_wave_bank_loaded), c.started ? 0u : c.bank);
    EXPECT_EQ(word(game_globals::mode_music_cached_seq),
              c.started && c.reuse ? 0x80101234u : 0u);  // kept for reuse
  }
}

}  // namespace
}  // namespace mode_party_test
}  // namespace mode_test
