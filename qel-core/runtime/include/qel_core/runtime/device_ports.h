#pragma once

// What the runtime asks of each console device beyond the common `Device` interface. The real
// devices implement these; the runtime holds each of them through its port.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "qel_core/binaural/config.h"
#include "qel_core/binaural/tap_journal.h"
#include "qel_core/card/card_file.h"
#include "qel_core/json/json.h"
#include "qel_core/memory/memory.h"
#include "qel_core/runtime/clock.h"
#include "qel_core/runtime/device.h"
#include "qel_disc/source.h"
#include "qel_gpu/trace.h"

namespace qel_core::binaural {
struct Config;
}

namespace qel_core::devices::card {

// A slot as the command layer reports it.
struct CardStatus {
  std::uint32_t slot = 0;
  std::optional<card_file::Listing> card;  // none when the slot has no image
  bool present = true;
  std::optional<std::string> busy;  // why a change of this card would be refused now
};

}  // namespace qel_core::devices::card

namespace qel_core::runtime {

class GpuPort : public devices::Device {
 public:
  // One vertical blank of the GPU, counted by the device.
  virtual void vblank() = 0;
  // The vertical blanks performed since power-on: the only count of them.
  virtual std::uint64_t vblanks() const = 0;
  virtual bool trace_on() const = 0;
  // The draw trace for the enhanced renderer, a capture or the headset: on or off, and each
  // frame's records taken for rendering or not.
  virtual void set_trace(bool on) = 0;
  virtual qel_gpu::trace::Trace take_trace(bool render) = 0;
  // The widened view the renderer asks the game program for; kept only while tracing.
  virtual void set_reveals(const std::optional<qel_gpu::trace::Reveals>& reveals) = 0;
  virtual void trace_movie_frames_left(std::uint16_t frames) = 0;
  // The session's timeline marker at each checkpoint step.
  virtual void trace_history(std::optional<std::uint64_t> oldest, std::uint64_t frame,
                             bool checkpoint) = 0;
  // Copies what was drawn inside the packed rectangle into the trace; nothing while off.
  virtual void flush_sampled(std::uint64_t packed) = 0;
  // A sprite alternative for the primitives projected in [first, end): turned toward the free
  // viewer, or drawn from the full-size frames. Dropped while tracing is off.
  virtual void trace_sprite_facing(std::uint32_t first, std::uint32_t end,
                                   qel_gpu::trace::SpriteFacing facing) = 0;
  virtual void trace_sprite_full_size(std::uint32_t first, std::uint32_t end,
                                      qel_gpu::trace::SpriteFacing facing) = 0;
  virtual void trace_dialogue(std::uint32_t first, std::uint32_t second) = 0;
  // The movie decoder's kept macroblocks, in decoding order, for the trace's movie pictures.
  virtual void trace_macroblocks(std::span<const qel_gpu::trace::DecodedMacroblock> blocks) = 0;
  // The display shows 24-bit colour, the depth in which movies are shown.
  virtual bool display_depth24() const { return false; }
  // The display's first column and row in video memory.
  virtual std::pair<std::uint32_t, std::uint32_t> display_start() const { return {0, 0}; }
};

// The one vertical-blank catch-up: blanks until the GPU's own count reaches the cycle's, so
// each blank happens once whoever brings the GPU up to the clock.
inline void catch_up_vblanks(GpuPort& gpu, std::uint64_t cycle) {
  const std::uint64_t due = cycle / clock::kFrameCycles;
  while (gpu.vblanks() < due) {
    gpu.vblank();
  }
}

// A whole file of the game's CD file system, as far as the drive has it.
struct FileRead {
  enum class Status { Ready, NotReady, Failed };
  Status status = Status::NotReady;
  std::vector<std::uint8_t> bytes;
  std::string error;
};

// A data sector handed to the game while the CD trace runs: the cycle and the sector.
struct DeliveredSector {
  std::uint64_t at = 0;
  std::uint32_t sector = 0;
  bool operator==(const DeliveredSector&) const = default;
};

// An entry of the game's CD file table: the file's first sector (24 bits on the disc) and size.
struct FileEntry {
  std::uint32_t sector = 0;
  std::uint32_t size = 0;
  bool operator==(const FileEntry&) const = default;
};

// A file of the running disc that a Japanese disc's file stands in for: the range of the running
// disc's sectors it replaces (which may lie past that disc's last sector) and where the
// replacement lies, with the game's file-table index of the file and both of its entries, which
// the session's voice swap writes into the game's table.
struct Substitution {
  std::uint32_t first = 0;  // the Japanese entry's sector
  std::uint32_t sectors = 0;
  std::uint8_t disc = 0;  // the Japanese disc
  std::uint32_t lba = 0;  // the replacement's first sector on that disc
  std::uint32_t slot = 0;
  FileEntry english;
  std::uint32_t japanese_size = 0;

  FileEntry japanese() const { return {first, japanese_size}; }
};

// The Japanese discs by number and the substitutions for the running set's disc 1 and disc 2,
// which apply while `active`.
struct JapaneseMedia {
  std::vector<std::pair<std::uint8_t, std::unique_ptr<qel_disc::source::SectorSource>>> discs;
  std::array<std::vector<Substitution>, 2> substitutions;
  bool active = false;

  // The largest first sector + count over the list (0 when empty).
  static std::uint64_t end(std::span<const Substitution> list) {
    std::uint64_t end = 0;
    for (const Substitution& s : list) end = std::max(end, std::uint64_t{s.first} + s.sectors);
    return end;
  }
};

class CdPort : public devices::Device {
 public:
  // A sector read met image bytes not fetched yet; events stop until the stall is cleared.
  virtual bool stalled() const = 0;
  virtual void clear_stall() = 0;
  // A sector read met an image that could not serve it, and the game was stopped for it.
  virtual bool image_damaged() const { return false; }
  // Fast disc: a whole-sector read is about to deliver within 1,024 cycles of now.
  virtual bool sector_at_hand(std::uint64_t now) const = 0;
  // Fast disc: once the game took the last sector, bring the next one to now + 1,024.
  virtual void pull_in_sectors(std::uint64_t now) = 0;
  // Interleaved stereo samples decoded since the last call, at most max_pairs pairs of them;
  // the rest stay queued for the next call.
  virtual std::vector<std::int16_t> take_audio(std::size_t max_pairs) = 0;
  // A file larger than `most` bytes is refused before anything of it is read.
  virtual FileRead read_file(std::uint32_t group, std::uint32_t index, std::uint64_t most) = 0;
  virtual void power_on() = 0;
  // The disc in the drive, and a disc of the set that the game may change to.
  virtual void insert_disc(std::uint8_t number,
                           std::unique_ptr<qel_disc::source::SectorSource> source) = 0;
  virtual void add_disc(std::uint8_t number,
                        std::unique_ptr<qel_disc::source::SectorSource> source) = 0;
  // The trace of data sectors delivered: started empty, taken out whole (which stops it).
  virtual void start_trace() = 0;
  virtual std::optional<std::vector<DeliveredSector>> take_trace() = 0;
  // XA audio sectors played since boot.
  virtual std::uint64_t xa_sectors_played() const = 0;
  // The number of the disc in the drive, which follows the game's disc changes; 0 without one.
  virtual std::uint8_t disc_in_drive() const { return 0; }
  // The image of the disc in the drive as it was inserted, without the Japanese media's
  // substitutions; none without a disc. Reading it moves nothing of the drive's.
  virtual qel_disc::source::SectorSource* disc_source() { return nullptr; }
  virtual bool fast_disc_enabled() const { return false; }
  virtual void set_fast_disc(bool /*on*/) {}
  // No command or read in progress and no sector fetch pending.
  virtual bool idle() const { return false; }
  // The Japanese media: whether the drive has them, their substitutions for disc 1 or 2 of the
  // running set (none for another disc), and the flag that makes the substitutions apply.
  virtual void set_japanese(std::optional<JapaneseMedia> /*media*/) {}
  virtual bool has_japanese_media() const { return false; }
  virtual std::span<const Substitution> japanese_media(std::uint8_t /*disc*/) const { return {}; }
  virtual void set_japanese_active(bool /*active*/) {}
  // The last frame number of a movie file of group 0 or 1, as its last sector header gives it:
  // none without a disc, a file or a header that names one.
  virtual std::expected<std::optional<std::uint16_t>, qel_disc::source::Error> movie_last_frame(
      std::uint32_t /*group*/, std::uint32_t /*movie*/) {
    return std::nullopt;
  }
};

class MoviePort : public devices::Device {
 public:
  virtual void keep_decoded(bool keep) = 0;
  // Moves the kept macroblocks, oldest first, into the GPU's draw trace.
  virtual void pass_decoded(GpuPort& gpu) = 0;
  // The cycle at which the decoder last wrote output, none before it first did.
  virtual std::optional<std::uint64_t> last_output_cycle() const { return std::nullopt; }
};

class SoundPort : public devices::Device {
 public:
  virtual void set_speed(std::uint32_t speed) = 0;
  // While live music is on, `advance_with` renders nothing and only moves its last time on.
  virtual void set_live_music(bool live) = 0;
  virtual std::uint64_t audio_clock() const = 0;
  // The cycle up to which audio time has been moved.
  virtual std::uint64_t last_cycle() const = 0;
  // Moves audio time to the context's cycle, scaled by the speed, and renders.
  virtual void advance_with(devices::DeviceContext& context) = 0;
  // Moves audio time on by the cycles, unscaled, and renders.
  virtual void advance_audio(std::uint64_t cycles, devices::DeviceContext& context) = 0;
  virtual void push_cd_audio(std::span<const std::int16_t> interleaved) = 0;
  // Stereo pairs the CD input can take before it would drop its oldest.
  virtual std::size_t cd_audio_room() const = 0;
  // Power-on: core reset, empty transfer queue, the register window synchronised.
  virtual void power_on(devices::DeviceContext& context) = 0;
  // Whether rendered samples are kept for a host, and all of them taken, oldest first, onto
  // the end of `into`.
  virtual bool output_kept() const = 0;
  virtual void take_output(std::vector<std::int16_t>& into) = 0;
  // The same without waiting for samples still being rendered (on a sound thread): what it
  // leaves comes first at the next take.
  virtual void take_ready_output(std::vector<std::int16_t>& into) { take_output(into); }
  // The binaural presentation: its settings (with an output, settings that enable it start a
  // presenter), whether a presenter runs, and the scene it places its sources in, read from game
  // memory for the mode when known and whether a movie's audio plays.
  virtual void configure_binaural(const binaural::Config& /*config*/) {}
  virtual bool binaural_presenter() const { return false; }
  virtual void update_binaural_scene(memory::GameMemory& /*memory*/,
                                     std::optional<std::uint32_t> /*mode*/, bool /*movie*/) {}
  // The running presenter's settings and its status report; none without a presenter.
  virtual std::optional<binaural::Config> binaural_config() const { return std::nullopt; }
  virtual std::optional<json::Value> binaural_status() const { return std::nullopt; }
  // The command layer's capture of the rendered output: false when no output is kept for a
  // host; taking it ends it, none when none runs. A tap journal of the presenter's routing
  // runs beside it when started (false without a presenter); taking it gives what its summary
  // reads of it, none when none was kept; dropping it ends it unread.
  virtual bool start_capture() { return false; }
  virtual std::optional<std::vector<std::int16_t>> take_capture() { return std::nullopt; }
  virtual bool start_tap_capture() { return false; }
  virtual std::optional<binaural::TapJournal> take_tap_journal() { return std::nullopt; }
  virtual void drop_tap_capture() {}
};

class CardPort : public devices::Device {
 public:
  virtual void set_file_screen(bool on) = 0;
  // Every storage notice and problem the device met, in order, kept for the session.
  virtual const std::vector<std::string>& messages() const = 0;
  // A card is inserted in the slot (0 or 1).
  virtual bool present(std::uint32_t /*slot*/) const { return true; }
  virtual void set_present(std::uint32_t /*slot*/, bool /*present*/) {}
  // What writing card images to their storage left, in the order it arose.
  virtual std::vector<std::string> storage_errors() const { return {}; }
  // Slots whose changes could not yet be written to their storage.
  virtual std::uint32_t pending_writes() const { return 0; }
  // The slot's status with its card's listing at the cycle; none from a device that keeps no
  // images.
  virtual std::optional<devices::card::CardStatus> slot_status(std::uint32_t slot,
                                                               std::uint64_t now) const;
};

}  // namespace qel_core::runtime
