// Song analysis over synthetic sequence data: the part profiles, the fingerprint, and when a
// song is analysed again.
#include "qel_core/binaural/song.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "qel_core/memory/hash.h"

namespace qel_core::binaural {
namespace song_test {
namespace {

using namespace testing;
using qel_binaural::music::PartProfile;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kPartAt = kFreeRam + 0x20000;
// The address just past the end of RAM. One case below puts a part right before it.
constexpr std::uint32_t kRamEnd = 0x80200000;

// Semitone s with duration code c (1 to 18: table lengths; 0: a third byte).
constexpr std::uint8_t index(std::uint8_t s, std::uint8_t c) {
  // The largest note byte is 19 * 11 + 18 = 227, so 228 is the first value that is not a note.
  // index(2, 6) is 44: semitone 2 with duration code 6.
  return static_cast<std::uint8_t>(19 * s + c);
}

Bytes filler(std::size_t n) { return Bytes(n, 0xB1); }  // a one-byte command of no effect

// Takes the left side by value and appends to that copy, so chains of byte lists leave their
// operands unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Halves are exact in a double, so the pitch sums can be compared for equality. Instrument 3 adds
// 1.5.
const auto base_note = [](std::uint8_t instrument) { return instrument * 0.5; };

struct ProfileCase {
  std::string name;
  Bytes bytes;
  std::uint32_t address = kPartAt;
  PartProfile expected;
};

TEST(PresenterSong, PartsAreProfiledFromTheirEvents) {
  // A note is a velocity byte and then its index byte. In the first case index(2, 6) gives pitch
  // 60 + 2 and length 48 from the table, and index(11, 0) gives pitch 71 and takes its length, 13,
  // from the third byte. The 0x90 ends the part, so the note after it is not counted. Only an end
  // command sets complete: a scan stopped by a bad byte or by the window keeps the notes counted
  // so far and leaves it false.
  const std::vector<ProfileCase> cases = {
      {"notes by table and by third byte, pitched at octave 60, ended",
       {0x40, index(2, 6), 0x20, index(11, 0), 13, 0x90, 0x10, index(1, 1)},
       kPartAt,
       {.pitch_sum = 62 + 71,
        .duration_sum = 48 + 13,
        .velocity_sum = 0x60,
        .notes = 2,
        .complete = true}},
      {"a second byte of 228 ends the scan",
       {0x40, index(0, 1), 0x40, 228, 0x40, index(0, 1)},
       kPartAt,
       {.pitch_sum = 60, .duration_sum = 192, .velocity_sum = 0x40, .notes = 1}},
      {"octaves and instruments move the pitch; 0x9E ends too",
       {0x94, 5, 0x95, 0xAC, 3, 0x01, index(3, 8), 0x96, 0x96, 0x01, index(0, 8), 0x9E},
       kPartAt,
       {.pitch_sum = (3 + 72 + 1.5) + (0 + 48 + 1.5),
        .duration_sum = 64,
        .velocity_sum = 2,
        .notes = 2,
        .complete = true}},
      {"notes in an unpitched mode count without pitch",
       {0xAE, 1, index(0, 1), 0xAF, 1, index(1, 1), 0xB6, 1, index(2, 1), 0xB7, 1, index(3, 1),
        0x90},
       kPartAt,
       {.pitch_sum = 61 + 63,
        .duration_sum = 4 * 192,
        .velocity_sum = 4,
        .notes = 4,
        .unpitched_notes = 2,
        .complete = true}},
      {"the first pan before the first note is kept",
       {0xE8, 0x20, 0xE8, 0x60, 1, index(0, 1), 0x90},
       kPartAt,
       {.pitch_sum = 60,
        .duration_sum = 192,
        .velocity_sum = 1,
        .notes = 1,
        .has_pan = true,
        .pan = 0x2000,
        .complete = true}},
      {"a pan after the first note changes nothing",
       {1, index(0, 1), 0xE8, 0x60, 0x90},
       kPartAt,
       {.pitch_sum = 60, .duration_sum = 192, .velocity_sum = 1, .notes = 1, .complete = true}},
      {"an unknown command ends the scan", {0x82, 1, index(0, 1)}, kPartAt, {}},
      {"a note needing its third byte at the window's last byte ends the scan",
       filler(kPartWindow - 2) + Bytes{1, index(0, 0), 50},
       kPartAt,
       {}},
      {"the window's last note fits",
       filler(kPartWindow - 3) + Bytes{1, index(0, 0), 50},
       kPartAt,
       {.pitch_sum = 60, .duration_sum = 50, .velocity_sum = 1, .notes = 1}},
      {"a part 100 bytes before the end of RAM scans those 100 bytes",
       filler(98) + Bytes{1, index(0, 1)},
       kRamEnd - 100,
       {.pitch_sum = 60, .duration_sum = 192, .velocity_sum = 1, .notes = 1}},
  };
  for (const ProfileCase& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleMemory m;
    m.put(c.address, c.bytes);
    // The base note is passed in as a function, so the profile is tested here without an
    // instrument table in memory.
    const PartProfile p = profile_part(m.memory(), c.address, base_note);
    EXPECT_EQ(p.pitch_sum, c.expected.pitch_sum);
    EXPECT_EQ(p.duration_sum, c.expected.duration_sum);
    EXPECT_EQ(p.velocity_sum, c.expected.velocity_sum);
    EXPECT_EQ(p.notes, c.expected.notes);
    EXPECT_EQ(p.unpitched_notes, c.expected.unpitched_notes);
    EXPECT_EQ(p.has_pan, c.expected.has_pan);
    EXPECT_EQ(p.pan, c.expected.pan);
    EXPECT_EQ(p.complete, c.expected.complete);
  }
}

// The low n bytes of v, lowest first: le(0x1234, 2) is 0x34, 0x12. The expected fingerprints are
// built from these.
Bytes le(std::uint32_t v, std::size_t n) {
  Bytes out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}

constexpr std::uint32_t kSequence = kSequencesAt;
constexpr std::uint32_t kDataAt = kFreeRam + 0x60000;

// A song whose parts start with 32 filler bytes, then a pan: the pan is past what the
// fingerprint covers.
qel_testkit::sound::Music panned_song(std::uint8_t pan, std::size_t parts = 2) {
  qel_testkit::sound::Music music;
  for (std::size_t i = 0; i < parts; ++i) {
    music.channels.push_back(filler(32) + Bytes{0xE8, pan, 0x40, index(0, 1), 0x90});
  }
  return music;
}

// The record goes to the same address at each call, so a second call makes that record play other
// data. A count of nullopt is handed on as it is.
void put_song(ModuleMemory& m, std::uint32_t data, const qel_testkit::sound::Music& music,
              std::optional<std::uint8_t> count = std::nullopt) {
  driver::put_sequence_data(m, data, music);
  driver::SequenceRecord record{.header = data, .channel_count = count};
  record.channels.resize(music.channels.size());
  driver::put_sequence(m, kSequence, record);
}

TEST(PresenterSong, TheFingerprintCoversTheHeaderAndEachPartsStart) {
  ModuleMemory m;
  qel_testkit::sound::Music music;
  Bytes part(40);
  // Neighbouring bytes differ, so hashing from the wrong place or over the wrong length would
  // change the result. The largest value is 3 * 39 + 1 = 118, which fits a byte.
  for (std::size_t i = 0; i < part.size(); ++i) part[i] = static_cast<std::uint8_t>(3 * i + 1);
  music.channels = {part, {}};
  // Written here for the part offsets it returns, which the expected fingerprint needs. put_song
  // then writes the same data again along with the record.
  const auto file = driver::put_sequence_data(m, kDataAt, music);
  put_song(m, kDataAt, music);
  Presenter p(enabled());
  // The bytes hashed are the header's address, the first 32 of the part's 40 bytes and its offset.
  // The second part is empty and adds only an offset of zero.
  const Bytes expected =
      le(kDataAt, 4) + Bytes(part.begin(), part.begin() + 32) + le(file.offsets[0], 2) + le(0, 2);
  EXPECT_EQ(p.read_song(m.memory(), kSequence), qel_core::fnv1a64(expected));
  EXPECT_EQ(p.songs.at(kSequence).fingerprint, qel_core::fnv1a64(expected));
  EXPECT_EQ(p.songs.at(kSequence).header, kDataAt);
}

TEST(PresenterSong, ASongIsAnalysedAgainOnlyWhenItsAddressHoldsAnotherSong) {
  ModuleMemory m;
  put_song(m, kDataAt, panned_song(0x20));
  Presenter p(enabled());
  const std::uint64_t first = p.read_song(m.memory(), kSequence);
  ASSERT_EQ(p.songs.at(kSequence).arrangement.size(), 2u);
  // The pan's operand is the high byte, so 0x20 is kept as 0x2000.
  EXPECT_EQ(p.songs.at(kSequence).arrangement[0].home_pan, 0x2000);

  // Bytes past the parts' starts changed: the same song, not analysed again.
  driver::put_sequence_data(m, kDataAt, panned_song(0x60));
  EXPECT_EQ(p.read_song(m.memory(), kSequence), first);
  EXPECT_EQ(p.songs.at(kSequence).arrangement[0].home_pan, 0x2000);

  // The record now plays data elsewhere: another song.
  put_song(m, kDataAt + 0x1000, panned_song(0x60));
  EXPECT_NE(p.read_song(m.memory(), kSequence), first);
  EXPECT_EQ(p.songs.at(kSequence).header, kDataAt + 0x1000);
  EXPECT_EQ(p.songs.at(kSequence).arrangement[0].home_pan, 0x6000);
}

// A record without sequence data (none, or an address outside RAM) has parts with nothing to
// read: no offsets are taken from the low module addresses a zero header would point into.
TEST(PresenterSong, ARecordWithoutSequenceDataHasEmptyParts) {
  // Zero stands for no data, and 0x100 for an address outside RAM. Both must give the same result.
  for (const std::uint32_t header : {0u, 0x100u}) {
    ModuleMemory m;
    ASSERT_TRUE(m.memory().write_u32(0x20, 0x00400040));  // would be offsets 0x40 at 0x22
    ASSERT_TRUE(m.memory().write_u32(0x24, 0x00400040));
    // Leaves real song data in memory. The record it writes is replaced just below by one with the
    // header under test.
    put_song(m, kDataAt, panned_song(0x20));
    driver::SequenceRecord record{.header = header, .channel_count = 2};
    record.channels.resize(2);
    driver::put_sequence(m, kSequence, record);
    // If the offsets written above were followed from a zero header, they would lead to this note
    // and the arrangement would no longer be that of empty parts.
    ASSERT_TRUE(m.memory().write(0x40, Bytes{0x40, index(2, 6), 0x90}));  // a note there
    Presenter p(enabled());
    // The header is hashed as zero even when the record holds 0x100, and the two parts add an
    // offset of zero each.
    EXPECT_EQ(p.read_song(m.memory(), kSequence),
              qel_core::fnv1a64(le(0, 4) + le(0, 2) + le(0, 2)));
    const std::vector<PartProfile> empty(2);
    EXPECT_EQ(p.songs.at(kSequence).arrangement, qel_binaural::music::arrange(empty)) << header;
    EXPECT_EQ(p.songs.at(kSequence).header, 0u) << header;
  }
}

TEST(PresenterSong, AtMost32PartsAreRead) {
  ModuleMemory m;
  // The song has 40 parts, more than the limit, so the last eight must be left out of the
  // arrangement.
  put_song(m, kDataAt, panned_song(0x20, 40));
  Presenter p(enabled());
  p.read_song(m.memory(), kSequence);
  EXPECT_EQ(p.songs.at(kSequence).arrangement.size(), 32u);
}

// Two parts of four short notes, the second on instrument 1 of their table: it is the bass
// when its base note puts it 9 semitones or more below the first.
TEST(PresenterSong, InstrumentBaseNotesComeFromThePartsTable) {
  const Bytes notes = {1, index(0, 8), 1, index(0, 8), 1, index(0, 8), 1, index(0, 8), 0x90};
  const std::uint32_t table = kFreeRam + 0x7000;
  struct Case {
    std::string name;
    std::int16_t note;  // 1/256 semitone
    std::uint32_t instruments;
    bool bass;
  };
  // Both parts play semitone 0, so their pitches differ only by the base note. At -12 * 256 the
  // second lies twelve semitones lower, and 10 raises it by about 0.04 of a semitone. With no
  // table its base note is not looked up, so the -12 * 256 still in memory has no effect.
  const std::vector<Case> cases = {{"twelve semitones down", -12 * 256, table, true},
                                   {"ten 256ths of a semitone up", 10, table, false},
                                   {"no table", -12 * 256, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleMemory m;
    qel_testkit::sound::Music music;
    music.channels = {notes, Bytes{0xAC, 1} + notes};
    driver::put_sequence_data(m, kDataAt, music);
    // The place in this list is the instrument number. The second part selects number 1 with the
    // bytes 0xAC, 1 before its notes.
    const std::int16_t bases[] = {0, c.note};
    driver::put_instrument_table(m, table, bases);
    driver::SequenceRecord record{
        .header = kDataAt, .channels = {{.instruments = table}, {.instruments = c.instruments}}};
    driver::put_sequence(m, kSequence, record);
    Presenter p(enabled());
    p.read_song(m.memory(), kSequence);
    const auto& arrangement = p.songs.at(kSequence).arrangement;
    ASSERT_EQ(arrangement.size(), 2u);
    EXPECT_EQ(arrangement[1].role == qel_binaural::music::Role::bass, c.bass);
    // The first part is not the bass in any of the cases, not even when both parts lie at the same
    // pitch.
    EXPECT_NE(arrangement[0].role, qel_binaural::music::Role::bass);
  }
}

}  // namespace
}  // namespace song_test
}  // namespace qel_core::binaural
