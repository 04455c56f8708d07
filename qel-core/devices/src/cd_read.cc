// The data side of the drive: sector reads, the sector at hand, XA audio, fast disc access and
// the disc set.
#include <algorithm>

#include "qel_core/devices/cd.h"

namespace qel_core::devices::cd {
namespace {

using qel_disc::source::Error;

// read_sector needs both bits set before it treats a sector as audio.
constexpr std::uint8_t kXaRealTimeAudio =
    qel_media::xa::kSubmodeAudio | qel_media::xa::kSubmodeRealTime;

std::int16_t clamp16(std::int32_t value) {
  return static_cast<std::int16_t>(std::clamp(value, -32'768, 32'767));
}

}  // namespace

// Only discs 1 and 2 have a list. Any other number gives an empty one, which also keeps number - 1
// inside the array.
std::span<const Substitution> Cd::japanese_media(std::uint8_t number) const {
  if (!japanese || number < 1 || number > 2) return {};
  return japanese->substitutions[number - 1];
}

// Passing 0 while the replacement is off yields the empty list, so callers need no test of their
// own.
std::span<const Substitution> Cd::substitutions() const {
  return japanese_media(japanese && japanese->active ? disc_number : 0);
}

// Maps the current location through a range that includes its first sector but not its end. With
// first 100, 10 sectors and lba 500, location 104 is read from 504. The sum is 64 bits wide so
// that a range near the top can't wrap. japanese is used unchecked, so a list with entries must
// come from it.
std::optional<Cd::Origin> Cd::substitute(std::span<const Substitution> list) const {
  // The first range that holds the sector decides, even when its disc is not here.
  const auto entry = std::find_if(list.begin(), list.end(), [&](const Substitution& s) {
    return s.first <= location && location < std::uint64_t{s.first} + s.sectors;
  });
  if (entry == list.end()) return std::nullopt;
  for (const auto& [number, source] : japanese->discs) {
    if (number == entry->disc && source) {
      return Origin{source.get(), entry->lba + (location - entry->first)};
    }
  }
  return std::nullopt;
}

// disc must be present; read_sector checks that first. The buffer is cleared so no old bytes
// remain.
qel_disc::source::Result Cd::fetch(const std::optional<Origin>& origin, RawSector& raw) {
  raw.fill(0);
  if (origin) return origin->source->read_sector(origin->sector, raw);
  if (location < disc->sector_count()) return disc->read_sector(location, raw);
  return std::unexpected(Error::out_of_range(location, 1, disc->sector_count()));
}

// Delivers one sector and schedules the next, so a read keeps going until it is cancelled, fails
// or reaches the end. location and header change only after a successful read.
void Cd::read_sector(std::uint64_t time, std::uint64_t seq, std::vector<Interrupt>& pending) {
  if (!disc) {
    drive = {};
    return;
  }
  const std::span<const Substitution> list = substitutions();
  const std::optional<Origin> origin = substitute(list);
  const std::uint64_t end = std::max<std::uint64_t>(disc->sector_count(), JapaneseMedia::end(list));
  if (!origin && location >= end) {
    drive = {};
    queue(Response::of(Irq::DataEnd, {status(time)}), pending);
    return;
  }
  auto raw = std::make_unique<RawSector>();
  const auto read = fetch(origin, *raw);
  // The same time and seq go back into the list, so the read keeps its place when it is tried
  // again. read_stalled holds run_due back until then, and no later event can overtake it.
  if (!read && read.error().kind == Error::Kind::kNotReady) {
    read_stalled = true;
    events.push_back({time, seq, ReadSector{}});
    return;
  }
  if (!read) {
    drive = {};
    // A sector whose stored bytes fail their check (a damaged CHD hunk) is never played on as
    // if the image were whole: the game stops, saying where. Other failures the drive answers.
    if (read.error().kind == Error::Kind::kFormat) {
      damage = read.error().message();
      damaged = true;
      return;
    }
    queue(Response::of(Irq::Error, {static_cast<std::uint8_t>(status(time) | 0x01), 0x04}),
          pending);
    return;
  }
  // A replacement carries the running disc's position.
  if (origin) std::ranges::copy(bcd_position(std::uint64_t{location} + 150), raw->begin() + 12);
  // Copied after the position was replaced, so GetlocL reports the running disc's position and not
  // that of the sector's source.
  std::copy_n(raw->begin() + 12, header.size(), header.begin());
  const std::uint32_t delivered = location;
  location += 1;
  // Counted from this event's time, so running late does not slow the average rate. The period
  // follows the mode in force now, and a change of speed takes effect from the next sector.
  schedule(time + sector_period(), ReadSector{});
  const std::uint8_t submode = (*raw)[18];
  // Real-time audio in a mode 2 sector goes to the decoder when the mode asks for it. The game
  // then gets no response or interrupt for that sector, and it is not traced.
  if ((*raw)[15] == 2 && (mode & qel_media::xa::kModeXaAdpcm) &&
      (submode & kXaRealTimeAudio) == kXaRealTimeAudio) {
    deliver_xa(*raw);
    return;
  }
  if (trace) trace->push_back({time, delivered});
  queue(Response::of(Irq::DataReady, {status(time)}, std::move(raw)), pending);
}

void Cd::deliver_xa(const RawSector& raw) {
  // Packs the four subheader bytes with the first one lowest.
  const std::uint32_t subheader =
      raw[16] | raw[17] << 8 | raw[18] << 16 | static_cast<std::uint32_t>(raw[19]) << 24;
  const auto data =
      std::span(raw).subspan(qel_media::xa::kSectorDataOffset, qel_media::xa::kDeliveredLength);
  if (!xa.deliver(subheader, data)) xa_decoded += 1;
  // Trims the queue after each delivery, so audio that nobody takes can't grow without limit.
  if (xa.queue.size() > kXaQueueLimit) xa.queue.drop(xa.queue.size() - kXaQueueLimit);
}

// Past the end of the sector the output is zeros, and the position still moves by the full
// request. With 2,048 bytes and the position at 2,000, a read of 100 gets 48 bytes and 52 zeros
// and leaves it at 2,100. The next read then yields only zeros.
void Cd::read_buffer(std::span<std::uint8_t> out) {
  buffer_read = true;
  const std::size_t from = std::min<std::uint64_t>(buffer_pos, buffer.size());
  const std::size_t n = std::min(out.size(), buffer.size() - from);
  std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(from), n, out.begin());
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), 0);
  buffer_pos += out.size();
}

// Appends interleaved left and right samples, at most max_pairs of them, and stops early when the
// queue runs dry. Muted audio is still taken from the queue, so sound stays in step when muting
// ends.
void Cd::take_audio(std::vector<std::int16_t>& out, std::size_t max_pairs) {
  std::array<qel_media::xa::Pair, kAudioChunk> chunk;
  // The third volume is right to right and the fourth right to left, so the order is not
  // symmetrical.
  const std::int32_t ll = mix[0], lr = mix[1], rr = mix[2], rl = mix[3];
  while (max_pairs > 0) {
    const std::size_t n = xa.pop_samples(std::span(chunk).first(std::min(kAudioChunk, max_pairs)));
    if (n == 0) return;
    max_pairs -= n;
    const std::size_t at = out.size();
    out.resize(at + 2 * n);  // silence while muted
    if (muted) continue;
    std::int16_t* mixed = out.data() + at;
    for (std::size_t i = 0; i < n; ++i) {
      const std::int32_t l = qel_media::xa::left_of(chunk[i]);
      const std::int32_t r = qel_media::xa::right_of(chunk[i]);
      // 0x80 is full level: 1,000 * 128 >> 7 is 1,000 again. Left and right together can exceed 16
      // bits, so two samples of 30,000 at full level are held at 32,767 and do not wrap.
      mixed[2 * i] = clamp16((l * ll + r * rl) >> 7);
      mixed[2 * i + 1] = clamp16((l * lr + r * rr) >> 7);
    }
  }
}

std::vector<std::int16_t> Cd::take_audio(std::size_t max_pairs) {
  std::vector<std::int16_t> out;
  out.reserve(2 * std::min(max_pairs, xa.queue.size()));
  take_audio(out, max_pairs);
  return out;
}

// True when a fast raw read has its next sector due within kFastSector and no response is waiting
// to be taken.
bool Cd::sector_at_hand(std::uint64_t now) const {
  return fast_disc && raw_mode() && responses.empty() && drive.state == DriveState::Reading &&
         std::any_of(events.begin(), events.end(), [&](const Scheduled& s) {
           return std::holds_alternative<ReadSector>(s.event) && s.time <= now + kFastSector;
         });
}

void Cd::pull_in_sectors(std::uint64_t now) {
  // The flag is cleared whatever follows, so one use of the buffer can bring a sector forward only
  // once, even if the conditions below fail.
  if (!std::exchange(buffer_read, false)) return;
  const bool responding = std::any_of(events.begin(), events.end(), [](const Scheduled& s) {
    return std::holds_alternative<Respond>(s.event);
  });
  if (!fast_disc || !raw_mode() || responding || !responses.empty() ||
      drive.state != DriveState::Reading || events.empty()) {
    return;
  }
  for (Scheduled& s : events) {
    // A sector is only ever moved earlier; one that is due sooner keeps its time.
    if (std::holds_alternative<ReadSector>(s.event) && s.time > now + kFastSector) {
      s.time = now + kFastSector;
    }
  }
}

// Disc 0 counts as held because change accepts it without needing an image.
bool Cd::holds(std::uint8_t number) const {
  return number == 0 || in_drive(number) ||
         std::any_of(discs.begin(), discs.end(), [&](const auto& d) { return d.first == number; });
}

// Removes an entry with the same number first, so each number occurs once and the newest image
// wins.
void Cd::put_in_set(std::uint8_t number, DiscImage source) {
  std::erase_if(discs, [&](const auto& d) { return d.first == number; });
  discs.emplace_back(number, std::move(source));
}

// Puts the image straight in, without opening the lid or touching the set.
void Cd::insert_disc(std::uint8_t number, DiscImage source) {
  disc = std::move(source);
  disc_number = number;
}

void Cd::add_disc(std::uint8_t number, DiscImage source) {
  if (in_drive(number)) return;
  put_in_set(number, std::move(source));
  // A disc the game asked for before it was here is swapped in as soon as it arrives.
  if (wanted == number) change(number);
}

// Without arguments the lid opens and the disc stays. A disc not held is only remembered, and
// add_disc finishes the swap later. Otherwise the swap comes at once, or after kSwapDelay if the
// second argument is not 0.
void Cd::wanted_disc(std::span<const std::uint32_t> args, std::uint64_t now) {
  if (args.empty()) return change(0);
  const auto number = static_cast<std::uint8_t>(args[0]);
  const bool delay = args.size() > 1 && args[1] != 0;
  if (!holds(number)) {
    wanted = number;
    return;
  }
  if (delay) return schedule(now + kSwapDelay, SwapDisc{number});
  change(number);
}

// Ends any read or seek without a response. The lid closes again through the event that get_status
// schedules.
void Cd::open_lid() {
  lid_open = true;
  shell_opened = true;
  motor_on = false;
  drive = {};
  cancel_read();
}

void Cd::change(std::uint8_t number) {
  // Tested again because a delayed swap runs later than the check in wanted_disc.
  if (!holds(number)) {
    wanted = number;
    return;
  }
  open_lid();
  // Disc 0 names no disc of the set: the drive keeps what it has.
  if (number != 0 && !in_drive(number)) {
    const auto entry =
        std::find_if(discs.begin(), discs.end(), [&](const auto& d) { return d.first == number; });
    // The image is moved out and its entry erased before the old disc goes back, since put_in_set
    // changes the list and would invalidate entry. The entry must exist: the number is held, is
    // not 0 and is not in the drive.
    DiscImage incoming = std::move(entry->second);
    discs.erase(entry);
    if (disc) put_in_set(disc_number, std::move(disc));
    disc = std::move(incoming);
    disc_number = number;
  }
  location = 0;
  wanted.reset();
}

}  // namespace qel_core::devices::cd
