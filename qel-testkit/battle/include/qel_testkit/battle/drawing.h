#pragma once

// The battle objects' drawing records, laid out by tests: objects with their model table over
// a model group (the model kit builds the group) and their hierarchy of parts; surfaces with
// their chains of vertices, anchors, collision spheres and triangles; trail records; an effect
// sprite pool of free records with its spare one. Each writer gives the bytes to place, by
// console address.

#include <array>
#include <cstdint>
#include <vector>

#include "qel_testkit/models/model_builder.h"

namespace qel_testkit::battle {

// Bytes to place at a console address.
struct Placed {
  std::uint32_t address;
  std::vector<std::uint8_t> bytes;
};

// A part of a hierarchy: its model in the object's table (kNoObjectModel for none), its parent
// by part number from 1 (0: the root), shown or not, its display mode and the translation of
// its world matrix (its rotation the identity).
inline constexpr std::uint16_t kNoObjectModel = 0xFFFF;
struct ObjectPartSpec {
  std::uint16_t model = kNoObjectModel;
  std::uint16_t parent = 0;
  bool shown = true;
  std::int16_t mode = 0;
  std::array<std::int32_t, 3> world{};
};

// A battle object: its model group's models, its parts after the root, the root's place, the
// object's scale and flags (bit 0: no shadow), shown.
struct ObjectSpec {
  std::vector<models::Model> models;
  std::vector<ObjectPartSpec> parts;
  std::array<std::int32_t, 3> position{};
  std::uint16_t scale = 4096;
  std::uint16_t flags = 1;
};

// Where a laid-out object lies: its 284-byte record, its hierarchy (the root, then 124 bytes a
// part), from `base` its model table and the list of its models' addresses, the model group,
// then each part's two packet buffers (a part without a model has none: 0); `end` is the first
// byte past them.
struct ObjectLayout {
  std::uint32_t record, hierarchy, table, group;
  std::vector<std::uint32_t> models;
  std::vector<std::array<std::uint32_t, 2>> packets;  // by part from 1
  std::uint32_t end;
  std::vector<Placed> writes;
};
inline constexpr std::uint32_t kObjectRecordBytes = 284;
inline constexpr std::uint32_t kObjectPartBytes = 124;
inline constexpr std::uint32_t kObjectMostParts = 64;
// The group is placed as built, its pointer fields offsets from its first byte; the table
// holds the models' header addresses. Parts past kObjectMostParts, or naming a model past the
// group, a parent after themselves or past the list, are laid out with no model or the root as
// parent.
ObjectLayout object(const ObjectSpec& spec, std::uint32_t record, std::uint32_t hierarchy,
                    std::uint32_t base);

struct SurfaceSphereSpec {
  std::array<std::int16_t, 3> offset{};  // in the space of its part
  std::int16_t part = 0;
  std::int16_t radius = 0;  // at scale 4096
};

// A surface: chains of vertices (each chain's link lengths, its last 0), their starting
// positions in order, droops (none for 0), anchors in the space of the surface's part, spheres
// and triangles by vertex number; its two colours.
struct SurfaceSpec {
  std::int16_t part = 1;
  std::vector<std::vector<std::int16_t>> chains;
  std::vector<std::array<std::int16_t, 3>> anchors;
  std::vector<std::array<std::int16_t, 3>> positions;
  std::vector<std::int16_t> droops;
  std::vector<SurfaceSphereSpec> spheres;
  std::vector<std::array<std::int16_t, 3>> triangles;
  std::array<std::uint8_t, 3> back = {40, 80, 120}, front = {200, 150, 100};
  bool null_anchors = false;  // the record's anchor pointer 0
};

// Where a laid-out surface's parts lie: the 36-byte record, then its blocks.
struct SurfaceLayout {
  std::uint32_t record, anchors, spheres, table, vertices, triangles;
  std::uint32_t vertex_count;
  std::vector<Placed> writes;
};

// The bytes a surface's blocks take from `base`: anchors, spheres, the chain table, vertices
// (24 bytes each) and triangles (88 bytes each, both packets a textured Gouraud triangle).
inline constexpr std::uint32_t kSurfaceBlockBytes = 0x4000;
inline constexpr std::uint32_t kSurfaceMostVertices = 256;
inline constexpr std::uint32_t kSurfaceMostTriangles = 90;
SurfaceLayout surface(const SurfaceSpec& spec, std::uint32_t record, std::uint32_t base);

struct TrailSpec {
  std::int16_t part = 1;
  std::uint8_t world = 1, semi = 1;
  std::array<std::int16_t, 3> a = {0, 0, 0}, b = {0, -100, 0};
  std::int16_t period = 3;
  std::uint16_t lifetime = 20;
  std::array<std::uint16_t, 3> color = {64 * 200, 64 * 100, 64 * 50};
  std::array<std::int16_t, 3> fade = {64, 32, 16};
};
// A 112-byte trail record drawing from the pool at `pool`, its history and open quad empty.
std::vector<std::uint8_t> trail(const TrailSpec& spec, std::uint32_t pool);

// A sprite pool record (records, count, next 0) and `count` free 124-byte records from
// `records`, with the spare record after them.
std::vector<Placed> sprite_pool(std::uint32_t pool, std::uint32_t records, std::uint32_t count);

}  // namespace qel_testkit::battle
