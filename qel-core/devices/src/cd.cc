// The CD-ROM drive's commands, scheduled events, sector delivery, XA audio, disc swap and blob.
#include "qel_core/devices/cd.h"

#include <algorithm>

namespace qel_core::devices::cd {
namespace {

// Disc positions count 75 sectors to a second, and double speed halves the time between two of
// them.
constexpr std::uint64_t kSingleSpeedSector = kSecond / 75;
constexpr std::uint64_t kDoubleSpeedSector = kSecond / 150;
// The short wait that replaces the long ones when fast_disc is set. Stop also uses it when the
// motor is already still, and pause when the drive is idle.
constexpr std::uint64_t kQuickSecond = 7'666;
// The least that seek_time returns, and its whole answer with fast_disc.
constexpr std::uint64_t kSeekFloor = 20'000;
constexpr std::uint64_t kSeekCommandFloor = 50'402;
constexpr std::uint64_t kLongSeek = 10'160'640;
constexpr std::uint64_t kGetIdDelay = 18'944;
constexpr std::uint64_t kInitMotorDelay = 61'968;
constexpr std::uint8_t kDoubleSpeed = 0x80;

enum Code : std::uint8_t {
  kGetstat = 0x01,
  kSetloc = 0x02,
  kReadN = 0x06,
  kMotorOn = 0x07,
  kStop = 0x08,
  kPause = 0x09,
  kInit = 0x0A,
  kMute = 0x0B,
  kDemute = 0x0C,
  kSetfilter = 0x0D,
  kSetmode = 0x0E,
  kGetparam = 0x0F,
  kGetlocL = 0x10,
  kGetlocP = 0x11,
  kGetTN = 0x13,
  kGetTD = 0x14,
  kSeekL = 0x15,
  kSeekP = 0x16,
  kGetID = 0x1A,
  kReadS = 0x1B,
  kReadTOC = 0x1E,
};

// A missing argument reads as zero, so callers need not check the count first.
std::uint32_t arg(std::span<const std::uint32_t> args, std::size_t i) {
  return i < args.size() ? args[i] : 0;
}

std::uint8_t param(std::span<const std::uint8_t> params, std::size_t i) {
  return i < params.size() ? params[i] : 0;
}

// Keeps two decimal digits: 74 becomes 0x74, and 123 wraps to 0x23.
std::uint8_t to_bcd(std::uint64_t value) {
  const auto v = static_cast<std::uint8_t>(value % 100);
  return static_cast<std::uint8_t>((v / 10) << 4 | v % 10);
}

// Digits above 9 are not refused: 0x59 gives 59, and 0x1F gives 10 + 15 = 25.
std::uint32_t from_bcd(std::uint8_t byte) { return (byte >> 4) * 10u + (byte & 0x0F); }

// The events that belong to a read or seek under way. cancel_read removes them and idle looks for
// them; responses already scheduled are not among them.
bool is_read_or_seek(const Scheduled& s) {
  return std::holds_alternative<ReadSector>(s.event) || std::holds_alternative<SeekDone>(s.event);
}

ImportFailed fail(DeviceContext& context, std::string_view name, const memory::OutOfBounds& e) {
  context.error = "cd_" + std::string(name) + ": " + e.message();
  return ImportFailed{};
}

}  // namespace

// Minutes, seconds and sectors, with 75 sectors to a second and 4,500 to a minute. Sector 5,000
// gives 01 06 50: one minute, then 66 % 60 = 6 seconds, then 50 sectors.
std::array<std::uint8_t, 3> bcd_position(std::uint64_t sectors) {
  return {to_bcd(sectors / 4'500), to_bcd(sectors / 75 % 60), to_bcd(sectors % 75)};
}

std::expected<std::uint32_t, ImportFailed> Cd::import(qel_imports::Import number,
                                                      std::span<const std::uint32_t> args,
                                                      DeviceContext& context) {
  using qel_imports::Import;
  switch (number) {
    case Import::cd_command:
      return import_command(args, context);
    case Import::cd_interrupt:
      return import_interrupt(args, context);
    case Import::cd_get_sector:
      return import_get_sector(args, context);
    case Import::cd_mix:
      return import_mix(args, context);
    case Import::cd_flush:
      responses.clear();
      return 0;
    // The event may have been a sector read that found damage, so this is checked after it has run
    // and before its count is returned.
    case Import::cd_poll_now: {
      const std::uint32_t ran = import_poll_now(context);
      if (report_damage(context)) return std::unexpected(ImportFailed{});
      return ran;
    }
    case Import::cd_wanted:
      wanted_disc(args, context.cycle);
      return 0;
    default:
      return std::unexpected(unknown_import(context, number));
  }
}

std::expected<std::uint32_t, ImportFailed> Cd::import_command(std::span<const std::uint32_t> args,
                                                              DeviceContext& context) {
  std::vector<std::uint8_t> params;
  // Parameters are read only when code, address and count were all passed, and at most 16 bytes of
  // them. A failed read returns before command runs, so the drive is not touched.
  if (args.size() >= 3) {
    params.resize(std::min<std::uint32_t>(args[2], 16));
    if (auto read = context.memory.read(args[1], params); !read) {
      return std::unexpected(fail(context, "command", read.error()));
    }
  }
  command(static_cast<std::uint8_t>(arg(args, 0)), params, context.cycle);
  return 0;
}

// Gives 0 when no response waits. Otherwise it writes 8 bytes, padded with zeros, and returns the
// byte count above the kind: two bytes of kind k give 0x200 | k.
std::expected<std::uint32_t, ImportFailed> Cd::import_interrupt(std::span<const std::uint32_t> args,
                                                                DeviceContext& context) {
  auto taken = take_interrupt();
  if (!taken) return 0;
  const std::size_t count = std::min<std::size_t>(taken->second.size(), 8);
  std::array<std::uint8_t, 8> out{};
  std::copy_n(taken->second.begin(), count, out.begin());
  if (auto written = context.memory.write(arg(args, 0), out); !written) {
    return std::unexpected(fail(context, "interrupt", written.error()));
  }
  return static_cast<std::uint32_t>(count << 8 | taken->first);
}

std::expected<std::uint32_t, ImportFailed> Cd::import_get_sector(
    std::span<const std::uint32_t> args, DeviceContext& context) {
  // The argument counts 32-bit words. Widening it before the multiplication keeps a large count
  // from wrapping to a small length that would pass the memory check.
  const std::uint64_t length = args.size() < 2 ? 0 : std::uint64_t{args[1]} * 4;
  // The range is checked against memory before anything is copied; the read position moves
  // on either way.
  auto written = context.memory.with_bytes(
      arg(args, 0), length, [&](memory::GameMemory::Bytes out) { read_buffer(out); });
  if (!written) {
    // read_buffer did not run, so its two effects are repeated here: the flag that pull_in_sectors
    // consumes and the advance by the full length.
    buffer_read = true;
    buffer_pos += length;
    return std::unexpected(fail(context, "get_sector", written.error()));
  }
  return 0;
}

std::expected<std::uint32_t, ImportFailed> Cd::import_mix(std::span<const std::uint32_t> args,
                                                          DeviceContext& context) {
  // Read into a local first, so that a failed read leaves the current volumes in force.
  std::array<std::uint8_t, 4> volumes{};
  if (auto read = context.memory.read(arg(args, 0), volumes); !read) {
    return std::unexpected(fail(context, "mix", read.error()));
  }
  mix = volumes;
  return 0;
}

// Runs the earliest event even when it is not due yet, and passes the current cycle as its time. A
// sector read run this way therefore schedules its successor from now, not from the time it was
// planned for.
std::uint32_t Cd::import_poll_now(DeviceContext& context) {
  auto next = take_next_event();
  if (!next) return 0;
  run_event(context.cycle, next->seq, std::move(next->event), context.pending);
  return 1;
}

// The list is not kept sorted, so the whole of it is searched. An empty list gives no time.
std::optional<std::uint64_t> Cd::next_event() const {
  std::optional<std::uint64_t> earliest;
  for (const Scheduled& s : events) {
    if (!earliest || s.time < *earliest) earliest = s.time;
  }
  return earliest;
}

// A read counts as seeking (0x40) until seek_end and as reading (0x20) from then on, so a spinning
// drive goes from 0x42 to 0x22. The byte reflects the fields at the moment of the call, so callers
// must order it with care around their own changes.
std::uint8_t Cd::status(std::uint64_t now) const {
  std::uint8_t s = 0;
  if (motor_on) s |= 0x02;
  if (shell_opened) s |= 0x10;
  if (drive.state == DriveState::Reading && now >= drive.seek_end) s |= 0x20;
  if (drive.state == DriveState::Seeking ||
      (drive.state == DriveState::Reading && now < drive.seek_end)) {
    s |= 0x40;
  }
  return s;
}

// The running number settles ties: events with equal times run in the order they were scheduled.
void Cd::schedule(std::uint64_t time, Event event) {
  events.push_back({time, ++next_seq, std::move(event)});
}

void Cd::schedule_response(std::uint64_t time, Irq kind, Bytes bytes) {
  schedule(time, Respond{Response::of(kind, std::move(bytes))});
}

void Cd::respond_at(std::uint64_t time, Bytes bytes) {
  schedule_response(time, Irq::Error, std::move(bytes));
}

// Raises an interrupt only when the queue was empty. Responses added behind a waiting one raise
// none, so the reader has to go on taking until the queue is empty.
void Cd::queue(Response response, std::vector<Interrupt>& pending) {
  if (responses.empty()) pending.push_back({kCdInterrupt, 0});
  responses.push_back(std::move(response));
}

// Leaves drive as it is; the callers set the new state themselves. Without this, an old ReadSector
// would go on delivering beside a new read.
void Cd::cancel_read() { std::erase_if(events, is_read_or_seek); }

// A position set but not yet used counts as activity, since a read or seek is expected to follow.
bool Cd::idle() const {
  return drive.state == DriveState::Idle && !setloc &&
         std::none_of(events.begin(), events.end(), is_read_or_seek);
}

std::uint64_t Cd::sector_period() const {
  return (mode & kDoubleSpeed) ? kDoubleSpeedSector : kSingleSpeedSector;
}

// Relies on location and motor_on as they were before the move, so it must be called before either
// is changed. A distance of 2,250 sectors costs kSecond / 144, or the floor if that is larger,
// plus kLongSeek, and a further second if the motor must start.
std::uint64_t Cd::seek_time(std::uint32_t target) const {
  if (fast_disc) return kSeekFloor;
  // Subtracting the smaller from the larger keeps the unsigned result from wrapping on a backward
  // seek.
  const std::uint64_t distance = target > location ? target - location : location - target;
  std::uint64_t time = std::max(kSeekFloor, distance * kSecond / 324'000);
  if (distance >= 2'250) time += kLongSeek;
  if (!motor_on) time += kSecond;
  return time;
}

// The set position is used up by one read or seek. Without one the drive goes on from where it is.
std::uint32_t Cd::take_target() {
  const std::uint32_t target = setloc.value_or(location);
  setloc.reset();
  return target;
}

// Takes the earliest event, and among equal times the one with the lowest seq.
std::optional<Scheduled> Cd::take_next_event() {
  if (events.empty()) return std::nullopt;
  const auto next =
      std::min_element(events.begin(), events.end(), [](const auto& a, const auto& b) {
        return a.time != b.time ? a.time < b.time : a.seq < b.seq;
      });
  // The list is unordered: the last entry takes the freed place.
  std::swap(*next, events.back());
  std::optional<Scheduled> taken(std::move(events.back()));
  events.pop_back();
  return taken;
}

void Cd::run_events(DeviceContext& context) {
  run_due(context.cycle, context.pending);
  report_damage(context);
}

// Hands the message over once and clears it, which also lets run_due go on again. The true result
// tells the caller that context.error was set.
bool Cd::report_damage(DeviceContext& context) {
  if (!damage) return false;
  context.error = std::move(*damage);
  damage.reset();
  return true;
}

// Each event runs at its own time, not at now, so a late call catches up in order: a read due at
// 100 schedules the next at 100 plus one sector period, and the loop takes that too if it is due.
// A stalled read or found damage ends the loop with the rest still queued.
void Cd::run_due(std::uint64_t now, std::vector<Interrupt>& pending) {
  while (!read_stalled && !damage) {
    const auto due = next_event();
    if (!due || *due > now) return;
    auto next = take_next_event();
    run_event(next->time, next->seq, std::move(next->event), pending);
  }
}

// The event comes by value, so a response can be moved out of it. seq is passed on because a read
// whose sector is not ready goes back into the list under its old number.
void Cd::run_event(std::uint64_t time, std::uint64_t seq, Event event,
                   std::vector<Interrupt>& pending) {
  struct Run {
    Cd& cd;
    std::uint64_t time;
    std::uint64_t seq;
    std::vector<Interrupt>& pending;

    void operator()(Respond& r) { cd.queue(std::move(r.response), pending); }
    void operator()(ReadSector) { cd.read_sector(time, seq, pending); }
    void operator()(SeekDone) {
      // Reset before status is called, so that the completion no longer shows the seek bit.
      cd.drive = {};
      cd.queue(Response::of(Irq::Complete, {cd.status(time)}), pending);
    }
    void operator()(SwapDisc swap) { cd.change(swap.disc); }
    // shell_opened stays set here; get_status clears it once the game has asked with the lid
    // closed. The motor starts again only if a disc is present.
    void operator()(CloseLid) {
      cd.lid_open = false;
      cd.motor_on = cd.disc != nullptr;
    }
  };
  std::visit(Run{*this, time, seq, pending}, event);
}

std::optional<std::pair<std::uint8_t, Bytes>> Cd::take_interrupt() {
  if (responses.empty()) return std::nullopt;
  Response front = std::move(responses.front());
  responses.pop_front();
  // The sector reaches the buffer only when its response is taken. Until then the buffer keeps the
  // sector before it, even if newer ones are queued.
  if (front.sector) {
    const RawSector& raw = *front.sector;
    // Mode bit 0x20 picks 2,340 bytes from offset 12, which is all that follows the sync bytes of
    // a 2,352-byte sector. Otherwise it is the 2,048 data bytes after header and subheader. The
    // mode at the time of taking counts, not the one at the time of reading.
    const bool whole = (mode & 0x20) != 0;
    const std::size_t from = whole ? 12 : 24;
    const std::size_t length = whole ? 2'340 : 2'048;
    buffer.assign(raw.begin() + static_cast<std::ptrdiff_t>(from),
                  raw.begin() + static_cast<std::ptrdiff_t>(from + length));
    buffer_pos = 0;
    buffer_read = false;
  }
  return std::pair{front.kind, std::move(front.bytes)};
}

// Changes the state at once and schedules the answers. Their status bytes are computed here too,
// so a later change does not show in a response already scheduled.
void Cd::command(std::uint8_t code, std::span<const std::uint8_t> params, std::uint64_t now) {
  const std::uint64_t ack = now + (code == kInit ? kInitAck : kAck);
  // Getstat and the codes 0x0A to 0x0F work without a disc or with the lid open. The others get an
  // error response then and change nothing.
  const bool always = code == kGetstat || (code >= kInit && code <= kGetparam);
  if (!always && (lid_open || !disc)) {
    respond_at(ack, {static_cast<std::uint8_t>(status(now) | 0x01), 0x80});
    return;
  }
  const auto acknowledge = [&] { schedule_response(ack, Irq::Acknowledge, {status(now)}); };
  switch (code) {
    case kGetstat:
      return get_status(now, ack);
    case kSetloc: {
      // Turns the BCD position into a sector, less the 150 sectors before the first one: 00 02 16
      // gives 2 * 75 + 16 - 150 = 16. The sum is signed because positions before 00 02 00 come out
      // negative, and those are set to 0.
      const std::int64_t sector =
          (std::int64_t{from_bcd(param(params, 0))} * 60 + from_bcd(param(params, 1))) * 75 +
          from_bcd(param(params, 2)) - 150;
      setloc = static_cast<std::uint32_t>(std::max<std::int64_t>(0, sector));
      return acknowledge();
    }
    case kReadN:
    case kReadS:
      return start_read(now);
    case kMotorOn:
      // A motor that is already on is answered with an error. Otherwise the acknowledgement goes
      // first and still shows the motor off, while the completion shows it on.
      if (motor_on) return respond_at(ack, {static_cast<std::uint8_t>(status(now) | 0x01), 0x20});
      acknowledge();
      motor_on = true;
      return schedule_response(ack + (fast_disc ? kQuickSecond : kSecond), Irq::Complete,
                               {status(now)});
    case kStop:
      // Acknowledged before stop changes the drive, so the first answer shows the state the
      // command met.
      acknowledge();
      return stop(ack);
    case kPause:
      acknowledge();
      return pause(ack);
    case kInit:
      return init(now);
    case kMute:
    case kDemute:
      muted = code == kMute;
      return acknowledge();
    case kSetfilter:
      // Kept twice: the XA decoder has its own copy to work with, and Getparam answers from the
      // drive's.
      filter_file = xa.file = param(params, 0);
      filter_channel = xa.channel = param(params, 1);
      return acknowledge();
    case kSetmode:
      // Both copies must change together, as the drive's sets speed and sector size while the
      // decoder holds its own.
      mode = xa.mode = param(params, 0);
      return acknowledge();
    case kGetparam:
      return schedule_response(ack, Irq::Acknowledge,
                               {status(now), mode, 0x00, filter_file, filter_channel});
    case kGetlocL:
      return schedule_response(ack, Irq::Acknowledge, Bytes(header.begin(), header.end()));
    case kGetlocP: {
      // location is the next sector to read, so the last one is a step back; the test for 0 keeps
      // that from wrapping. At location 1 the relative position is 00 00 00 and the absolute one
      // 00 02 00.
      const std::uint64_t s = location == 0 ? 0 : location - 1;
      const auto relative = bcd_position(s);
      const auto absolute = bcd_position(s + 150);
      return schedule_response(ack, Irq::Acknowledge,
                               {0x01, 0x01, relative[0], relative[1], relative[2], absolute[0],
                                absolute[1], absolute[2]});
    }
    case kGetTN:
      // The disc is presented as having one track: first 1, last 1.
      return schedule_response(ack, Irq::Acknowledge, {status(now), 0x01, 0x01});
    case kGetTD:
      return get_td(params, now, ack);
    case kSeekL:
    case kSeekP:
      return start_seek(now);
    case kGetID: {
      acknowledge();
      return schedule_response(ack + kGetIdDelay, Irq::Complete,
                               {status(now), 0x00, 0x20, 0x00, 'S', 'C', 'E', 'A'});
    }
    case kReadTOC:
      acknowledge();
      return schedule_response(ack + kSecond, Irq::Complete, {status(now)});
    default:
      return respond_at(ack, {static_cast<std::uint8_t>(status(now) | 0x01), 0x40});
  }
}

void Cd::get_status(std::uint64_t now, std::uint64_t ack) {
  // The status is taken before shell_opened is cleared below, so the game sees the opened bit once
  // more after the lid has closed.
  schedule_response(ack, Irq::Acknowledge, {status(now)});
  if (lid_open) {
    // At most one CloseLid is pending. Each Getstat while the lid is open starts the wait of
    // kFrame afresh.
    std::erase_if(events,
                  [](const Scheduled& s) { return std::holds_alternative<CloseLid>(s.event); });
    schedule(now + kFrame, CloseLid{});
  } else {
    shell_opened = false;
  }
}

// Order matters: the seek time depends on the old location and motor state, and the old read must
// be cancelled before the new one is scheduled.
void Cd::start_read(std::uint64_t now) {
  const std::uint32_t target = take_target();
  const std::uint64_t seek = seek_time(target);
  cancel_read();
  motor_on = true;
  location = target;
  drive = {DriveState::Reading, now + seek};
  schedule_response(now + kAck, Irq::Acknowledge, {status(now)});
  // With fast disc access in raw mode the first sector is due after kFastSector. Otherwise it
  // comes one sector period after the seek ends.
  const bool quick = fast_disc && raw_mode();
  schedule(quick ? now + kFastSector : drive.seek_end + sector_period(), ReadSector{});
}

void Cd::start_seek(std::uint64_t now) {
  const std::uint32_t target = take_target();
  const std::uint64_t seek =
      fast_disc ? kSeekCommandFloor : std::max(kSeekCommandFloor, seek_time(target));
  cancel_read();
  motor_on = true;
  location = target;
  // The end time is left at 0 because status looks at it only while reading; SeekDone ends this
  // state.
  drive = {DriveState::Seeking, 0};
  schedule_response(now + kAck, Irq::Acknowledge, {status(now)});
  schedule(now + seek, SeekDone{});
}

void Cd::stop(std::uint64_t ack) {
  // Remembered before motor_on is cleared, since the delay depends on whether the disc was
  // turning.
  const bool spinning = motor_on;
  cancel_read();
  drive = {};
  motor_on = false;
  const std::uint64_t delay = !spinning || fast_disc       ? kQuickSecond
                              : (mode & kDoubleSpeed) != 0 ? 25'845'878
                                                           : 13'863'626;
  // Motor and drive bits are clear by now, so the opened bit, 0x10, is all that can remain.
  schedule_response(ack + delay, Irq::Complete, {static_cast<std::uint8_t>(shell_opened << 4)});
}

void Cd::pause(std::uint64_t ack) {
  // Remembered before drive is reset: only a drive that was busy takes the long wait, and its
  // length depends on the speed.
  const bool was_idle = drive.state == DriveState::Idle;
  cancel_read();
  drive = {};
  const std::uint64_t delay = was_idle || fast_disc        ? kQuickSecond
                              : (mode & kDoubleSpeed) != 0 ? 1'097'107
                                                           : 2'168'860;
  // drive has been reset, so this status shows neither reading nor seeking, unlike the
  // acknowledgement sent before it.
  schedule_response(ack + delay, Irq::Complete, {status(ack)});
}

void Cd::init(std::uint64_t now) {
  cancel_read();
  drive = {};
  mode = xa.mode = 0x20;
  muted = false;
  // Uses the motor state from before the command. The next line may start or stop the motor, and
  // the second response shows the result.
  schedule_response(now + kInitAck, Irq::Acknowledge, {status(now)});
  motor_on = !lid_open && disc;
  schedule_response(now + kInitAck + kInitMotorDelay, Irq::Complete, {status(now)});
}

void Cd::get_td(std::span<const std::uint8_t> params, std::uint64_t now, std::uint64_t ack) {
  const std::uint32_t track = from_bcd(param(params, 0));
  std::uint64_t position = 150;
  // Track 0 asks for the end of the disc. With 4,350 sectors, 4,350 + 150 = 4,500 gives 01 00.
  // Track 1 starts at 150, so 00 02, and any other track is an error.
  if (track == 0) {
    position = (disc ? disc->sector_count() : 0) + std::uint64_t{150};
  } else if (track != 1) {
    return respond_at(ack, {static_cast<std::uint8_t>(status(now) | 0x01), 0x10});
  }
  const auto at = bcd_position(position);
  schedule_response(ack, Irq::Acknowledge, {status(now), at[0], at[1]});
}

// The disc in the drive and the event numbering are kept. read_stalled has to be cleared because
// the read that stalled went away with the events.
void Cd::power_on() {
  drive = {};
  events.clear();
  responses.clear();
  buffer.clear();
  buffer_pos = 0;
  buffer_read = false;
  xa = {};
  setloc.reset();
  location = 0;
  header = {};
  mode = 0;
  filter_file = 0;
  filter_channel = 0;
  // take_audio divides by 0x80, so this passes left to left and right to right at full level with
  // nothing crossed over.
  mix = {0x80, 0, 0x80, 0};
  muted = false;
  motor_on = false;
  read_stalled = false;
}

}  // namespace qel_core::devices::cd
