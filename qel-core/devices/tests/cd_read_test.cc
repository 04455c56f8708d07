// Sector reads, the sector at hand, XA audio, fast disc access, the disc set, Japanese media
// and the host's file reads.
#include <map>

#include "cd_fixture.h"
#include "qel_core/devices/spu.h"
#include "qel_core/runtime/services.h"

namespace qel_core::devices::cd::testing {
namespace cd_read_test {
namespace {

using qel_testkit::disc::DiscBuilder;
using qel_testkit::disc::pattern;

// Cycles from one sector of a running read to the next. Tests take the time of the first sector
// from the scheduled event and add multiples of this, so they do not depend on how long the drive
// needs to reach it.
constexpr std::uint64_t kPeriod = 451'584;

// The size is signed because the table also holds negative sizes, such as the -2 of entry 0 in
// game_disc, which a file read must refuse.
struct Entry {
  std::uint32_t lba;
  std::int32_t size;
};

// Packs each entry into seven bytes, little-endian: three for the sector, four for the size, with
// a negative size stored as two's complement. The table has a fixed 0x8000 bytes, which is 16
// sectors of 2,048, so written at sector 24 it ends at 39, just below the directory table at 40.
// Unused entries stay zero.
Bytes file_table(const std::vector<Entry>& entries) {
  Bytes table(0x8000, 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::uint8_t* p = table.data() + 7 * i;
    for (int b = 0; b < 3; ++b) p[b] = static_cast<std::uint8_t>(entries[i].lba >> (8 * b));
    const auto size = static_cast<std::uint32_t>(entries[i].size);
    for (int b = 0; b < 4; ++b) p[3 + b] = static_cast<std::uint8_t>(size >> (8 * b));
  }
  return table;
}

// Holds 61 little-endian 16-bit starts, for directories 0 to 60. A directory absent from the map
// has start 0, which the host's file reads treat as no directory. With start 2 for directory 4,
// its file 1 is the entry at index 1 of the file table and its file 2 the one at index 2.
Bytes directory_table(const std::map<int, std::uint16_t>& starts) {
  Bytes table(122, 0);
  for (const auto& [d, e] : starts) {
    table[2 * d] = static_cast<std::uint8_t>(e);
    table[2 * d + 1] = static_cast<std::uint8_t>(e >> 8);
  }
  return table;
}

// A game disc: a directory 4 of two files, a movie file in directory 24, XA audio at 300.
DiscBuilder game_disc() {
  // Tests rely on these exact places. The movie's entry claims four sectors, 200 to 203, but 203
  // is overwritten with plain data, so a search for the last frame must pass over it. The minimum
  // of 400 makes 399 the last sector.
  DiscBuilder b;
  b.data(24, file_table({{0, -2}, {100, 5'000}, {110, 10}, {200, 4 * 2'048}}));
  b.data(40, directory_table({{4, 2}, {24, 2}}));
  b.data(100, pattern(5'000, 7));
  b.data(110, pattern(10, 8));
  b.movie(200, {Bytes(100, 1), Bytes(100, 2), Bytes(100, 3)}, 16, 16);
  b.data(203, pattern(40, 9));
  b.xa_audio(300, 4, 1, 0);
  b.min_sectors(400);
  return b;
}

// Each test gets one drive and one control block. The image keeps its own reference to the block,
// so a test can hold back or break sectors, or see whether the image was destroyed, after the
// drive has taken it.
class CdReading : public ::testing::Test {
 protected:
  void insert(DiscBuilder builder, std::uint8_t number = 1) {
    h.cd.insert_disc(number, image_of(builder.build(), control));
  }
  // Starts a read at the sector and runs to the time of its first sector.
  std::uint64_t read_from(std::uint32_t sector, std::uint64_t now = 0) {
    // The command's own answer is removed from the events so that the responses hold only what the
    // sector produced. The command must have scheduled a read event, because its time is read
    // without a check. The returned time is the base for later sector times, and the first sector
    // has already been handled on return.
    h.cd.setloc = sector;
    h.cd.command(0x06, Bytes{}, now);
    std::erase_if(h.cd.events, [](const Scheduled& s) { return s.event.index() == kRespondEvent; });
    const std::uint64_t first = h.first_event(kReadEvent)->time;
    h.run_to(first);
    return first;
  }

  std::shared_ptr<ImageControl> control = std::make_shared<ImageControl>();
  Harness h;
};

// Sector 399 is delivered as usual, and the event after it finds position 400 past the end. That
// event answers DataEnd and schedules no other, so running five periods on still gives just two
// responses.
TEST_F(CdReading, TheLastSectorIsFollowedByDataEnd) {
  insert(game_disc());
  const std::uint64_t first = read_from(399);
  const auto rs = h.responses_by(first + 5 * kPeriod);
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_EQ(rs[0].first, irq(Irq::DataReady));
  EXPECT_EQ(rs[1], (std::pair<std::uint8_t, Bytes>{irq(Irq::DataEnd), {0x02}}));
  EXPECT_EQ(h.cd.drive.state, DriveState::Idle);
  EXPECT_EQ(h.count_events(kReadEvent), 0u);
  EXPECT_EQ(h.cd.location, 400u);
}

// With mode 0 the buffer holds the 2,048 data bytes; with 0x20 it holds 2,340, the raw sector
// without its 12 sync bytes. Those start with the address and mode byte, then eight subheader
// bytes, so the data begins at 12. Addresses count from 150: sector 101 is frame 251, which is 3
// seconds and 26 frames.
TEST_F(CdReading, DataSectorsBecomeTheSectorAtHandByMode) {
  insert(game_disc());
  h.cd.trace.emplace();
  const std::uint64_t first = read_from(100);
  ASSERT_EQ(h.cd.responses.size(), 1u);
  EXPECT_EQ(h.cd.responses[0].bytes, Bytes{0x22});
  EXPECT_EQ(*h.cd.trace, (std::vector<DeliveredSector>{{first, 100}}));
  h.cd.take_interrupt();
  const Bytes expected = pattern(5'000, 7);
  EXPECT_EQ(h.cd.buffer, Bytes(expected.begin(), expected.begin() + 2'048));
  EXPECT_EQ(h.cd.header[3], 2) << "the mode byte of the header";
  h.cd.mode = 0x20;
  h.run_to(first + kPeriod);
  h.cd.take_interrupt();
  ASSERT_EQ(h.cd.buffer.size(), 2'340u);
  EXPECT_EQ(Bytes(h.cd.buffer.begin(), h.cd.buffer.begin() + 3), msf(0, 3, 26)) << "sector 101";
  EXPECT_EQ(Bytes(h.cd.buffer.begin() + 12, h.cd.buffer.begin() + 22),
            Bytes(expected.begin() + 2'048, expected.begin() + 2'058));
}

// No trace and an empty trace are different results: nullopt means none was started, an empty list
// means one was started and no sector came. Taking the trace also ends it, so the third sector
// here goes unrecorded.
TEST_F(CdReading, TheTraceIsTakenOutWholeThroughThePortAndStops) {
  insert(game_disc());
  qel_core::runtime::CdPort& port = h.cd;
  EXPECT_EQ(port.take_trace(), std::nullopt);
  port.start_trace();
  const std::uint64_t first = read_from(100);
  h.cd.take_interrupt();
  h.run_to(first + kPeriod);
  EXPECT_EQ(port.take_trace(),
            (std::vector<DeliveredSector>{{first, 100}, {first + kPeriod, 101}}));
  h.cd.take_interrupt();
  h.run_to(first + 2 * kPeriod);
  EXPECT_EQ(port.take_trace(), std::nullopt);
  port.start_trace();
  EXPECT_EQ(port.take_trace(), std::vector<DeliveredSector>{});
}

// A sector has three possible fates. With mode 0 it is data and raises a response; with 0x40 it is
// decoded and raises none; with 0x48 the file filter also applies, so file 1 is decoded and file 9
// drops the sector with neither result. In each case the read moves on to 301 and stays scheduled.
TEST_F(CdReading, XaSectorsGoToTheDecoderOnlyWhileXaIsOn) {
  struct Case {
    std::uint8_t mode;
    std::uint8_t filter_file;
    std::size_t responses;
    std::uint64_t decoded;
  };
  for (const Case c :
       {Case{0x00, 0, 1, 0}, Case{0x40, 0, 0, 1}, Case{0x48, 1, 0, 1}, Case{0x48, 9, 0, 0}}) {
    Harness t;
    t.cd.insert_disc(1, image_of(game_disc().build()));
    t.cd.command(0x0E, Bytes{c.mode}, 0);
    t.cd.command(0x0D, Bytes{c.filter_file, 0}, 0);
    t.cd.events.clear();
    t.cd.setloc = 300;
    t.cd.command(0x06, Bytes{}, 0);
    std::erase_if(t.cd.events, [](const Scheduled& s) { return s.event.index() == kRespondEvent; });
    t.run_to(t.first_event(kReadEvent)->time);
    EXPECT_EQ(t.cd.responses.size(), c.responses) << int(c.mode) << " " << int(c.filter_file);
    EXPECT_EQ(t.cd.xa_decoded, c.decoded);
    EXPECT_EQ(static_cast<qel_core::runtime::CdPort&>(t.cd).xa_sectors_played(), c.decoded);
    // A 4-bit XA sector has 18 groups of 8 units of 28 samples, 4,032 in all or 2,016 stereo
    // pairs. Seven pairs out for six in gives 2,352.
    EXPECT_EQ(t.cd.xa.queue.size(), c.decoded * 2'352) << "one stereo sector, 6 to 7";
    EXPECT_EQ(t.cd.location, 301u);
    EXPECT_EQ(t.count_events(kReadEvent), 1u);
  }
}

// With XA-ADPCM on, a sector is audio only when its mode byte is 2 and its submode has both the
// audio and the real-time bits; any other is data for the game.
TEST_F(CdReading, OnlyRealTimeAudioSectorsOfModeTwoPassTheXaGate) {
  struct Case {
    std::uint8_t mode_byte, submode;
    bool audio;
  };
  // Submode 0x64 is real-time 0x40, form 2 0x20 and audio 0x04. The second case drops the form bit
  // and still passes, so the gate ignores it; the later ones each lack the audio bit, the
  // real-time bit or mode 2.
  for (const Case c :
       {Case{2, 0x64, true}, Case{2, 0x44, true}, Case{2, 0x04, false}, Case{2, 0x40, false},
        Case{2, 0x60, false}, Case{2, 0x48, false}, Case{1, 0x64, false}, Case{0, 0x44, false}}) {
    SCOPED_TRACE(std::to_string(c.mode_byte) + " " + std::to_string(c.submode));
    Bytes image = game_disc().build();
    std::uint8_t* raw = image.data() + std::size_t{300} * 2'352;
    // Byte 15 is the mode byte, after 12 sync and three address bytes. The subheader is stored
    // twice from byte 16 on, so the submode at 18 is repeated at 22 and both copies are changed to
    // agree.
    raw[15] = c.mode_byte;
    raw[18] = raw[22] = c.submode;
    Harness t;
    t.cd.insert_disc(1, image_of(std::move(image)));
    t.cd.command(0x0E, Bytes{0x40}, 0);
    t.cd.events.clear();
    t.cd.setloc = 300;
    t.cd.command(0x06, Bytes{}, 0);
    std::erase_if(t.cd.events, [](const Scheduled& s) { return s.event.index() == kRespondEvent; });
    t.run_to(t.first_event(kReadEvent)->time);
    EXPECT_EQ(t.cd.xa_decoded, c.audio ? 1u : 0u);
    ASSERT_EQ(t.cd.responses.size(), c.audio ? 0u : 1u);
    if (!c.audio) {
      EXPECT_EQ(t.cd.responses[0].kind, irq(Irq::DataReady));
    }
  }
}

// Twenty-four mono sectors make 24 * 4,704 = 112,896 pairs, more than the queue may hold. The
// oldest pairs are dropped, so what is left must equal the tail of a decoding without a limit.
TEST_F(CdReading, TheXaQueueKeepsItsNewestTwoSeconds) {
  DiscBuilder b = game_disc();
  b.xa_audio(300, 24, 1, 0, 0x00);  // mono: 4,704 pairs a sector
  const Bytes image = b.build();
  insert(b);
  // The mode is set in both the drive and its decoder because no mode command is sent here to do
  // it.
  h.cd.mode = h.cd.xa.mode = 0x40;
  const std::uint64_t first = read_from(300);
  h.run_to(first + 23 * kPeriod);
  EXPECT_EQ(h.cd.xa_decoded, 24u);
  ASSERT_EQ(h.cd.xa.queue.size(), kXaQueueLimit);
  // The reference decodes all 24 sectors in order instead of just the tail, because ADPCM samples
  // build on the ones before them. The subheader is passed as a little-endian word from bytes 16
  // to 19, and the payload is the 2,328 bytes after byte 24.
  qel_media::xa::XaAudio unbounded;
  unbounded.mode = 0x40;
  for (std::uint32_t s = 300; s < 324; ++s) {
    const std::uint8_t* raw = image.data() + std::size_t{s} * 2'352;
    const std::uint32_t sub = raw[16] | raw[17] << 8 | raw[18] << 16 | std::uint32_t{raw[19]} << 24;
    unbounded.deliver(sub, std::span(raw + 24, 2'328));
  }
  const std::size_t skip = unbounded.queue.size() - kXaQueueLimit;
  EXPECT_TRUE(std::equal(h.cd.xa.queue.begin(), h.cd.xa.queue.end(),
                         unbounded.queue.begin() + static_cast<std::ptrdiff_t>(skip)));
}

TEST_F(CdReading, TakeAudioMixesAndLeavesWhatItWasNotAskedFor) {
  using qel_media::xa::make_pair;
  struct Case {
    std::array<std::uint8_t, 4> mix;
    bool muted;
    std::vector<std::int16_t> out;
  };
  // The four volumes are left to left, left to right, right to right and right to left, with 0x80
  // as full volume. In the last case the first pair gives 1,000 / 2 - 2,000 = -1,500 on the left
  // and 0 on the right. Sums are clamped to 16 bits, and muting gives zeros but still uses up the
  // queue.
  const Case cases[] = {
      {{0x80, 0, 0x80, 0}, false, {1'000, -2'000, 32'767, 32'767, -32'768, 5}},
      {{0x80, 0, 0x80, 0}, true, {0, 0, 0, 0, 0, 0}},
      {{0x80, 0x80, 0x80, 0x80}, false, {-1'000, -1'000, 32'767, 32'767, -32'763, -32'763}},
      {{0x40, 0, 0x00, 0x80}, false, {-1'500, 0, 32'767, 0, -16'379, 0}},
  };
  for (const Case& c : cases) {
    Cd cd;
    cd.mix = c.mix;
    cd.muted = c.muted;
    for (auto [l, r] :
         {std::pair<std::int16_t, std::int16_t>{1'000, -2'000}, {32'767, 32'767}, {-32'768, 5}}) {
      cd.xa.queue.push(make_pair(l, r));
    }
    EXPECT_EQ(cd.take_audio(SIZE_MAX), c.out);
    EXPECT_TRUE(cd.xa.queue.empty());
  }
  Cd cd;
  for (int i = 0; i < 600; ++i) cd.xa.queue.push(make_pair(static_cast<std::int16_t>(i), 0));
  // The argument counts pairs while the result counts samples, so 300 pairs give 600 values and
  // index 598 is the left sample of pair 299.
  const auto some = cd.take_audio(300);
  ASSERT_EQ(some.size(), 600u);
  EXPECT_EQ(some[598], 299);
  EXPECT_EQ(cd.xa.queue.size(), 300u);
  EXPECT_EQ(qel_media::xa::left_of(cd.xa.queue[0]), 300);
}

// Counts are in words. The first copy takes 16 bytes; the second asks for 2,400 when 2,032 are
// left, so the last 368 bytes are zeros.
TEST_F(CdReading, GetSectorCopiesOnFromWhereItStoppedAndZeroesPastTheEnd) {
  insert(game_disc());
  read_from(100);
  h.cd.take_interrupt();
  ASSERT_TRUE(h.import("get_sector", {kRam, 4}));
  ASSERT_TRUE(h.import("get_sector", {kRam + 16, 600}));
  const Bytes data = pattern(5'000, 7);
  EXPECT_EQ(h.memory.at(kRam, 2'048), Bytes(data.begin(), data.begin() + 2'048));
  EXPECT_EQ(h.memory.at(kRam + 2'048, 16 + 2'400 - 2'048), Bytes(16 + 2'400 - 2'048, 0));
  EXPECT_EQ(h.cd.buffer_pos, 16u + 2'400);
  EXPECT_TRUE(h.cd.buffer_read);
  // A word count far beyond memory is refused before anything is allocated or copied.
  EXPECT_FALSE(h.import("get_sector", {kRam, 0xFFFFFFFF}));
  EXPECT_EQ(h.error, "cd_get_sector: game memory access 0x80000000+0x3fffffffc is out of bounds");
  // The position moves on by the full request even though the copy was refused, and it must be
  // wider than 32 bits to hold this sum.
  EXPECT_EQ(h.cd.buffer_pos, 16u + 2'400 + 0x3FFFFFFFCull);
}

TEST_F(CdReading, MissingImageBytesStallTheReadWithoutLosingIt) {
  insert(game_disc());
  h.cd.trace.emplace();
  control->blocked.insert(101);
  const std::uint64_t first = read_from(100);
  // The sequence number is compared as well as the time: a stalled event must go back unchanged,
  // so that it keeps its place among the events.
  const std::uint64_t seq = h.first_event(kReadEvent)->seq;
  h.run_to(first + 10 * kPeriod);
  EXPECT_TRUE(h.cd.stalled());
  ASSERT_EQ(h.count_events(kReadEvent), 1u);
  EXPECT_EQ(h.first_event(kReadEvent)->time, first + kPeriod);
  EXPECT_EQ(h.first_event(kReadEvent)->seq, seq);
  EXPECT_EQ(h.cd.location, 101u);
  EXPECT_EQ(h.cd.responses.size(), 1u);
  const int reads = control->reads;
  h.run_to(first + 20 * kPeriod);
  EXPECT_EQ(control->reads, reads) << "nothing runs while stalled";
  // The stall holds until it is cleared, whatever time the drive is run to. Clearing it just
  // allows another try, so with the sector still blocked the drive stalls again on the same event.
  h.cd.clear_stall();
  h.run_to(first + 10 * kPeriod);
  EXPECT_TRUE(h.cd.stalled()) << "still not fetched";
  control->blocked.clear();
  h.cd.clear_stall();
  // Sector 101 is traced at the time it was first due, not when its bytes came, and 102 follows
  // one period later. A late image therefore does not change the timing the game sees.
  h.run_to(first + 2 * kPeriod);
  EXPECT_FALSE(h.cd.stalled());
  EXPECT_EQ(*h.cd.trace, (std::vector<DeliveredSector>{
                             {first, 100}, {first + kPeriod, 101}, {first + 2 * kPeriod, 102}}));
  EXPECT_EQ(h.first_event(kReadEvent)->time, first + 3 * kPeriod) << "the rhythm is kept";
}

// Unlike bytes that have not arrived, a real read failure is final: the game gets an Error
// response, the read event is gone and the drive is idle, with no stall to clear.
TEST_F(CdReading, AFailedReadEndsTheReadWithAnError) {
  insert(game_disc());
  control->broken.insert(100);
  read_from(100);
  ASSERT_EQ(h.cd.responses.size(), 1u);
  EXPECT_EQ(h.cd.responses[0].kind, irq(Irq::Error));
  EXPECT_EQ(h.cd.responses[0].bytes, (Bytes{0x03, 0x04}));
  EXPECT_EQ(h.cd.drive.state, DriveState::Idle);
  EXPECT_EQ(h.count_events(kReadEvent), 0u);
  EXPECT_FALSE(h.cd.stalled());
}

// The image over a whole one whose sector's stored bytes fail their check, as a damaged CHD
// hunk's do.
class DamagedAt final : public SectorSource {
 public:
  DamagedAt(DiscImage whole, std::uint32_t lba) : whole_(std::move(whole)), lba_(lba) {}
  std::uint32_t sector_count() const override { return whole_->sector_count(); }
  qel_disc::source::Result read_sector(
      std::uint32_t lba, std::span<std::uint8_t, qel_disc::source::kSectorSize> out) override {
    // A format error is kept apart from an I/O error here: the drive answers an I/O error to the
    // game, but takes this one as damage and gives the game no answer.
    if (lba == lba_) return std::unexpected(qel_disc::source::Error::format(said(lba)));
    return whole_->read_sector(lba, out);
  }
  static std::string said(std::uint32_t lba) {
    return "disc.chd: the disc image is damaged at sector " + std::to_string(lba) +
           " (chd: hunk 9 fails its CRC)";
  }

 private:
  DiscImage whole_;
  std::uint32_t lba_;
};

// The game is never handed on as if the image were whole: the read stops there, no event runs
// after it, and the events' run leaves the image's words for the game's stop, once.
TEST_F(CdReading, ASectorThatFailsItsCheckStopsTheGameWithWhereItIs) {
  h.cd.insert_disc(1, std::make_unique<DamagedAt>(image_of(game_disc().build(), control), 101));
  h.cd.trace.emplace();
  const std::uint64_t first = read_from(100);
  ASSERT_FALSE(h.cd.damage) << "sector 100 is whole";
  auto context = h.context(first + 10 * kPeriod);
  // Running the events with a context moves the damage text into the context's error and clears it
  // from the drive, while image_damaged stays true. The plain run used by read_from has no error
  // to write to, so it can only leave the text in the drive.
  h.cd.run_events(context);
  EXPECT_EQ(h.error, DamagedAt::said(101));
  EXPECT_TRUE(h.cd.image_damaged());
  EXPECT_FALSE(h.cd.damage) << "told once";
  EXPECT_EQ(*h.cd.trace, (std::vector<DeliveredSector>{{first, 100}})) << "nothing after it";
  EXPECT_EQ(h.count_events(kReadEvent), 0u);
  EXPECT_EQ(h.cd.drive.state, DriveState::Idle);
  EXPECT_EQ(h.cd.responses.size(), 1u) << "no error answer for the game to retry";
  // The game's own poll meets it the same way, and its import fails.
  h.error.reset();
  h.cd.setloc = 101;
  h.cd.command(0x06, Bytes{}, first);
  std::erase_if(h.cd.events, [](const Scheduled& e) { return e.event.index() == kRespondEvent; });
  EXPECT_FALSE(h.import("poll_now", {}, first));
  EXPECT_EQ(h.error, DamagedAt::said(101));
}

// Fast reads come 1,024 cycles after the game is done with a sector. The 585 words are the whole
// 2,340-byte raw sector; once they are copied, sync moves the next read from 1,024 + 451,584 =
// 452,608 forward to 5,000 + 1,024 = 6,024. It also clears the copied mark, so one copy pulls in
// one sector.
TEST_F(CdReading, FastDiscBringsTheNextRawSectorOnceTheGameCopiedTheLast) {
  insert(game_disc());
  h.cd.fast_disc = true;
  h.cd.mode = 0x20;
  h.cd.command(0x06, Bytes{}, 0);
  std::erase_if(h.cd.events, [](const Scheduled& s) { return s.event.index() == kRespondEvent; });
  EXPECT_EQ(h.first_event(kReadEvent)->time, 1'024u);
  EXPECT_TRUE(h.cd.sector_at_hand(0));
  h.run_to(1'024);
  EXPECT_FALSE(h.cd.sector_at_hand(1'024)) << "a response waits for the game";
  const std::uint64_t now = 5'000;
  h.cd.pull_in_sectors(now);
  EXPECT_EQ(h.first_event(kReadEvent)->time, 1'024u + kPeriod) << "nothing copied yet";
  h.cd.take_interrupt();
  ASSERT_TRUE(h.import("get_sector", {kRam, 585}, now));
  EXPECT_FALSE(h.cd.sector_at_hand(now));
  auto c = h.context(now);
  h.cd.sync(c);
  EXPECT_EQ(h.first_event(kReadEvent)->time, now + 1'024);
  EXPECT_TRUE(h.cd.sector_at_hand(now));
  EXPECT_FALSE(h.cd.buffer_read);
  // With XA audio on the reads keep the disc's pace.
  h.run_to(now + 1'024);
  h.cd.take_interrupt();
  h.cd.mode = 0x60;
  ASSERT_TRUE(h.import("get_sector", {kRam, 1}, now + 2'000));
  h.cd.pull_in_sectors(now + 2'000);
  EXPECT_EQ(h.first_event(kReadEvent)->time, now + 1'024 + kPeriod);
}

// Disc 2 is not held when it is asked for, so the drive just remembers the number and leaves the
// lid shut. Adding that disc then completes the swap: disc 1 moves into the set, its image still
// alive, and the wish is cleared.
TEST_F(CdReading, WantedDiscArrivesLaterAndIsSwappedInAtOnce) {
  insert(game_disc());
  ASSERT_TRUE(h.import("wanted", {2, 0}));
  EXPECT_EQ(h.cd.wanted, 2);
  EXPECT_FALSE(h.cd.lid_open);
  auto other = std::make_shared<ImageControl>();
  h.cd.add_disc(2, image_of(game_disc().build(), other));
  EXPECT_EQ(h.cd.disc_number, 2);
  EXPECT_TRUE(h.cd.lid_open);
  EXPECT_TRUE(h.cd.shell_opened);
  EXPECT_FALSE(h.cd.wanted);
  ASSERT_EQ(h.cd.discs.size(), 1u);
  EXPECT_EQ(h.cd.discs[0].first, 1);
  EXPECT_FALSE(control->released);
  EXPECT_FALSE(other->released);
}

// A nonzero second argument delays the swap by 169,344,000 cycles, which is 375 sector periods,
// and 0x101 comes out as disc 1. Although that disc is already in the drive, the swap still opens
// the lid, stops the motor and returns the position to 0, without destroying the image.
TEST_F(CdReading, DelayedSwapOfTheDiscInTheDriveReseatsIt) {
  insert(game_disc());
  h.cd.motor_on = true;
  h.cd.location = 120;
  ASSERT_TRUE(h.import("wanted", {0x101, 1}, 1'000));
  ASSERT_EQ(h.count_events(kSwapEvent), 1u);
  EXPECT_EQ(h.first_event(kSwapEvent)->time, 1'000 + 169'344'000u);
  EXPECT_EQ(std::get<SwapDisc>(h.first_event(kSwapEvent)->event).disc, 1);
  h.run_to(1'000 + 169'344'000);
  EXPECT_TRUE(h.cd.lid_open);
  EXPECT_FALSE(h.cd.motor_on);
  EXPECT_EQ(h.cd.location, 0u);
  EXPECT_EQ(h.cd.disc_number, 1);
  EXPECT_FALSE(control->released);
}

TEST_F(CdReading, DiscChangesSwapTheSetAndDiscZeroKeepsTheDisc) {
  insert(game_disc());
  auto second = std::make_shared<ImageControl>();
  h.cd.add_disc(2, image_of(game_disc().build(), second));
  // A read is started so that the change has something to cancel. The set keeps one entry
  // throughout, because the disc leaving the drive takes the place of the one going in.
  h.cd.command(0x06, Bytes{}, 0);
  h.cd.change(2);
  EXPECT_EQ(h.cd.disc_number, 2);
  EXPECT_EQ(static_cast<const runtime::CdPort&>(h.cd).disc_in_drive(), 2);
  EXPECT_EQ(h.cd.discs.size(), 1u);
  EXPECT_EQ(h.count_events(kReadEvent), 0u) << "reads are cancelled";
  EXPECT_EQ(h.cd.drive.state, DriveState::Idle);
  h.cd.change(1);
  EXPECT_EQ(h.cd.disc_number, 1);
  h.cd.location = 50;
  // With no arguments the wanted disc is zero: the disc stays, but the lid opens and the position
  // goes back to 0 as in a swap.
  ASSERT_TRUE(h.import("wanted", {}));
  EXPECT_EQ(h.cd.disc_number, 1);
  EXPECT_TRUE(h.cd.disc);
  EXPECT_EQ(h.cd.discs.size(), 1u);
  EXPECT_TRUE(h.cd.lid_open);
  EXPECT_EQ(h.cd.location, 0u);
  EXPECT_FALSE(control->released);
  EXPECT_FALSE(second->released);
}

TEST_F(CdReading, ThePortHandsOutTheImageOfTheDiscInTheDriveAsInserted) {
  runtime::CdPort& port = h.cd;
  EXPECT_EQ(port.disc_source(), nullptr) << "no disc";
  const auto user_data = [&port](std::uint32_t lba) {
    qel_disc::source::SectorSource* source = port.disc_source();
    RawSector raw{};
    EXPECT_NE(source, nullptr);
    // EXPECT_NE does not stop the lambda, and an ASSERT cannot be used in a function that returns
    // a value. The empty result avoids the null source and makes the caller's comparison fail.
    if (source == nullptr || !source->read_sector(lba, raw)) return Bytes{};
    return Bytes(raw.begin() + 24, raw.begin() + 24 + 2'048);
  };
  const Bytes first = pattern(2'048, 7);
  const Bytes second = pattern(2'048, 4);
  insert(game_disc());
  DiscBuilder other = game_disc();
  other.data(100, second);
  h.cd.add_disc(2, image_of(other.build()));
  EXPECT_EQ(user_data(100), first);

  // Japanese media standing in for the sector change what the game reads, not the image.
  DiscBuilder japanese;
  japanese.data(5, pattern(2'048, 3));
  japanese.min_sectors(20);
  JapaneseMedia media;
  media.discs.emplace_back(1, image_of(japanese.build()));
  // Index 0 is for disc 1. The fields are first sector, sector count, Japanese disc and its
  // sector, so sector 100 alone is replaced by sector 5 of Japanese disc 1.
  media.substitutions[0] = {{100, 1, 1, 5}};
  media.active = true;
  h.cd.set_japanese(std::move(media));
  h.cd.location = 33;
  EXPECT_EQ(user_data(100), first);
  EXPECT_EQ(h.cd.location, 33u) << "the drive's position stays";
  EXPECT_EQ(h.cd.events.size(), 0u);

  h.cd.change(2);
  EXPECT_EQ(user_data(100), second) << "the disc the game changed to";
}

// The two cases differ: a disc with the number of the one in the drive is destroyed at once, so a
// running read keeps its image, while one with a number already in the set replaces the older
// entry. Number 0 counts as held, as it asks for no other disc.
TEST_F(CdReading, AddingTheDiscInTheDriveKeepsTheDrivesOwn) {
  insert(game_disc());
  auto duplicate = std::make_shared<ImageControl>();
  h.cd.add_disc(1, image_of(game_disc().build(), duplicate));
  EXPECT_TRUE(duplicate->released);
  EXPECT_FALSE(control->released);
  EXPECT_TRUE(h.cd.discs.empty());
  auto first = std::make_shared<ImageControl>();
  auto replacement = std::make_shared<ImageControl>();
  h.cd.add_disc(2, image_of(game_disc().build(), first));
  h.cd.add_disc(2, image_of(game_disc().build(), replacement));
  EXPECT_TRUE(first->released) << "one entry per disc number";
  EXPECT_EQ(h.cd.discs.size(), 1u);
  EXPECT_TRUE(h.cd.holds(0));
  EXPECT_TRUE(h.cd.holds(1));
  EXPECT_TRUE(h.cd.holds(2));
  EXPECT_FALSE(h.cd.holds(3));
}

TEST_F(CdReading, HostFileReads) {
  constexpr std::uint64_t kMost = 1 << 20;
  EXPECT_EQ(h.cd.disc_file(4, 1, kMost).value(), std::nullopt) << "no disc";
  EXPECT_EQ(h.cd.read_file(4, 1, kMost).status, runtime::FileRead::Status::NotReady);
  insert(game_disc());
  const auto file = h.cd.disc_file(4, 1, kMost);
  ASSERT_TRUE(file && *file);
  Bytes expected = pattern(5'000, 7);
  // File contents come in whole sectors: 5,000 bytes take three, so the result has 6,144 with
  // zeros after the data. The limit is checked against the claimed 5,000, not against this padded
  // size.
  expected.resize(3 * 2'048, 0);
  EXPECT_EQ(**file, expected);
  EXPECT_EQ((*h.cd.disc_file(4, 2, kMost))->size(), 2'048u);
  // Directories 60 and 5 have start 0, and file 0 of directories 4 and 24 falls on the entry of
  // size -2. File 4,681 is one past the last whole entry, since 0x8000 / 7 leaves 4,681 entries
  // with indexes 0 to 4,680.
  for (auto [d, f] : {std::pair{60u, 0u}, {4u, 0u}, {5u, 1u}, {4u, 4'681u}, {24u, 0u}}) {
    const auto missing = h.cd.disc_file(d, f, kMost);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "no file " + std::to_string(d) + "/" + std::to_string(f));
  }
  const auto large = h.cd.disc_file(4, 1, 4'999);
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().message(), "file 4/1 claims 5000 bytes, more than the 4999 it may hold");
  EXPECT_TRUE(h.cd.disc_file(4, 1, 5'000)) << "a file of exactly its limit is read";
  const runtime::FileRead failed = h.cd.read_file(60, 0, kMost);
  EXPECT_EQ(failed.status, runtime::FileRead::Status::Failed);
  EXPECT_EQ(failed.error, "no file 60/0");
  // Sector 24 is the start of the file table. Blocking it after reads have succeeded shows that
  // the table is read again for each request, and that bytes still on their way mean NotReady, not
  // Failed.
  control->blocked.insert(24);
  EXPECT_EQ(h.cd.read_file(4, 1, kMost).status, runtime::FileRead::Status::NotReady);
  EXPECT_EQ(h.cd.location, 0u);
  EXPECT_TRUE(h.cd.events.empty());
}

TEST_F(CdReading, MovieLastFrameScansBackForTheLastVideoSector) {
  EXPECT_EQ(h.cd.movie_last_frame(0, 0).value(), std::nullopt);
  insert(game_disc());
  EXPECT_EQ(h.cd.movie_last_frame(0, 0).value(), 3);
  EXPECT_EQ(h.cd.movie_last_frame(0, 1).value(), std::nullopt) << "no such entry size";
  EXPECT_EQ(h.cd.movie_last_frame(1, 0).value(), std::nullopt) << "no directory 25";
  EXPECT_EQ(h.cd.movie_last_frame(2, 0).value(), std::nullopt);
  // The scan passes 203, which is not video, and finds frame 3 in sector 202. With 202 unreadable
  // it reports the failure and does not settle for the earlier frame 2 in 201.
  control->broken.insert(202);
  EXPECT_FALSE(h.cd.movie_last_frame(0, 0));
}

TEST_F(CdReading, JapaneseMediaReplacesRangesOfTheRunningDisc) {
  h.cd.insert_disc(1, std::make_unique<BlankSource>(2'000));
  DiscBuilder japanese;
  japanese.data(55, pattern(2'048, 3));
  japanese.min_sectors(100);
  JapaneseMedia media;
  media.discs.emplace_back(1, image_of(japanese.build()));
  // Sector 1,005 is the sixth of the first range, so it reads 50 + 5 = 55, where the pattern lies.
  // Its header still shows the running disc's address: 1,005 + 150 = 1,155 frames, or 00:15:30.
  // The other two ranges lie past the 2,000 sectors of the running disc, and the last names a disc
  // that is not supplied.
  media.substitutions[0] = {{1'000, 10, 1, 50}, {2'100, 5, 1, 60}, {2'200, 5, 7, 60}};
  media.active = true;
  h.cd.set_japanese(std::move(media));
  EXPECT_EQ(h.cd.japanese_media(1).size(), 3u);
  EXPECT_TRUE(h.cd.japanese_media(2).empty());
  h.cd.mode = 0x20;
  read_from(1'005);
  h.cd.take_interrupt();
  ASSERT_EQ(h.cd.buffer.size(), 2'340u);
  EXPECT_EQ(Bytes(h.cd.buffer.begin(), h.cd.buffer.begin() + 3), (Bytes{0x00, 0x15, 0x30}));
  const Bytes data = pattern(2'048, 3);
  EXPECT_EQ(Bytes(h.cd.buffer.begin() + 12, h.cd.buffer.begin() + 12 + 2'048), data);
  struct Case {
    std::uint32_t sector;
    Irq kind;
  };
  // Past the running disc's end: a range of the list is read, a gap is a read error, and the
  // end of the list ends the disc; a range on a disc not supplied is no substitution.
  for (const Case c : {Case{2'102, Irq::DataReady}, Case{2'050, Irq::Error},
                       Case{2'202, Irq::Error}, Case{2'205, Irq::DataEnd}}) {
    h.cd.responses.clear();
    read_from(c.sector, 0);
    ASSERT_EQ(h.cd.responses.size(), 1u) << c.sector;
    EXPECT_EQ(h.cd.responses[0].kind, irq(c.kind)) << c.sector;
  }
  h.cd.japanese->active = false;
  h.cd.responses.clear();
  read_from(2'102);
  EXPECT_EQ(h.cd.responses.at(0).kind, irq(Irq::DataEnd)) << "inactive media are not read";
}

TEST_F(CdReading, ThePortHandsTheSessionTheJapaneseFilesAndTheirSwitch) {
  runtime::CdPort& port = h.cd;
  EXPECT_FALSE(port.has_japanese_media());
  EXPECT_TRUE(port.japanese_media(1).empty());
  port.set_japanese_active(true);
  EXPECT_FALSE(h.cd.japanese) << "nothing to switch on";
  JapaneseMedia media;
  media.substitutions[1] = {{.first = 500,
                             .sectors = 2,
                             .disc = 2,
                             .lba = 9,
                             .slot = 4,
                             .english = {70, 4'096},
                             .japanese_size = 5'000}};
  h.cd.set_japanese(std::move(media));
  EXPECT_TRUE(port.has_japanese_media());
  EXPECT_TRUE(port.japanese_media(1).empty());
  ASSERT_EQ(port.japanese_media(2).size(), 1u);
  // The Japanese file entry joins the first sector on the running disc, 500, with the Japanese
  // size. The sector on the Japanese disc, 9, does not appear, because a reader goes through the
  // substitution.
  EXPECT_EQ(port.japanese_media(2)[0].japanese(), (runtime::FileEntry{500, 5'000}));
  EXPECT_TRUE(port.japanese_media(3).empty());
  port.set_japanese_active(true);
  EXPECT_TRUE(h.cd.japanese->active);
  EXPECT_TRUE(port.idle());
  port.set_fast_disc(true);
  EXPECT_TRUE(port.fast_disc_enabled());
}

TEST_F(CdReading, AudioThatDoesNotFitTheSoundInputStaysWithTheDrive) {
  runtime::Services services;
  auto drive = std::make_unique<Cd>();
  // The references are taken before ownership moves to the services. They stay valid because
  // moving a unique_ptr does not move the object it owns.
  Cd& cd = *drive;
  services.devices.cd = std::move(drive);
  auto sound = std::make_unique<spu::Spu>();
  spu::Spu& spu = *sound;
  services.devices.spu = std::move(sound);
  for (int i = 0; i < 10'000; ++i) {
    cd.xa.queue.push(qel_media::xa::make_pair(static_cast<std::int16_t>(i), 0));
  }
  // These 200 samples are 100 pairs already waiting in the sound input. They leave room for 4,310
  // of the drive's 10,000, so pairs 0 to 4,309 move and the rest stay queued in order. After 1,000
  // pairs are dropped from the input, the next 1,000 follow, up to 5,309, with none lost or
  // repeated.
  const std::vector<std::int16_t> queued(2 * 100, 7);
  spu.push_cd_audio(queued);
  services.route_cd_audio();
  const auto& input = spu.core().cd_audio;
  ASSERT_EQ(input.size(), qel_spu::kCdQueuePairs);
  EXPECT_EQ(input.at(100)[0], 0) << "the oldest decoded pair comes first";
  EXPECT_EQ(input.at(qel_spu::kCdQueuePairs - 1)[0], 4'309);
  EXPECT_EQ(cd.xa.queue.size(), 10'000u - 4'310);
  services.route_cd_audio();
  EXPECT_EQ(cd.xa.queue.size(), 10'000u - 4'310) << "no room, nothing moves";
  spu.core().cd_audio.drop_front(1'000);
  services.route_cd_audio();
  EXPECT_EQ(input.at(qel_spu::kCdQueuePairs - 1)[0], 5'309);
  EXPECT_EQ(cd.xa.queue.size(), 10'000u - 5'310);
}

}  // namespace
}  // namespace cd_read_test
}  // namespace qel_core::devices::cd::testing
