// The drive's state blob and the hand-over of a loaded drive to the running one.
#include "cd_fixture.h"

namespace qel_core::devices::cd::testing {
namespace cd_state_test {
namespace {

using qel_testkit::disc::DiscBuilder;
using qel_testkit::disc::pattern;

// With no events, responses or buffer bytes, their counts stand at 52, 56 and 60, the buffer
// position at 64, the XA blob's length at 72 with its 150 bytes from 76, and the mix string takes
// the last 8: 76 + 150 + 8 = 234.
constexpr std::size_t kNewBlob = 234;
constexpr std::size_t kEvents = 52;  // offset of the event count in a blob of an idle drive

std::uint64_t le(const Bytes& b, std::size_t at, int size) {
  std::uint64_t v = 0;
  for (int i = 0; i < size; ++i) v |= std::uint64_t{b[at + i]} << (8 * i);
  return v;
}

// Overwrites size bytes in place, lowest first, and drops higher bits, so the blob keeps its
// length: 0x0102 in 4 bytes becomes 02 01 00 00. The range has to lie inside the blob, since []
// does not check it.
void put_le(Bytes& b, std::size_t at, std::uint64_t v, int size) {
  for (int i = 0; i < size; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::expected<void, std::string> load_into_new(const Bytes& blob) {
  Cd cd;
  return cd.load(blob);
}

// Sectors 10 to 12 hold data and the XA audio starts at 20. The blob carries no image, so a drive
// that loads it needs an equal disc from here to read on.
DiscImage xa_disc() {
  DiscBuilder b;
  b.data(10, pattern(3 * 2'048, 5));
  b.xa_audio(20, 6, 1, 0);
  b.min_sectors(40);
  return image_of(b.build());
}

// A drive in the middle of things: a read running over data and XA sectors, responses queued
// with their sectors, a sector at hand partly copied, decoded audio waiting, a disc wanted.
struct Busy {
  Busy() {
    h.cd.insert_disc(1, xa_disc());
    h.cd.command(0x0E, Bytes{0x40}, 0);
    h.cd.command(0x0D, Bytes{1, 0}, 0);
    h.cd.command(0x0B, Bytes{}, 0);
    h.cd.setloc = 10;
    h.cd.command(0x06, Bytes{}, 100);
    // The seek's end is known only after the read command; two sector times of 451'584 beyond it
    // bring data sectors in behind the four acknowledgements.
    const std::uint64_t now = h.cd.drive.seek_end + 2 * 451'584;
    h.run_to(now);
    for (int i = 0; i < 5; ++i) h.cd.take_interrupt();  // four acknowledgements, a sector
    // Copying 100 of the 2'048 bytes leaves the buffer position in the middle, which the save has
    // to carry.
    std::array<std::uint8_t, 100> copied;
    h.cd.read_buffer(copied);
    h.cd.setloc = 20;
    h.cd.command(0x06, Bytes{}, now);
    h.run_to(h.cd.drive.seek_end + 451'584 * 3);
    // This acknowledgement is still to come when the drive is saved, so the blob holds a scheduled
    // response as well as queued ones.
    h.cd.command(0x01, Bytes{}, h.cd.drive.seek_end + 451'584 * 3);
    h.cd.wanted = 2;
    h.cd.mix = {0x70, 0x10, 0x60, 0x20};
  }
  Harness h;
};

TEST(CdState, ANewDrivesBlobHasItsFixedSize) {
  const Bytes blob = Cd().save();
  ASSERT_EQ(blob.size(), kNewBlob);
  EXPECT_EQ(le(blob, 12, 8), ~0ull) << "no setloc";
  EXPECT_EQ(le(blob, 32, 4), 8u) << "the header string";
  EXPECT_EQ(le(blob, 72, 4), 150u) << "the XA blob";
  EXPECT_EQ(Bytes(blob.begin() + 76, blob.begin() + 80), (Bytes{'X', 'A', 'A', 'D'}));
  EXPECT_EQ(Bytes(blob.end() - 8, blob.end()), (Bytes{4, 0, 0, 0, 0x80, 0, 0x80, 0}));
  // A reading drive needs 8 bytes more than an idle or seeking one, which shifts the fields behind
  // the drive state; kEvents therefore does not fit a reading drive.
  Cd reading;
  reading.drive = {DriveState::Reading, 77};
  EXPECT_EQ(reading.save().size(), kNewBlob + 8);
  Cd seeking;
  seeking.drive = {DriveState::Seeking, 77};
  EXPECT_EQ(seeking.save().size(), kNewBlob);
  std::vector<std::uint8_t> appended = {9, 9};
  reading.save_into(appended);
  EXPECT_EQ(Bytes(appended.begin() + 2, appended.end()), reading.save());
}

TEST(CdState, SaveLoadSaveIsIdenticalAndTheLoadedDriveRunsOnTheSame) {
  Busy busy;
  const Bytes blob = busy.h.cd.save();
  ASSERT_EQ(busy.h.cd.buffer.size(), 2'048u);
  ASSERT_EQ(busy.h.cd.buffer_pos, 100u);
  ASSERT_TRUE(std::any_of(busy.h.cd.responses.begin(), busy.h.cd.responses.end(),
                          [](const Response& r) { return r.sector != nullptr; }))
      << "a sector travels with its response";
  ASSERT_GT(busy.h.cd.xa.queue.size(), 0u);
  Harness loaded;
  // The disc goes in first because load keeps the image in the drive and the blob brings none.
  loaded.cd.insert_disc(1, xa_disc());
  ASSERT_TRUE(loaded.cd.load(blob)) << loaded.cd.load(blob).error();
  EXPECT_EQ(loaded.cd.save(), blob);
  EXPECT_EQ(loaded.cd.wanted, 2);
  EXPECT_TRUE(loaded.cd.muted);
  EXPECT_EQ(loaded.cd.xa, busy.h.cd.xa);
  // Both go on to the same interrupts, responses and audio.
  const std::uint64_t later = busy.h.cd.drive.seek_end + 451'584 * 8;
  const auto a = busy.h.responses_by(later);
  const auto b = loaded.responses_by(later);
  EXPECT_EQ(a, b);
  EXPECT_EQ(busy.h.cd.save(), loaded.cd.save());
  EXPECT_EQ(busy.h.cd.take_audio(SIZE_MAX), loaded.cd.take_audio(SIZE_MAX));
}

TEST(CdState, AReadPositionPastTheBufferIsSavedAtItsEnd) {
  Busy busy;
  std::vector<std::uint8_t> far(5'000);
  busy.h.cd.read_buffer(far);
  ASSERT_GT(busy.h.cd.buffer_pos, busy.h.cd.buffer.size());
  const Bytes blob = busy.h.cd.save();
  Cd loaded;
  ASSERT_TRUE(loaded.load(blob));
  // The position is cut to the buffer's size, 2'048, because load refuses one beyond the end;
  // reads from there give the same zeros, so nothing changes for the game.
  EXPECT_EQ(loaded.buffer_pos, loaded.buffer.size());
  EXPECT_EQ(loaded.save(), blob);
  std::array<std::uint8_t, 8> after{};
  // Ones first, so the zeros compared below must have been written by the read.
  after.fill(1);
  loaded.read_buffer(after);
  EXPECT_EQ(after, (std::array<std::uint8_t, 8>{})) << "still zeros past the end";
}

TEST(CdState, EveryCutOfABlobIsTruncated) {
  Busy busy;
  busy.h.cd.events.push_back({5, 6, SwapDisc{2}});
  const Bytes blob = busy.h.cd.save();
  // Starting at 0 covers the empty blob. A cut must be reported as truncated even where the
  // missing bytes belong to a field with an error message of its own.
  for (std::size_t n = 0; n < blob.size(); ++n) {
    const auto loaded =
        load_into_new(Bytes(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(n)));
    ASSERT_FALSE(loaded) << n;
    ASSERT_EQ(loaded.error(), "bad snapshot: truncated") << n;
  }
  Bytes longer = blob;
  longer.push_back(0);
  EXPECT_EQ(load_into_new(longer).error(), "bad cd buffer or trailing bytes");
}

TEST(CdState, OneCorruptionPerMessage) {
  struct Case {
    const char* message;
    void (*setup)(Cd&);
    void (*damage)(Bytes&);
  };
  const Case cases[] = {
      {"bad cd drive state", [](Cd&) {}, [](Bytes& b) { b[24] = 3; }},
      {"bad cd header", [](Cd&) {},
       [](Bytes& b) {
         // The header's bytes lie at 36 to 43. Dropping the last one to match the length of 7
         // keeps the following fields aligned, so the header's size is what load objects to.
         put_le(b, 32, 7, 4);
         b.erase(b.begin() + 43);
       }},
      {"bad cd event",
       [](Cd& cd) {
         // An event is its time (8 bytes), sequence number (8) and kind (4), so the kind of the
         // first is at 52 + 4 + 16 = 72, where 5 names no event.
         cd.events.push_back({1, 1, CloseLid{}});
       },
       [](Bytes& b) { b[kEvents + 4 + 16] = 5; }},
      {"bad cd sector",
       [](Cd& cd) {
         // A response with a sector gives the blob a sector length to damage, at 52 + 17 = 69.
         cd.responses.push_back({1, {0x22}, std::make_unique<RawSector>()});
       },
       [](Bytes& b) {
         // count, kind, the one-byte string, then the sector length
         put_le(b, kEvents + 4 + 4 + 4 + 4 + 1, 2'048, 4);
       }},
      {"bad cd mix", [](Cd&) {},
       [](Bytes& b) {
         // Length and bytes shrink together, so the string is well formed and just too short for
         // the four mix values.
         put_le(b, b.size() - 8, 3, 4);
         b.pop_back();
       }},
      {"bad cd buffer or trailing bytes", [](Cd& cd) { cd.buffer = Bytes(16, 1); },
       [](Bytes& b) { put_le(b, 60 + 4 + 16, 17, 8); }},
      {"snapshot belongs to another device", [](Cd&) {}, [](Bytes& b) { b[76] = 'Y'; }},
      {"snapshot field xa resampler is out of range", [](Cd&) {},
       [](Bytes& b) { b[76 + 145] = 0; }},
  };
  for (const Case& c : cases) {
    Cd cd;
    c.setup(cd);
    Bytes blob = cd.save();
    // The undamaged blob must load, so the damage alone explains the failure.
    ASSERT_TRUE(load_into_new(blob)) << c.message;
    c.damage(blob);
    const auto loaded = load_into_new(blob);
    ASSERT_FALSE(loaded) << c.message;
    EXPECT_EQ(loaded.error(), c.message);
  }
}

TEST(CdState, FieldsReadBackByTheirBits) {
  Cd cd;
  cd.events.push_back({3, 4, SwapDisc{2}});
  Bytes blob = cd.save();
  put_le(blob, 0, 0x00FF0201, 4);    // disc 1, disc 2 wanted, the high bits ignored
  put_le(blob, 4, 0xFFFFFFF5, 4);    // lid open, motor on, others ignored
  put_le(blob, 8, 0xFF070348, 4);    // mode 0x48, filter 3 / 7
  put_le(blob, 12, 0x100000000, 8);  // not a sector: no setloc
  // The swap's disc follows the event kind, at offset 76; 0x0102 yields disc 2 since its low byte
  // counts.
  put_le(blob, kEvents + 4 + 20, 0x0102, 4);
  Cd loaded;
  ASSERT_TRUE(loaded.load(blob));
  EXPECT_EQ(loaded.disc_number, 1);
  EXPECT_EQ(loaded.wanted, 2);
  EXPECT_TRUE(loaded.lid_open);
  EXPECT_FALSE(loaded.shell_opened);
  EXPECT_TRUE(loaded.motor_on);
  EXPECT_FALSE(loaded.muted);
  EXPECT_EQ(loaded.mode, 0x48);
  EXPECT_EQ(loaded.filter_file, 3);
  EXPECT_EQ(loaded.filter_channel, 7);
  EXPECT_FALSE(loaded.setloc);
  ASSERT_EQ(loaded.events.size(), 1u);
  EXPECT_EQ(std::get<SwapDisc>(loaded.events[0].event).disc, 2);
  EXPECT_EQ(loaded.events[0].seq, 4u);
}

TEST(CdState, LoadKeepsOnlyWhatTheHostOwns) {
  Harness h;
  auto in_drive = std::make_shared<ImageControl>();
  auto in_set = std::make_shared<ImageControl>();
  h.cd.insert_disc(1, image_of(DiscBuilder().build(), in_drive));
  h.cd.add_disc(2, image_of(DiscBuilder().build(), in_set));
  h.cd.trace.emplace(std::vector<DeliveredSector>{{1, 2}});
  h.cd.japanese.emplace();
  h.cd.fast_disc = true;
  h.cd.xa_decoded = 9;
  h.cd.read_stalled = true;
  h.cd.buffer_read = true;
  h.cd.location = 33;
  Cd other;
  other.disc_number = 2;
  // The blob names disc 2 while the image inserted as disc 1 stays in the drive: load takes over
  // the number without looking for a matching image. Pairing them is restore_state's work.
  ASSERT_TRUE(h.cd.load(other.save()));
  EXPECT_TRUE(h.cd.disc);
  EXPECT_FALSE(in_drive->released);
  EXPECT_TRUE(in_set->released) << "the set is emptied";
  EXPECT_TRUE(h.cd.discs.empty());
  EXPECT_EQ(h.cd.disc_number, 2);
  EXPECT_EQ(h.cd.trace->size(), 1u);
  EXPECT_TRUE(h.cd.japanese);
  EXPECT_TRUE(h.cd.fast_disc);
  EXPECT_EQ(h.cd.xa_decoded, 9u);
  EXPECT_FALSE(h.cd.stalled());
  EXPECT_FALSE(h.cd.buffer_read);
  EXPECT_EQ(h.cd.location, 0u);
}

TEST(CdState, RestoreMatchesDiscsByNumberAndServesAWantedDisc) {
  Cd running;
  auto one = std::make_shared<ImageControl>();
  auto two = std::make_shared<ImageControl>();
  running.insert_disc(1, image_of(DiscBuilder().build(), one));
  running.add_disc(2, image_of(DiscBuilder().min_sectors(30).build(), two));
  running.trace.emplace();
  running.fast_disc = true;
  running.japanese.emplace();

  Cd saved;
  saved.disc_number = 2;
  saved.location = 7;
  Cd loaded;
  ASSERT_TRUE(loaded.load(saved.save()));
  // The loaded drive has no images, so the running one supplies them: disc 2 goes in, disc 1 goes
  // back to the set.
  running.restore_state(std::move(loaded));
  EXPECT_EQ(running.disc_number, 2);
  ASSERT_TRUE(running.disc);
  EXPECT_EQ(running.disc->sector_count(), 30u);
  ASSERT_EQ(running.discs.size(), 1u);
  EXPECT_EQ(running.discs[0].first, 1);
  EXPECT_TRUE(running.trace && running.fast_disc && running.japanese);
  EXPECT_EQ(running.location, 7u);
  EXPECT_FALSE(running.lid_open);

  // A state that wants disc 1 while disc 2 is in: the restore changes to it at once.
  Cd wanting;
  wanting.disc_number = 2;
  wanting.location = 7;
  Bytes blob = wanting.save();
  // Low byte 2 is the disc in the drive, the next byte 1 the one wanted.
  put_le(blob, 0, 0x0102, 4);
  Cd loaded_wanting;
  ASSERT_TRUE(loaded_wanting.load(blob));
  EXPECT_EQ(loaded_wanting.wanted, 1);
  running.restore_state(std::move(loaded_wanting));
  EXPECT_EQ(running.disc_number, 1);
  EXPECT_TRUE(running.lid_open);
  EXPECT_FALSE(running.wanted);
  EXPECT_EQ(running.location, 0u);
  // Both images must survive the moves between drive and set.
  EXPECT_FALSE(one->released);
  EXPECT_FALSE(two->released);

  // A wanted disc the program does not have stays wanted.
  Bytes wants_three = Cd().save();
  put_le(wants_three, 0, 0x0301, 4);
  Cd loaded_three;
  ASSERT_TRUE(loaded_three.load(wants_three));
  running.restore_state(std::move(loaded_three));
  EXPECT_EQ(running.wanted, 3);
  EXPECT_EQ(running.disc_number, 1);
  EXPECT_FALSE(running.lid_open);
}

}  // namespace
}  // namespace cd_state_test
}  // namespace qel_core::devices::cd::testing
