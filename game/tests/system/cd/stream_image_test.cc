// Streamed image loading against the scripted drive, whose LoadImage logs each strip: placement
// by kind and position mode, groups, odd headers, loads that cannot start, and a file that ends
// inside a group.
#include "stream_fixture.h"
#include "system/global_addresses.h"

namespace cd_test {
namespace {

using s16 = std::int16_t;
using s32 = std::int32_t;

constexpr u32 kFirstSector = 400;
// File 2 holds no image. It gives a load with read mode 2 somewhere to seek afterwards, far enough
// from sector 400 that the drive's final head position tells the two files apart.
constexpr u32 kNextFileSector = 700;
constexpr u32 kImage1200BaseX = game_globals::cd_stream_image1200_base_x;
constexpr u32 kImage1200BaseY = game_globals::cd_stream_image1200_base_y;
// A LoadImage entry in the log is seven words: this tag, x, y, width, height, the address of the
// pixels, and the first word found there. strips() and awaited_uploads() depend on that length.
constexpr u32 kLoadImageTag = kTagRoutine | 15;
constexpr u32 kSyncTag = kTagRoutine | 4;
constexpr u32 kGpuQueueWrite = game_globals::gpu_queue_write;
constexpr u32 kGpuQueueRead = game_globals::gpu_queue_read;

// One group of an image as header_sector() lays it out: the kind at byte 0, the five halfwords
// from byte 4, the group count at 20, the strip count at 24 and the heights from 28. Each height
// stands for one strip, and each strip takes a whole sector after the header.
struct Group {
  u32 kind = 0x1200;
  s16 x_offset = 0, y_offset = 0, x = 0, y = 0, width = 64;
  s32 groups = 1;
  std::vector<s16> heights;
  s32 announced = -1;  // strips the header announces; -1: one per height
};

struct Rect {
  s32 x, y, w, h;
  bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

// Writes the low `width` bytes of the value, lowest byte first, whatever the host's byte order.
// The range must already lie inside `bytes`, since nothing here grows the vector.
void put(std::vector<u8>& bytes, u32 offset, u32 value, u32 width) {
  for (u32 i = 0; i < width; i++) bytes[offset + i] = static_cast<u8>(value >> (8 * i));
}

std::vector<u8> header_sector(const Group& g) {
  std::vector<u8> header(2048, 0);
  put(header, 0, g.kind, 4);
  const s16 halves[] = {g.x_offset, g.y_offset, g.x, g.y, g.width};
  for (u32 i = 0; i < 5; i++) put(header, 4 + 2 * i, static_cast<std::uint16_t>(halves[i]), 2);
  put(header, 20, static_cast<u32>(g.groups), 4);
  const s32 announced = g.announced < 0 ? static_cast<s32>(g.heights.size()) : g.announced;
  put(header, 24, static_cast<u32>(announced), 4);
  // Heights are two bytes each from offset 28, so a 2048-byte sector has room for 1010 of them. A
  // longer list would write past the end of the vector.
  for (std::size_t k = 0; k < g.heights.size(); k++) {
    put(header, 28 + 2 * static_cast<u32>(k), static_cast<std::uint16_t>(g.heights[k]), 2);
  }
  return header;
}

class StreamImage : public StreamSuite {
 protected:
  StreamImage() {
    // The drive asks for its data byte by byte while a test runs, so it sees whatever
    // write_image() stored last. A sector before 400 makes k wrap to a huge number, and like one
    // past the image it reads as zeros.
    drive.data = [this](u32 sector, u32 i) -> u8 {
      const u32 k = sector - kFirstSector;
      return k < sectors_.size() ? sectors_[k][i] : 0;
    };
  }

  // File 1 from sector 400: each group's header, then a sector per strip, less `missing` at
  // the end. File 2 is where the drive goes for a read mode of 2.
  void write_image(const std::vector<Group>& groups, u32 missing = 0) {
    sectors_.clear();
    for (const Group& g : groups) {
      sectors_.push_back(header_sector(g));
      for (std::size_t k = 0; k < g.heights.size(); k++) {
        std::vector<u8> strip(2048);
        // The vector's size is the index this strip is about to take, so each strip starts with a
        // different byte. The strip at index 1 begins 11, 12, 13, 14, which reads as the word
        // 0x0E0D0C0B, and a wrong sector in an upload shows up at once.
        for (u32 i = 0; i < 2048; i++) strip[i] = static_cast<u8>(sectors_.size() * 11 + i);
        sectors_.push_back(strip);
      }
    }
    // Only the sectors are cut. The headers still announce everything, and the file table below
    // gets the shorter size, so the file ends before its headers say it should. `missing` must not
    // exceed the number of sectors.
    sectors_.resize(sectors_.size() - missing);
    write_file_table(
        {{kFirstSector, static_cast<s32>(2048 * sectors_.size())}, {kNextFileSector, 2048}});
  }

  void start(u32 ring, u32 position_mode, u32 read_mode = 0) {
    set(kExtraArgument, position_mode);
    run(kStartImageLoad, 1, ring, read_mode);
  }

  // The strips that reached LoadImage, and the first word of the pixels each was given.
  std::vector<Rect> strips() {
    // Reads the whole log again at each call and appends to pixels_ as it goes. A test that checks
    // several loads has to clear both the log and pixels_ between them.
    std::vector<Rect> rects;
    const std::vector<u32> words = log();
    for (std::size_t i = 0; i + 6 < words.size(); i++) {
      if (words[i] != kLoadImageTag) continue;
      // The log holds unsigned words, and the cast lets a negative coordinate compare as one.
      const auto at = [&](std::size_t k) { return static_cast<s32>(words[i + k]); };
      rects.push_back({at(1), at(2), at(3), at(4)});
      pixels_.push_back(words[i + 6]);
    }
    return rects;
  }
  // The index counts from the start of the image, headers included, so for a single group 0 is the
  // header and 1 is the first strip. The bytes are joined lowest first, to match the word that the
  // log records.
  u32 strip_word(u32 file_sector) {
    u32 w = 0;
    for (u32 i = 0; i < 4; i++) w |= u32{sectors_[file_sector][i]} << (8 * i);
    return w;
  }

  bool all_free(u32 ring) {
    for (u32 i = 0; i < count(ring); i++) {
      if (slot(ring, i).state != 0) return false;
    }
    return true;
  }

  // LoadImage calls that a drawing sync follows.
  u32 awaited_uploads() {
    const std::vector<u32> words = log();
    u32 n = 0;
    for (std::size_t i = 0; i + 7 < words.size(); i++) {
      // The word seven places on is the tag of the next log entry, so an upload counts only when
      // the sync is the very next thing logged.
      n += words[i] == kLoadImageTag && words[i + 7] == kSyncTag;
    }
    return n;
  }

  std::vector<u32> pixels_;

 private:
  std::vector<std::vector<u8>> sectors_;
};

struct PlacementCase {
  const char* name;
  u32 kind;
  u32 mode;
  std::pair<u32, u32> bases;  // set once the load has started
  Rect first;
};

TEST_F(StreamImage, StripsArePlacedByTheirGroupsKindAndPositionMode) {
  // With offsets 16 and 8 and position 100, 200, mode 0 gives 100 + 16 and 200 + 8. Mode 1
  // replaces the offsets with the bases, so 1000 and 300 give 1100, 500. Mode 2 adds both, giving
  // 1116, 508. Kind 0x1201 is expected at position plus offsets even in mode 1 with bases set.
  const PlacementCase cases[] = {
      {"kind 0x1200, mode 0", 0x1200, 0, {0, 0}, {116, 208, 64, 8}},
      {"kind 0x1200, mode 1", 0x1200, 1, {0, 0}, {100, 200, 64, 8}},
      {"kind 0x1200, mode 1 with bases", 0x1200, 1, {1000, 300}, {1100, 500, 64, 8}},
      {"kind 0x1200, mode 2 with bases", 0x1200, 2, {1000, 300}, {1116, 508, 64, 8}},
      {"kind 0x1201, mode 1", 0x1201, 1, {1000, 300}, {116, 208, 64, 8}},
  };
  // The image is a header and three strips, four sectors for three slots, so a load can finish
  // only if a slot is used twice. The same ring then serves the next case, which is why every slot
  // must be free at the end.
  const u32 ring = create_ring(3);
  for (const PlacementCase& c : cases) {
    clear_log();
    pixels_.clear();
    write_image({{c.kind, 16, 8, 100, 200, 64, 1, {8, 8, 4}}});
    start(ring, c.mode);
    set_half(kImage1200BaseX, static_cast<std::uint16_t>(c.bases.first));
    set_half(kImage1200BaseY, static_cast<std::uint16_t>(c.bases.second));
    EXPECT_EQ(run(kSyncReads, 0), 0u) << c.name;
    const Rect& f = c.first;
    // Each strip starts where the one above it ended: heights 8, 8 and 4 put them at 0, 8 and 16
    // below the first.
    EXPECT_EQ(strips(), (std::vector<Rect>{f, {f.x, f.y + 8, 64, 8}, {f.x, f.y + 16, 64, 4}}))
        << c.name;
    EXPECT_EQ(pixels_, (std::vector<u32>{strip_word(1), strip_word(2), strip_word(3)})) << c.name;
    EXPECT_EQ(word(kPendingReadCount), 0u) << c.name;
    EXPECT_TRUE(all_free(ring)) << c.name;
    EXPECT_EQ(drive.commands().back(), static_cast<u32>(kPause)) << c.name;
  }
}

TEST_F(StreamImage, TheLoadInstallsItsCallbacksAndEndsWhereTheReadModeSays) {
  const u32 ring = create_ring(2);
  write_image({{0x1200, 0, 0, 10, 20, 32, 1, {16}}});
  // Only the low half of the read mode is kept, so 0x10002 is stored as 2. That value makes the
  // load end with a seek to file 2 instead of the pause that mode 0 ends with.
  start(ring, 0, 0x10002);
  EXPECT_EQ(word(kReadyCallbackCell), kStoreImageSectorCode);
  EXPECT_EQ(word(kDataCallbackCell), kLoadImageStripCode);
  EXPECT_EQ(word(kSyncCallbackCell), kAdvanceCommandStateCode);
  EXPECT_EQ(word(kReadMode), 2u);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_EQ(strips(), (std::vector<Rect>{{10, 20, 32, 16}}));
  // The pixels are the strip's slot, the ring's second.
  EXPECT_EQ(log()[5], buffer(ring, 1));
  EXPECT_EQ(word(kDataCallbackCell), 0u);
  const std::vector<u32> commands = drive.commands();
  EXPECT_EQ(std::vector<u32>(commands.end() - 2, commands.end()),
            (std::vector<u32>{kSetloc, kSeekL}));
  EXPECT_EQ(drive.head, kNextFileSector);
  // Nothing is waiting in the GPU queue here, so the uploads go without a sync. The next test has
  // the opposite case.
  EXPECT_EQ(awaited_uploads(), 0u);
}

TEST_F(StreamImage, AnUploadThatTheGpuQueueHoldsBackIsAwaitedBeforeItsSlotIsFreed) {
  const u32 ring = create_ring(2);
  write_image({{0x1200, 0, 0, 0, 0, 64, 1, {8, 8, 8}}});
  set(kGpuQueueRead, 3);
  set(kGpuQueueWrite, 4);  // an entry not yet sent
  start(ring, 0);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  // One wait for each of the three strips. Without it a slot could be refilled with a new sector
  // while the GPU still had to read the old pixels from it.
  EXPECT_EQ(awaited_uploads(), 3u);
}

TEST_F(StreamImage, OneCallHandlesEverySectorStoredSinceTheLast) {
  const u32 ring = create_ring(4);
  run_on(ring);
  set_bytes(buffer(ring, 0), header_sector({0x1200, 0, 0, 0, 0, 64, 2, {8}}));
  set(buffer(ring, 1), 0x12345678);
  set_bytes(buffer(ring, 2), header_sector({0x1200, 0, 0, 100, 0, 64, 9, {8}}));
  // State 1 is a sector stored but not yet handled. The sequence numbers 0 to 2 give the order in
  // which the single call has to take them: header, strip, next header.
  for (u32 i = 0; i < 3; i++) set_slot(ring, i, {1, i, 0, 0});
  set(kReadBytesLeft, 2048);
  run(kLoadImageStrip);
  EXPECT_EQ(strips(), (std::vector<Rect>{{0, 0, 64, 8}}));
  EXPECT_EQ(pixels_, (std::vector<u32>{0x12345678}));
  // The group's end freed its slots, not the next group's header stored meanwhile.
  EXPECT_EQ(slot(ring, 0), (Slot{}));
  EXPECT_EQ(slot(ring, 1), (Slot{}));
  // State 2 marks the header in use. The call went on past the end of the first group and took up
  // this header, so the complete counter reaches 3 although only one strip was uploaded.
  EXPECT_EQ(slot(ring, 2), (Slot{2, 2, 0, 0}));
  EXPECT_EQ(half(kStreamNextCompleteSequence), 3u);
}

TEST_F(StreamImage, TheFirstHeaderAloneSaysHowManyGroupsFollow) {
  const u32 ring = create_ring(2);
  u32 taken_at_second_header = 0;
  u32 copies = 0;
  drive.on_copy = [&](u32 words) {
    // A copy of 512 words is one whole sector; others are not counted. The third such copy is the
    // second group's header, after the first header and its strip, and the slots are counted at
    // that moment.
    if (words != 512 || ++copies != 3) return;
    for (u32 i = 0; i < 2; i++) taken_at_second_header += slot(ring, i).state != 0;
  };
  write_image({{0x1200, 0, 0, 0, 0, 64, 2, {8}},
               {0x1200, 0, 0, 200, 0, 32, 9, {4, 4}},
               {0x1200, 0, 0, 300, 0, 32, 1, {4}}});
  start(ring, 0);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_EQ(taken_at_second_header, 1u);  // only the slot being stored
  // The first header's count of 2 includes its own group. The 9 in the second header is ignored,
  // and the third group, at x 300, is never uploaded although the file contains it.
  EXPECT_EQ(strips(), (std::vector<Rect>{{0, 0, 64, 8}, {200, 0, 32, 4}, {200, 4, 32, 4}}));
  EXPECT_EQ(word(kPendingReadCount), 0u);
}

TEST_F(StreamImage, AHeaderOfNoStripsIsFollowedByAHeaderAndIsNotCounted) {
  // Two slots: the header of no strips must give its slot back for the next group's strip.
  const u32 ring = create_ring(2);
  // The first header announces one group but has no strips. Had it been counted, the load would
  // have ended there and the strip at 50, 60 would be missing.
  write_image({{0x1200, 0, 0, 0, 0, 64, 1, {}}, {0x1200, 0, 0, 50, 60, 16, 7, {2}}});
  start(ring, 0);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_EQ(strips(), (std::vector<Rect>{{50, 60, 16, 2}}));
}

TEST_F(StreamImage, AHeaderOfAnotherKindEndsTheLoadAndKeepsItsSlot) {
  const u32 ring = create_ring(3);
  write_image({{0x1200, 0, 0, 0, 0, 64, 3, {8}}, {0x1300, 0, 0, 0, 100, 64, 1, {8, 8}}});
  start(ring, 0);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_EQ(strips(), (std::vector<Rect>{{0, 0, 64, 8}}));
  u32 headers = 0;
  // The header of kind 0x1300 stays in state 2. The load stops there with two of its three groups
  // still to come, and the bytes left are cleared rather than read.
  for (u32 i = 0; i < 3; i++) headers += slot(ring, i).state == 2;
  EXPECT_EQ(headers, 1u);
  EXPECT_EQ(word(kReadBytesLeft), 0u);
}

TEST_F(StreamImage, ALoadThatCannotStartChangesNothing) {
  write_image({{0x1200, 0, 0, 0, 0, 64, 1, {8}}});
  write_file_table({{kFirstSector, 2 * 2048}, {kNextFileSector, 0}});
  const u32 one_slot = create_ring(1);
  const u32 two_slots = create_ring(2);
  // In order: no ring, a ring too small to hold a header and a strip together, file number 0, and
  // a file of size 0.
  const std::pair<u32, u32> loads[] = {{1, 0}, {1, one_slot}, {0, two_slots}, {2, two_slots}};
  set(kPendingReadCount, 0);
  set(kReadBytesLeft, 0x5A5A);
  set(kStreamCurrentRing, 0x1234);
  // Creating a ring makes it the current one, so the marker values are set only after both rings
  // exist.
  for (auto [file, ring] : loads) {
    set(kExtraArgument, 0);
    run(kStartImageLoad, file, ring, 0);
  }
  EXPECT_TRUE(drive.sent().empty());
  EXPECT_EQ(word(kReadBytesLeft), 0x5A5Au);
  EXPECT_EQ(word(kStreamCurrentRing), 0x1234u);
  EXPECT_EQ(word(kDataCallbackCell), 0u);
}

TEST_F(StreamImage, AFileThatEndsInsideAGroupEndsTheLoadAtItsLastSector) {
  // Both files are four sectors before the last two are cut, which leaves a header and one strip.
  // The first then lacks two of its three strips, the second its whole second group, and both
  // should upload the same single strip.
  const std::vector<std::vector<Group>> files{
      {{0x1200, 0, 0, 0, 0, 64, 1, {8, 8, 8}}},                              // strips missing
      {{0x1200, 0, 0, 0, 0, 64, 2, {8}}, {0x1200, 0, 0, 0, 8, 64, 2, {8}}},  // a group missing
  };
  const u32 ring = create_ring(2);
  for (std::size_t f = 0; f < files.size(); f++) {
    clear_log();
    drive.clear();
    write_image(files[f], 2);
    start(ring, 0);
    EXPECT_EQ(run(kSyncReads, 0), 0u) << f;
    EXPECT_EQ(strips(), (std::vector<Rect>{{0, 0, 64, 8}})) << f;
    EXPECT_EQ(word(kPendingReadCount), 0u) << f;
    EXPECT_EQ(word(kReadBytesLeft), 0u) << f;
    EXPECT_EQ(word(kReadyCallbackCell), 0u) << f;
    EXPECT_EQ(word(kDataCallbackCell), 0u) << f;
    EXPECT_EQ(drive.commands().back(), static_cast<u32>(kPause)) << f;
  }
}

TEST_F(StreamImage, InHostFileModeTheLoadOpensTheHostFileAndEndsOnTheErrorScreen) {
  const u32 ring = create_ring(2);
  write_image({{0x1200, 0, 0, 0, 0, 64, 1, {8}}});
  set(kPcFileNames, 0x80040000);
  set(kExtraArgument, 0);
  run_to_first_wait(kStartImageLoad, 1, ring, 0);
  // A red bar for each of three failed opens, then the white one of the error screen.
  const std::vector<u32> words = log();
  const std::vector<std::vector<u32>> bars{
      {10, 255, 0, 0}, {20, 255, 0, 0}, {30, 255, 0, 0}, {40, 255, 255, 255}};
  // The loop below indexes nine words per bar, so a shorter log has to stop the test here.
  ASSERT_GE(words.size(), 9 * bars.size());
  for (std::size_t k = 0; k < bars.size(); k++) {
    const u32* bar = &words[9 * k];
    // Of each nine-word entry only the tag, the first argument and the three colour values are
    // compared. The first argument grows by 10 from bar to bar, which also checks their order.
    EXPECT_EQ((std::vector<u32>{bar[0], bar[1], bar[5], bar[6], bar[7]}),
              (std::vector<u32>{kTagRoutine | 3, bars[k][0], bars[k][1], bars[k][2], bars[k][3]}))
        << k;
  }
  EXPECT_TRUE(drive.sent().empty());
}

}  // namespace
}  // namespace cd_test
