// The CHD version 5 reader: header, map and metadata checked before anything is sized from them,
// hunks decompressed, checked against their CRC and cached, and sectors read from them.
#include "qel_disc/chd.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>

#include "chd_codec.h"
#include "chd_read_ahead.h"
#include "ecc.h"
#include "qel_core/memory/utf8.h"
#include "text.h"

namespace qel_disc::chd {

using read_at::IoError;
using read_at::IoKind;
using source::Error;

// ---- Cursor

std::expected<std::size_t, IoError> Cursor::read(std::span<std::uint8_t> buffer) {
  // The request is cut to what the file still holds, because read_at fills the whole buffer or
  // fails. At or past the end the result is 0 bytes, not an error.
  const std::uint64_t length = file_.length();
  if (position_ >= length) return 0;
  const std::size_t n =
      static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - position_));
  if (auto r = file_.read_at(position_, buffer.first(n)); !r) {
    // The header and metadata readers pass errors on as plain text, which loses the kind. This
    // shared flag keeps the "would block" case alive until reader_error turns it back into a
    // not-ready error.
    if (r.error().kind == IoKind::kWouldBlock) not_ready_->store(true);
    return std::unexpected(std::move(r.error()));
  }
  position_ += n;
  return n;
}

// A header, map or metadata entry the file ends inside: the image was cut short.
std::expected<void, IoError> Cursor::read_exact(std::span<std::uint8_t> buffer) {
  // Kept from before the read, since a short read moves the position and the message must give the
  // place where the entry began.
  const std::uint64_t at = position_;
  auto n = read(buffer);
  if (!n) return std::unexpected(std::move(n.error()));
  if (*n != buffer.size()) {
    return std::unexpected(
        IoError{IoKind::kUnexpectedEof,
                text::format("the image is truncated (%zu bytes at %llu run past its end at %llu)",
                             buffer.size(), static_cast<unsigned long long>(at),
                             static_cast<unsigned long long>(file_.length()))});
  }
  return {};
}

std::expected<std::uint64_t, IoError> Cursor::seek(Whence whence, std::int64_t offset) {
  const std::uint64_t base = whence == Whence::kStart ? 0
                             : whence == Whence::kEnd ? file_.length()
                                                      : position_;
  const bool negative = offset < 0;
  // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose magnitude does
  // not fit a signed one. A target below 0 or above the 64-bit range is refused and the position
  // stays as it was. A target past the file's end is accepted, and the next read there returns 0
  // bytes.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(offset) : static_cast<std::uint64_t>(offset);
  if ((negative && magnitude > base) || (!negative && magnitude > UINT64_MAX - base)) {
    return std::unexpected(IoError{IoKind::kInvalidInput, "seek before the start"});
  }
  position_ = negative ? base - magnitude : base + magnitude;
  return position_;
}

// ---- Header and metadata

namespace {

constexpr std::uint32_t kV5HeaderBytes = 124;
constexpr std::uint32_t kMaxHunkBytes = 1 << 20;
constexpr std::uint64_t kMaxLogicalBytes = std::uint64_t{1} << 31;
constexpr std::size_t kMaxMetadataEntries = 1024;
// A CD's track entries take a few kilobytes; the chain's values may not claim more in all.
constexpr std::uint64_t kMaxMetadataBytes = 1 << 20;
constexpr int kMaxSelfDepth = 16;

// Reads a big-endian number, the byte order of CHD fields: the three bytes 00 01 2C give 300.
std::uint64_t be(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

bool all_zero(const source::Sha1& digest) {
  for (std::uint8_t b : digest) {
    if (b != 0) return false;
  }
  return true;
}

}  // namespace

std::expected<Header, std::string> read_header(Cursor& cursor) {
  std::uint8_t raw[kV5HeaderBytes];
  if (auto s = cursor.seek(Cursor::Whence::kStart, 0); !s) return std::unexpected(s.error().text);
  // The first 16 bytes are enough for the signature, header length and version. The rest is read
  // once these match, so a file of another kind is refused by name and not as a truncated header.
  if (auto r = cursor.read_exact(std::span(raw, 16)); !r) return std::unexpected(r.error().text);
  if (std::memcmp(raw, "MComprHD", 8) != 0) return std::unexpected("not a CHD file");
  Header h;
  h.version = static_cast<std::uint32_t>(be(raw + 12, 4));
  if (h.version != 5) return std::unexpected(text::format("unsupported version %u", h.version));
  if (be(raw + 8, 4) != kV5HeaderBytes) return std::unexpected("bad header length");
  if (auto r = cursor.read_exact(std::span(raw + 16, kV5HeaderBytes - 16)); !r) {
    return std::unexpected(r.error().text);
  }
  for (int i = 0; i < 4; ++i)
    h.compressors[i] = static_cast<std::uint32_t>(be(raw + 16 + 4 * i, 4));
  h.logical_bytes = be(raw + 32, 8);
  h.map_offset = be(raw + 40, 8);
  h.meta_offset = be(raw + 48, 8);
  h.hunk_bytes = static_cast<std::uint32_t>(be(raw + 56, 4));
  h.unit_bytes = static_cast<std::uint32_t>(be(raw + 60, 4));
  std::memcpy(h.raw_sha1.data(), raw + 64, 20);
  std::memcpy(h.parent_sha1.data(), raw + 104, 20);
  // Counts round up, so a partly filled last hunk is included: 100,000 bytes in hunks of 19,584
  // give 6. A zero size skips the division here and is refused later by check_cd_header.
  if (h.hunk_bytes != 0) {
    const std::uint64_t hunks = (h.logical_bytes + h.hunk_bytes - 1) / h.hunk_bytes;
    h.hunk_count = static_cast<std::uint32_t>(std::min<std::uint64_t>(hunks, UINT32_MAX));
  }
  if (h.unit_bytes != 0) h.unit_count = (h.logical_bytes + h.unit_bytes - 1) / h.unit_bytes;
  return h;
}

// Follows the chain of entries from meta_offset until a next offset of 0. The offsets and lengths
// come from the image, so the number of entries, repeated offsets and total size are all bounded.
std::expected<std::vector<Metadata>, std::string> read_metadata(Cursor& cursor,
                                                                const Header& header) {
  std::vector<Metadata> entries;
  const std::uint64_t file_length = cursor.seek(Cursor::Whence::kEnd, 0).value_or(0);
  std::uint64_t offset = header.meta_offset;
  std::set<std::uint64_t> visited;
  std::uint64_t claimed = 0;
  while (offset != 0) {
    if (entries.size() == kMaxMetadataEntries) return std::unexpected("metadata chain too long");
    if (!visited.insert(offset).second) {
      return std::unexpected(text::format("metadata chain loops back to offset %llu",
                                          static_cast<unsigned long long>(offset)));
    }
    std::uint8_t raw[16];
    // An offset of 2^63 or more turns negative in the cast, and seek then refuses it.
    if (auto s = cursor.seek(Cursor::Whence::kStart, static_cast<std::int64_t>(offset)); !s) {
      return std::unexpected(s.error().text);
    }
    if (auto r = cursor.read_exact(raw); !r) return std::unexpected(r.error().text);
    Metadata entry;
    std::memcpy(entry.tag.data(), raw, 4);
    // The entry's header is a 4-byte tag, a byte skipped here, a 24-bit length and the 64-bit
    // offset of the next entry.
    const std::uint32_t length = static_cast<std::uint32_t>(be(raw + 5, 3));
    // The entry's length comes from the image: it must lie within the file first.
    if (length > file_length - cursor.position()) {
      return std::unexpected("the image is truncated (a metadata entry runs past its end)");
    }
    // Written as a subtraction so that it cannot overflow; `claimed` never exceeds the limit. With
    // 1,048,000 bytes claimed, 576 are left and an entry of 600 is refused before its buffer is
    // allocated.
    if (length > kMaxMetadataBytes - claimed) {
      return std::unexpected(text::format("metadata chain holds more than %llu bytes",
                                          static_cast<unsigned long long>(kMaxMetadataBytes)));
    }
    claimed += length;
    entry.value.resize(length);
    if (auto r = cursor.read_exact(entry.value); !r) return std::unexpected(r.error().text);
    entries.push_back(std::move(entry));
    offset = be(raw + 8, 8);
  }
  return entries;
}

// ---- Track metadata

namespace {

// Finds the first "KEY:value" word and returns a view into `text`, which must outlive it. In
// "TRACK:1 TYPE:MODE2_RAW", the key TYPE gives "MODE2_RAW". The key must start the word and be
// followed by a colon, so TYPE does not match "PGTYPE:V". An empty value gives an empty view, not
// none.
std::optional<std::string_view> key_value(std::string_view text, std::string_view key) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text::is_space(text[i])) ++i;
    std::size_t end = i;
    while (end < text.size() && !text::is_space(text[end])) ++end;
    const std::string_view word = text.substr(i, end - i);
    if (word.size() > key.size() && word.substr(0, key.size()) == key && word[key.size()] == ':') {
      return word.substr(key.size() + 1);
    }
    i = end;
  }
  return std::nullopt;
}

}  // namespace

// Takes the length in frames of track 1 from the track entries, passing over other tags and
// tracks. A missing TYPE is refused like a wrong one, with an empty name in the message.
std::expected<std::uint32_t, std::string> first_track(const std::vector<Metadata>& entries) {
  std::optional<std::uint32_t> frames;
  for (const Metadata& entry : entries) {
    const std::string_view tag(entry.tag.data(), 4);
    if (tag != "CHTR" && tag != "CHT2") continue;
    std::string value = qel_core::replace_invalid_utf8(
        std::string_view(reinterpret_cast<const char*>(entry.value.data()), entry.value.size()));
    while (!value.empty() && value.back() == '\0') value.pop_back();
    if (key_value(value, "TRACK") != "1") continue;
    const auto type = key_value(value, "TYPE");
    if (type != "MODE2_RAW") {
      return std::unexpected("chd: track 1 is " + std::string(type.value_or("")) +
                             ", not MODE2_RAW");
    }
    const auto pregap = key_value(value, "PREGAP");
    const auto pregap_frames = pregap ? text::parse_u32(*pregap) : std::nullopt;
    const auto pregap_type = key_value(value, "PGTYPE");
    // Reads map LBA 0 to the image's first frame. A pregap stored in the image would sit there and
    // shift the track's sectors, so it is refused.
    if (pregap_frames.value_or(0) != 0 && pregap_type && pregap_type->starts_with("V")) {
      return std::unexpected("chd: track 1 has its pregap stored in the image (unsupported)");
    }
    const auto count = key_value(value, "FRAMES");
    frames = count ? text::parse_u32(*count) : std::nullopt;
    if (!frames) return std::unexpected("chd: track 1 without FRAMES");
  }
  if (!frames) return std::unexpected("chd: no CD track metadata (not a CD image)");
  return *frames;
}

// ---- The source

namespace {

// The exchange clears the flag as it reads it, so one wait for bytes does not make a later, real
// fault look like another wait. When the flag was set, the message is dropped.
Error reader_error(std::atomic<bool>& not_ready, const std::string& message) {
  if (not_ready.exchange(false)) return Error::not_ready();
  return Error::format("chd: " + message);
}

// Checks made before anything is sized from the header.
std::optional<std::string> check_cd_header(const Header& h) {
  if (!all_zero(h.parent_sha1)) return "chd: images with a parent are not supported";
  // Whole frames per hunk mean that a sector lies within a single hunk, which read_sector relies
  // on. It also makes frames_per_hunk_ at least 1, so the divisions by it are defined.
  if (h.hunk_bytes == 0 || h.unit_bytes != kFrameSize || h.hunk_bytes % kFrameSize != 0) {
    return text::format("chd: not a CD image (unit %u, hunk %u)", h.unit_bytes, h.hunk_bytes);
  }
  if (h.hunk_bytes > kMaxHunkBytes) {
    return text::format("chd: hunk of %u bytes is larger than %u", h.hunk_bytes, kMaxHunkBytes);
  }
  if (h.logical_bytes > kMaxLogicalBytes) {
    return text::format("chd: image of %llu bytes is too large for a CD",
                        static_cast<unsigned long long>(h.logical_bytes));
  }
  // A codec of 0 marks an unused slot and passes.
  for (std::uint32_t codec : h.compressors) {
    if (codec != 0 && !supported_codec(codec)) {
      return "chd: unsupported compression " + codec_name(codec);
    }
  }
  return std::nullopt;
}

}  // namespace

// Checks run from the header outwards: read_map gets the header after its sizes have passed
// check_cd_header. A read that would block gives a not-ready error, and the caller must open the
// image again with a new file, because this one is destroyed on failure.
std::expected<std::unique_ptr<ChdSource>, Error> ChdSource::open(
    std::unique_ptr<read_at::ReadAt> file, std::uint64_t, std::uint64_t budget) {
  std::unique_ptr<ChdSource> chd(new ChdSource());
  chd->not_ready_ = std::make_shared<std::atomic<bool>>(false);
  Cursor cursor(*file, chd->not_ready_);
  auto header = read_header(cursor);
  if (!header) return std::unexpected(reader_error(*chd->not_ready_, header.error()));
  if (auto refused = check_cd_header(*header)) return std::unexpected(Error::format(*refused));
  auto map = read_map(cursor, *header);
  if (!map) return std::unexpected(reader_error(*chd->not_ready_, map.error()));
  auto metadata = read_metadata(cursor, *header);
  if (!metadata) return std::unexpected(reader_error(*chd->not_ready_, metadata.error()));
  auto frames = first_track(*metadata);
  if (!frames) return std::unexpected(Error::format(frames.error()));
  // Sector numbers are checked against the track's length alone when reading, so the track must
  // fit the frames the image declares.
  if (*frames > header->unit_count) {
    return std::unexpected(Error::format("chd: track 1 longer than the image"));
  }
  chd->file_ = std::move(file);
  chd->header_ = *header;
  chd->map_ = std::move(*map);
  chd->hunk_buffer_.assign(header->hunk_bytes, 0);
  chd->cache_ = std::make_unique<cache::ByteLru>(budget);
  chd->frames_per_hunk_ = header->hunk_bytes / kFrameSize;
  chd->sector_count_ = *frames;
  return chd;
}

ChdSource::~ChdSource() = default;

std::optional<source::Sha1> ChdSource::chd_raw_sha1() const { return header_.raw_sha1; }

// Fills `out` with one whole hunk by its map type: a copy of an earlier hunk, stored bytes, zeros
// or compressed bytes. Errors are text; decode_hunk sorts out those that mean the bytes have not
// arrived. `depth` counts the repeats followed so far.
std::expected<void, std::string> ChdSource::decode_into(std::uint32_t hunk,
                                                        std::span<std::uint8_t> out, int depth) {
  if (hunk >= map_.size()) {
    return std::unexpected(text::format("hunk %u out of range (%zu hunks)", hunk, map_.size()));
  }
  const MapEntry& entry = map_[hunk];
  if (entry.type == MapEntry::kParent) {
    return std::unexpected(text::format("hunk %u needs a parent image", hunk));
  }
  if (entry.type == MapEntry::kSelf) {
    // A hunk repeats an earlier one; anything else would be a loop.
    if (entry.offset >= hunk || depth >= kMaxSelfDepth) {
      return std::unexpected(text::format("hunk %u repeats hunk %llu", hunk,
                                          static_cast<unsigned long long>(entry.offset)));
    }
    const auto source = static_cast<std::uint32_t>(entry.offset);
    // A cached hunk passed the checks of its own map entry when it was decoded, so it is copied
    // without another CRC. When decoded below instead, the source hunk is not cached under its own
    // number; read_sector caches the result under the number it asked for.
    if (auto cached = cache_->get(source)) {
      std::memcpy(out.data(), cached->data(), out.size());
      return {};
    }
    return decode_into(source, out, depth + 1);
  }
  const std::uint64_t length = entry.type == MapEntry::kNone ? header_.hunk_bytes : entry.length;
  // The offset is compared first so that the subtraction cannot wrap. This also bounds the scratch
  // buffer below by the file's length.
  if (entry.offset > file_->length() || length > file_->length() - entry.offset) {
    return std::unexpected(text::format("hunk %u past the end of the file", hunk));
  }
  if (entry.type == MapEntry::kNone) {
    if (entry.length == 0) {
      std::memset(out.data(), 0, out.size());
    } else {
      Cursor cursor(*file_, not_ready_);
      if (auto s = cursor.seek(Cursor::Whence::kStart, static_cast<std::int64_t>(entry.offset));
          !s) {
        return std::unexpected(s.error().text);
      }
      if (auto r = cursor.read_exact(out); !r) return std::unexpected(r.error().text);
    }
  } else {
    // The parent, self and uncompressed types are handled above, so the type left is the number of
    // a compressor slot in the header.
    const std::uint32_t codec = header_.compressors[entry.type];
    scratch_.resize(length);
    Cursor cursor(*file_, not_ready_);
    if (auto s = cursor.seek(Cursor::Whence::kStart, static_cast<std::int64_t>(entry.offset)); !s) {
      return std::unexpected(s.error().text);
    }
    if (auto r = cursor.read_exact(scratch_); !r) return std::unexpected(r.error().text);
    if (auto d = decompress_cd_hunk(codec, scratch_, out); !d) {
      return std::unexpected(text::format("hunk %u: ", hunk) + d.error());
    }
  }
  // The CRC covers the hunk as decoded, not its compressed bytes, so it also catches a
  // decompressor that ended without an error but gave wrong data.
  if (entry.crc_checked && ecc::crc16(out) != entry.crc) {
    return std::unexpected(text::format("hunk %u fails its CRC", hunk));
  }
  return {};
}

// The flag is cleared first so that the result depends on this decode's own reads. The counter
// goes up for failed attempts too.
std::expected<void, Error> ChdSource::decode_hunk(std::uint32_t hunk, std::span<std::uint8_t> out) {
  not_ready_->store(false);
  ++hunks_decoded_;
  if (auto d = decode_into(hunk, out, 0); !d) {
    return std::unexpected(reader_error(*not_ready_, d.error()));
  }
  return {};
}

// ---- Reading ahead

namespace {

// Enough workers to keep ahead of a reader that digests what it reads, few enough to leave the
// machine to others; the window bounds the memory a run holds.
constexpr unsigned kMostAheadWorkers = 4;
constexpr std::uint64_t kAheadBytes = 2 << 20;
constexpr std::uint64_t kMostAheadHunks = 64;

unsigned ahead_workers() {
  // The core count may be 0 when the system cannot tell it; like a single core, that turns reading
  // ahead off. Four cores give 3 workers, eight give 4.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : std::min(cores - 1, kMostAheadWorkers);
}

}  // namespace

void ChdSource::read_ahead(std::uint32_t lba, std::uint32_t count) {
  // Ends the previous run before anything else, so a count of 0 or a start past the track simply
  // cancels it.
  ahead_.reset();
  if (count == 0 || lba >= sector_count_) return;
  // Added in 64 bits so that a large count cannot wrap, then cut to the track. With 1,000 sectors,
  // lba 990 and count 50 end at sector 999; at 8 frames a hunk the run covers hunks 123 and 124.
  const std::uint32_t last = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{lba} + count, sector_count_) - 1);
  next_ahead_ = lba / frames_per_hunk_;
  last_ahead_ = last / frames_per_hunk_;
  const unsigned workers = ahead_workers();
  // A run within one hunk gains nothing from workers, since the reader needs that hunk at once.
  if (workers == 0 || last_ahead_ == next_ahead_) return;
  // The window is 2 MiB worth of hunks, kept between 2 and 64: hunks of 100,000 bytes give 20,
  // hunks of 20,000 give 104, cut to 64.
  const std::uint64_t window =
      std::clamp<std::uint64_t>(kAheadBytes / header_.hunk_bytes, 2, kMostAheadHunks);
  ahead_ = std::make_unique<HunkReadAhead>(header_.hunk_bytes, workers, window);
  offer_ahead();
}

// Hands the workers the stored bytes of the run's next hunks while the window has room. Only
// compressed hunks go; the rest, and any hunk whose bytes cannot be read now, are left to
// read_sector, which meets and reports their failures as it always does.
void ChdSource::offer_ahead() {
  while (ahead_ != nullptr && next_ahead_ <= last_ahead_ && ahead_->has_room()) {
    // The position advances before the checks, so a skipped hunk is not looked at again in this
    // run.
    const std::uint32_t hunk = next_ahead_++;
    const MapEntry& entry = map_[hunk];
    if (entry.type > MapEntry::kCodec3 || entry.length > header_.hunk_bytes ||
        cache_->contains(hunk)) {
      continue;
    }
    if (entry.offset > file_->length() || entry.length > file_->length() - entry.offset) continue;
    StoredHunk stored{.hunk = hunk,
                      .codec = header_.compressors[entry.type],
                      .crc = entry.crc,
                      .crc_checked = entry.crc_checked,
                      .bytes = std::vector<std::uint8_t>(entry.length)};
    // The file is read here directly, without a Cursor, so a failure does not raise the not-ready
    // flag. Moving past the last hunk stops further offers, while ahead_ stays and hunks already
    // handed over can still be taken.
    if (!file_->read_at(entry.offset, stored.bytes)) {
      next_ahead_ = last_ahead_ + 1;
      return;
    }
    ahead_->offer(std::move(stored));
  }
}

source::Result ChdSource::read_sector(std::uint32_t lba,
                                      std::span<std::uint8_t, source::kSectorSize> buffer) {
  if (lba >= sector_count_) return std::unexpected(Error::out_of_range(lba, 1, sector_count_));
  // With 8 frames a hunk, sector 1003 is frame 3 of hunk 125.
  const std::uint32_t hunk = lba / frames_per_hunk_;
  const std::uint32_t unit = lba % frames_per_hunk_;
  std::span<const std::uint8_t> bytes;
  if (auto cached = cache_->get(hunk)) {
    bytes = *cached;
  } else {
    std::optional<std::vector<std::uint8_t>> ready;
    // When the workers have nothing for this hunk, the decode below runs on the caller's thread
    // and reports any failure.
    if (ahead_ != nullptr && hunk <= last_ahead_) ready = ahead_->take(hunk);
    if (ready) {
      ++hunks_decoded_;
      hunk_buffer_.swap(*ready);
    } else if (auto d = decode_hunk(hunk, hunk_buffer_); !d) {
      // Bytes not fetched yet may come; a hunk that fails is damage, named by the sector the
      // reader asked for.
      if (d.error().kind == Error::Kind::kNotReady) return std::unexpected(d.error());
      // The name is empty for an image held in memory, and the message then starts without a
      // prefix.
      const std::string image = file_->name();
      return std::unexpected(
          Error::format((image.empty() ? "" : image + ": ") +
                        text::format("the disc image is damaged at sector %u (", lba) +
                        d.error().message() + ")"));
    }
    // The cache gets a copy, so hunk_buffer_ keeps its size for the next decode. A hunk larger
    // than the whole budget is not kept; it is served from the buffer and decoded again for the
    // next sector read from it.
    if (cache_->insert(hunk, hunk_buffer_)) {
      bytes = *cache_->get(hunk);
    } else {
      bytes = hunk_buffer_;
    }
    // The run ends at its last hunk: its workers are told to end, without waiting for them;
    // the next run or the source's end joins them.
    if (ahead_ != nullptr && hunk >= last_ahead_) {
      ahead_->stop();
    } else {
      offer_ahead();
    }
  }
  // Frames are kFrameSize apart, but just the first 2352 bytes, the raw sector, are copied out.
  // `bytes` still holds here because offer_ahead inserts nothing into the cache.
  std::memcpy(buffer.data(), bytes.data() + std::size_t{unit} * kFrameSize, source::kSectorSize);
  return {};
}

}  // namespace qel_disc::chd
