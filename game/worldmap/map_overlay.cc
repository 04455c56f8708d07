// The frame's footprints, laid on the terrain's slope under each spot queued this frame, and
// the map overlay at the lower right: the map picture, the party's markers turned with the
// camera and the dots the game's variables show.
#include "gte/gte.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr u8 kQuadLength = 9, kTexturedQuad = 0x2C;
constexpr u8 kTriangleLength = 6, kGouraudTriangle = 0x30;
constexpr u8 kTileLength = 3, kTile = 0x60;
constexpr u32 kPolyG3Bytes = 28, kTileBytes = 16;
constexpr u32 kSpots = 16;
// Room for 16 spots of 8 bytes; WorldmapSpot must not grow beyond that without this number.
constexpr u32 kSpotBytes = 128;
constexpr u32 kQuadBufferBytes = kSpots * kPolyFt4Bytes;
constexpr u32 kMarkers = 4, kDots = 32;
constexpr s32 kOverlayKind = 5;
constexpr s32 kDepthLimit = 4095;
// Scales have 12 fraction bits, 4096 being 1.0, so the long mark below is 1.5 wide, 1.0 high and
// 4.5 long.
constexpr s32 kLarge = 6144;  // 1.5
constexpr s32 kLongMark[3] = {6144, 4096, 18432};
// The footprint's corners in its own frame, whole units.
constexpr SVECTOR kCorners[4] = {
    {-16, 0, 16, 0}, {16, 0, 16, 0}, {-16, 0, -16, 0}, {16, 0, -16, 0}};

// Game data the overlay reads: the map's visibility, the saved places of the flying vehicle, its
// flight and the ferry, and the dot mask in two game variables.
constexpr u32 kReturn = __builtin_offsetof(GameData, worldmap);
constexpr u32 kFlyingX = kReturn + 12, kFlyingZ = kReturn + 16, kVehicleHeading = kReturn + 18;
constexpr u32 kMapHidden = kReturn + 34;
constexpr u32 kFlight = __builtin_offsetof(GameData, flight);
constexpr u32 kFlightX = kFlight + 2, kFlightZ = kFlight + 6;
constexpr u32 kFerry = 6212;
// Two 16-bit variables, 254 holding dots 0 to 15 and 255 holding dots 16 to 31.
constexpr u32 kDotMask = __builtin_offsetof(GameData, vars) + 2 * 254;
constexpr u32 kFlyingDot = 24, kFlightDot = 25, kFerryDot = 26;

u16 game_half(u32 offset) { return at<u16>(mode::game_data_field(offset)); }

// The markers of buffer 0 come first, then those of buffer 1: marker 2 of buffer 1 lies 28 * (4 +
// 2) = 168 bytes in.
u32 marker(s32 buffer, u32 k) {
  return worldmap_map_marker_polys + kPolyG3Bytes * (kMarkers * static_cast<u32>(buffer) + k);
}
u32 dot(s32 buffer, u32 t) {
  return worldmap_map_dot_tiles + kTileBytes * (kDots * static_cast<u32>(buffer) + t);
}
u32 overlay_quad(s32 buffer) {
  return worldmap_map_overlay_quads + kPolyFt4Bytes * static_cast<u32>(buffer);
}

// Fills what both the map picture and the footprints fix once; the corners and the texture
// coordinates are left to the caller. SetSemiTrans() sets a bit in the code byte, so it must
// follow the write of the code, which would erase it.
void textured(u32 quad, u8 r, u8 g, u8 b, s32 clut_x) {
  POLY_FT4& p = folded<POLY_FT4>(quad);
  folded<u8>(quad + 3) = kQuadLength;
  p.code = kTexturedQuad;
  SetSemiTrans(quad, 1);
  p.r0 = r, p.g0 = g, p.b0 = b;
  p.tpage = GetTPage(0, 0, 896, 256);
  p.clut = GetClut(clut_x, 510);
}

// Corners run top left, top right, bottom left, bottom right, the order the GPU expects of a quad.
void set_texture(POLY_FT4& p, u8 u0, u8 v0, u8 u1, u8 v1) {
  p.u0 = u0, p.v0 = v0;
  p.u1 = u1, p.v1 = v0;
  p.u2 = u0, p.v2 = v1;
  p.u3 = u1, p.v3 = v1;
}

// Rows a, n and b of the spot's frame, from the terrain's normal there.
MATRIX slope_frame(const VECTOR& n) {
  VECTOR z{0, 0, 4096, 0}, a{}, b{};
  VECTOR normal = n;
  // Crossing the z axis with the normal gives a direction along the slope, and crossing the normal
  // with that gives the second one. For a normal of (0, -4096, 0) the rows come out as (4096, 0,
  // 0), (0, -4096, 0) and (0, 0, 4096).
  OuterProduct12(address_of(&z), address_of(&normal), address_of(&a));
  // On a slope the cross product is shorter than 4096, so it is brought back to unit length;
  // otherwise the footprint would shrink.
  VectorNormal(address_of(&a), address_of(&a));
  OuterProduct12(address_of(&normal), address_of(&a), address_of(&b));
  VectorNormal(address_of(&b), address_of(&b));
  MATRIX m{};
  const VECTOR* rows[3] = {&a, &normal, &b};
  for (u32 r = 0; r < 3; r++) {
    m.m[r][0] = static_cast<s16>(rows[r]->vx);
    m.m[r][1] = static_cast<s16>(rows[r]->vy);
    m.m[r][2] = static_cast<s16>(rows[r]->vz);
  }
  return m;
}

// Any other tag keeps the plain size. Tag 1 stretches the corners from 16 to 24 units; tag 2 turns
// the mark to the vehicle's heading and stretches it to 24 across and 72 along.
void shape(MATRIX& m, s16 tag) {
  if (tag == 1) {
    VECTOR s{kLarge, kLarge, kLarge, 0};
    ScaleMatrix(address_of(&m), address_of(&s));
  } else if (tag == 2) {
    MATRIX turn{};
    // RotMatrixY() turns the matrix it is given, so it has to start as the identity.
    turn.m[0][0] = turn.m[1][1] = turn.m[2][2] = 4096;
    RotMatrixY(static_cast<s16>(game_half(kVehicleHeading)), address_of(&turn));
    libgte_multiply_matrix_in_place(address_of(&m), address_of(&turn));
    VECTOR s{kLongMark[0], kLongMark[1], kLongMark[2], 0};
    ScaleMatrix(address_of(&m), address_of(&s));
  }
}

s32 depth_register(u32 r) { return at<s32>(gte::kData + 4 * r); }

// Places one spot's quad; false when its first corners fail to project or it lies too deep.
bool place_footprint(const WorldmapSpot& spot, u32 quad) {
  const s32 x = spot.x << 12, z = spot.z << 12;
  const s32 y = worldmap_terrain_get_height(x, z);
  VECTOR n{};
  worldmap_terrain_get_normal(address_of(&n), x, z);
  MATRIX m = slope_frame(n);
  shape(m, spot.tag);
  const VECTOR& camera = at<Camera>(worldmap_camera).target;
  // The place is taken relative to the camera's target and brought back to whole units. The z
  // difference is reversed, since the view's z runs against the world's.
  m.t[0] = (x - camera.vx) >> 12;
  m.t[1] = y >> 12;
  m.t[2] = (camera.vz - z) >> 12;
  MATRIX view = at<MATRIX>(worldmap_camera_matrix);
  MATRIX placed{};
  CompMatrix(address_of(&view), address_of(&m), address_of(&placed));
  set_rotation(address_of(&placed));
  qel_gte_SetTransMatrix(address_of(&placed));
  SVECTOR c[4] = {kCorners[0], kCorners[1], kCorners[2], kCorners[3]};
  s32 interpolation = 0, flag = 0;
  // The screen points are written straight into the packet: offsets 8, 16, 24 and, below, 32 are
  // the corner fields of a POLY_FT4.
  RotTransPers3(address_of(&c[0]), address_of(&c[1]), address_of(&c[2]), quad + 8, quad + 16,
                quad + 24, address_of(&interpolation), address_of(&flag));
  // The top bit of the flag is the GTE's error summary, set for instance when a corner is too near
  // to be projected.
  if (flag < 0) return false;
  // The nearest corner decides the depth. The three depths must be read before the fourth corner
  // is projected, because that pushes the first of them out of the queue and leaves its own in
  // SZ3.
  s32 depth = depth_register(gte::SZ1);
  if (depth_register(gte::SZ2) < depth) depth = depth_register(gte::SZ2);
  if (depth_register(gte::SZ3) < depth) depth = depth_register(gte::SZ3);
  RotTransPers(address_of(&c[3]), quad + 32, address_of(&interpolation), address_of(&flag));
  if (depth_register(gte::SZ3) < depth) depth = depth_register(gte::SZ3);
  if (depth > kDepthLimit) return false;
  // Sixteen depths share an entry: the limit of 4095 gives entry 255, the farthest a footprint can
  // use.
  AddPrim(ot_entry(depth >> 4), quad);
  return true;
}

// A dot's place on the map: a saved world place scaled onto the picture, or the table's.
void place_dot(u32 tile, u32 t) {
  TILE& d = folded<TILE>(tile);
  u32 x = 0, z = 0;
  if (t == kFlyingDot) {
    x = game_half(kFlyingX), z = game_half(kFlyingZ);
  } else if (t == kFlightDot) {
    x = game_half(kFlightX), z = game_half(kFlightZ);
  } else if (t == kFerryDot) {
    x = game_half(kFerry), z = game_half(kFerry + 2);
  } else {
    // Table places are relative to the picture, whose top left corner is at 208, 120.
    d.x0 = static_cast<s16>(at<u16>(worldmap_map_dot_positions + 4 * t) + 208);
    d.y0 = static_cast<s16>(at<u16>(worldmap_map_dot_positions + 4 * t + 2) + 120);
    return;
  }
  // One pixel stands for 315 world units across and 341 down. A saved place of 26240, 10752 gives
  // 83 + 207 = 290 and 31 + 119 = 150. The offsets are one less than the picture's corner, which
  // centres the 2 by 2 dot.
  d.x0 = static_cast<s16>(x / 315 + 207);
  d.y0 = static_cast<s16>(z / 341 + 119);
}

}  // namespace

extern "C" {

void worldmap_map_overlay_init() {
  const u32 quad = overlay_quad(0);
  textured(quad, 128, 128, 128, 256);
  POLY_FT4& p = folded<POLY_FT4>(quad);
  p.x0 = 208, p.y0 = 120;
  p.x1 = 311, p.y1 = 120;
  p.x2 = 208, p.y2 = 215;
  p.x3 = 311, p.y3 = 215;
  set_texture(p, 0, 128, 127, 255);
  // Copied only once the first quad is complete; the draw changes neither of them.
  at<POLY_FT4>(overlay_quad(1)) = p;
  // The markers are untextured and carry no page of their own, so this packet gives them their
  // blending: rate 1, which adds the colour to the picture.
  SetDrawTPage(worldmap_map_overlay_tpage, 1, 0, GetTPage(0, 1, 896, 256));
  for (s32 b = 0; b < 2; b++) {
    for (u32 k = 0; k < kMarkers; k++) {
      const u32 t = marker(b, k);
      POLY_G3& g = at<POLY_G3>(t);
      at<u8>(t + 3) = kTriangleLength;
      g.code = kGouraudTriangle;
      SetSemiTrans(t, 1);
      // One corner is red and the other two black. Black adds nothing when blended, so the marker
      // fades out toward them.
      g.r0 = 255, g.g0 = 64, g.b0 = 64;
      g.r1 = g.g1 = g.b1 = 0;
      g.r2 = g.g2 = g.b2 = 0;
    }
    for (u32 t = 0; t < kDots; t++) {
      const u32 tile = dot(b, t);
      TILE& d = at<TILE>(tile);
      at<u8>(tile + 3) = kTileLength;
      d.code = kTile;
      d.r0 = 128, d.g0 = 128, d.b0 = 16;
      d.w = 2, d.h = 2;
      qel_loop_poll();
    }
  }
}

void worldmap_footprints_alloc() {
  const u32 spots = heap_alloc(kSpotBytes, heap::kFirstFit);
  cell(worldmap_footprints) = spots;
  for (u32 k = 0; k < kSpots; k++) {
    WorldmapSpot& s = folded<WorldmapSpot>(spots + sizeof(WorldmapSpot) * k);
    s.x = s.tag = s.z = 0;
  }
  cell(worldmap_footprint_quads0) = heap_alloc(kQuadBufferBytes, heap::kFirstFit);
  cell(worldmap_footprint_quads1) = heap_alloc(kQuadBufferBytes, heap::kFirstFit);
  const u32 first = cell(worldmap_footprint_quads0);
  for (u32 k = 0; k < kSpots; k++) {
    const u32 quad = first + kPolyFt4Bytes * k;
    // The fixed fields are written for the first buffer only and copied to the second below.
    textured(quad, 64, 64, 72, 288);
    set_texture(folded<POLY_FT4>(quad), 128, 240, 143, 255);
    qel_loop_poll();
  }
  libc_memcpy(cell(worldmap_footprint_quads1), first, static_cast<s32>(kQuadBufferBytes));
  word(worldmap_footprint_count) = 0;
}

void worldmap_footprints_free() {
  heap_free(cell(worldmap_footprint_quads1));
  heap_free(cell(worldmap_footprint_quads0));
  heap_free(cell(worldmap_footprints));
}

void worldmap_footprints_draw() {
  s32& count = word(worldmap_footprint_count);
  // Holds the count to the 16 spots allocated: a count of 20 draws 16, a negative one none.
  const s32 spots = count < 0 ? 0 : count > static_cast<s32>(kSpots) ? kSpots : count;
  u32 quad =
      cell(display_buffer_index() == 0 ? worldmap_footprint_quads0 : worldmap_footprint_quads1);
  const u32 list = cell(worldmap_footprints);
  for (s32 k = 0; k < spots; k++) {
    qel_loop_poll();
    if (place_footprint(folded<WorldmapSpot>(list + sizeof(WorldmapSpot) * static_cast<u32>(k)),
                        quad)) {
      // Moves on only past a quad that was linked. A dropped spot's quad is overwritten by the
      // next one, so with the second of three spots dropped, quads 0 and 1 are used.
      quad += kPolyFt4Bytes;
    }
  }
  // The spots last one frame; whatever should still show must be queued again.
  count = 0;
}

void worldmap_map_overlay_draw() {
  // Returns before the source kind is changed, so there is nothing to restore.
  if (game_half(kMapHidden) != 0) return;
  s32& kind = at<s32>(gte::kSourceKind);
  const s32 saved_kind = kind;
  kind = kOverlayKind;
  // The camera's turn about the vertical is used as a turn about z, which rotates the markers flat
  // on the screen.
  SVECTOR angles{0, 0, at<SVECTOR>(worldmap_camera_angle).vy, 0};
  MATRIX m{};
  gpu_build_rotation_matrix(address_of(&angles), address_of(&m));
  const VECTOR& target = at<Camera>(worldmap_camera_follow_target).target;
  m.t[0] = (target.vx >> 12) / 315 + 48;
  // The projection adds the view's vertical centre, so it is taken off here to land at 120 plus
  // the scaled place.
  m.t[1] = (target.vz >> 12) / 341 - word(worldmap_view_center_y) + 120;
  // At a depth equal to the projection distance the perspective scale is 1, so marker units come
  // out as pixels.
  m.t[2] = word(worldmap_projection_distance);
  set_rotation(address_of(&m));
  qel_gte_SetTransMatrix(address_of(&m));
  const s32 b = display_buffer_index();
  const u32 entry = ot_entry(0);
  for (u32 k = 0; k < kMarkers; k++) {
    const u32 shape_at = worldmap_map_marker_triangles + 3 * sizeof(SVECTOR) * k;
    const u32 t = marker(b, k);
    s32 interpolation = 0, flag = 0;
    RotTransPers3(shape_at, shape_at + 8, shape_at + 16, t + 8, t + 16, t + 24,
                  address_of(&interpolation), address_of(&flag));
    // AddPrim() links at the head of the entry, so what is added last is drawn first: the picture,
    // the dots, the page packet and then the markers on top. The page packet must be added after
    // the markers to take effect before them.
    AddPrim(entry, t);
    qel_loop_poll();
  }
  AddPrim(entry, worldmap_map_overlay_tpage);
  const u32 mask = static_cast<u32>(game_half(kDotMask)) | static_cast<u32>(game_half(kDotMask + 2))
                                                               << 16;
  for (u32 t = 0; t < kDots; t++) {
    qel_loop_poll();
    // Bit t shows dot t. The first-entry value 0x7FFFFFF sets bits 0 to 26, which takes in the
    // three moving dots 24, 25 and 26.
    if ((mask >> t & 1) == 0) continue;
    place_dot(dot(b, t), t);
    AddPrim(entry, dot(b, t));
  }
  AddPrim(entry, overlay_quad(b));
  kind = saved_kind;
}

}  // extern "C"
