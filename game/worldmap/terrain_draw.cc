// The terrain's drawing: the 5 x 5 window of blocks round the camera classified against the
// view, block by block and quarter by quarter, then each visible quarter's 128 triangles built
// from its cells and handed to the triangle hook, into a fixed pool of 2,048 packets; and the
// culled quarters the widened view still sees, given to its reveal hook.
#include "gte/gte.h"
#include "hooks/reveals.h"
#include "hooks/scene.h"
#include "system/geometry.h"
#include "system/system.h"
#include "worldmap/saved_gte.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

// Four bytes of tag plus the seven words counted by the tag length: 4 + 7 * 4 = 32.
constexpr u32 kPacketBytes = 32;
constexpr u32 kPackets = 2048;
constexpr u32 kPoolBytes = kPackets * kPacketBytes;
// A cell calls the triangle hook twice, so at one packet a triangle a cell started at 2045 ends at
// 2047, inside the pool.
constexpr u32 kLastStart = 2045;  // a cell is started only while the count is at most this
constexpr u32 kTriangleTagLength = 7;
constexpr u8 kTexturedTriangle = 0x24;
// The GPU's texture blending treats 128 as neutral: the texel's colour comes through unchanged.
constexpr u8 kFullBrightness = 128;

constexpr s32 kWindow = 5;
constexpr s32 kWindowBlocks = 25;
constexpr s32 kQuarterUnits = 1024;
constexpr s32 kCellUnits = 128;
// Nine vertices a side close eight cells, and 8 * 128 = 1024 units, so neighbouring quarters meet
// on the same edge line.
constexpr s32 kQuarterSide = 9;
constexpr s32 kQuarterCells = 8;

// Scratchpad: the quarter's vertices and the four quarter origins.
constexpr u32 kVertices = 0x1F800000;        // SVECTOR[81]
// The 81 vertices of 8 bytes end at 0x1F800288, so filling them leaves the origins intact while
// the four quarters of a block are drawn.
constexpr u32 kQuarterOrigins = 0x1F800328;  // SVECTOR[4]
constexpr u32 kPaletteEntries = 64;
constexpr u32 kPageEntries = 7;

// The widened view's words.
constexpr u32 kProjectionError = 0x80000000;
constexpr s32 kRevealHalfSize = 1280;
constexpr s32 kPictureHeight = 216;

// Only kProjectionFailed changes the path here; after either of the others the cell's second
// triangle is still tried.
enum Triangle : u32 { kDrawn = 0, kNotDrawn = 1, kProjectionFailed = 2 };

// Indexed by 5 * row + column of the window: -1 is culled, 0 partly in view, 1 in view by the edge
// test.
s16& visible_block(s32 b) {
  return at<s16>(worldmap_terrain_visible_blocks + 2 * static_cast<u32>(b));
}
// Four entries a block at 4 * b + q. Bit 0 of q picks the half with the higher x, bit 1 the half
// with the lower z.
s16& quarter_visibility(s32 n) {
  return at<s16>(worldmap_terrain_quarter_visibility + 2 * static_cast<u32>(n));
}
u32 quarter_origin(s32 q) { return kQuarterOrigins + 8 * static_cast<u32>(q); }
u32& packet_count() { return cell(worldmap_terrain_packet_count); }

// The camera's place in its own block, in whole units.
s32 within_block(s32 v) { return (v >> 12) & (kBlockUnits - 1); }
// Columns run up in x and rows run down in z, hence the opposite signs. With the camera 300 units
// into its block on both axes, the window starts at x = -4396 and z = 4396.
s32 window_x0() { return -within_block(at<Camera>(worldmap_camera).target.vx) - 2 * kBlockUnits; }
s32 window_z0() { return within_block(at<Camera>(worldmap_camera).target.vz) + 2 * kBlockUnits; }

// The camera matrix composed with the terrain's own placement, loaded for the transforms.
void load_terrain_view() {
  MATRIX placement = at<MATRIX>(worldmap_terrain_matrix), out{};
  // The result goes to memory only; the two loads after it put it in the coprocessor, where
  // classification and drawing both rely on it.
  CompMatrix(worldmap_camera_matrix, address_of(&placement), address_of(&out));
  set_rotation(address_of(&out));
  qel_gte_SetTransMatrix(address_of(&out));
}

// Multiplied and added unsigned so that an overflow wraps instead of being undefined. The sign is
// meaningful only while the true sum fits 32 bits.
s32 dot(s32 a, s32 b, s32 c, s32 d) {
  return static_cast<s32>(static_cast<u32>(a) * static_cast<u32>(b) +
                          static_cast<u32>(c) * static_cast<u32>(d));
}

// Corners go in as near x and high z, far x and high z, near x and low z, far x and low z; the
// edge table in the classifier depends on this order. Window coordinates stay within about 6144
// either way, so the s16 casts lose nothing.
s32 classify_corners(s32 x0, s32 z0, s32 x1, s32 z1, s32 x2, s32 z2, s32 x3, s32 z3) {
  SVECTOR c[4] = {{static_cast<s16>(x0), 0, static_cast<s16>(z0), 0},
                  {static_cast<s16>(x1), 0, static_cast<s16>(z1), 0},
                  {static_cast<s16>(x2), 0, static_cast<s16>(z2), 0},
                  {static_cast<s16>(x3), 0, static_cast<s16>(z3), 0}};
  return worldmap_terrain_classify_quad(address_of(&c[0]), address_of(&c[1]), address_of(&c[2]),
                                        address_of(&c[3]));
}

// One vertex of a quarter: its place, and its height with the cell's ripple when it is water.
SVECTOR quarter_vertex(u32 cells, const SVECTOR& origin, s32 r, s32 k) {
  // The low byte is a signed height in steps of 8, giving -1024 to 1016. Row and column run to 8,
  // so a quarter's data must hold a ninth row and column for its far edge.
  const u32 c = folded<u32>(cells + kCellRowBytes * static_cast<u32>(r) + 4 * static_cast<u32>(k));
  s32 y = 8 * static_cast<s8>(c & 0xFF);
  if ((c >> 12) & 1) {
    const auto sine = [](s32 a) {
      return static_cast<s32>(at<s16>(geometry::rcossin_tbl + 4 * static_cast<u32>(a & 4095)));
    };
    // Sines peak at 4096, so the ripple reaches 2 * 4096 * 4096 >> 20 = 32 units. A phase step of
    // 512 a cell makes a full turn of 4096 over eight cells, so the ripple at vertex 8 equals that
    // at vertex 0 of the next quarter and water edges meet.
    y += (2 * sine(word(worldmap_wave_phase_z) + 512 * r) *
          sine(word(worldmap_wave_phase_x) + 512 * k)) >>
         20;
  }
  return {static_cast<s16>(origin.vx + kCellUnits * k), static_cast<s16>(y),
          static_cast<s16>(origin.vz - kCellUnits * r), 0};
}

// The texture corners of a cell (u low byte, v high byte) for V00, V01, V10, V11.
struct Corners {
  u32 v00, v01, v10, v11;
};
Corners texture_corners(u32 c) {
  // Each nibble picks a 16-texel tile, and adding 15 stays on its last texel. Column 3, row 2
  // gives u 48 to 63 and v 32 to 47, so the low corner packs to 0x2030 and the high one to 0x2F3F.
  const u32 u = 16 * ((c >> 16) & 15), v = 16 * ((c >> 20) & 15);
  const auto uv = [](u32 a, u32 b) { return (a & 0xFF) | (b & 0xFF) << 8; };
  const u32 lo_lo = uv(u, v), hi_lo = uv(u + 15, v), lo_hi = uv(u, v + 15),
            hi_hi = uv(u + 15, v + 15);
  // Bit 13 mirrors the tile in u and bit 14 in v; 3 does both, which is a half turn.
  switch ((c >> 13) & 3) {
    case 2:
      return {lo_hi, hi_hi, lo_lo, hi_lo};
    case 3:
      return {hi_hi, lo_hi, hi_lo, lo_lo};
    case 1:
      return {hi_lo, lo_lo, hi_hi, lo_hi};
    default:
      return {lo_lo, hi_lo, lo_hi, hi_hi};
  }
}

// Chooses the diagonal the two triangles share: V00 to V11 when set, V01 to V10 when clear. The
// vertex orders used for both cases keep the same winding, and the texture corners must be picked
// in the same order as the vertices.
bool split_set(u32 c) { return ((c >> 15) & 1) != 0; }

// Projects three vertices; false on the coprocessor's error flag.
bool project(u32 v0, u32 v1, u32 v2) {
  qel_gte_ldv3(v0, v1, v2);
  gte::control(gte::FLAG) = 0;
  qel_gte_rtpt();
  // Bit 31 sums up the error bits, among them divide overflow and screen coordinates out of range.
  // The next coprocessor operation rewrites the register, so it is read at once.
  return (static_cast<u32>(gte::control(gte::FLAG)) & kProjectionError) == 0;
}

// Takes the three screen points from the coprocessor's queue, oldest first, so it must follow the
// projection of that same triangle with no other projection between.
void reveal_projected(u32 c, u32 ot, u32 packet, u32 uv0, u32 uv1, u32 uv2) {
  qel_terrain_reveal(c, ot, packet, uv0, uv1, uv2, static_cast<u32>(gte::data(gte::SXY0)),
                     static_cast<u32>(gte::data(gte::SXY0 + 1)),
                     static_cast<u32>(gte::data(gte::SXY2)));
}

bool widened_words_set() {
  const WideViewSettings& w = scene::wide_view();
  return w.around != 0 && w.reach != 0;
}

// The culled quarters of the window that the widened view can see, handed to the reveal hook.
void reveal_culled_quarters(u32 ot, u32 packets) {
  // Without a reach there is nothing beyond the normal view to hand over, and the coprocessor is
  // left untouched.
  if (scene::wide_view().reach == 0 || scene::capturing()) return;
  SavedGte saved;
  save_gte(saved);
  SVECTOR local[kGridCells];
  const SVECTOR& camera_cell = camera_block_cell();
  const s32 bx = within_block(at<Camera>(worldmap_camera).target.vx);
  const s32 bz = within_block(at<Camera>(worldmap_camera).target.vz);
  // The count is not advanced here, so every revealed triangle of this call gets the same packet
  // address. With the pool full the first packet stands in, which keeps the address inside the
  // pool.
  const u32 packet = packets + kPacketBytes * (packet_count() < kPackets ? packet_count() : 0);
  for (s32 b = 0; b < kWindowBlocks; b++) {
    const s32 row = b / kWindow, column = b % kWindow;
    const bool block_culled = visible_block(b) == -1;
    bool any = block_culled;
    for (s32 q = 0; q < 4; q++) any = any || quarter_visibility(4 * b + q) == -1;
    if (!any) continue;
    // The 5 x 5 window sits inside the 9 x 9 grid from the camera's block cell: with that at 2, it
    // reads rows and columns 2 to 6.
    const s32 n = grid().cells[(camera_cell.vz + row) * kGridSide + camera_cell.vx + column];
    if (!in_block_table(n) || block_buffer(n) == 0) continue;
    for (s32 q = 0; q < 4; q++) {
      if (!block_culled && quarter_visibility(4 * b + q) != -1) continue;
      // The middle of the quarter relative to the camera. For row 2, column 2, quarter 3 and a
      // camera on its block's corner, x is 4096 + 1024 + 512 - 4096 = 1536 and z is -1536.
      SVECTOR centre{static_cast<s16>(kBlockUnits * column + kQuarterUnits * (q & 1) +
                                      kQuarterUnits / 2 - 2 * kBlockUnits - bx),
                     0,
                     static_cast<s16>(2 * kBlockUnits + bz - kBlockUnits * row -
                                      kQuarterUnits * (q >> 1) - kQuarterUnits / 2),
                     0};
      qel_gte_ldv0(address_of(&centre));
      qel_gte_rtps();
      // The newest recorded projection is taken as this centre's, so no other transform may come
      // between.
      const ProjectionEntry& seen = scene::projection(scene::projection_count() - 1);
      if (qel_present_square_visible(seen.view_x, seen.view_y, seen.view_z, kRevealHalfSize,
                                     kPictureHeight, 0, 0) == 0) {
        continue;
      }
      const u32 cells = block_buffer(n) + kQuarterBytes * static_cast<u32>(q);
      // Back from the centre to the low x, high z corner, the origin from which the drawing path
      // also builds its vertices.
      const SVECTOR origin{static_cast<s16>(centre.vx - kQuarterUnits / 2), 0,
                           static_cast<s16>(centre.vz + kQuarterUnits / 2), 0};
      for (s32 r = 0; r < kQuarterSide; r++)
        for (s32 k = 0; k < kQuarterSide; k++)
          local[kQuarterSide * r + k] = quarter_vertex(cells, origin, r, k);
      const bool flags = scene::wide_view().around != 0;
      for (s32 r = 0; r < kQuarterCells; r++) {
        for (s32 k = 0; k < kQuarterCells; k++) {
          const u32 c =
              folded<u32>(cells + kCellRowBytes * static_cast<u32>(r) + 4 * static_cast<u32>(k));
          const Corners t = texture_corners(c);
          const u32 v00 = address_of(&local[kQuarterSide * r + k]), v01 = v00 + 8,
                    v10 = v00 + 8 * kQuarterSide, v11 = v10 + 8;
          const bool split = split_set(c);
          // With the around word set, triangles go to the hook even when their projection fails.
          // Without it, a failed first triangle drops the second one too, as in the normal
          // drawing.
          if (!project(v00, split ? v11 : v01, v10) && !flags) continue;
          reveal_projected(c, ot, packet, t.v00, split ? t.v11 : t.v01, t.v10);
          if (!project(v01, v11, split ? v00 : v10) && !flags) continue;
          reveal_projected(c, ot, packet, t.v01, t.v11, split ? t.v00 : t.v10);
        }
      }
    }
  }
  restore_gte(saved);
}

}  // namespace

extern "C" {

void worldmap_terrain_alloc_packets() {
  const u32 first = heap_alloc(kPoolBytes, 1);
  display_buffer(0).packets = first;
  const u32 second = heap_alloc(kPoolBytes, 1);
  display_buffer(1).packets = second;
  // Fills in what is the same for every triangle: tag length, neutral colour and primitive code.
  // The rest of each packet is not set here.
  for (u32 n = 0; n < kPackets; n++) {
    const u32 p = first + kPacketBytes * n;
    folded<u8>(p + 3) = kTriangleTagLength;
    folded<u8>(p + 4) = kFullBrightness;
    folded<u8>(p + 5) = kFullBrightness;
    folded<u8>(p + 6) = kFullBrightness;
    folded<u8>(p + 7) = kTexturedTriangle;
  }
  for (u32 k = 0; k < kPoolBytes; k += 4) folded<u32>(second + k) = folded<u32>(first + k);
}

void worldmap_terrain_compute_cull_normals() {
  // Swapping the operands of a cross product turns the normal round. The classifier counts a
  // negative product as outside, so the order in each call decides which side is culled. The
  // normals must exist before blocks are classified.
  OuterProduct0(worldmap_terrain_cull_edge_0, worldmap_terrain_cull_axis_y,
                worldmap_terrain_cull_normal_0);
  OuterProduct0(worldmap_terrain_cull_axis_y, worldmap_terrain_cull_edge_1,
                worldmap_terrain_cull_normal_1);
  OuterProduct0(worldmap_terrain_cull_edge_2, worldmap_terrain_cull_axis_x,
                worldmap_terrain_cull_normal_2);
  OuterProduct0(worldmap_terrain_cull_axis_x, worldmap_terrain_cull_edge_3,
                worldmap_terrain_cull_normal_3);
}

// Returns -1 when all four corners lie outside one plane, 1 when no edge lies wholly outside any
// plane, and 0 otherwise. The terrain view must already be loaded, since the corners are
// transformed with whatever matrix the coprocessor holds.
s32 worldmap_terrain_classify_quad(u32 c0, u32 c1, u32 c2, u32 c3) {
  VECTOR v[4];
  const u32 corners[4] = {c0, c1, c2, c3};
  for (u32 i = 0; i < 4; i++) {
    qel_gte_ldv0(corners[i]);
    qel_gte_rt();
    qel_gte_stlvnl(address_of(&v[i]));
  }
  const u32 normals[4] = {worldmap_terrain_cull_normal_0, worldmap_terrain_cull_normal_1,
                          worldmap_terrain_cull_normal_2, worldmap_terrain_cull_normal_3};
  // The perimeter in order, 0 to 1 to 3 to 2 and back; corners 1 and 2 face each other across the
  // diagonal.
  constexpr u32 kEdges[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
  bool all_clear = true;
  for (u32 p = 0; p < 4; p++) {
    const VECTOR& n = at<VECTOR>(normals[p]);
    s32 d[4];
    for (u32 i = 0; i < 4; i++) {
      // The first two planes are tested in x and z, the last two in y and z. There is no distance
      // term, so each plane passes through the view's origin.
      d[i] = p < 2 ? dot(n.vx, v[i].vx, n.vz, v[i].vz) : dot(n.vy, v[i].vy, n.vz, v[i].vz);
    }
    u32 outside = 0;
    // An edge counts only when both its ends are outside. Corners 0 and 1 outside give one edge
    // and a result of 0; a single corner outside gives none, so the quad can still return 1.
    for (const auto& e : kEdges) outside += (d[e[0]] < 0 && d[e[1]] < 0) ? 1 : 0;
    if (outside == 4) return -1;
    all_clear = all_clear && outside == 0;
  }
  return all_clear ? 1 : 0;
}

// Fills both visibility tables that the drawing reads, so it has to run first for the same camera
// position.
void worldmap_terrain_classify_blocks() {
  load_terrain_view();
  const s32 x_start = window_x0();
  s32 z0 = window_z0();
  for (s32 w = 0; w < kWindow; w++, z0 -= kBlockUnits) {
    s32 x0 = x_start;
    for (s32 c = 0; c < kWindow; c++, x0 += kBlockUnits) {
      const s32 b = kWindow * w + c;
      const s32 whole =
          classify_corners(x0, z0, x0 + 2048, z0, x0, z0 - 2048, x0 + 2048, z0 - 2048);
      visible_block(b) = static_cast<s16>(whole);
      // A block wholly out or wholly in settles its quarters too; only a partly visible block pays
      // for four more tests.
      if (whole != 0) {
        for (s32 q = 0; q < 4; q++) quarter_visibility(4 * b + q) = static_cast<s16>(whole);
        continue;
      }
      const s32 mx = x0 + 1024, mz = z0 - 1024, ex = x0 + 2048, ez = z0 - 2048;
      quarter_visibility(4 * b) =
          static_cast<s16>(classify_corners(x0, z0, mx, z0, x0, mz, mx, mz));
      quarter_visibility(4 * b + 1) =
          static_cast<s16>(classify_corners(mx, z0, ex, z0, mx, mz, ex, mz));
      quarter_visibility(4 * b + 2) =
          static_cast<s16>(classify_corners(x0, mz, mx, mz, x0, ez, mx, ez));
      quarter_visibility(4 * b + 3) =
          static_cast<s16>(classify_corners(mx, mz, ex, mz, mx, ez, ex, ez));
    }
  }
  const VECTOR& target = at<Camera>(worldmap_camera).target;
  // Bit 22 of a 20.12 coordinate is the 1024 bit of its whole units, that is, which half of the
  // block the camera is in. At x 1500 and z 700 the variant is 1.
  const u32 variant =
      ((static_cast<u32>(target.vx) >> 22) & 1) + 2 * ((static_cast<u32>(target.vz) >> 22) & 1);
  // Each variant is a table of 100 s16 values, one a quarter, hence 200 bytes.
  const u32 table = worldmap_terrain_always_visible_quarters + 200 * variant;
  for (s32 n = 0; n < 4 * kWindowBlocks; n++) {
    // Since -1 has every bit set, a quarter culled above stays culled whatever the table holds,
    // and a table entry of -1 culls its quarter.
    quarter_visibility(n) =
        static_cast<s16>(quarter_visibility(n) | at<s16>(table + 2 * static_cast<u32>(n)));
  }
}

void worldmap_terrain_build_and_draw_quarter(u32 cells, u32 ot, u32 packet, u32 origin) {
  const SVECTOR o = folded<SVECTOR>(origin);
  for (s32 r = 0; r < kQuarterSide; r++)
    for (s32 k = 0; k < kQuarterSide; k++)
      at<SVECTOR>(kVertices + 8 * static_cast<u32>(kQuarterSide * r + k)) =
          quarter_vertex(cells, o, r, k);
  u32 next_packet = packet;
  u32 count = packet_count();
  // The hook gets the addresses of these two locals so it can move them on; the shared count is
  // written back only when the quarter ends.
  const u32 holder = address_of(&next_packet), counter = address_of(&count);
  for (s32 r = 0; r < kQuarterCells; r++) {
    for (s32 k = 0; k < kQuarterCells; k++) {
      // Stopping here still stores the count, so the quarters after this one stop at their first
      // cell as well.
      if (count > kLastStart) {
        packet_count() = count;
        return;
      }
      const u32 c =
          folded<u32>(cells + kCellRowBytes * static_cast<u32>(r) + 4 * static_cast<u32>(k));
      const Corners t = texture_corners(c);
      const u32 v00 = kVertices + 8 * static_cast<u32>(kQuarterSide * r + k), v01 = v00 + 8,
                v10 = v00 + 8 * kQuarterSide, v11 = v10 + 8;
      const bool split = split_set(c);
      qel_gte_ldv3(v00, split ? v11 : v01, v10);
      const u32 first =
          qel_terrain_triangle(c, ot, holder, counter, t.v00, split ? t.v11 : t.v01, t.v10);
      // A failed first triangle skips the second in the normal drawing. With both widened words
      // set, the second is projected here and handed to the reveal hook whether or not it fails
      // too, with the coprocessor's state kept around it.
      if (first == kProjectionFailed) {
        if (widened_words_set()) {
          SavedGte saved;
          save_gte(saved);
          project(v01, v11, split ? v00 : v10);
          reveal_projected(c, ot, next_packet, t.v01, t.v11, split ? t.v00 : t.v10);
          restore_gte(saved);
        }
        continue;
      }
      qel_gte_ldv3(v01, v11, split ? v00 : v10);
      qel_terrain_triangle(c, ot, holder, counter, t.v01, t.v11, split ? t.v00 : t.v10);
    }
  }
  packet_count() = count;
}

void worldmap_terrain_draw(u32 ot, u32 packets) {
  for (u32 k = 0; k < kPaletteEntries; k++)
    at<u16>(reveal::worldmap::kFogPalettes + 2 * k) = at<u16>(worldmap_terrain_cluts + 2 * k);
  for (u32 k = 0; k < kPageEntries; k++)
    at<u16>(reveal::worldmap::kGroundPages + 2 * k) = at<u16>(worldmap_terrain_tpages + 2 * k);
  load_terrain_view();
  // Origin 0 doubles as the running corner of the current block: x restarts on each row, z steps
  // down after it, and the other three origins are derived from it.
  SVECTOR& first = at<SVECTOR>(quarter_origin(0));
  const s32 x0 = window_x0();
  first.vz = static_cast<s16>(window_z0());
  // Reset once a frame's draw; each quarter then takes its first packet address from the count the
  // previous one left.
  packet_count() = 0;
  const SVECTOR& camera_cell = camera_block_cell();
  for (s32 w = 0; w < kWindow; w++) {
    first.vx = static_cast<s16>(x0);
    for (s32 c = 0; c < kWindow; c++) {
      const s32 b = kWindow * w + c;
      const s32 n = grid().cells[(camera_cell.vz + w) * kGridSide + camera_cell.vx + c];
      // A block number outside the table or a block without a buffer leaves a gap, but the corner
      // still moves on so later blocks keep their places.
      if (visible_block(b) != -1 && in_block_table(n) && block_buffer(n) != 0) {
        const u32 block = block_buffer(n);
        at<SVECTOR>(quarter_origin(1)) = {static_cast<s16>(first.vx + kQuarterUnits), 0, first.vz,
                                          0};
        at<SVECTOR>(quarter_origin(2)) = {first.vx, 0, static_cast<s16>(first.vz - kQuarterUnits),
                                          0};
        at<SVECTOR>(quarter_origin(3)) = {static_cast<s16>(first.vx + kQuarterUnits), 0,
                                          static_cast<s16>(first.vz - kQuarterUnits), 0};
        for (s32 q = 0; q < 4; q++) {
          if (quarter_visibility(4 * b + q) == -1) continue;
          worldmap_terrain_build_and_draw_quarter(block + kQuarterBytes * static_cast<u32>(q), ot,
                                                  packets + kPacketBytes * packet_count(),
                                                  quarter_origin(q));
        }
      }
      first.vx = static_cast<s16>(first.vx + kBlockUnits);
    }
    first.vz = static_cast<s16>(first.vz - kBlockUnits);
  }
  // Comes last because it takes its packet address from the final count.
  reveal_culled_quarters(ot, packets);
}

}  // extern "C"
