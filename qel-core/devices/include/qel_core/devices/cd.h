#pragma once

// The CD-ROM drive behind the game's `cd_` imports: commands answered by timed responses, sectors
// read from the disc's source, XA audio and the disc swap, with the drive's state blob.

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "qel_core/runtime/device.h"
#include "qel_core/runtime/device_ports.h"
#include "qel_disc/source.h"
#include "qel_media/xa.h"

namespace qel_core::devices::cd {

using qel_disc::source::SectorSource;
using DiscImage = std::unique_ptr<SectorSource>;
using RawSector = std::array<std::uint8_t, qel_disc::source::kSectorSize>;
using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kCdInterrupt = 2;
inline constexpr std::uint64_t kSecond = 33'868'800;
inline constexpr std::uint64_t kFrame = 564'480;
inline constexpr std::uint64_t kAck = 50'401;
inline constexpr std::uint64_t kInitAck = 81'102;
inline constexpr std::uint64_t kFastSector = 1'024;
inline constexpr std::uint64_t kSwapDelay = 169'344'000;  // five seconds
inline constexpr std::size_t kXaQueueLimit = 88'200;      // two seconds of pairs
inline constexpr std::size_t kAudioChunk = 256;

// Interrupt numbers of the responses.
enum class Irq : std::uint8_t {
  DataReady = 1,
  Complete = 2,
  Acknowledge = 3,
  DataEnd = 4,
  Error = 5
};

struct Response {
  std::uint8_t kind = 0;
  Bytes bytes;
  // Becomes the sector at hand when the game takes the interrupt.
  std::unique_ptr<RawSector> sector;

  static Response of(Irq kind, Bytes bytes, std::unique_ptr<RawSector> sector = nullptr) {
    return {static_cast<std::uint8_t>(kind), std::move(bytes), std::move(sector)};
  }
};

// Scheduled drive events; their variant index is their code in the state blob.
struct Respond {
  Response response;
};
struct ReadSector {};
struct SeekDone {};
struct SwapDisc {
  std::uint8_t disc = 0;
};
struct CloseLid {};
using Event = std::variant<Respond, ReadSector, SeekDone, SwapDisc, CloseLid>;

struct Scheduled {
  std::uint64_t time = 0;
  std::uint64_t seq = 0;
  Event event;
};

// Codes as the state blob keeps them.
enum class DriveState : std::uint8_t { Idle = 0, Reading = 1, Seeking = 2 };

struct Drive {
  DriveState state = DriveState::Idle;
  std::uint64_t seek_end = 0;  // Reading only: the seek before the first sector ends here
};

using runtime::FileEntry;
using runtime::Substitution;

using runtime::JapaneseMedia;

using runtime::DeliveredSector;

// The console's CD-ROM drive behind the game's `cd_` imports: commands answered by timed
// responses, sector reads, XA audio for the sound processor, the disc set with its changes, and
// the Japanese media substitutions.
class Cd final : public runtime::CdPort {
 public:
  Cd() = default;
  Cd(Cd&&) = default;
  Cd& operator=(Cd&&) = default;

  // Device slots.
  using Device::import;
  std::expected<std::uint32_t, ImportFailed> import(qel_imports::Import number,
                                                    std::span<const std::uint32_t> args,
                                                    DeviceContext& context) override;
  std::string_view prefix() const override { return "cd"; }
  std::optional<std::uint64_t> next_event() const override;
  void run_events(DeviceContext& context) override;
  void sync(DeviceContext& context) override { pull_in_sectors(context.cycle); }
  void save_into(std::vector<std::uint8_t>& out) const override;
  std::expected<void, std::string> load(std::span<const std::uint8_t> blob) override;

  // The runtime's port.
  bool stalled() const override { return read_stalled; }
  void clear_stall() override { read_stalled = false; }
  bool image_damaged() const override { return damaged; }
  bool sector_at_hand(std::uint64_t now) const override;
  void pull_in_sectors(std::uint64_t now) override;
  std::vector<std::int16_t> take_audio(std::size_t max_pairs) override;
  runtime::FileRead read_file(std::uint32_t directory, std::uint32_t file,
                              std::uint64_t most) override;
  void power_on() override;
  void insert_disc(std::uint8_t number, DiscImage source) override;
  void add_disc(std::uint8_t number, DiscImage source) override;
  void start_trace() override { trace.emplace(); }
  std::optional<std::vector<DeliveredSector>> take_trace() override {
    return std::exchange(trace, std::nullopt);
  }
  std::uint64_t xa_sectors_played() const override { return xa_decoded; }

  // Commands and responses.
  void command(std::uint8_t code, std::span<const std::uint8_t> params, std::uint64_t now);
  void run_due(std::uint64_t now, std::vector<Interrupt>& pending);
  void run_event(std::uint64_t time, std::uint64_t seq, Event event,
                 std::vector<Interrupt>& pending);
  // The next event (smallest time, then sequence), taken out of the list.
  std::optional<Scheduled> take_next_event();
  std::optional<std::pair<std::uint8_t, Bytes>> take_interrupt();
  void respond_at(std::uint64_t time, Bytes bytes);
  bool idle() const override;
  std::uint8_t status(std::uint64_t now) const;

  // The sector at hand: fills out from the read position (zeros past the end) and moves on.
  void read_buffer(std::span<std::uint8_t> out);
  // Appends up to max_pairs decoded pairs, mixed, left then right; the rest stay queued.
  void take_audio(std::vector<std::int16_t>& out, std::size_t max_pairs);

  // The disc set.
  bool holds(std::uint8_t number) const;
  void change(std::uint8_t number);
  void wanted_disc(std::span<const std::uint32_t> args, std::uint64_t now);
  void set_japanese(std::optional<JapaneseMedia> media) override { japanese = std::move(media); }
  bool has_japanese_media() const override { return japanese.has_value(); }
  std::span<const Substitution> japanese_media(std::uint8_t number) const override;
  void set_japanese_active(bool active) override {
    if (japanese) japanese->active = active;
  }

  // Host reads of the disc in the drive; none without a disc. A file whose entry claims more
  // than `most` bytes is refused before it is read.
  std::expected<std::optional<Bytes>, qel_disc::source::Error> disc_file(std::uint32_t directory,
                                                                         std::uint32_t file,
                                                                         std::uint64_t most);
  std::expected<std::optional<std::uint16_t>, qel_disc::source::Error> movie_last_frame(
      std::uint32_t group, std::uint32_t movie) override;
  std::uint8_t disc_in_drive() const override { return disc ? disc_number : 0; }
  SectorSource* disc_source() override { return disc.get(); }
  bool fast_disc_enabled() const override { return fast_disc; }
  void set_fast_disc(bool on) override { fast_disc = on; }

  // The running device takes a loaded one over, keeping the discs really attached.
  void restore_state(Cd&& loaded);

  // State (a plain record; the blob keeps what the save state needs).
  Drive drive;
  std::vector<std::pair<std::uint8_t, DiscImage>> discs;  // the set, outside the drive
  DiscImage disc;
  std::uint8_t disc_number = 0;
  std::vector<Scheduled> events;  // unordered
  std::uint64_t next_seq = 0;
  std::deque<Response> responses;
  Bytes buffer;
  std::uint64_t buffer_pos = 0;
  bool buffer_read = false;
  qel_media::xa::XaAudio xa;
  std::uint64_t xa_decoded = 0;
  std::optional<JapaneseMedia> japanese;
  std::optional<std::vector<DeliveredSector>> trace;
  std::optional<std::uint32_t> setloc;
  std::uint32_t location = 0;
  std::array<std::uint8_t, 8> header{};
  std::uint8_t mode = 0;
  std::uint8_t filter_file = 0;
  std::uint8_t filter_channel = 0;
  std::array<std::uint8_t, 4> mix = {0x80, 0, 0x80, 0};  // LL, LR, RR, RL
  bool muted = false;
  bool motor_on = false;
  bool lid_open = false;
  bool shell_opened = false;
  std::optional<std::uint8_t> wanted;
  bool fast_disc = false;
  bool read_stalled = false;
  // A sector whose stored bytes failed their check: no event runs after it, and the game stops
  // with it.
  std::optional<std::string> damage;
  bool damaged = false;

 private:
  // Leaves the damage met, if any, in the context's error slot.
  bool report_damage(DeviceContext& context);
  // The imports, one each.
  std::expected<std::uint32_t, ImportFailed> import_command(std::span<const std::uint32_t> args,
                                                            DeviceContext& context);
  std::expected<std::uint32_t, ImportFailed> import_interrupt(std::span<const std::uint32_t> args,
                                                              DeviceContext& context);
  std::expected<std::uint32_t, ImportFailed> import_get_sector(std::span<const std::uint32_t> args,
                                                               DeviceContext& context);
  std::expected<std::uint32_t, ImportFailed> import_mix(std::span<const std::uint32_t> args,
                                                        DeviceContext& context);
  std::uint32_t import_poll_now(DeviceContext& context);

  void schedule(std::uint64_t time, Event event);
  void schedule_response(std::uint64_t time, Irq kind, Bytes bytes);
  void queue(Response response, std::vector<Interrupt>& pending);
  void cancel_read();
  void open_lid();
  std::uint64_t sector_period() const;
  std::uint64_t seek_time(std::uint32_t target) const;
  std::uint32_t take_target();
  bool raw_mode() const { return (mode & 0x60) == 0x20; }
  bool in_drive(std::uint8_t number) const { return disc && disc_number == number; }
  void put_in_set(std::uint8_t number, DiscImage source);

  void start_read(std::uint64_t now);
  void start_seek(std::uint64_t now);
  void get_status(std::uint64_t now, std::uint64_t ack);
  void stop(std::uint64_t ack);
  void pause(std::uint64_t ack);
  void init(std::uint64_t now);
  void get_td(std::span<const std::uint8_t> params, std::uint64_t now, std::uint64_t ack);

  // Where a sector comes from when a Japanese disc stands in for the running one.
  struct Origin {
    SectorSource* source = nullptr;
    std::uint32_t sector = 0;
  };
  std::span<const Substitution> substitutions() const;
  std::optional<Origin> substitute(std::span<const Substitution> list) const;
  qel_disc::source::Result fetch(const std::optional<Origin>& origin, RawSector& raw);
  void read_sector(std::uint64_t time, std::uint64_t seq, std::vector<Interrupt>& pending);
  void deliver_xa(const RawSector& raw);
};

// BCD minute, second and sector of a sector count.
std::array<std::uint8_t, 3> bcd_position(std::uint64_t sectors);

}  // namespace qel_core::devices::cd
