// The version 5 hunk map: a Huffman-coded run of compression types followed by lengths,
// offsets and CRCs, itself covered by a CRC.
#include <array>
#include <cstring>

#include "ecc.h"
#include "qel_disc/chd.h"
#include "text.h"

namespace qel_disc::chd {
namespace {

// Most significant bit first; a read past the end is an error, a peek past it sees zeros.
class BitReader {
 public:
  // Keeps only a view, so the bytes must outlive the reader.
  explicit BitReader(std::span<const std::uint8_t> data) : data_(data) {}

  // Returns up to 32 bits without moving. The zeros past the end let decode() look at a full 8
  // bits even when the last code is shorter than that.
  std::uint32_t peek(unsigned count) const {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < count; ++i) {
      const std::uint64_t bit = position_ + i;
      const std::uint32_t b = bit / 8 < data_.size() ? (data_[bit / 8] >> (7 - bit % 8)) & 1u : 0u;
      value = (value << 1) | b;
    }
    return static_cast<std::uint32_t>(value);
  }
  // May move past the end. Reads don't fail by themselves; the position only grows, so overrun()
  // stays true once set and can be checked after a batch of reads.
  void skip(unsigned count) { position_ += count; }
  std::uint32_t read(unsigned count) {
    const std::uint32_t value = peek(count);
    skip(count);
    return value;
  }
  bool overrun() const { return position_ > data_.size() * 8; }

 private:
  std::span<const std::uint8_t> data_;
  std::uint64_t position_ = 0;
};

constexpr unsigned kTypeCodes = 16;
constexpr unsigned kTypeMaxBits = 8;

// The tree of the sixteen compression-type codes, stored run-length coded.
class TypeDecoder {
 public:
  // Lengths are 4-bit values with 1 as an escape: 1 1 stands for a single length of 1, and 1 L n
  // for n + 3 codes of length L. So 1 0 9 gives twelve codes the length 0, meaning unused.
  std::expected<void, std::string> import(BitReader& bits) {
    std::array<std::uint8_t, kTypeCodes> lengths{};
    unsigned node = 0;
    while (node < kTypeCodes) {
      unsigned length = bits.read(4);
      if (length != 1) {
        lengths[node++] = static_cast<std::uint8_t>(length);
        continue;
      }
      length = bits.read(4);
      if (length == 1) {
        lengths[node++] = 1;
        continue;
      }
      const unsigned repeat = bits.read(4) + 3;
      // A run may be up to 18 long, more than the 16 codes there are, so it is checked before it
      // is written.
      if (node + repeat > kTypeCodes) return std::unexpected("bad hunk map tree");
      for (unsigned r = 0; r < repeat; ++r) lengths[node++] = static_cast<std::uint8_t>(length);
    }
    // Four bits can hold lengths up to 15, but the lookup table is indexed by 8 bits, and build()
    // would shift by a negative amount for longer codes.
    for (std::uint8_t length : lengths) {
      if (length > kTypeMaxBits) return std::unexpected("bad hunk map tree");
    }
    return build(lengths);
  }

  // An entry holds the code above its 5-bit length. The peek takes 8 bits whatever the code, and
  // only the code's real length is skipped.
  std::uint8_t decode(BitReader& bits) const {
    const std::uint16_t entry = lookup_[bits.peek(kTypeMaxBits)];
    bits.skip(entry & 0x1F);
    return static_cast<std::uint8_t>(entry >> 5);
  }

 private:
  // Canonical codes: the longest codes take the smallest values.
  std::expected<void, std::string> build(const std::array<std::uint8_t, kTypeCodes>& lengths) {
    // Counts the codes of each length first; the loop below then replaces each count with the
    // first code value of that length.
    std::array<std::uint32_t, 33> start{};
    for (std::uint8_t length : lengths) ++start[length];
    std::uint32_t current = 0;
    // Works from the longest length to the shortest, halving the running total at each step.
    // Lengths 1, 2, 2 give the two long codes 00 and 01 and the short one 1. An odd total means
    // the tree has a gap; it is allowed only at length 1, so that a tree with a single code is
    // accepted.
    for (int length = 32; length > 0; --length) {
      const std::uint32_t next = (current + start[length]) >> 1;
      if (length != 1 && next * 2 != current + start[length]) {
        return std::unexpected("bad hunk map tree");
      }
      start[length] = current;
      current = next;
    }
    for (unsigned code = 0; code < kTypeCodes; ++code) {
      const unsigned length = lengths[code];
      if (length == 0) continue;
      const std::uint32_t bits = start[length]++;
      // Each code fills every 8-bit index that begins with its bits: the 2-bit code 01 fills 64 to
      // 127.
      const unsigned shift = kTypeMaxBits - length;
      const std::uint32_t first = bits << shift;
      const std::uint32_t last = ((bits + 1) << shift) - 1;
      // Too many codes for their lengths would run past the table.
      if (last >= lookup_.size()) return std::unexpected("bad hunk map tree");
      for (std::uint32_t i = first; i <= last; ++i) {
        lookup_[i] = static_cast<std::uint16_t>((code << 5) | length);
      }
    }
    return {};
  }

  // Indexed by the next 8 bits of the map. Slots that no code claims stay 0, which reads as type 0
  // with a length of 0 bits.
  std::array<std::uint16_t, 1u << kTypeMaxBits> lookup_{};
};

// Types as the map codes them.
enum Coded : std::uint8_t {
  // Values 0 to 3 are the codec slots, shared with MapEntry. The two run codes are used up in
  // decode_types(), and the codes from kSelf0 on are short forms that decode_entries() turns into
  // self or parent entries.
  kCodedNone = 4,
  kCodedSelf = 5,
  kCodedParent = 6,
  kRleSmall = 7,
  kRleLarge = 8,
  kSelf0 = 9,
  kSelf1 = 10,
  kParentSelf = 11,
  kParent0 = 12,
  kParent1 = 13,
};

std::uint64_t be(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// Expands the runs into one type per hunk. On an overrun the remaining types stay 0, so the caller
// must check the reader before using them.
std::vector<std::uint8_t> decode_types(BitReader& bits, const TypeDecoder& tree,
                                       std::uint32_t hunks) {
  std::vector<std::uint8_t> types(hunks);
  std::uint8_t last = 0;
  std::uint32_t repeat = 0;
  // A run longer than the map is cut off at the last hunk.
  for (std::uint32_t hunk = 0; hunk < hunks && !bits.overrun(); ++hunk) {
    if (repeat > 0) {
      types[hunk] = last;
      --repeat;
      continue;
    }
    const std::uint8_t value = tree.decode(bits);
    if (value == kRleSmall) {
      // The run code itself stands for one hunk, so repeat counts only the hunks after it. A
      // following value of 1 gives 3 more, 4 in all.
      types[hunk] = last;
      repeat = 2 + tree.decode(bits);
    } else if (value == kRleLarge) {
      types[hunk] = last;
      // Two codes form the count, high half first: 2 then 5 gives 18 + 32 + 5 = 55 more hunks, 56
      // in all. The separate statements fix the order of the two reads.
      repeat = 2 + 16 + (std::uint32_t{tree.decode(bits)} << 4);
      repeat += tree.decode(bits);
    } else {
      // Only real types are remembered, so a run can't repeat a run code.
      types[hunk] = last = value;
    }
  }
  return types;
}

struct MapHeader {
  // Size in bytes of the compressed map that follows the 16-byte header.
  std::uint32_t length;
  std::uint64_t data_start;
  std::uint16_t crc;
  std::uint8_t length_bits, self_bits, parent_bits;
};

// Lays out an entry as 12 big-endian bytes: type 1, length 3, offset 6, CRC 2. The map's CRC is
// taken over these bytes, so their order and widths must not change.
void append_raw(std::vector<std::uint8_t>& raw, const MapEntry& e) {
  const std::uint8_t bytes[12] = {
      static_cast<std::uint8_t>(e.type),         static_cast<std::uint8_t>(e.length >> 16),
      static_cast<std::uint8_t>(e.length >> 8),  static_cast<std::uint8_t>(e.length),
      static_cast<std::uint8_t>(e.offset >> 40), static_cast<std::uint8_t>(e.offset >> 32),
      static_cast<std::uint8_t>(e.offset >> 24), static_cast<std::uint8_t>(e.offset >> 16),
      static_cast<std::uint8_t>(e.offset >> 8),  static_cast<std::uint8_t>(e.offset),
      static_cast<std::uint8_t>(e.crc >> 8),     static_cast<std::uint8_t>(e.crc)};
  raw.insert(raw.end(), bytes, bytes + 12);
}

std::expected<std::vector<MapEntry>, std::string> decode_entries(
    BitReader& bits, const std::vector<std::uint8_t>& types, const MapHeader& map,
    const Header& header) {
  std::vector<MapEntry> entries;
  entries.reserve(types.size());
  // Hunks stored in this file lie one after another from data_start, so the map gives only their
  // lengths and the offset is a running sum. Self and parent entries take no space and leave it
  // alone.
  std::uint64_t offset = map.data_start;
  std::uint64_t last_self = 0;
  std::uint64_t last_parent = 0;
  const std::uint64_t units_per_hunk = header.hunk_bytes / header.unit_bytes;
  for (std::uint32_t hunk = 0; hunk < types.size(); ++hunk) {
    MapEntry e;
    switch (types[hunk]) {
      case MapEntry::kCodec0:
      case MapEntry::kCodec1:
      case MapEntry::kCodec2:
      case MapEntry::kCodec3:
        e.type = static_cast<MapEntry::Type>(types[hunk]);
        e.offset = offset;
        e.length = bits.read(map.length_bits);
        e.crc = static_cast<std::uint16_t>(bits.read(16));
        offset += e.length;
        break;
      // An uncompressed hunk has no length in the map, as it is always the full hunk size; only
      // its CRC is read.
      case kCodedNone:
        e.type = MapEntry::kNone;
        e.offset = offset;
        e.length = header.hunk_bytes;
        e.crc = static_cast<std::uint16_t>(bits.read(16));
        offset += e.length;
        break;
      case kCodedSelf:
        e.type = MapEntry::kSelf;
        // Not a file position but a reference to another hunk, remembered for the short forms that
        // follow.
        e.offset = last_self = bits.read(map.self_bits);
        break;
      case kCodedParent:
        e.type = MapEntry::kParent;
        e.offset = last_parent = bits.read(map.parent_bits);
        break;
      case kSelf1:
      case kSelf0:
        // After a self reference of 100, kSelf1 gives 101 and a kSelf0 after it gives 101 again.
        // Neither reads any bits.
        if (types[hunk] == kSelf1) ++last_self;
        e.type = MapEntry::kSelf;
        e.offset = last_self;
        break;
      case kParentSelf:
        e.type = MapEntry::kParent;
        // Parent references count units, not hunks: with 8 units per hunk, hunk 5 refers to parent
        // unit 40.
        e.offset = last_parent = std::uint64_t{hunk} * units_per_hunk;
        break;
      case kParent1:
      case kParent0:
        if (types[hunk] == kParent1) last_parent += units_per_hunk;
        e.type = MapEntry::kParent;
        e.offset = last_parent;
        break;
      default:
        return std::unexpected(text::format("bad compression type %u in hunk map", types[hunk]));
    }
    // Checked for each hunk, as reads past the end yield zeros that would pass for real fields.
    if (bits.overrun()) return std::unexpected("hunk map truncated");
    entries.push_back(e);
  }
  return entries;
}

std::expected<std::vector<MapEntry>, std::string> read_compressed_map(Cursor& cursor,
                                                                      const Header& header) {
  std::uint8_t raw_header[16];
  if (auto s = cursor.seek(Cursor::Whence::kStart, static_cast<std::int64_t>(header.map_offset));
      !s) {
    return std::unexpected(s.error().text);
  }
  if (auto r = cursor.read_exact(raw_header); !r) return std::unexpected(r.error().text);
  const MapHeader map{
      .length = static_cast<std::uint32_t>(be(raw_header, 4)),
      .data_start = be(raw_header + 4, 6),
      .crc = static_cast<std::uint16_t>(be(raw_header + 10, 2)),
      .length_bits = raw_header[12],
      .self_bits = raw_header[13],
      .parent_bits = raw_header[14],
  };
  // BitReader returns at most 32 bits, so a wider field would lose its top bits.
  if (map.length_bits > 32 || map.self_bits > 32 || map.parent_bits > 32) {
    return std::unexpected("bad hunk map header");
  }
  // The map's length comes from the image: it must lie within the file before it is read.
  const std::uint64_t file_length = cursor.seek(Cursor::Whence::kEnd, 0).value_or(0);
  // A failed seek counts as length 0 and is refused here too. The first test must come before the
  // second, whose subtraction relies on it.
  if (header.map_offset + 16 > file_length || map.length > file_length - header.map_offset - 16) {
    return std::unexpected(text::format(
        "the image is truncated (its hunk map of %u bytes runs past its end)", map.length));
  }
  std::vector<std::uint8_t> compressed(map.length);
  // Finding the file's length moved the cursor to the end, so it has to be put back just after the
  // header.
  if (auto s =
          cursor.seek(Cursor::Whence::kStart, static_cast<std::int64_t>(header.map_offset + 16));
      !s) {
    return std::unexpected(s.error().text);
  }
  if (auto r = cursor.read_exact(compressed); !r) return std::unexpected(r.error().text);

  BitReader bits(compressed);
  TypeDecoder tree;
  // The tree, the types and the entry fields follow each other in one bit stream, so these three
  // steps must share the reader and keep this order.
  if (auto imported = tree.import(bits); !imported) return std::unexpected(imported.error());
  const auto types = decode_types(bits, tree, header.hunk_count);
  if (bits.overrun()) return std::unexpected("hunk map truncated");
  auto entries = decode_entries(bits, types, map, header);
  if (!entries) return entries;

  std::vector<std::uint8_t> raw;
  raw.reserve(entries->size() * 12);
  for (const MapEntry& e : *entries) append_raw(raw, e);
  // The CRC covers the decoded entries, not the compressed bytes, so it also catches mistakes in
  // resolving runs, offsets and short forms.
  if (ecc::crc16(raw) != map.crc) return std::unexpected("hunk map CRC mismatch");
  return entries;
}

// An image stored without compression maps each hunk to a file offset in hunks; 0 is unwritten.
std::expected<std::vector<MapEntry>, std::string> read_plain_map(Cursor& cursor,
                                                                 const Header& header) {
  const std::uint64_t file_length = cursor.seek(Cursor::Whence::kEnd, 0).value_or(0);
  // Widened before multiplying so that a large hunk count can't wrap the size.
  const std::uint64_t bytes = std::uint64_t{header.hunk_count} * 4;
  if (header.map_offset > file_length || bytes > file_length - header.map_offset) {
    return std::unexpected("the image is truncated (its hunk map runs past its end)");
  }
  std::vector<std::uint8_t> raw(bytes);
  if (auto s = cursor.seek(Cursor::Whence::kStart, static_cast<std::int64_t>(header.map_offset));
      !s) {
    return std::unexpected(s.error().text);
  }
  if (auto r = cursor.read_exact(raw); !r) return std::unexpected(r.error().text);
  std::vector<MapEntry> entries(header.hunk_count);
  for (std::uint32_t hunk = 0; hunk < header.hunk_count; ++hunk) {
    const std::uint64_t block = be(raw.data() + hunk * 4, 4);
    // A block of 5 lies at 5 times hunk_bytes in the file. Block 0 gets length 0, which marks the
    // hunk as unwritten. This map has no CRCs, so crc_checked is off.
    entries[hunk] = MapEntry{.type = MapEntry::kNone,
                             .length = block == 0 ? 0 : header.hunk_bytes,
                             .offset = block * header.hunk_bytes,
                             .crc = 0,
                             .crc_checked = false};
  }
  return entries;
}

}  // namespace

// An empty first compressor slot marks an image stored without compression, whose map has the
// plain layout.
std::expected<std::vector<MapEntry>, std::string> read_map(Cursor& cursor, const Header& header) {
  if (header.compressors[0] == 0) return read_plain_map(cursor, header);
  return read_compressed_map(cursor, header);
}

}  // namespace qel_disc::chd
