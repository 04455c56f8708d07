// The sky bands and the horizon strip: for seeded cameras, headings, buffers and depth shifts,
// every packet word and ordering-table entry the module leaves equals a host model's, written
// from the rules with the geometry coprocessor's host reference (the heading turn, the composed
// view, the two projections a quad takes, the scroll, the links in their order); the heading's
// scroll at its edges, the failing projections, a band missing for one frame, a depth past the
// table's end; and one frame of sky, horizon and screen fade drawn by the GPU device against
// its golden picture.
#include <filesystem>
#include <map>
#include <random>

#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/worldmap/sky_tables.h"
#include "qel_toolkit_testkit/golden.h"
#include "tests/gear_model/gear_model/gear_model_host_gte.h"
#include "tests/worldmap/shared/worldmap_area_ids.h"
#include "worldmap_display_fixture.h"

namespace worldmap_display_test {
namespace worldmap_sky_test {
namespace {

using gear_model_test::HostGte;
using gear_model_test::HostMatrix;
constexpr u32 kEntries = 1024;
constexpr u32 kBandBytes = 36, kQuadBytes = 40, kWindowBytes = 12;

u32 band_packet(u32 b, u32 buffer) { return kSkyBands + 72 * b + kBandBytes * buffer; }
u32 horizon_quad(u32 j, u32 buffer) { return kHorizonQuads + 80 * j + kQuadBytes * buffer; }
u32 horizon_window(u32 n) { return kHorizonWindows + kWindowBytes * n; }

// A rotation about y by the heading, the translation zero: the library's y-x-z rotation of
// the angles (0, heading, 0), its sine and cosine from the executable's table.
HostMatrix heading_turn(s16 heading) {
  const u32 index = static_cast<u32>(heading < 0 ? -heading : heading) & 0xFFF;
  const s32 s = heading < 0 ? -qel_testkit::geometry_tables::sine(index)
                            : qel_testkit::geometry_tables::sine(index);
  const s32 c = qel_testkit::geometry_tables::cosine(index);
  constexpr s32 sx = 0, cx = 4096, sz = 0, cz = 4096;
  const s32 sxsy = (sx * s) >> 12, sxcy = (sx * c) >> 12;
  HostMatrix m;
  m.m = {static_cast<s16>(((cz * c) >> 12) + ((sz * sxsy) >> 12)),
         static_cast<s16>(((sxsy * cz) >> 12) - ((sz * c) >> 12)),
         static_cast<s16>((cx * s) >> 12),
         static_cast<s16>((cx * sz) >> 12),
         static_cast<s16>((cx * cz) >> 12),
         static_cast<s16>(-sx),
         static_cast<s16>(((sxcy * sz) >> 12) - ((cz * s) >> 12)),
         static_cast<s16>(((sz * s) >> 12) + ((cz * sxcy) >> 12)),
         static_cast<s16>((cx * c) >> 12)};
  return m;
}

// One quad's four corners through the loaded view: the first three together, then the fourth;
// the flag of both steps, the fourth corner's depth / 4.
struct Projected {
  std::array<u32, 4> points;
  u32 flag;
  s32 depth;
};
Projected project(HostGte& g, const kit::QuadCorners& c) {
  Projected p{};
  for (u32 v = 0; v < 3; ++v) g.set_v(v, c[v].x, c[v].y, c[v].z);
  g.run(0x00080030);
  p.flag = g.flag();
  for (u32 v = 0; v < 3; ++v) p.points[v] = g.st.regs[12 + v];
  g.set_v(0, c[3].x, c[3].y, c[3].z);
  g.run(0x00080001);
  p.flag |= g.flag();
  p.points[3] = g.st.regs[14];
  p.depth = static_cast<s32>(g.st.regs[19] / 4);
  return p;
}

// A reversed table with primitives added at the head of their entries.
struct HostTable {
  explicit HostTable(u32 at) : base(at), entries(kEntries) {
    for (u32 k = 1; k < kEntries; ++k) entries[k] = (base + 4 * (k - 1)) & kLink;
    entries[0] = kOtEnd & kLink;
  }
  void add(u32 k, u32 packet, u32 length) {
    tags[packet] = length << 24 | (entries[k] & kLink);
    entries[k] = (entries[k] & 0xFF000000) | (packet & kLink);
  }
  u32 base;
  std::vector<u32> entries;
  std::map<u32, u32> tags;
};

struct View {
  HostMatrix camera;
  s16 heading;
  u32 buffer;
  u32 shift;
};

// The frame's sky and horizon as the rules give them, into the table.
struct HostFrame {
  std::array<Projected, 4> bands;
  std::array<Projected, 2> horizon;
  u8 scroll;
};

HostFrame model(const View& v, const std::array<u32, 32>& control, const kit::SkyTables& corners,
                HostTable& t) {
  HostGte g;
  for (u32 r = 0; r < 32; ++r) g.set_control(r, control[r]);
  const HostMatrix view = g.compose(v.camera, heading_turn(v.heading));
  g.load(view);
  HostFrame f{};
  const auto entry = [&](s32 depth) -> std::optional<u32> {
    const u32 k = static_cast<u32>(depth >> (v.shift & 31));
    return k < kEntries ? std::optional(k) : std::nullopt;
  };
  for (u32 b = 0; b < 4; ++b) {
    f.bands[b] = project(g, corners.bands[b]);
    const auto k = entry(f.bands[b].depth);
    if (static_cast<s32>(f.bands[b].flag) >= 0 && k) t.add(*k, band_packet(b, v.buffer), 8);
  }
  f.scroll = static_cast<u8>((static_cast<u16>(v.heading) >> 2) & 127);
  f.horizon[0] = project(g, corners.horizon[0]);
  f.horizon[1] = project(g, corners.horizon[1]);
  // The second quad's flag and depth decide: the first's flag word is overwritten.
  const auto k = entry(f.horizon[1].depth);
  if (static_cast<s32>(f.horizon[1].flag) >= 0 && k) {
    t.add(*k, horizon_window(1), 2);
    t.add(*k, horizon_quad(0, v.buffer), 9);
    t.add(*k, horizon_quad(1, v.buffer), 9);
    t.add(*k, horizon_window(0), 2);
  }
  return f;
}

class WorldmapSky : public WorldmapDisplayTest {
 protected:
  void SetUp() override {
    WorldmapDisplayTest::SetUp();
    set(L::kLoopResult, 0);
    run(kInitDisplay);
    run(kSkyInit);
    run(kHorizonInit);
  }

  void place(const View& v) {
    write_matrix(kCameraMatrix, v.camera);
    set_half(kCameraAngle + 2, static_cast<u16>(v.heading));
    set(kDisplayBufferIndex, v.buffer);
    set(kCurrentDisplayBuffer, buffer(v.buffer));
    set(kOtDepthShift, v.shift);
  }
  void write_matrix(u32 at, const HostMatrix& m) {
    Bytes b;
    for (const s16 e : m.m)
      b.insert(b.end(), {static_cast<u8>(e), static_cast<u8>(static_cast<u16>(e) >> 8)});
    b.insert(b.end(), {0, 0});
    for (const s32 t : m.t) {
      for (u32 k = 0; k < 4; ++k) b.push_back(static_cast<u8>(static_cast<u32>(t) >> (8 * k)));
    }
    write(at, b);
  }
  std::array<u32, 32> control() {
    std::array<u32, 32> c{};
    for (u32 r = 0; r < 32; ++r) c[r] = word(kGteControl + 4 * r);
    return c;
  }
  void write_corners(u32 at, const kit::QuadCorners& q) {
    Bytes b;
    for (const kit::Corner& c : q) {
      for (const s16 h : {c.x, c.y, c.z, s16{0}})
        b.insert(b.end(), {static_cast<u8>(h), static_cast<u8>(static_cast<u16>(h) >> 8)});
    }
    write(at, b);
  }
  void write_tables(const kit::SkyTables& t) {
    for (u32 b = 0; b < 4; ++b) write_corners(kit::SkyTables::kSkyBandCorners + 32 * b, t.bands[b]);
    for (u32 j = 0; j < 2; ++j)
      write_corners(kit::SkyTables::kHorizonCorners + 32 * j, t.horizon[j]);
  }
  // The table cleared, the sky and the horizon drawn.
  void draw() {
    run(kClearTable);
    run(kSkyDraw);
    run(kHorizonDraw);
  }
  std::vector<u32> entries(u32 ot) {
    std::vector<u32> out(kEntries);
    for (u32 k = 0; k < kEntries; ++k) out[k] = word(ot + 4 * k);
    return out;
  }
  // Every entry whose chain is not empty, with its chain.
  std::map<u32, std::vector<u32>> links(u32 ot) {
    std::map<u32, std::vector<u32>> out;
    for (u32 k = 0; k < kEntries; ++k) {
      auto chain = entry_chain(ot, k);
      if (!chain.empty()) out[k] = std::move(chain);
    }
    return out;
  }

  // The packets a frame writes, as the model says; a tag the frame does not link stays.
  Bytes band_bytes(u32 b, const View& v, const Projected& p, const HostTable& t) {
    Bytes out = bytes(band_packet(b, v.buffer), kBandBytes);
    set_tag(out, band_packet(b, v.buffer), t);
    for (u32 c = 0; c < 4; ++c) put_word(out, 8 + 8 * c, p.points[c]);
    return out;
  }
  Bytes quad_bytes(u32 j, const View& v, const HostFrame& f, const HostTable& t) {
    Bytes out = bytes(horizon_quad(j, v.buffer), kQuadBytes);
    set_tag(out, horizon_quad(j, v.buffer), t);
    const u8 uv[4][2] = {{f.scroll, 0},
                         {static_cast<u8>(f.scroll + 128), 0},
                         {f.scroll, 63},
                         {static_cast<u8>(f.scroll + 128), 63}};
    for (u32 c = 0; c < 4; ++c) {
      put_word(out, 8 + 8 * c, f.horizon[j].points[c]);
      out[12 + 8 * c] = uv[c][0];
      out[13 + 8 * c] = uv[c][1];
    }
    return out;
  }
  static void put_word(Bytes& b, u32 at, u32 v) {
    for (u32 k = 0; k < 4; ++k) b[at + k] = static_cast<u8>(v >> (8 * k));
  }
  static void set_tag(Bytes& b, u32 packet, const HostTable& t) {
    if (const auto it = t.tags.find(packet); it != t.tags.end()) put_word(b, 0, it->second);
  }
};

// The prepared packets: the bands' colours, the horizon's texture and blend, the two windows.
TEST_F(WorldmapSky, TheInitsPrepareEveryBandQuadAndWindowOfBothBuffers) {
  const u8 colours[4][2][3] = {{{112, 122, 255}, {224, 245, 255}},
                               {{69, 55, 192}, {112, 122, 255}},
                               {{69, 55, 192}, {69, 55, 192}},
                               {{69, 55, 192}, {69, 55, 192}}};
  for (u32 b = 0; b < 4; ++b) {
    for (u32 d = 0; d < 2; ++d) {
      const u32 p = band_packet(b, d);
      EXPECT_EQ(byte(p + 3), 8) << b << d;
      EXPECT_EQ(byte(p + 7), 0x38) << b << d;
      for (u32 v = 0; v < 4; ++v) {
        const auto* c = colours[b][v / 2];
        EXPECT_EQ(bytes(p + 4 + 8 * v, 3), (Bytes{c[0], c[1], c[2]})) << b << d << v;
      }
    }
  }
  for (u32 j = 0; j < 2; ++j) {
    for (u32 d = 0; d < 2; ++d) {
      const u32 q = horizon_quad(j, d);
      EXPECT_EQ(bytes(q + 3, 5), (Bytes{9, 48, 48, 48, 0x2E})) << j << d;
      EXPECT_EQ(half(q + 14), 510 << 6 | 272 >> 4) << j << d;
      EXPECT_EQ(half(q + 22), 1 << 5 | 0x10 | 896 >> 6) << j << d;
      const u8 uv[4][2] = {{0, 0}, {255, 0}, {0, 63}, {255, 63}};
      for (u32 v = 0; v < 4; ++v)
        EXPECT_EQ(bytes(q + 12 + 8 * v, 2), (Bytes{uv[v][0], uv[v][1]})) << j << d << v;
    }
  }
  EXPECT_EQ(byte(horizon_window(0) + 3), 2);
  EXPECT_EQ(word(horizon_window(0) + 4), 0xE2000010u) << "u modulo 128";
  EXPECT_EQ(word(horizon_window(0) + 8), 0u);
  EXPECT_EQ(byte(horizon_window(1) + 3), 2);
  EXPECT_EQ(word(horizon_window(1) + 4), 0xE2000000u) << "no window";
}

TEST_F(WorldmapSky, SeededCamerasGiveTheModelsPacketsAndLinks) {
  std::mt19937 random(140);
  const auto uniform = [&](s32 lo, s32 hi) {
    return std::uniform_int_distribution<s32>(lo, hi)(random);
  };
  const kit::SkyTables& corners = kit::sky_tables();
  u32 bands_linked = 0, bands_left = 0, horizons_linked = 0, horizons_left = 0;
  for (u32 n = 0; n < 300; ++n) {
    SCOPED_TRACE(n);
    // A camera that looks about along its heading, pitched, rolled a little, moved about.
    const double heading = uniform(-4096, 4096), pitch = uniform(-700, 700),
                 roll = uniform(-150, 150);
    const auto rad = [](double a) { return a * 2 * 3.14159265358979 / 4096; };
    const double cy = std::cos(rad(-heading)), sy = std::sin(rad(-heading)),
                 cx = std::cos(rad(pitch)), sx = std::sin(rad(pitch)), cz = std::cos(rad(roll)),
                 sz = std::sin(rad(roll));
    // Rz · Rx · Ry
    const double r[9] = {cz * cy - sz * sx * sy,
                         -sz * cx,
                         cz * sy + sz * sx * cy,
                         sz * cy + cz * sx * sy,
                         cz * cx,
                         sz * sy - cz * sx * cy,
                         -cx * sy,
                         sx,
                         cx * cy};
    View v{};
    for (u32 i = 0; i < 9; ++i) v.camera.m[i] = static_cast<s16>(std::lround(4096 * r[i]));
    v.camera.t = {uniform(-1500, 1500), uniform(-600, 600), uniform(-1500, 2500)};
    v.heading = static_cast<s16>(heading + uniform(-40, 40));
    v.buffer = static_cast<u32>(uniform(0, 1));
    v.shift = n % 5 == 0 ? static_cast<u32>(uniform(0, 1)) : 2;
    place(v);
    const auto others = [&] {
      Bytes out;
      for (u32 b = 0; b < 4; ++b) {
        const Bytes p = bytes(band_packet(b, 1 - v.buffer), kBandBytes);
        out.insert(out.end(), p.begin(), p.end());
      }
      for (u32 j = 0; j < 2; ++j) {
        const Bytes p = bytes(horizon_quad(j, 1 - v.buffer), kQuadBytes);
        out.insert(out.end(), p.begin(), p.end());
      }
      return out;
    };
    const Bytes other_before = others();
    const std::array<u32, 32> c = control();
    HostTable t(table(v.buffer));
    const HostFrame f = model(v, c, corners, t);
    std::array<Bytes, 4> bands;
    for (u32 b = 0; b < 4; ++b) bands[b] = band_bytes(b, v, f.bands[b], t);
    std::array<Bytes, 2> quads = {quad_bytes(0, v, f, t), quad_bytes(1, v, f, t)};
    std::array<Bytes, 2> windows = {bytes(horizon_window(0), kWindowBytes),
                                    bytes(horizon_window(1), kWindowBytes)};
    for (u32 w = 0; w < 2; ++w) set_tag(windows[w], horizon_window(w), t);

    draw();
    EXPECT_EQ(entries(table(v.buffer)), t.entries);
    for (u32 b = 0; b < 4; ++b)
      EXPECT_EQ(bytes(band_packet(b, v.buffer), kBandBytes), bands[b]) << "band " << b;
    for (u32 j = 0; j < 2; ++j)
      EXPECT_EQ(bytes(horizon_quad(j, v.buffer), kQuadBytes), quads[j]) << "quad " << j;
    for (u32 w = 0; w < 2; ++w)
      EXPECT_EQ(bytes(horizon_window(w), kWindowBytes), windows[w]) << "window " << w;
    // The other buffer's packets are not touched.
    EXPECT_EQ(others(), other_before);
    for (u32 b = 0; b < 4; ++b)
      (t.tags.contains(band_packet(b, v.buffer)) ? bands_linked : bands_left)++;
    (t.tags.contains(horizon_window(0)) ? horizons_linked : horizons_left)++;
  }
  // The seeds reach both sides of every decision.
  EXPECT_GT(bands_linked, 300u);
  EXPECT_GT(bands_left, 60u);
  EXPECT_GT(horizons_linked, 100u);
  EXPECT_GT(horizons_left, 20u);
}

TEST_F(WorldmapSky, TheHorizonScrollsAQuarterTexelPerHeadingUnitRoundEveryEighthTurn) {
  const struct {
    s16 heading;
    u8 scroll;
  } cases[] = {{0, 0}, {512, 0}, {4, 1}, {-4, 127}, {-3, 127}, {3, 0}, {508, 127}};
  View v{};
  v.camera.m = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  v.shift = 2;
  for (const auto& c : cases) {
    for (const u32 buffer : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << c.heading << " in buffer " << buffer);
      v.heading = c.heading;
      v.buffer = buffer;
      place(v);
      draw();
      for (u32 j = 0; j < 2; ++j) {
        const u32 q = horizon_quad(j, buffer);
        const u8 right = static_cast<u8>(c.scroll + 128);
        EXPECT_EQ(bytes(q + 12, 2), (Bytes{c.scroll, 0}));
        EXPECT_EQ(bytes(q + 20, 2), (Bytes{right, 0}));
        EXPECT_EQ(bytes(q + 28, 2), (Bytes{c.scroll, 63}));
        EXPECT_EQ(bytes(q + 36, 2), (Bytes{right, 63}));
      }
    }
  }
}

// Corners behind the camera fail to project.
kit::QuadCorners behind(kit::QuadCorners q) {
  for (kit::Corner& c : q) c.z = static_cast<s16>(-c.z);
  return q;
}

TEST_F(WorldmapSky, OnlyTheSecondHorizonQuadsProjectionDecidesTheLink) {
  View v{};
  v.camera.m = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  v.shift = 2;
  place(v);
  kit::SkyTables t = kit::sky_tables();
  const std::array<u32, 4> in_order = {horizon_window(0), horizon_quad(1, 0), horizon_quad(0, 0),
                                       horizon_window(1)};

  t.horizon[0] = behind(kit::sky_tables().horizon[0]);
  write_tables(t);
  HostTable host(table(0));
  const HostFrame f = model(v, control(), t, host);
  ASSERT_LT(static_cast<s32>(f.horizon[0].flag), 0);
  draw();
  const auto linked = links(table(0));
  const u32 k = static_cast<u32>(f.horizon[1].depth >> 2);
  ASSERT_TRUE(linked.contains(k));
  EXPECT_EQ(linked.at(k), (std::vector<u32>(in_order.begin(), in_order.end())))
      << "drawn: set, quad 1, quad 0, clear";
  for (u32 c = 0; c < 4; ++c)
    EXPECT_EQ(word(horizon_quad(0, 0) + 8 + 8 * c), f.horizon[0].points[c])
        << "as the coprocessor left them";

  t.horizon[0] = kit::sky_tables().horizon[0];
  t.horizon[1] = behind(kit::sky_tables().horizon[1]);
  write_tables(t);
  draw();
  for (const auto& [entry, chain] : links(table(0))) {
    for (const u32 p : in_order)
      EXPECT_EQ(std::count(chain.begin(), chain.end(), p), 0) << "entry " << entry;
  }
}

TEST_F(WorldmapSky, ABandWhoseProjectionFailsIsMissingFromThatFrameOnly) {
  // Band 2 nearer than the others, and narrower to stay inside the screen's range: a camera
  // moved past it sees it behind.
  kit::SkyTables t = kit::sky_tables();
  for (kit::Corner& c : t.bands[2]) c.x = static_cast<s16>(c.x / 4), c.z = 1000;
  write_tables(t);
  View v{};
  v.camera.m = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  v.shift = 2;
  const auto linked_bands = [&] {
    std::vector<u32> out;
    for (const auto& [entry, chain] : links(table(0))) {
      for (u32 b = 0; b < 4; ++b) {
        if (std::count(chain.begin(), chain.end(), band_packet(b, 0))) out.push_back(b);
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  v.camera.t = {0, 0, -1500};
  place(v);
  draw();
  EXPECT_EQ(linked_bands(), (std::vector<u32>{0, 1, 3}));
  v.camera.t = {0, 0, 0};
  place(v);
  draw();
  EXPECT_EQ(linked_bands(), (std::vector<u32>{0, 1, 2, 3}));
}

TEST_F(WorldmapSky, ADepthPastTheTablesEndLinksNothingAndWritesNothingBeyondIt) {
  // With no shift a depth of 1,024 or more names no entry; the second table lies right after.
  View v{};
  v.camera.m = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  v.camera.t = {0, 0, 1500};  // the bands 5,000 units ahead (depth 1,250), the strip 4,500
  v.shift = 0;
  place(v);
  const Bytes after = bytes(table(1), kTableBytes);
  draw();
  EXPECT_TRUE(links(table(0)).empty());
  EXPECT_EQ(bytes(table(1), kTableBytes), after);
  v.shift = 1;
  place(v);
  draw();
  EXPECT_EQ(links(table(0)).size(), 2u) << "the bands' entry and the strip's";
}

// One frame as the open map draws it: sky, horizon and the screen fade's quad over them, drawn
// by the GPU device into buffer 0 and shown, against the golden picture.
TEST_F(WorldmapSky, AFrameOfSkyHorizonAndFadeDrawsItsGoldenPicture) {
  run(worldmap_area_test::kSelectArea, 0);
  run(worldmap_disc_test::kSyncReadsEntry, 0);
  run(worldmap_area_test::kReadAreaFiles);
  run(worldmap_disc_test::kSyncReadsEntry, 0);
  run(worldmap_disc_test::kUploadAreaImage);
  write(kActorTable, Bytes(128, 0));
  set(kFadeRate, 2);
  set(kFadeStep, 40);
  run(kFadeStart, 0);
  set(kActorTable + 80, 60);  // a fade from black well under way
  // The camera pitched a little and turned by its heading, as the camera routines build it.
  View v{};
  v.heading = 300;
  const double pitch = 0.05, yaw = -v.heading * 2 * 3.14159265358979 / 4096;
  const double r[9] = {std::cos(yaw),
                       0,
                       std::sin(yaw),
                       std::sin(pitch) * std::sin(yaw),
                       std::cos(pitch),
                       -std::sin(pitch) * std::cos(yaw),
                       -std::cos(pitch) * std::sin(yaw),
                       std::sin(pitch),
                       std::cos(pitch) * std::cos(yaw)};
  for (u32 i = 0; i < 9; ++i) v.camera.m[i] = static_cast<s16>(std::lround(4096 * r[i]));
  v.camera.t = {0, 150, 0};
  v.shift = 2;
  place(v);
  run(kClearTable);
  run(kFrameLayers, 1);
  run(kDrawBuffer, 0);
  run(kShow, 1);
  const auto shown = world.disc.host.gpu.display_rgba8();
  const qel_toolkit::Frame frame{shown.width, shown.height, shown.pixels};
  const auto matched = qel_toolkit_testkit::match_golden(
      frame, std::filesystem::path(QEL_WORLDMAP_GOLDEN_DIR) / "worldmap_sky_frame.png",
      ::testing::TempDir(), {.channel = 0, .differing = 0});
  EXPECT_TRUE(matched) << (matched ? "" : matched.error().message);
}

}  // namespace
}  // namespace worldmap_sky_test
}  // namespace worldmap_display_test
