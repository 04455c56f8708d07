// Song analysis: a playing sequence's parts profiled from the sound driver's sequence language
// and arranged on the music stage, kept until the sequence record's address holds another song.
#include "qel_core/binaural/song.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "game_memory.h"
#include "qel_core/binaural/presenter.h"
#include "qel_core/memory/hash.h"

namespace qel_core::binaural {

namespace {

using memory::GameMemory;
using qel_binaural::music::PartProfile;

// The read window in profile_part stops at this address, exclusive, so a part that starts near it
// is scanned over fewer bytes.
constexpr std::uint32_t kMemoryEnd = 0x80200000;
constexpr std::uint32_t kFingerprintBytes = 32;  // of each part's start
// A note index packs a semitone and a length code as semitone * 19 + code. Twelve semitones by
// nineteen codes give 0 to 227, and 227 itself is semitone 11 with code 18.
constexpr std::uint8_t kLastNoteIndex = 227;
constexpr std::uint32_t kNoteLengths = 19;
constexpr int kStartOctave = 60;

// Indexed by the length code. Entry 0 is not a length: it marks a note whose duration follows in a
// third byte.
constexpr std::array<std::uint8_t, kNoteLengths> kDurations = {
    0, 192, 144, 96, 72, 64, 48, 36, 32, 24, 18, 16, 12, 9, 8, 6, 4, 3, 2};

// Whole command lengths from 0x80, the opcode included; 0 for a command unknown here.
constexpr std::array<std::uint8_t, 128> kCommandLengths = {
    2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 4, 1,  // 0x8_
    1, 1, 0, 0, 2, 1, 1, 3, 2, 1, 1, 0, 4, 3, 4, 0,  // 0x9_
    2, 2, 3, 0, 2, 2, 2, 3, 0, 2, 2, 0, 2, 2, 1, 1,  // 0xA_
    1, 1, 1, 1, 2, 2, 1, 1, 4, 0, 1, 1, 4, 1, 1, 0,  // 0xB_
    1, 4, 2, 2, 2, 2, 2, 3, 2, 2, 2, 0, 0, 0, 0, 0,  // 0xC_
    2, 2, 2, 3, 3, 1, 2, 2, 4, 4, 1, 1, 1, 0, 0, 0,  // 0xD_
    2, 2, 3, 2, 4, 4, 1, 1, 2, 2, 3, 2, 4, 4, 1, 1,  // 0xE_
    4, 4, 3, 0, 0, 1, 2, 2, 4, 3, 0, 0, 3, 2, 2, 1,  // 0xF_
};

namespace op {
constexpr std::uint8_t kEnd = 0x90;
constexpr std::uint8_t kEndAlso = 0x9E;
constexpr std::uint8_t kOctave = 0x94;
constexpr std::uint8_t kOctaveUp = 0x95;
constexpr std::uint8_t kOctaveDown = 0x96;
constexpr std::uint8_t kInstrument = 0xAC;
constexpr std::uint8_t kUnpitchedAOn = 0xAE;
constexpr std::uint8_t kUnpitchedAOff = 0xAF;
constexpr std::uint8_t kUnpitchedBOn = 0xB6;
constexpr std::uint8_t kUnpitchedBOff = 0xB7;
constexpr std::uint8_t kPan = 0xE8;
}  // namespace op

// The running state of one part's scan. Octave, instrument note and the two unpitched switches
// stay in force from one event to the next until a command changes them.
struct Scan {
  PartProfile profile;
  double note = 0;
  int octave = kStartOctave;
  bool unpitched_a = false;
  bool unpitched_b = false;
};

// A note event at `at`: its size in bytes, or 0 when it is malformed or cut off.
std::size_t take_note(std::span<const std::uint8_t> data, std::size_t at, Scan& scan) {
  // A note needs at least its velocity byte and its index byte. The checks that return 0 come
  // before any sum is touched, so a rejected note leaves the profile as it was.
  if (at + 1 >= data.size()) return 0;
  const std::uint8_t index = data[at + 1];
  if (index > kLastNoteIndex) return 0;
  // Index 40 gives code 40 % 19 = 2, a duration of 144, and semitone 40 / 19 = 2.
  const std::uint32_t code = index % kNoteLengths;
  std::size_t size = 2;
  std::uint32_t duration = kDurations[code];
  if (code == 0) {
    if (at + 2 >= data.size()) return 0;
    duration = data[at + 2];
    size = 3;
  }
  PartProfile& p = scan.profile;
  ++p.notes;
  p.duration_sum += duration;
  p.velocity_sum += data[at];
  // Unpitched notes still count in notes, duration_sum and velocity_sum but add nothing to
  // pitch_sum, so a mean pitch has to divide by notes minus unpitched_notes.
  if (scan.unpitched_a || scan.unpitched_b) {
    ++p.unpitched_notes;
  } else {
    // The integer division yields the semitone within the octave. Index 40 at the starting octave
    // is 2 + 60 = 62, plus the instrument's base note, which may have a fraction.
    p.pitch_sum += static_cast<double>(index / kNoteLengths + scan.octave) + scan.note;
  }
  return size;
}

// Applies a command at `at`; false when it ends the part.
bool take_command(std::span<const std::uint8_t> data, std::size_t at,
                  FunctionRef<double(std::uint8_t)> base_note, Scan& scan) {
  const std::uint8_t code = data[at];
  // A command can be cut off by the end of the window. Its operand then counts as missing, and the
  // scan ends after it because the next position lies past the data.
  const bool has_operand = at + 1 < data.size();
  const std::uint8_t operand = has_operand ? data[at + 1] : 0;
  switch (code) {
    case op::kEnd:
    case op::kEndAlso:
      // Only an end command sets this. A scan that stops at an unknown command, a malformed note
      // or the window's end does not.
      scan.profile.complete = true;
      return false;
    case op::kOctave:
      // The operand is an octave number, stored in semitones: 5 becomes 60, the same as
      // kStartOctave.
      scan.octave = has_operand ? operand * 12 : kStartOctave;
      break;
    case op::kOctaveUp:
      scan.octave += 12;
      break;
    case op::kOctaveDown:
      scan.octave -= 12;
      break;
    case op::kInstrument:
      if (has_operand) scan.note = base_note(operand);
      break;
    case op::kUnpitchedAOn:
    case op::kUnpitchedAOff:
      // The A and B switches are independent, and a note is unpitched while either is on, so
      // switching one off must not clear the other.
      scan.unpitched_a = code == op::kUnpitchedAOn;
      break;
    case op::kUnpitchedBOn:
    case op::kUnpitchedBOff:
      scan.unpitched_b = code == op::kUnpitchedBOn;
      break;
    case op::kPan:
      // Only the pan a part starts with says where it stands.
      if (scan.profile.notes == 0 && !scan.profile.has_pan) {
        // The first pan before any note wins; has_pan then blocks a second one. The operand moves
        // to the high byte, so 64 is stored as 16384.
        scan.profile.has_pan = has_operand;
        scan.profile.pan = static_cast<std::uint16_t>(operand * 256);
      }
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

PartProfile profile_part(GameMemory& memory, std::uint32_t address,
                         FunctionRef<double(std::uint8_t)> base_note) {
  // The sum is taken in 64 bits so that a high address cannot wrap round. An address at or past
  // kMemoryEnd gives length 0 and hence no events.
  const std::uint64_t window = std::min<std::uint64_t>(
      std::min<std::uint64_t>(std::uint64_t{address} + kPartWindow, 0xFFFFFFFF), kMemoryEnd);
  const std::size_t length = window > address ? static_cast<std::size_t>(window - address) : 0;
  std::vector<std::uint8_t> data(length);
  if (!memory.read(address, data)) return {};

  Scan scan;
  // Until the part selects an instrument, its notes are pitched with instrument 0.
  scan.note = base_note(0);
  std::size_t at = 0;
  while (at < data.size()) {
    std::size_t size = 0;
    // The top bit tells the two event kinds apart: below 0x80 the byte is a note's velocity, from
    // 0x80 up it is a command. Events are walked in address order, and no jump or repeat is
    // followed.
    if (data[at] < 0x80) {
      size = take_note(data, at, scan);
    } else if (take_command(data, at, base_note, scan)) {
      size = kCommandLengths[data[at] - 0x80];
    }
    // Zero stands for each reason to stop: an end command, an unknown command or a bad note.
    // Without the break the loop would stay on the same byte for good. What was counted so far is
    // kept.
    if (size == 0) break;
    at += size;
  }
  return scan.profile;
}

std::uint64_t Presenter::read_song(GameMemory& memory, std::uint32_t sequence) {
  using namespace game;
  const std::uint32_t header = u32_at(memory, sequence + kSeqHeader).and_then(ram).value_or(0);
  const std::uint32_t parts =
      std::min<std::uint32_t>(u8_at(memory, sequence + kSeqChannelCount).value_or(0), kSongParts);
  std::vector<std::uint16_t> offsets(parts, 0);
  // Without sequence data there are no offsets to read: address 0 is not console RAM.
  if (header != 0) {
    for (std::uint32_t i = 0; i < parts; ++i) {
      offsets[i] = u16_at(memory, header + kPartOffsets + 2 * i).value_or(0);
    }
  }

  std::array<std::uint8_t, 4> head_bytes{};
  std::memcpy(head_bytes.data(), &header, 4);
  // The fingerprint chains the header address, then for each part its first bytes and its offset.
  // The offset is hashed even when it is 0 or the read fails, so a part that appears or disappears
  // changes the result.
  std::uint64_t fingerprint = fnv1a64(head_bytes);
  for (const std::uint16_t offset : offsets) {
    std::array<std::uint8_t, kFingerprintBytes> start{};
    if (offset != 0 && memory.read(header + offset, start)) {
      fingerprint = fnv1a64(start, fingerprint);
    }
    std::array<std::uint8_t, 2> offset_bytes{};
    std::memcpy(offset_bytes.data(), &offset, 2);
    fingerprint = fnv1a64(offset_bytes, fingerprint);
  }

  if (const auto known = songs.find(sequence); known != songs.end() &&
                                               known->second.header == header &&
                                               known->second.fingerprint == fingerprint) {
    return fingerprint;
  }

  std::vector<PartProfile> profiles(parts);
  for (std::uint32_t i = 0; i < parts; ++i) {
    // A skipped part keeps its empty profile, so the index in the arrangement stays equal to the
    // part number that music_target looks up.
    if (offsets[i] == 0 || header == 0) continue;
    const auto table =
        u32_at(memory, sequence + kSeqInstruments + kSeqChannelSize * i).and_then(ram);
    // The note is signed with eight fraction bits: 15360 / 256.0 is 60. A missing table or a
    // failed read gives 0.
    const auto base_note = [&](std::uint8_t instrument) -> double {
      if (!table) return 0;
      const auto note = s16_at(memory, *table + kInstrumentNotes + kInstrumentSize * instrument);
      return note ? *note / 256.0 : 0;
    };
    profiles[i] = profile_part(memory, header + offsets[i], base_note);
  }
  songs[sequence] = Song{qel_binaural::music::arrange(profiles), fingerprint, header};
  return fingerprint;
}

}  // namespace qel_core::binaural
