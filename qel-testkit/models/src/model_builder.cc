/*
 * Lays out models as one byte image whose headers point into it by offset from the image's start.
 * Each section is appended at the end of a growing byte vector and its position noted in
 * ModelOffsets. The headers' space is reserved first but filled last, because put_header writes
 * the offsets that place_data and place_aux have found. The kKinds rows supply the record sizes,
 * the packet and cache totals, and the table that install_primitive_types writes into game memory.
 */
#include "qel_testkit/models/model_builder.h"

#include <cstring>

namespace qel_testkit::models {
namespace {

using u32 = std::uint32_t;
using Bytes = std::vector<std::uint8_t>;

// Code addresses of the dispatch map's rows for the model routines.
constexpr KindInfo kKinds[kKindCount] = {
    {"f3",
     3,
     20,
     4,
     0,
     4,
     0x04000000,
     false,
     false,
     0x8002CF34,
     {0x8002E038, 0x8002E8DC, 0x8002E470, 0, 0, 0}},
    {"f3_lit",
     3,
     20,
     4,
     12,
     4,
     0x04000000,
     false,
     false,
     0x8002CDCC,
     {0x8002E038, 0x8002E8DC, 0x8002E470, 0x8002ED20, 0, 0}},
    {"f4",
     4,
     24,
     4,
     0,
     4,
     0x05000000,
     false,
     false,
     0x8002D0C0,
     {0x8002E254, 0x8002EAE0, 0x8002E674, 0x8002F8D0, 0, 0}},
    {"ft3",
     3,
     32,
     8,
     0,
     8,
     0x07000000,
     true,
     false,
     0x8002D984,
     {0x8002E04C, 0x8002E8F0, 0x8002E484, 0, 0x8002EF0C, 0x8002F0E4}},
    {"ft3_lit",
     3,
     32,
     8,
     8,
     8,
     0x07000000,
     true,
     false,
     0x8002D814,
     {0x8002E04C, 0x8002E8F0, 0x8002E484, 0x8002F2E0, 0, 0}},
    {"ft4",
     4,
     40,
     12,
     0,
     8,
     0x09000000,
     true,
     false,
     0x8002D0E4,
     {0x8002E268, 0x8002EAF4, 0x8002E688, 0, 0x8002FCFC, 0x8002FF0C}},
    {"ft4_lit",
     4,
     40,
     12,
     8,
     8,
     0x09000000,
     true,
     false,
     0x8002D530,
     {0x8002E268, 0x8002EAF4, 0x8002E688, 0x8002FAE8, 0, 0}},
    {"g3_lit",
     3,
     28,
     4,
     4,
     8,
     0x06000000,
     false,
     true,
     0x8002D6AC,
     {0x8002E024, 0x8002E8C8, 0x8002E45C, 0x8002F6B4, 0, 0}},
    {"g3_lit_uncached",
     3,
     28,
     4,
     0,
     8,
     0x06000000,
     false,
     true,
     0x8002D77C,
     {0x8002E024, 0x8002E8C8, 0x8002E45C, 0, 0, 0}},
    {"g4_lit",
     4,
     36,
     4,
     0,
     8,
     0x08000000,
     false,
     true,
     0x8002D180,
     {0x8002E240, 0x8002EACC, 0x8002E660, 0, 0, 0}},
    {"gt3_lit",
     3,
     40,
     8,
     0,
     12,
     0x09000000,
     true,
     true,
     0x8002DA14,
     {0x8002E010, 0x8002E8B4, 0x8002E448, 0x8002F4B4, 0, 0}},
    {"gt4_lit",
     4,
     52,
     12,
     0,
     12,
     0x0C000000,
     true,
     true,
     0x8002D244,
     {0x8002E22C, 0x8002EAB8, 0x8002E64C, 0, 0, 0}},
    // Its prepare routine reads no aux record and takes no command words.
    {"ft3_envmap",
     3,
     32,
     0,
     0,
     8,
     0x07000000,
     false,
     true,
     0x8002DAFC,
     {0x80030750, 0, 0, 0, 0, 0}},
};

// Copies in the host's byte order with no bounds check, so the range must already have been grown.
void put16(Bytes& b, u32 at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
void put32(Bytes& b, u32 at, u32 v) { std::memcpy(b.data() + at, &v, 4); }
// Appends zeroed bytes rounded up to a multiple of four and returns where they start: 10 bytes
// take 12, and 0 take none. The resize may move the storage, so callers keep offsets, not
// pointers.
u32 grow(Bytes& b, u32 bytes) {
  const u32 at = static_cast<u32>(b.size());
  b.resize(at + ((bytes + 3) & ~3u), 0);
  return at;
}
void put_svector(Bytes& b, u32 at, const Svector& v) {
  put16(b, at, static_cast<std::uint16_t>(v.x));
  put16(b, at + 2, static_cast<std::uint16_t>(v.y));
  put16(b, at + 4, static_cast<std::uint16_t>(v.z));
  put16(b, at + 6, static_cast<std::uint16_t>(v.pad));
}
// Empty data still gets an offset, the buffer's current end, which the next block placed will
// share.
u32 put_bytes(Bytes& b, std::span<const std::uint8_t> data) {
  const u32 at = grow(b, static_cast<u32>(data.size()));
  if (!data.empty()) std::memcpy(b.data() + at, data.data(), data.size());
  return at;
}

// Vertices, normals, primitive groups and the morph table with its data.
void place_data(Bytes& b, const Model& m, ModelOffsets& o) {
  o.vertices = grow(b, 8 * static_cast<u32>(m.vertices.size()));
  for (std::size_t i = 0; i < m.vertices.size(); ++i)
    put_svector(b, o.vertices + 8 * i, m.vertices[i]);
  o.normals = grow(b, 8 * static_cast<u32>(m.normals.size()));
  for (std::size_t i = 0; i < m.normals.size(); ++i)
    put_svector(b, o.normals + 8 * i, m.normals[i]);
  // Groups are packed back to back with no table of their positions: a reader reaches the next one
  // by skipping 4 + kRecordBytes times the count.
  o.groups = static_cast<u32>(b.size());
  for (const Group& g : m.groups) {
    const u32 at = grow(b, 4 + kRecordBytes * static_cast<u32>(g.primitives.size()));
    b[at] = g.kind;
    put16(b, at + 2, static_cast<std::uint16_t>(g.primitives.size()));
    for (std::size_t i = 0; i < g.primitives.size(); ++i) {
      // All four indices are written for every kind, so a triangle's record is as long as a
      // quad's.
      for (u32 k = 0; k < 4; ++k)
        put16(b, at + 4 + kRecordBytes * i + 2 * k, g.primitives[i].indices[k]);
    }
  }
  // No list leaves o.morphs at its zero default, while a list that is present but empty still gets
  // a table.
  if (!m.morphs) return;
  const auto& entries = *m.morphs;
  o.morphs = grow(b, 4 + 12 * static_cast<u32>(entries.size()));
  // The table opens with the index of its last entry, not the count: two entries store 1, none
  // stores 0xFFFFFFFF.
  put32(b, o.morphs, static_cast<u32>(static_cast<std::int32_t>(entries.size()) - 1));
  for (std::size_t j = 0; j < entries.size(); ++j) {
    // The table was reserved whole above, so this data lands behind it and the entries stay
    // contiguous.
    const u32 deltas = put_bytes(b, entries[j].deltas);
    const u32 normals = put_bytes(b, entries[j].normals);
    const u32 entry = o.morphs + 4 + 12 * static_cast<u32>(j);
    put32(b, entry, static_cast<u32>(entries[j].count));
    put32(b, entry + 4, deltas);
    put32(b, entry + 8, normals);
    o.morph_deltas.push_back(deltas);
    o.morph_normals.push_back(normals);
  }
}

// The aux stream: each primitive's command words, then its record.
void place_aux(Bytes& b, const Model& m, ModelOffsets& o) {
  o.aux = static_cast<u32>(b.size());
  for (const Group& g : m.groups) {
    // A kind whose aux size is 0, such as ft3_envmap, adds only the command words its primitives
    // carry.
    const u32 size = kind_info(g.kind).aux_bytes;
    for (const Primitive& p : g.primitives) {
      for (const u32 word : p.commands) put32(b, grow(b, 4), word);
      // The kind's full size is reserved whatever was supplied: for ft4's 12 bytes, an empty aux
      // leaves 12 zeros and a longer one is cut to 12.
      const u32 at = grow(b, size);
      // An empty aux may hold no pointer, which memcpy must not be given even for no bytes.
      if (!p.aux.empty())
        std::memcpy(b.data() + at, p.aux.data(), std::min<std::size_t>(size, p.aux.size()));
    }
  }
}

// Needs the header's bytes already reserved at o.header and the other offsets final. Counts are
// narrowed to 16 bits.
void put_header(Bytes& b, const Model& m, const ModelOffsets& o) {
  const u32 h = o.header;
  put16(b, h, m.flags);
  put16(b, h + 2, static_cast<std::uint16_t>(m.vertices.size()));
  put16(b, h + 4, m.primitive_count());
  put16(b, h + 6, static_cast<std::uint16_t>(m.groups.size()));
  put32(b, h + 8, o.vertices);
  put32(b, h + 12, o.normals);
  put32(b, h + 16, o.groups);
  put32(b, h + 20, o.aux);
  put32(b, h + 24, m.lit_cache);
  put32(b, h + 28, o.morphs);
  put_svector(b, h + 32, m.box_min);
  put_svector(b, h + 40, m.box_max);
  // The model's own aux_size wins when set, so a caller can store a value other than the computed
  // cache total.
  put32(b, h + 48,
        static_cast<u32>(m.aux_size.value_or(static_cast<std::int32_t>(m.cache_bytes()))));
  put32(b, h + 52, m.packet_bytes());
}

}  // namespace

// A kind outside the table gets row 0, so it is measured as f3, though place_data still writes its
// own number into the group.
const KindInfo& kind_info(Kind kind) { return kKinds[kind < kKindCount ? kind : 0]; }

// Builds the whole table locally and writes it in one call. Rows past kKindCount stay zero.
std::expected<void, std::string> install_primitive_types(qel_core::memory::GameMemory& memory) {
  Bytes table(kPrimitiveTypeBytes * kPrimitiveTypeCount, 0);
  for (u32 k = 0; k < kKindCount; ++k) {
    const KindInfo& info = kKinds[k];
    const u32 e = kPrimitiveTypeBytes * k;
    // The draw addresses must end before byte 24, where prepare goes, which leaves room for six.
    for (u32 s = 0; s < info.draw.size(); ++s) put32(table, e + 4 * s, info.draw[s]);
    put32(table, e + 24, info.prepare);
    put32(table, e + 28, kRecordBytes);
    put32(table, e + 32, info.aux_bytes);
    put32(table, e + 36, info.packet_bytes);
  }
  if (!memory.write(kPrimitiveTypes, table))
    return std::unexpected("primitive types: out of memory");
  return {};
}

// Sums at full width and narrows at the end, so 65536 primitives would give 0.
std::uint16_t Model::primitive_count() const {
  std::size_t n = 0;
  for (const Group& g : groups) n += g.primitives.size();
  return static_cast<std::uint16_t>(n);
}

std::uint32_t Model::packet_bytes() const {
  u32 n = 0;
  for (const Group& g : groups)
    n += kind_info(g.kind).packet_bytes * static_cast<u32>(g.primitives.size());
  return n;
}

// Kinds with a cache size of 0 add nothing: three ft3_lit primitives at 8 bytes and any number of
// ft3 give 24.
std::uint32_t Model::cache_bytes() const {
  u32 n = 0;
  for (const Group& g : groups)
    n += kind_info(g.kind).cache_bytes * static_cast<u32>(g.primitives.size());
  return n;
}

Blob build_group(std::span<const Model> models) {
  Blob blob;
  Bytes& b = blob.bytes;
  // Reserving all headers up front fixes their places before any data is appended. With no models
  // the image is just the group header and a zero count.
  grow(b, kGroupHeaderBytes + kHeaderBytes * static_cast<u32>(models.size()));
  put32(b, 0, static_cast<u32>(models.size()));
  blob.models.resize(models.size());
  for (std::size_t i = 0; i < models.size(); ++i) {
    blob.models[i].header = kGroupHeaderBytes + kHeaderBytes * static_cast<u32>(i);
    place_data(b, models[i], blob.models[i]);
  }
  // A pass of its own, so that the aux streams of all models sit together behind the last model's
  // data.
  for (std::size_t i = 0; i < models.size(); ++i) place_aux(b, models[i], blob.models[i]);
  for (std::size_t i = 0; i < models.size(); ++i) put_header(b, models[i], blob.models[i]);
  return blob;
}

// There is no group header here: the model's header stays at its default offset 0, and the
// sections follow it in the same order as in a group.
Blob build_sprite_model(const Model& model) {
  Blob blob;
  blob.models.resize(1);
  grow(blob.bytes, kHeaderBytes);
  place_data(blob.bytes, model, blob.models[0]);
  place_aux(blob.bytes, model, blob.models[0]);
  put_header(blob.bytes, model, blob.models[0]);
  return blob;
}

}  // namespace qel_testkit::models
