// The drive's save-state blob: little-endian fields without a tag of their own, the XA
// decoder's blob nested inside. The disc images never travel in it.
#include <algorithm>

#include "qel_core/devices/cd.h"

namespace qel_core::devices::cd {
namespace {

// Stands for an unset setloc. Load takes a target only up to 0xFFFFFFFF, so this value leaves
// setloc unset, while a real target of 0 still reads back as 0.
constexpr std::uint64_t kNoSetloc = ~std::uint64_t{0};

// Lowest byte first: 0x1234 in four bytes goes out as 34 12 00 00. Bits above the given width are
// dropped, so the width here and in the matching read must both fit the field.
void put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_string(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  put(out, bytes.size(), 4);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void put_response(std::vector<std::uint8_t>& out, const Response& r) {
  put(out, r.kind, 4);
  put_string(out, r.bytes);
  // A length of 0 stands for no sector, and read_response turns it back into a null pointer.
  if (r.sector) {
    put_string(out, *r.sector);
  } else {
    put(out, 0, 4);
  }
}

using Failure = std::unexpected<std::string>;

Failure failure(const char* text) { return Failure(std::string(text)); }

// Reads the blob's fields in order; every read checks what is left before it takes anything.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> blob) : blob_(blob) {}

  std::expected<std::uint64_t, std::string> number(int bytes) {
    // The position never passes the end of the blob, so this subtraction cannot wrap, whatever
    // length a damaged blob claims.
    if (blob_.size() - at_ < static_cast<std::size_t>(bytes)) return truncated();
    std::uint64_t v = 0;
    // Each byte is widened to 64 bits before the shift, because an eight-byte field shifts by up
    // to 56.
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t{blob_[at_ + i]} << (8 * i);
    at_ += bytes;
    return v;
  }
  // Hands out a view into the blob, not a copy, so callers copy what they keep before the blob
  // goes away.
  std::expected<std::span<const std::uint8_t>, std::string> string() {
    auto length = number(4);
    if (!length) return std::unexpected(length.error());
    if (blob_.size() - at_ < *length) return truncated();
    const auto bytes = blob_.subspan(at_, *length);
    at_ += *length;
    return bytes;
  }
  bool at_end() const { return at_ == blob_.size(); }

 private:
  static Failure truncated() { return failure("bad snapshot: truncated"); }

  std::span<const std::uint8_t> blob_;
  std::size_t at_ = 0;
};

// Declares the name as an expected in the current scope and leaves the enclosing function on an
// error. It expands to two statements, so it needs a braced block around it, also inside a switch
// case.
#define QEL_CD_READ(name, expression) \
  auto name = (expression);           \
  if (!name) return std::unexpected(name.error())

std::expected<Response, std::string> read_response(Reader& r) {
  QEL_CD_READ(kind, r.number(4));
  QEL_CD_READ(bytes, r.string());
  // The sector's length is read by itself rather than through string(), so that anything but 0 or
  // a full sector is refused before its bytes are touched.
  QEL_CD_READ(length, r.number(4));
  Response response{static_cast<std::uint8_t>(*kind), Bytes(bytes->begin(), bytes->end()), nullptr};
  if (*length == 0) return response;
  if (*length != std::tuple_size_v<RawSector>) return failure("bad cd sector");
  // The length is known good before the sector is allocated.
  auto sector = std::make_unique<RawSector>();
  for (auto& byte : *sector) {
    QEL_CD_READ(b, r.number(1));
    byte = static_cast<std::uint8_t>(*b);
  }
  response.sector = std::move(sector);
  return response;
}

std::expected<Event, std::string> read_event(Reader& r) {
  QEL_CD_READ(code, r.number(4));
  // The codes are the variant indices that save_into writes, so reordering the alternatives of
  // Event changes the format. Only codes 0 and 3 carry a payload.
  switch (*code) {
    case 0: {
      QEL_CD_READ(response, read_response(r));
      return Respond{std::move(*response)};
    }
    case 1:
      return ReadSector{};
    case 2:
      return SeekDone{};
    case 3: {
      QEL_CD_READ(disc, r.number(4));
      return SwapDisc{static_cast<std::uint8_t>(*disc)};
    }
    case 4:
      return CloseLid{};
    default:
      return failure("bad cd event");
  }
}

}  // namespace

// Load reads the same fields in the same order and widths. No field carries a tag, so a change on
// one side must be made on the other.
void Cd::save_into(std::vector<std::uint8_t>& out) const {
  // The current disc is in the low byte and the wanted one above it, with 0 for none: disc 2 with
  // disc 1 wanted gives 0x102.
  put(out, disc_number | std::uint32_t{wanted.value_or(0)} << 8, 4);
  put(out, lid_open | shell_opened << 1 | motor_on << 2 | muted << 3, 4);
  put(out, mode | filter_file << 8 | filter_channel << 16, 4);
  put(out, setloc ? *setloc : kNoSetloc, 8);
  put(out, location, 4);
  put(out, static_cast<std::uint64_t>(drive.state), 8);
  // The seek end is present only in the Reading state, so load must know the state before it can
  // tell what follows.
  if (drive.state == DriveState::Reading) put(out, drive.seek_end, 8);
  put_string(out, header);
  put(out, next_seq, 8);
  put(out, events.size(), 4);
  for (const Scheduled& s : events) {
    put(out, s.time, 8);
    put(out, s.seq, 8);
    put(out, s.event.index(), 4);
    if (const auto* respond = std::get_if<Respond>(&s.event)) put_response(out, respond->response);
    if (const auto* swap = std::get_if<SwapDisc>(&s.event)) put(out, swap->disc, 4);
  }
  put(out, responses.size(), 4);
  for (const Response& r : responses) put_response(out, r);
  put_string(out, buffer);
  // A read may have run past the end of the buffer; what it reads there is zeros either way, so
  // the position is kept at the end and every saved state loads.
  put(out, std::min<std::uint64_t>(buffer_pos, buffer.size()), 8);
  put_string(out, xa.save());
  put_string(out, mix);
}

// Starts from a fresh drive that keeps only the image, the trace and the settings the blob does
// not hold, so no old event or response survives. Fields are set as they are read: after an error,
// those already read stay set.
std::expected<void, std::string> Cd::load(std::span<const std::uint8_t> blob) {
  Cd fresh;
  fresh.disc = std::move(disc);
  fresh.trace = std::move(trace);
  fresh.japanese = std::move(japanese);
  fresh.fast_disc = fast_disc;
  fresh.xa_decoded = xa_decoded;
  *this = std::move(fresh);

  Reader r(blob);
  QEL_CD_READ(discs_word, r.number(4));
  disc_number = static_cast<std::uint8_t>(*discs_word);
  if (const auto w = static_cast<std::uint8_t>(*discs_word >> 8); w != 0) wanted = w;
  QEL_CD_READ(flags, r.number(4));
  lid_open = *flags & 1;
  shell_opened = *flags & 2;
  motor_on = *flags & 4;
  muted = *flags & 8;
  QEL_CD_READ(mode_word, r.number(4));
  mode = static_cast<std::uint8_t>(*mode_word);
  filter_file = static_cast<std::uint8_t>(*mode_word >> 8);
  filter_channel = static_cast<std::uint8_t>(*mode_word >> 16);
  QEL_CD_READ(target, r.number(8));
  if (*target <= 0xFFFFFFFF) setloc = static_cast<std::uint32_t>(*target);
  QEL_CD_READ(at, r.number(4));
  location = static_cast<std::uint32_t>(*at);
  QEL_CD_READ(state, r.number(8));
  // Checked before the cast, so that drive.state never holds a value outside the three states.
  if (*state > 2) return failure("bad cd drive state");
  drive.state = static_cast<DriveState>(*state);
  if (drive.state == DriveState::Reading) {
    QEL_CD_READ(seek_end, r.number(8));
    drive.seek_end = *seek_end;
  }
  QEL_CD_READ(head, r.string());
  // A longer string is accepted and its tail ignored; a shorter one would make the copy below read
  // past its end. The mix is handled alike.
  if (head->size() < header.size()) return failure("bad cd header");
  std::copy_n(head->begin(), header.size(), header.begin());
  QEL_CD_READ(seq, r.number(8));
  next_seq = *seq;
  QEL_CD_READ(event_count, r.number(4));
  // The count needs no limit of its own: nothing is reserved for it, and each event takes at least
  // 20 bytes, so a count too large ends in a truncated read.
  for (std::uint64_t i = 0; i < *event_count; ++i) {
    QEL_CD_READ(time, r.number(8));
    QEL_CD_READ(event_seq, r.number(8));
    QEL_CD_READ(event, read_event(r));
    events.push_back({*time, *event_seq, std::move(*event)});
  }
  QEL_CD_READ(response_count, r.number(4));
  for (std::uint64_t i = 0; i < *response_count; ++i) {
    QEL_CD_READ(response, read_response(r));
    responses.push_back(std::move(*response));
  }
  QEL_CD_READ(held, r.string());
  buffer.assign(held->begin(), held->end());
  QEL_CD_READ(pos, r.number(8));
  buffer_pos = *pos;
  QEL_CD_READ(xa_blob, r.string());
  auto decoder = qel_media::xa::XaAudio::load(*xa_blob);
  if (!decoder) return std::unexpected(decoder.error().message);
  xa = std::move(*decoder);
  QEL_CD_READ(volumes, r.string());
  if (volumes->size() < mix.size()) return failure("bad cd mix");
  std::copy_n(volumes->begin(), mix.size(), mix.begin());
  // A position equal to the buffer's size is valid, being what save_into writes for a read that
  // ran past the end.
  if (buffer.size() < buffer_pos || !r.at_end()) {
    return failure("bad cd buffer or trailing bytes");
  }
  return {};
}

// Gathers the running drive's images into one pool and gives the loaded state the one it names.
// With disc 1 inserted, disc 2 in the pool and a state naming disc 2, disc 2 goes in and disc 1
// stays in the pool. If no image matches, the drive is left without one.
void Cd::restore_state(Cd&& loaded) {
  std::vector<std::pair<std::uint8_t, DiscImage>> pool = std::move(discs);
  // The inserted image joins the pool under the running drive's number, which is still needed here
  // and is overwritten by the assignment below.
  if (disc) pool.emplace_back(disc_number, std::move(disc));
  loaded.disc.reset();
  const auto match = std::find_if(pool.begin(), pool.end(),
                                  [&](const auto& d) { return d.first == loaded.disc_number; });
  if (match != pool.end()) {
    loaded.disc = std::move(match->second);
    pool.erase(match);
  }
  loaded.discs = std::move(pool);
  loaded.trace = std::move(trace);
  loaded.fast_disc = fast_disc;
  loaded.japanese = std::move(japanese);
  *this = std::move(loaded);
  // Runs last, because the check and the change must see the loaded state and its new pool.
  if (wanted && holds(*wanted)) change(*wanted);
}

}  // namespace qel_core::devices::cd
