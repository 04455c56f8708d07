#pragma once

// 3-D model data as the game's model routines read it, laid out by tests: model groups and
// stand-alone sprite models with their vertices, normals, primitive groups of every kind, aux
// streams with command words and morph tables, every pointer field an offset from the blob's
// first byte. Also a primitive-type table of this kit's own making at the table's console
// address, whose slots hold the dispatch map's code addresses of the draw and prepare routines
// (the retail table is data of the disc).

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_core/memory/memory.h"

namespace qel_testkit::models {

inline constexpr std::uint32_t kPrimitiveTypes =
    game_globals::model_primitive_types;  // 17 entries of 40 bytes
inline constexpr std::uint32_t kPrimitiveTypeBytes = 40;
inline constexpr std::uint32_t kPrimitiveTypeCount = 17;
inline constexpr std::uint32_t kHeaderBytes = 56;
inline constexpr std::uint32_t kGroupHeaderBytes = 16;
inline constexpr std::uint32_t kRecordBytes = 8;  // the kit's primitive records

// The kit's primitive types: the group `type` is the kind's number. Entries 13 to 16 of the
// table are left empty.
enum Kind : std::uint8_t {
  kF3,
  kF3Lit,
  kF4,
  kFt3,
  kFt3Lit,
  kFt4,
  kFt4Lit,
  kG3Lit,
  kG3LitUncached,
  kG4Lit,
  kGt3Lit,
  kGt4Lit,
  kFt3Envmap,
  kKindCount
};

struct KindInfo {
  const char* name;
  std::uint32_t vertices;      // 3 or 4
  std::uint32_t packet_bytes;  // the GPU packet
  std::uint32_t aux_bytes;     // one aux record
  std::uint32_t cache_bytes;   // its lit cache entry, 0 for none
  std::uint32_t xy_stride;
  std::uint32_t tag;  // word count in the top byte
  bool textured;      // its prepare routine takes command words
  bool gouraud;       // records index normals (the mapped kind's too)
  std::uint32_t prepare;
  // The draw slots by variant: average, nearest, farthest, lit, depth-cued, depth-cued by the
  // farthest vertex; 0 where the kind has no such routine.
  std::array<std::uint32_t, 6> draw;
};
const KindInfo& kind_info(Kind kind);

// Writes the table at its console address.
std::expected<void, std::string> install_primitive_types(qel_core::memory::GameMemory& memory);

struct Svector {
  std::int16_t x = 0, y = 0, z = 0, pad = 0;
};

struct Primitive {
  std::array<std::uint16_t, 4> indices{};
  std::vector<std::uint32_t> commands;  // command words in front of its aux record
  std::vector<std::uint8_t> aux;        // its aux record, zero-filled to the kind's size
};

struct Group {
  Kind kind = kF3;
  std::vector<Primitive> primitives;
};

// One morph table entry: its count and the bytes its two pointers lead to.
struct MorphEntry {
  std::int32_t count = 0;
  std::vector<std::uint8_t> deltas;
  std::vector<std::uint8_t> normals;
};

struct Model {
  std::uint16_t flags = 0;
  std::vector<Svector> vertices;
  std::vector<Svector> normals;
  std::vector<Group> groups;
  std::optional<std::vector<MorphEntry>> morphs;  // none: `morphs` 0; empty: a count of -1
  Svector box_min, box_max;
  std::optional<std::int32_t> aux_size;  // default: the lit cache its kinds keep
  std::uint32_t lit_cache = 0;           // stored as it is, never an offset

  std::uint16_t primitive_count() const;
  std::uint32_t packet_bytes() const;
  std::uint32_t cache_bytes() const;
};

// Where a model's pieces lie, as offsets from the blob's first byte.
struct ModelOffsets {
  std::uint32_t header = 0;
  std::uint32_t vertices = 0;
  std::uint32_t normals = 0;
  std::uint32_t groups = 0;
  std::uint32_t aux = 0;
  std::uint32_t morphs = 0;  // 0 without a table
  std::vector<std::uint32_t> morph_deltas, morph_normals;
};

struct Blob {
  std::vector<std::uint8_t> bytes;
  std::vector<ModelOffsets> models;
};

// A model group: the group header, the models' headers, their data, then every model's aux
// data, model 0's first, at the tail (where trimming cuts).
Blob build_group(std::span<const Model> models);
// A stand-alone model: its header at the blob's first byte, then its data.
Blob build_sprite_model(const Model& model);

}  // namespace qel_testkit::models
