// The sound processor's whole state saved into its blob and loaded back, every field checked
// before anything is applied.
#include "qel_spu/spu.h"

namespace qel_spu {
namespace {

using snapshot::invalid_field;
using snapshot::Reader;
using snapshot::SnapshotError;
using snapshot::Writer;

// The first word of the blob. `load` compares it before reading the version, so foreign data is
// reported as NotSnapshot and not as a version mismatch.
constexpr std::uint32_t kMagic = 0x55505351;  // "QSPU"

// Reads one field into a new variable, returning the reader's error from the enclosing function.
#define QEL_SPU_READ(var, expr)                                \
  auto var##_read = (expr);                                    \
  if (!var##_read) return std::unexpected(var##_read.error()); \
  const auto var = *var##_read

// Like the read macro, this returns from the function it is used in, so it only fits functions
// returning `std::expected<..., SnapshotError>`.
#define QEL_SPU_CHECK(condition, field) \
  if (!(condition)) return std::unexpected(invalid_field(field))

// The noise generator's timer runs down from at most its longest period and is topped up as
// soon as it falls below zero.
constexpr std::int32_t kLongestNoisePeriod = 0x20000;

// `s1` and `s2` travel as 32-bit values, so a blob can carry numbers no 16-bit sample holds; this
// is the test for them.
bool is_sample(std::int32_t v) { return v >= -32768 && v <= 32767; }

// The record has no tags or lengths, so `read_voice` must read the same fields with the same
// widths in the same order. Taking the voice by value lets the const `save_into` call this
// although decoding changes the voice.
void write_voice(Writer& w, Voice voice) {
  // Deferred blocks are decoded on this copy so that the record holds the history and window.
  voice.decode_pending();
  w.u8(static_cast<std::uint8_t>(voice.phase));
  w.i16(voice.envelope_level);
  w.u16(voice.envelope_counter);
  for (unsigned ch = 0; ch < 2; ++ch) {
    w.i16(voice.volume_current[ch]);
    w.u16(voice.volume_counter[ch]);
  }
  w.u32(voice.current_address);
  w.u32(voice.pitch_counter);
  w.boolean(voice.fetched);
  w.u8(voice.block_flags);
  w.i32(voice.s1);
  w.i32(voice.s2);
  for (const std::int16_t s : voice.window) w.i16(s);
  w.i16(voice.output);
}

// Fields are stored as they are read, so an error leaves `voice` partly filled. That does no harm
// because `load` passes a voice of its temporary `Spu`, which it drops on error.
std::expected<void, SnapshotError> read_voice(Reader& r, Voice& voice) {
  QEL_SPU_READ(phase, r.u8());
  QEL_SPU_CHECK(phase <= 4, "voice phase");
  QEL_SPU_READ(level, r.i16());
  QEL_SPU_READ(counter, r.u16());
  voice.phase = static_cast<Phase>(phase);
  voice.envelope_level = level;
  voice.envelope_counter = counter;
  for (unsigned ch = 0; ch < 2; ++ch) {
    QEL_SPU_READ(current, r.i16());
    QEL_SPU_READ(volume_counter, r.u16());
    voice.volume_current[ch] = current;
    voice.volume_counter[ch] = volume_counter;
  }
  QEL_SPU_READ(address, r.u32());
  QEL_SPU_CHECK(address <= kSoundRamMask, "voice address");
  QEL_SPU_READ(pitch_counter, r.u32());
  // One less than the 0x1C000 positions of a 28-sample block. At 0x1BFFF the interpolation starts
  // at sample 0x1BFFF >> 12 = 27 and reads up to 27 + 3 = 30, the last entry of the 31-sample
  // window; a larger counter would read past it.
  QEL_SPU_CHECK(pitch_counter <= 0x1BFFF, "voice pitch counter");
  QEL_SPU_READ(fetched, r.boolean());
  QEL_SPU_READ(flags, r.u8());
  QEL_SPU_READ(s1, r.i32());
  QEL_SPU_READ(s2, r.i32());
  // The decoder's history is always a clamped sample; a wider one overflows its prediction.
  QEL_SPU_CHECK(is_sample(s1) && is_sample(s2), "voice history");
  voice.current_address = address;
  voice.pitch_counter = pitch_counter;
  voice.fetched = fetched;
  voice.block_flags = flags;
  voice.s1 = s1;
  voice.s2 = s2;
  for (std::int16_t& s : voice.window) {
    QEL_SPU_READ(sample, r.i16());
    s = sample;
  }
  QEL_SPU_READ(output, r.i16());
  voice.output = output;
  // The saved window and history already include the deferred blocks, so nothing is left to
  // decode.
  voice.pending_count = 0;
  return {};
}

void write_ring(Writer& w, const reverb::Ring& ring) {
  for (const std::int16_t s : ring) w.i16(s);
}

std::expected<void, SnapshotError> read_ring(Reader& r, reverb::Ring& ring) {
  for (std::int16_t& s : ring) {
    QEL_SPU_READ(sample, r.i16());
    s = sample;
  }
  return {};
}

std::expected<void, SnapshotError> read_reverb(Reader& r, reverb::Reverb& rv) {
  QEL_SPU_READ(address, r.u32());
  QEL_SPU_CHECK(address <= kSoundRamMask, "reverb address");
  QEL_SPU_READ(ring_position, r.u8());
  QEL_SPU_CHECK(ring_position <= 63, "reverb ring position");
  QEL_SPU_READ(channel, r.boolean());
  rv.address = address;
  rv.ring_position = ring_position;
  // Saved as a boolean, so it comes back as exactly 0 or 1.
  rv.channel = channel ? 1 : 0;
  for (unsigned ch = 0; ch < 2; ++ch) {
    if (auto ok = read_ring(r, rv.input[ch]); !ok) return ok;
    if (auto ok = read_ring(r, rv.output[ch]); !ok) return ok;
  }
  return {};
}

}  // namespace

// Writes the fields in the order `load` reads them; a change to one needs the same change in the
// other and a new `kCoreVersion`, or older blobs would be misread.
void Spu::save_into(std::vector<std::uint8_t>& out) const {
  Writer w(out);
  w.u32(kMagic);
  w.u32(snapshot::kCoreVersion);
  w.bytes(ram);
  for (const std::uint16_t v : registers) w.u16(v);
  for (const std::uint16_t v : shadow) w.u16(v);
  for (const Voice& voice : voices) write_voice(w, voice);

  w.u32(end_flags);
  w.i32(noise_timer);
  w.u16(noise_level);
  for (unsigned ch = 0; ch < 2; ++ch) {
    w.i16(main_volume_current[ch]);
    w.u16(main_volume_counter[ch]);
  }
  w.u32(reverb.address);
  w.u8(reverb.ring_position);
  w.boolean(reverb.channel != 0);
  for (unsigned ch = 0; ch < 2; ++ch) {
    write_ring(w, reverb.input[ch]);
    write_ring(w, reverb.output[ch]);
  }
  w.u32(transfer_address);
  w.u8(fifo_length);
  // The whole FIFO is written whatever `fifo_length` says, which keeps this part of the blob at a
  // fixed size.
  for (const std::uint16_t v : fifo) w.u16(v);
  w.boolean(irq_flag);
  w.boolean(irq_at.has_value());
  // The value is written even when absent, as 0, to keep the layout fixed; the boolean before it
  // tells an absent sample from sample 0.
  w.u64(irq_at.value_or(0));
  w.u16(capture_position);
  w.u64(sample_counter);
  // The queue is the one part whose length varies, so its count precedes it and it comes last.
  w.u32(static_cast<std::uint32_t>(cd_audio.size()));
  for (std::size_t i = 0; i < cd_audio.size(); ++i) {
    const StereoPair pair = cd_audio.at(i);
    w.i16(pair[0]);
    w.i16(pair[1]);
  }
}

std::expected<void, SnapshotError> Spu::load(std::span<const std::uint8_t> blob) {
  Reader r(blob);
  QEL_SPU_READ(magic, r.u32());
  if (magic != kMagic) return std::unexpected(SnapshotError{SnapshotError::Kind::NotSnapshot});
  QEL_SPU_READ(version, r.u32());
  if (version != snapshot::kCoreVersion) {
    return std::unexpected(SnapshotError{SnapshotError::Kind::Version, 0, version});
  }
  // Everything is read into this separate state, so any error return leaves the current one
  // untouched.
  Spu next;
  QEL_SPU_READ(sound_ram_bytes, r.bytes(kSoundRamSize));
  std::copy(sound_ram_bytes.begin(), sound_ram_bytes.end(), next.ram.begin());
  for (auto* block : {&next.registers, &next.shadow}) {
    for (std::uint16_t& v : *block) {
      QEL_SPU_READ(value, r.u16());
      v = value;
    }
  }
  for (Voice& voice : next.voices) {
    if (auto ok = read_voice(r, voice); !ok) return ok;
  }

  QEL_SPU_READ(flags, r.u32());
  QEL_SPU_READ(timer, r.i32());
  QEL_SPU_CHECK(timer >= 0 && timer <= kLongestNoisePeriod, "noise timer");
  QEL_SPU_READ(noise, r.u16());
  next.end_flags = flags;
  next.noise_timer = timer;
  next.noise_level = noise;
  for (unsigned ch = 0; ch < 2; ++ch) {
    QEL_SPU_READ(current, r.i16());
    QEL_SPU_READ(counter, r.u16());
    next.main_volume_current[ch] = current;
    next.main_volume_counter[ch] = counter;
  }
  if (auto ok = read_reverb(r, next.reverb); !ok) return ok;
  QEL_SPU_READ(address, r.u32());
  QEL_SPU_CHECK(address <= kSoundRamMask, "transfer address");
  QEL_SPU_READ(fifo_length, r.u8());
  QEL_SPU_CHECK(fifo_length <= 32, "FIFO length");
  next.transfer_address = address;
  next.fifo_length = fifo_length;
  for (std::uint16_t& v : next.fifo) {
    QEL_SPU_READ(value, r.u16());
    v = value;
  }
  QEL_SPU_READ(irq, r.boolean());
  QEL_SPU_READ(irq_present, r.boolean());
  QEL_SPU_READ(irq_sample, r.u64());
  QEL_SPU_READ(capture, r.u16());
  // The position counts halfwords in a 0x400-byte capture buffer: 2 * 0x1FF = 0x3FE is the last
  // one.
  QEL_SPU_CHECK(capture <= 0x1FF, "capture position");
  QEL_SPU_READ(samples, r.u64());
  QEL_SPU_READ(pairs, r.u32());
  QEL_SPU_CHECK(pairs <= kCdQueuePairs, "CD audio queue length");
  next.irq_flag = irq;
  if (irq_present) next.irq_at = irq_sample;
  next.capture_position = capture;
  next.sample_counter = samples;
  // Each pair takes two 16-bit samples, 4 bytes. With 3 pairs and 10 bytes left, 12 are needed, so
  // the blob is Truncated and the error carries the position where it should have ended.
  if (r.remaining() < 4 * std::size_t{pairs}) {
    return std::unexpected(
        SnapshotError{SnapshotError::Kind::Truncated, r.position() + 4 * std::uint64_t{pairs}});
  }
  // Nothing follows the queue, so surplus bytes mean the blob does not match this layout.
  if (r.remaining() > 4 * std::size_t{pairs}) {
    return std::unexpected(SnapshotError{SnapshotError::Kind::TrailingData});
  }
  for (std::uint32_t i = 0; i < pairs; ++i) {
    QEL_SPU_READ(left, r.i16());
    QEL_SPU_READ(right, r.i16());
    next.cd_audio.push({left, right});
  }

  next.reverb.restore_tail();
  // The callback is not in the blob and would be lost in the assignment below. It is moved only
  // after the last error return, so a failed load keeps it.
  next.irq_callback = std::move(irq_callback);
  *this = std::move(next);
  return {};
}

#undef QEL_SPU_READ
#undef QEL_SPU_CHECK

}  // namespace qel_spu
