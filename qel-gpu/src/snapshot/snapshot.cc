// The processor's state as one little-endian blob, checked field by field on load.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include "qel_gpu/gpu.h"

namespace qel_gpu {

namespace snapshot {

// Low byte first whatever the host's order, so 0x1234 goes out as 34 12. The wider writers keep
// the same order, and Reader::little_endian undoes it.
void Writer::u16(std::uint16_t v) {
  out_.push_back(static_cast<std::uint8_t>(v));
  out_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Writer::u32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
}

void Writer::u64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) {
    out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
}

// Running short is sticky: after one failed read, later reads return 0 and the position stays put.
// Callers can therefore read several fields in a row and test short_read() once, provided they do
// so before trusting any of the values.
std::uint64_t Reader::little_endian(std::size_t width) {
  if (short_ || remaining() < width) {
    short_ = true;
    return 0;
  }
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < width; ++i) {
    // The byte is widened to 64 bits before the shift, because a plain byte promotes to int and
    // shifting that by 32 or more would be undefined.
    v |= std::uint64_t{in_[position_ + i]} << (8 * i);
  }
  position_ += width;
  return v;
}

// Returns a view into the input and copies nothing, so it is good only while the blob lives.
// Shares the sticky short flag with little_endian.
std::span<const std::uint8_t> Reader::bytes(std::size_t count) {
  if (short_ || remaining() < count) {
    short_ = true;
    return {};
  }
  const std::span<const std::uint8_t> run = in_.subspan(position_, count);
  position_ += count;
  return run;
}

std::string SnapshotError::message() const {
  switch (kind) {
    case Kind::NotSnapshot:
      return "not a GPU snapshot";
    case Kind::Version:
      return "unsupported GPU snapshot version " + std::to_string(version) + ", expected " +
             std::to_string(kVersion);
    case Kind::Length:
      return "GPU snapshot has the wrong length";
    case Kind::Invalid:
      return "GPU snapshot has an invalid " + field;
  }
  return {};
}

}  // namespace snapshot

namespace {

using snapshot::Reader;
using snapshot::SnapshotError;
using snapshot::Writer;

// The pixels are copied with memcpy while every other field goes through Writer, so only a
// little-endian host gives the whole blob one byte order.
static_assert(std::endian::native == std::endian::little, "VRAM is saved as it lies in memory");

constexpr std::array<std::uint8_t, 8> kMagic = {'Q', 'E', 'L', 'G', 'P', 'U', 0, 0};
constexpr std::size_t kVramBytes = raster::kVramPixels * 2;
constexpr std::uint32_t kMaxPartial = 12;

// These values are stored in the blob. Renumbering them would make existing blobs load as a
// different receiver.
enum ReceiverKind : std::uint8_t { kCommand = 0, kPolyline = 1, kImage = 2 };

// One row drives both save and load: where the value lives, how many low bits may be set, and the
// name an error reports.
struct Register {
  std::uint32_t Gpu::*field;
  int bits;
  const char* name;
};

// In blob order; gpuread takes any value.
constexpr Register kRegisters[] = {
    {&Gpu::draw_mode, 14, "draw mode"},
    {&Gpu::texture_window, 20, "texture window"},
    {&Gpu::area_top_left, 19, "drawing area"},
    {&Gpu::area_bottom_right, 19, "drawing area"},
    {&Gpu::drawing_offset, 22, "drawing offset"},
    {&Gpu::mask_setting, 2, "mask setting"},
    {&Gpu::dma_direction, 2, "DMA direction"},
    {&Gpu::display_start, 19, "display start"},
    {&Gpu::horizontal_range, 24, "horizontal range"},
    {&Gpu::vertical_range, 20, "vertical range"},
    {&Gpu::display_mode, 8, "display mode"},
    {&Gpu::gpuread, 32, nullptr},
};

// Saving and loading both walk this list, so its order is part of the blob's layout.
constexpr bool Gpu::*kFlags[] = {&Gpu::display_disabled, &Gpu::texture_disable_allowed, &Gpu::irq,
                                 &Gpu::odd_field};

std::unexpected<SnapshotError> invalid(const char* field) {
  return std::unexpected(SnapshotError{SnapshotError::Kind::Invalid, 0, field});
}

std::unexpected<SnapshotError> wrong_length() {
  return std::unexpected(SnapshotError{SnapshotError::Kind::Length, 0, {}});
}

void write_transfer(Writer& w, const Transfer& t) {
  w.u16(t.x);
  w.u16(t.y);
  w.u16(t.width);
  w.u16(t.height);
  w.u32(t.index);
}

// Twelve bytes, in the order write_transfer puts them.
std::expected<Transfer, SnapshotError> read_transfer_record(Reader& r) {
  Transfer t;
  t.x = r.u16();
  t.y = r.u16();
  t.width = r.u16();
  t.height = r.u16();
  t.index = r.u32();
  if (r.short_read()) {
    return wrong_length();
  }
  // Only the origin and the size are bounded, not their sum: x = 1000 with width 100 passes and
  // runs past the right edge. The index must lie below the pixel count, so a transfer that has
  // already finished is refused.
  const bool fits = t.x < 1024 && t.y < 512 && t.width >= 1 && t.width <= 1024 && t.height >= 1 &&
                    t.height <= 512 && t.index < t.pixels();
  if (!fits) {
    return invalid("transfer");
  }
  return t;
}

// A byte that must be 0 or 1.
std::expected<bool, SnapshotError> read_flag(Reader& r) {
  const std::uint8_t b = r.u8();
  if (r.short_read()) {
    return wrong_length();
  }
  if (b > 1) {
    return invalid("flag");
  }
  return b == 1;
}

std::expected<Polyline, SnapshotError> read_polyline(Reader& r) {
  Polyline p;
  p.command = r.u32();
  p.colour = r.u32();
  p.vertex = r.u32();
  const auto pending = read_flag(r);
  if (!pending) {
    return std::unexpected(pending.error());
  }
  // The colour word is present even when the flag is 0. It has to be consumed to keep the
  // following fields aligned, and is then dropped.
  const std::uint32_t colour = r.u32();
  if (r.short_read()) {
    return wrong_length();
  }
  if (*pending) {
    p.pending_colour = colour;
  }
  const std::uint32_t command = p.command >> 24;
  // The range alone is not enough: 0x50 lies inside it but has bit 27 clear, so it is a single
  // line and not a polyline. What passes is 0x48-0x4F and 0x58-0x5F.
  if ((p.command & (1u << 27)) == 0 || command < 0x48 || command > 0x5F) {
    return invalid("polyline");
  }
  return p;
}

std::expected<Receiver, SnapshotError> read_receiver(Reader& r) {
  const std::uint8_t kind = r.u8();
  if (r.short_read()) {
    return wrong_length();
  }
  switch (kind) {
    case kCommand:
      return AwaitCommand{};
    case kPolyline:
      return read_polyline(r);
    case kImage:
      return read_transfer_record(r);
    default:
      return invalid("receiver");
  }
}

std::expected<void, SnapshotError> read_header(Reader& r) {
  const std::span<const std::uint8_t> magic = r.bytes(kMagic.size());
  if (r.short_read()) {
    return wrong_length();
  }
  // Reached only with all eight bytes in hand, so a blob shorter than the magic is reported as a
  // wrong length and not as a foreign file.
  if (!std::equal(magic.begin(), magic.end(), kMagic.begin())) {
    return std::unexpected(SnapshotError{SnapshotError::Kind::NotSnapshot, 0, {}});
  }
  const std::uint32_t version = r.u32();
  if (r.short_read()) {
    return wrong_length();
  }
  if (version != snapshot::kVersion) {
    return std::unexpected(SnapshotError{SnapshotError::Kind::Version, version, {}});
  }
  return {};
}

std::expected<void, SnapshotError> read_registers(Reader& r, Gpu& gpu) {
  for (const Register& reg : kRegisters) {
    const std::uint32_t v = r.u32();
    if (r.short_read()) {
      return wrong_length();
    }
    // Any bit above the register's width is an error: a 2-bit mask setting of 4 leaves 1 after the
    // shift. The test for 32 comes first because shifting a 32-bit value by 32 is undefined, and
    // it also keeps the null name of gpuread away from invalid().
    if (reg.bits < 32 && (v >> reg.bits) != 0) {
      return invalid(reg.name);
    }
    gpu.*reg.field = v;
  }
  for (bool Gpu::*flag : kFlags) {
    const auto v = read_flag(r);
    if (!v) {
      return std::unexpected(v.error());
    }
    gpu.*flag = *v;
  }
  return {};
}

std::expected<void, SnapshotError> read_partial(Reader& r, Gpu& gpu) {
  const std::uint8_t n = r.u8();
  if (r.short_read()) {
    return wrong_length();
  }
  // Bounds the loop below before anything is stored.
  if (n > kMaxPartial) {
    return invalid("partial command");
  }
  for (std::uint8_t i = 0; i < n; ++i) {
    gpu.partial.push_back(r.u32());
  }
  if (r.short_read()) {
    return wrong_length();
  }
  // The words must be fewer than the first one's command calls for, as a complete command would no
  // longer be waiting. The n > 0 test guards front() on an empty list.
  if (n > 0 && gpu.partial.size() >= command_length(gpu.partial.front())) {
    return invalid("partial command");
  }
  return {};
}

// Everything after VRAM, read into `gpu`.
std::expected<void, SnapshotError> read_state(Reader& r, Gpu& gpu) {
  if (auto ok = read_registers(r, gpu); !ok) {
    return ok;
  }
  if (auto ok = read_partial(r, gpu); !ok) {
    return ok;
  }
  auto receiver = read_receiver(r);
  if (!receiver) {
    return std::unexpected(receiver.error());
  }
  // Words are collected in `partial` only while a command is awaited, so leftovers beside a
  // polyline or an image transfer are a contradiction.
  if (!std::holds_alternative<AwaitCommand>(*receiver) && !gpu.partial.empty()) {
    return invalid("receiver");
  }
  gpu.receiver = *receiver;
  const auto reading = read_flag(r);
  if (!reading) {
    return std::unexpected(reading.error());
  }
  if (*reading) {
    auto t = read_transfer_record(r);
    if (!t) {
      return std::unexpected(t.error());
    }
    gpu.read_transfer = *t;
  }
  // Trailing bytes are refused too, so the length must match exactly.
  if (r.remaining() != 0) {
    return wrong_length();
  }
  return {};
}

}  // namespace

// Appends to `out` and leaves what it already holds. The field order here must match read_header,
// load and read_state.
void Gpu::save_into(std::vector<std::uint8_t>& out) {
  const std::span<const std::uint16_t, raster::kVramPixels> vram = pixels.deref();
  // 12 is the magic and the version. The state after VRAM takes at most 115 bytes with 12 partial
  // words, an awaited command and a read transfer, so 128 covers it without growing again.
  out.reserve(out.size() + 12 + kVramBytes + 128);
  Writer w(out);
  w.bytes(kMagic);
  w.u32(snapshot::kVersion);
  const std::size_t at = out.size();
  out.resize(at + kVramBytes);
  std::memcpy(out.data() + at, vram.data(), kVramBytes);
  for (const Register& reg : kRegisters) {
    w.u32(this->*reg.field);
  }
  for (bool Gpu::*flag : kFlags) {
    w.u8(this->*flag ? 1 : 0);
  }
  w.u8(static_cast<std::uint8_t>(partial.size()));
  for (const std::uint32_t word : partial) {
    w.u32(word);
  }
  if (const auto* p = std::get_if<Polyline>(&receiver)) {
    w.u8(kPolyline);
    w.u32(p->command);
    w.u32(p->colour);
    w.u32(p->vertex);
    w.u8(p->pending_colour ? 1 : 0);
    // A missing colour is written as 0 so that the record keeps a fixed size; the flag before it
    // tells the two cases apart.
    w.u32(p->pending_colour.value_or(0));
  } else if (const auto* t = std::get_if<Transfer>(&receiver)) {
    w.u8(kImage);
    write_transfer(w, *t);
  } else {
    w.u8(kCommand);
  }
  w.u8(read_transfer ? 1 : 0);
  if (read_transfer) {
    write_transfer(w, *read_transfer);
  }
}

// All or nothing: the blob is parsed into a separate Gpu, and this one is replaced only after
// every check has passed, so a failed load leaves the running state as it was.
std::expected<void, SnapshotError> Gpu::load(std::span<const std::uint8_t> blob) {
  Reader r(blob);
  if (auto ok = read_header(r); !ok) {
    return ok;
  }
  const std::span<const std::uint8_t> vram = r.bytes(kVramBytes);
  if (r.short_read()) {
    return wrong_length();
  }
  Gpu loaded;
  if (auto ok = read_state(r, loaded); !ok) {
    return ok;
  }
  // The pixels must be in place before keep_presentation, which starts the new trace from the
  // whole of video memory. That call in turn must come before the move, while this object still
  // owns the old trace.
  std::memcpy(loaded.pixels.pixels_mut().data(), vram.data(), kVramBytes);
  loaded.keep_presentation(*this);
  *this = std::move(loaded);
  return {};
}

}  // namespace qel_gpu
