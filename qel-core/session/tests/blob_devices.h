/*
 * Small fakes whose state can be turned into bytes and read back, so that saving, loading and
 * rewinding can be compared by value. load fills a device from a blob, and restore_state takes
 * over from such a loaded device just the fields the blob carries, leaving host settings and the
 * tests' logs alone. blob_kinds names a type for each slot and blob_game fills the slots with
 * those same types; the casts in gpu_of, cd_of and sound_of rely on that pairing. regions_of and
 * device_bytes flatten memory and devices into one byte vector for comparison.
 */
#pragma once

// Devices with real blobs for the session's tests and the state loader's fuzzer: a GPU with its
// vertical blanks and video memory, a CD drive with a disc number, a sound device with an audio
// position, over the runtime's scripted module.

#include <cstring>
#include <set>

#include "qel_core/binaural/config.h"
#include "qel_core/session/session.h"
#include "runtime/tests/fakes.h"

namespace qel_core::session_testing {

using runtime::testing::FakeModule;
using Game = runtime::Runtime<FakeModule>;

// Lowest byte first on any host: 0x01020304 is appended as 04 03 02 01.
inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int k = 0; k < 4; k++) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}
// Copies instead of casting because the offset may be unaligned (the CD blob reads at 1). The
// bounds are the caller's to check, and the bytes are taken in the host's order, which undoes
// put_u32 on a little-endian host.
inline std::uint32_t get_u32(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

class BlobGpu final : public runtime::testing::FakeDevice<runtime::GpuPort> {
 public:
  explicit BlobGpu(std::size_t vram_bytes = 64) : vram(vram_bytes, 0) { prefix_name = "gpu"; }
  void vblank() override { blanks += 1; }
  std::uint64_t vblanks() const override { return blanks; }
  bool trace_on() const override { return tracing; }
  void trace_sprite_facing(std::uint32_t, std::uint32_t, qel_gpu::trace::SpriteFacing) override {}
  void trace_sprite_full_size(std::uint32_t, std::uint32_t, qel_gpu::trace::SpriteFacing) override {
  }
  void trace_dialogue(std::uint32_t, std::uint32_t) override {}
  void trace_macroblocks(std::span<const qel_gpu::trace::DecodedMacroblock>) override {}
  void set_trace(bool on) override { tracing = on; }
  qel_gpu::trace::Trace take_trace(bool) override { return {}; }
  void set_reveals(const std::optional<qel_gpu::trace::Reveals>&) override {}
  void trace_movie_frames_left(std::uint16_t frames) override { frames_left.push_back(frames); }
  bool display_depth24() const override { return depth24; }
  // The session's checkpoint steps as the trace sees them, in order.
  void trace_history(std::optional<std::uint64_t> oldest, std::uint64_t frame,
                     bool checkpoint) override {
    if (tracing) marks.push_back(qel_gpu::trace::History{oldest, frame, checkpoint});
  }
  void flush_sampled(std::uint64_t packed) override {
    // The count of marks ties a flush to its place among them: 2 means it came after the second
    // mark and before the third.
    if (tracing) flushes.push_back({packed, marks.size()});
  }
  // Like the real device's blob: the vertical blanks it counted, then its video memory.
  void save_into(std::vector<std::uint8_t>& out) const override {
    // Layout: the tag at 0, the low and high words of the count at 4 and 8, the memory's size at
    // 12, its bytes from 16. The default 64 bytes of memory give an 80-byte blob.
    out.insert(out.end(), {'F', 'G', 'P', 'U'});
    put_u32(out, static_cast<std::uint32_t>(blanks));
    put_u32(out, static_cast<std::uint32_t>(blanks >> 32));
    put_u32(out, static_cast<std::uint32_t>(vram.size()));
    out.insert(out.end(), vram.begin(), vram.end());
  }
  std::expected<void, std::string> load(std::span<const std::uint8_t> blob) override {
    // The size is tested first, so neither the tag comparison nor the read at 12 can run past a
    // short blob.
    if (blob.size() < 16 || std::memcmp(blob.data(), "FGPU", 4) != 0) {
      return std::unexpected(std::string("not a GPU snapshot"));
    }
    // The sum is 32 bits wide, so a size field within 16 of the top wraps to 0 to 15, which a blob
    // that passed the check above can't equal. Nothing is changed until this check has passed too.
    if (blob.size() != 16 + get_u32(blob, 12)) {
      return std::unexpected(std::string("GPU snapshot has the wrong length"));
    }
    // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    blanks = get_u32(blob, 4) | std::uint64_t{get_u32(blob, 8)} << 32;
    // The memory takes the blob's size, whatever size this device was built with.
    vram.assign(blob.begin() + 16, blob.end());
    return {};
  }
  // The trace switch, the logs and trace_frames stay as this device had them.
  void restore_state(BlobGpu&& loaded) {
    vram = std::move(loaded.vram);
    blanks = loaded.blanks;
  }

  std::vector<std::uint8_t> vram;
  std::uint64_t blanks = 0;
  std::uint32_t trace_frames = 0;  // the host's, kept outside the state
  bool tracing = false;
  std::vector<qel_gpu::trace::History> marks;
  std::vector<std::pair<std::uint64_t, std::size_t>> flushes;  // rectangle, marks before it
  std::vector<std::uint16_t> frames_left;
  bool depth24 = false;
};

class BlobCd final : public runtime::testing::FakeDevice<runtime::CdPort> {
 public:
  BlobCd() { prefix_name = "cd"; }
  bool stalled() const override { return stall; }
  void clear_stall() override { stall = false; }
  bool sector_at_hand(std::uint64_t) const override { return false; }
  void pull_in_sectors(std::uint64_t) override {}
  std::vector<std::int16_t> take_audio(std::size_t) override { return {}; }
  void insert_disc(std::uint8_t, std::unique_ptr<qel_disc::source::SectorSource>) override {}
  void add_disc(std::uint8_t, std::unique_ptr<qel_disc::source::SectorSource>) override {}
  runtime::FileRead read_file(std::uint32_t, std::uint32_t, std::uint64_t) override { return {}; }
  void power_on() override {}
  void start_trace() override {}
  std::optional<std::vector<runtime::DeliveredSector>> take_trace() override {
    return std::nullopt;
  }
  std::uint64_t xa_sectors_played() const override { return 0; }
  void run_events(devices::DeviceContext& context) override {
    FakeDevice<runtime::CdPort>::run_events(context);
    // Set after the base has run its events, so clear_stall lasts just until the next run while
    // stall_on_run is set.
    if (stall_on_run) stall = true;
  }
  void save_into(std::vector<std::uint8_t>& out) const override {
    out.push_back(disc_number);
    put_u32(out, sectors_read);
  }
  std::expected<void, std::string> load(std::span<const std::uint8_t> blob) override {
    // One byte for the disc number and four for the sector count, with no tag to check.
    if (blob.size() != 5) return std::unexpected(std::string("CD snapshot has the wrong length"));
    disc_number = blob[0];
    sectors_read = get_u32(blob, 1);
    return {};
  }
  void restore_state(BlobCd&& loaded) {
    disc_number = loaded.disc_number;
    sectors_read = loaded.sectors_read;
  }
  // The disc in the drive counts even when the set lacks it: after loading a blob with disc 2, a
  // set of {1} still holds both 1 and 2.
  bool holds(std::uint8_t n) const { return disc_number == n || discs.contains(n); }
  std::uint8_t disc_in_drive() const override { return disc_number; }
  bool fast_disc_enabled() const override { return fast_disc; }
  void set_fast_disc(bool on) override { fast_disc = on; }
  bool idle() const override { return drive_idle; }
  bool has_japanese_media() const override { return media.has_value(); }
  std::span<const runtime::Substitution> japanese_media(std::uint8_t number) const override {
    // Disc numbers start at 1, so disc 2 reads element 1; 0 and 3 get an empty span. The span
    // points into media and lasts only as long as that is unchanged.
    if (!media || number < 1 || number > 2) return {};
    return (*media)[number - 1];
  }
  void set_japanese_active(bool active) override { japanese_active = active; }
  std::expected<std::optional<std::uint16_t>, qel_disc::source::Error> movie_last_frame(
      std::uint32_t group, std::uint32_t movie) override {
    // Logs the question, then gives the same answer for any movie.
    asked.emplace_back(group, movie);
    return last_frame;
  }

  std::uint8_t disc_number = 1;
  std::uint32_t sectors_read = 0;
  std::set<std::uint8_t> discs{1};  // the set beside the drive, kept outside the state
  bool stall = false;
  bool stall_on_run = false;
  // Starts as a success holding no frame number, not as an error.
  std::expected<std::optional<std::uint16_t>, qel_disc::source::Error> last_frame;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> asked;  // group, movie
  // Kept outside the state, as the drive keeps them.
  bool fast_disc = false;
  bool drive_idle = true;
  std::optional<std::array<std::vector<runtime::Substitution>, 2>> media;
  bool japanese_active = false;
};

class BlobSound final : public runtime::testing::TimedSound {
 public:
  void advance_audio(std::uint64_t cycles, devices::DeviceContext&) override {
    time.position += cycles;
  }
  void push_cd_audio(std::span<const std::int16_t>) override {}
  // A constant, as pushed audio is dropped and never fills anything.
  std::size_t cd_audio_room() const override { return 4'410; }
  void power_on(devices::DeviceContext&) override {}
  bool output_kept() const override { return keeps_output; }
  void take_output(std::vector<std::int16_t>&) override {}
  void save_into(std::vector<std::uint8_t>& out) const override {
    put_u32(out, static_cast<std::uint32_t>(time.position));
    put_u32(out, static_cast<std::uint32_t>(time.position >> 32));
    put_u32(out, static_cast<std::uint32_t>(time.last_cycle));
    put_u32(out, static_cast<std::uint32_t>(time.last_cycle >> 32));
  }
  std::expected<void, std::string> load(std::span<const std::uint8_t> blob) override {
    if (blob.size() != 16) return std::unexpected(std::string("sound snapshot is too short"));
    time.position = get_u32(blob, 0) | std::uint64_t{get_u32(blob, 4)} << 32;
    time.last_cycle = get_u32(blob, 8) | std::uint64_t{get_u32(blob, 12)} << 32;
    return {};
  }
  void restore_state(BlobSound&& loaded) {
    time.position = loaded.time.position;
    time.last_cycle = loaded.time.last_cycle;
    // The blob doesn't carry the remainder, so it is cleared; otherwise one from before the load
    // would leak into the restored timing.
    time.remainder = 0;
  }
  // A presenter starts with the first configuration that enables it and stays.
  void configure_binaural(const binaural::Config& config) override {
    configured.push_back(config);
    // Turning it on and then off leaves a presenter whose latest configuration is disabled.
    presenter = presenter || config.enabled;
  }
  bool binaural_presenter() const override { return presenter; }
  void update_binaural_scene(memory::GameMemory&, std::optional<std::uint32_t> mode,
                             bool movie) override {
    scenes.emplace_back(mode, movie);
  }

  std::optional<binaural::Config> binaural_config() const override {
    if (!presenter) return std::nullopt;
    // The default serves a test that sets presenter directly without configuring.
    return configured.empty() ? binaural::Config{} : configured.back();
  }
  std::optional<json::Value> binaural_status() const override {
    if (!presenter) return std::nullopt;
    // The dereference holds because the presenter was checked just above.
    return json::Value{{"immersion", binaural_config()->music_immersion}, {"presenter", "blob"}};
  }
  // Like the real device: a capture only of output kept for a host.
  bool start_capture() override {
    if (!keeps_output) return false;
    // Starts empty, discarding a capture not yet taken.
    capture.emplace();
    return true;
  }
  std::optional<std::vector<std::int16_t>> take_capture() override {
    // Taking ends the capture, so a second take returns nothing.
    return std::exchange(capture, std::nullopt);
  }
  bool start_tap_capture() override {
    // Without a presenter this also cancels a tap capture marked earlier.
    tap_journal = presenter;
    return presenter;
  }
  // The journal below, once per tap capture.
  std::optional<binaural::TapJournal> take_tap_journal() override {
    if (!std::exchange(tap_journal, false)) return std::nullopt;
    return journal;
  }
  void drop_tap_capture() override { tap_journal = false; }

  std::vector<binaural::Config> configured;
  bool presenter = false;
  bool keeps_output = false;
  std::optional<std::vector<std::int16_t>> capture;
  bool tap_journal = false;
  binaural::TapJournal journal{.frames = 300, .lead = 5, .block_routes = {{{1, 0b1001}}, {}, {}}};
  std::vector<std::pair<std::optional<std::uint32_t>, bool>> scenes;
};

// Each type must match what blob_game puts in that slot.
inline snapshot::DeviceKinds blob_kinds() {
  snapshot::DeviceKinds kinds;
  kinds[snapshot::Slot::Gpu] = snapshot::adopting<BlobGpu>();
  kinds[snapshot::Slot::Cd] = snapshot::adopting<BlobCd>();
  kinds[snapshot::Slot::Spu] = snapshot::adopting<BlobSound>();
  return kinds;
}

inline Game blob_game(std::size_t vram_bytes = 64) {
  runtime::Devices devices;
  devices.gpu = std::make_unique<BlobGpu>(vram_bytes);
  devices.cd = std::make_unique<BlobCd>();
  devices.spu = std::make_unique<BlobSound>();
  Game game(FakeModule{}, std::move(devices));
  // Fixed, so separately built games share one disc identity.
  game.identity.disc = "disc-1";
  return game;
}

// These casts are unchecked: the game must come from blob_game or hold the same device types.
inline BlobGpu& gpu_of(Game& g) { return static_cast<BlobGpu&>(*g.services().devices.gpu); }
inline BlobCd& cd_of(Game& g) { return static_cast<BlobCd&>(*g.services().devices.cd); }
inline BlobSound& sound_of(Game& g) { return static_cast<BlobSound&>(*g.services().devices.spu); }

// Every byte of the four saved regions.
inline std::vector<std::uint8_t> regions_of(Game& g) {
  std::vector<std::uint8_t> out;
  for (const snapshot::Region& r : snapshot::kRegions) {
    // Dereferenced without a check, so each region must lie wholly within the game's memory.
    const auto bytes = *g.memory().bytes(r.base, r.size);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

inline std::vector<std::uint8_t> device_bytes(Game& g) {
  std::vector<std::uint8_t> out;
  for (std::size_t k = 0; k < 5; k++) {
    const devices::Device* d = snapshot::slot_device(g.services().devices, snapshot::Slot(k));
    if (d) d->save_into(out);
    // Closes every slot, filled or not, so an empty slot still leaves one byte and keeps its place
    // in the sequence.
    out.push_back(0xEE);
  }
  return out;
}

}  // namespace qel_core::session_testing
