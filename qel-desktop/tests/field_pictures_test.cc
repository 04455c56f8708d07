// The slice's fields as the desktop's enhanced view shows them, beside the console's picture of
// the same frame: at the console's limits the view's picture is the console's, and under the
// default profile every actor and the floor still show where the console shows them; map 1
// stands as the headset's diorama on its table. The host in the suite's process plays the
// synthetic disc with the slice's route held on its pad.
// QEL_UPDATE_GOLDEN=1 writes the goldens (golden/field).

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "host_fixture.h"
#include "qel_disc/known_discs.h"
#include "qel_formats/png.h"
#include "qel_host/readback.h"
#include "qel_render/enhanced/diorama/diorama.h"
#include "qel_render/enhanced/diorama/scene.h"
#include "qel_render/enhanced/diorama/steps.h"
#include "qel_render/enhanced/pipelines.h"
#include "qel_render/gpu.h"
#include "qel_testkit/slice/scenery.h"
#include "view_pictures.h"

namespace qel_desktop::testing {
namespace {

namespace graphics = qel_settings::graphics;
namespace slice = qel_testkit::slice;

const fs::path kDisc = fs::path(QEL_SYNTHETIC_DISC_DIR) / "tessalune.chd";
const fs::path kGoldens = QEL_DESKTOP_FIELD_GOLDEN;

// Frames of the route: map 1 settled after the party entered, and map 2 after the party went
// through the door, the keeper and the gate standing.
constexpr std::uint64_t kMapOne = 925;
constexpr std::uint64_t kMapTwo = 1575;
// Before map 1's files load, at the end of the opening movie.
constexpr std::uint64_t kMapOneLoads = 760;

// Within a 5-bit step of a 15-bit colour in each channel: the console's dithering moves a
// pixel by a step, and the view rounds its eight bits to the nearest step.
bool near(const std::uint8_t* p, std::uint16_t colour) {
  for (int k = 0; k < 3; k++) {
    const int step = (p[k] * 31 + 127) / 255, wanted = colour >> (5 * k) & 31;
    if (std::abs(step - wanted) > 1) return false;
  }
  return true;
}

// The slice's route as far as map 2: left to the talker, the pages of its words, then right
// and up through the door.
qel_core::json::Value route() {
  const auto pad = [](std::uint64_t frame, std::vector<std::string> buttons) {
    qel_core::json::Value names = qel_core::json::Value::array();
    for (const std::string& b : buttons) names.push_back(b);
    return qel_core::json::Value::array({frame, {{"cmd", "pad"}, {"buttons", names}}});
  };
  qel_core::json::Value commands = qel_core::json::Value::array();
  commands.push_back(pad(932, {"left"}));
  commands.push_back(pad(962, {}));
  for (const std::uint64_t at : {972, 1052, 1132, 1212, 1292}) {
    commands.push_back(pad(at, {"cross"}));
    commands.push_back(pad(at + 4, {}));
  }
  commands.push_back(pad(1362, {"right"}));
  commands.push_back(pad(1384, {"up"}));
  commands.push_back(pad(1462, {}));
  return {{"commands", commands}};
}

class FieldPictures : public HostTest {
 protected:
  ::testing::AssertionResult use(graphics::Renderer renderer, graphics::GraphicsProfile profile) {
    graphics::Graphics g;
    g.renderer = renderer;
    g.profile = profile;
    // The scale the window asks for, which Auto would not take on the suite's software device.
    g.internal_scale = 4;
    const auto applied =
        settings_->apply(qel_settings::SettingChange{qel_settings::SettingChange::Graphics{g}});
    if (!applied) return ::testing::AssertionFailure() << applied.error().message();
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult start() {
    qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
    Options options;
    options.disc = kDisc;
    if (auto made = make_host(options); !made) return made;
    if (auto scheduled = host_->game()->schedule(route()); !scheduled)
      return ::testing::AssertionFailure() << scheduled.error();
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult run_to(std::uint64_t frame) {
    while (frames() < frame)
      if (auto ran = frame_after_a_period(); !ran) return ran;
    return ::testing::AssertionSuccess();
  }

  Picture console() { return console_picture(*host_); }
  qel_render::enhanced::view::GameView& view() { return enhanced_view(*host_); }
  Picture presented() { return presented_picture(*host_); }

  // Of the console's pixels near the colour, how many the view shows near it too, at the middle
  // of the pixel's place in its picture (scale s, the margin m native columns on each side).
  struct Kept {
    std::size_t console = 0, kept = 0;
  };
  // Only pixels inside the colour's areas count, their eight neighbours near it too: edges move
  // with the view's precise positions, and a dithered pixel of one colour may come near another
  // (the floor's seam near the talker's body) but never a whole block of them.
  static Kept kept(const Picture& console, const Picture& view, std::uint32_t s, std::uint32_t m,
                   std::uint16_t colour) {
    const auto inside = [&](std::uint32_t x, std::uint32_t y) {
      for (std::uint32_t j = y - 1; j <= y + 1; j++)
        for (std::uint32_t i = x - 1; i <= x + 1; i++)
          if (!near(console.at(i, j), colour)) return false;
      return true;
    };
    Kept k;
    for (std::uint32_t y = 1; y + 1 < console.height; y++)
      for (std::uint32_t x = 1; x + 1 < console.width; x++) {
        if (!inside(x, y)) continue;
        k.console++;
        const std::uint32_t vx = (x + m) * s + s / 2, vy = y * s + s / 2;
        if (vx < view.width && vy < view.height) k.kept += near(view.at(vx, vy), colour);
      }
    return k;
  }

  void expect_golden(const std::string& name, const Picture& p) {
    const fs::path golden = kGoldens / (name + ".png");
    if (std::getenv("QEL_UPDATE_GOLDEN")) {
      fs::create_directories(kGoldens);
      ASSERT_TRUE(qel_formats::write_png(golden, p.width, p.height, p.rgba));
      return;
    }
    const auto want = read_png(golden);
    ASSERT_TRUE(want) << golden;
    bool same = want->width == p.width && want->height == p.height;
    std::size_t off = 0;
    if (same) {
      // Lavapipe's rounding of a few edge pixels aside: channels within 2, one pixel in 1,000.
      for (std::size_t i = 0; i < p.rgba.size(); i += 4)
        off += std::abs(p.rgba[i] - want->rgba[i]) > 2 ||
               std::abs(p.rgba[i + 1] - want->rgba[i + 1]) > 2 ||
               std::abs(p.rgba[i + 2] - want->rgba[i + 2]) > 2;
      same = off * 1000 <= std::size_t{p.width} * p.height;
    }
    if (!same) {
      const fs::path actual = root_.path() / (name + ".actual.png");
      (void)qel_formats::write_png(actual, p.width, p.height, p.rgba);
      ADD_FAILURE() << name << " differs from its golden in " << off
                    << " pixels; the picture: " << actual;
    }
  }

  // The console's picture and the view's at the frame, the view at the console's limits.
  void expect_the_consoles_at_the_limits(const std::string& name) {
    const Picture shown = console(), drawn = presented();
    EXPECT_TRUE(the_consoles_at_the_limits(shown, drawn)) << name;
    expect_golden(name + "_console", shown);
  }

  // Each figure and floor tone the console shows is kept where the console shows it.
  void expect_everything_kept(const std::string& name, const std::vector<std::uint16_t>& colours) {
    const auto& frame = view().frame().renderer;
    // Drawn from the frame's trace at a scale above the console's.
    ASSERT_GT(frame.passes, 0u);
    ASSERT_GT(frame.scale, 1u);
    const Picture shown = console(), drawn = presented();
    ASSERT_GT(drawn.width, shown.width);
    for (const std::uint16_t colour : colours) {
      SCOPED_TRACE(name + ": colour " + std::to_string(colour));
      const Kept k = kept(shown, drawn, frame.scale, frame.margin, colour);
      EXPECT_GT(k.console, 40u) << "the console shows it";
      EXPECT_GE(k.kept * 10, k.console * 9) << k.kept << " of " << k.console;
    }
    expect_golden(name + "_enhanced", drawn);
  }
};

TEST_F(FieldPictures, MapOneAtTheConsolesLimitsIsTheConsolesPicture) {
  // The view draws from the first frame on, through the map's loads.
  ASSERT_TRUE(use(graphics::Renderer::Ostravel, graphics::GraphicsProfile::Ps1));
  ASSERT_TRUE(start());
  ASSERT_TRUE(run_to(kMapOne));
  expect_the_consoles_at_the_limits("map1");
}

TEST_F(FieldPictures, MapTwoAtTheConsolesLimitsIsTheConsolesPicture) {
  ASSERT_TRUE(use(graphics::Renderer::Original, graphics::GraphicsProfile::Ps1));
  ASSERT_TRUE(start());
  ASSERT_TRUE(run_to(kMapTwo - 30));
  ASSERT_TRUE(use(graphics::Renderer::Ostravel, graphics::GraphicsProfile::Ps1));
  ASSERT_TRUE(run_to(kMapTwo));
  expect_the_consoles_at_the_limits("map2");
}

TEST_F(FieldPictures, MapOneUnderTheDefaultProfileKeepsEveryActorAndTheFloor) {
  // The view draws from before the map's loads, which write the textures it samples.
  ASSERT_TRUE(use(graphics::Renderer::Original, graphics::GraphicsProfile::Modern));
  ASSERT_TRUE(start());
  ASSERT_TRUE(run_to(kMapOneLoads));
  ASSERT_TRUE(use(graphics::Renderer::Ostravel, graphics::GraphicsProfile::Modern));
  ASSERT_TRUE(run_to(kMapOne));
  const auto& tones = slice::kFloorTones[0];
  expect_everything_kept("map1",
                         {slice::kActorBodies[0], slice::kActorBodies[1], slice::kActorBodies[2],
                          slice::kMemberBodies[0], tones[0], tones[1]});
}

TEST_F(FieldPictures, MapTwoUnderTheDefaultProfileKeepsEveryActorAndTheFloor) {
  ASSERT_TRUE(use(graphics::Renderer::Original, graphics::GraphicsProfile::Modern));
  ASSERT_TRUE(start());
  ASSERT_TRUE(run_to(kMapTwo - 30));
  ASSERT_TRUE(use(graphics::Renderer::Ostravel, graphics::GraphicsProfile::Modern));
  ASSERT_TRUE(run_to(kMapTwo));
  const auto& tones = slice::kFloorTones[1];
  // The view follows the leader: the keeper and the gate stand beyond it at the party's entry.
  expect_everything_kept("map2", {slice::kActorBodies[1], slice::kActorBodies[2],
                                  slice::kMemberBodies[0], tones[0], tones[1]});
}

// The control layer's "first_person" in the window: refused before the field, then map 1 seen
// from the leader's eyes at the asked angle, turned and drawn again while the field is held
// still, and the game's own view again once it is left.
TEST_F(FieldPictures, FirstPersonLooksAroundMapOneFromTheLeadersEyesAndLeaves) {
  const auto first_person = [&](const char* command) {
    return qel_core::json::write_compact(host_->command(*qel_core::json::parse_value(command)));
  };
  ASSERT_TRUE(use(graphics::Renderer::Original, graphics::GraphicsProfile::Modern));
  ASSERT_TRUE(start());
  ASSERT_TRUE(run_to(kMapOneLoads));
  ASSERT_TRUE(use(graphics::Renderer::Ostravel, graphics::GraphicsProfile::Modern));
  EXPECT_EQ(first_person(R"({"cmd":"first_person","on":true})"),
            R"({"error":"first-person inspection looks around a field: there is none now"})");
  ASSERT_TRUE(run_to(kMapOne));
  const Picture own = presented();
  EXPECT_EQ(first_person(R"({"cmd":"first_person","on":true,"yaw":30,"pitch":-10})"),
            R"({"first_person":true,"look":{"pitch":-10.0,"yaw":30.0}})");
  // The next console frames mark the leader's eyes for the view to look from.
  ASSERT_TRUE(run_to(kMapOne + 6));
  EXPECT_TRUE(view().first_person());
  const Picture looked = presented();
  ASSERT_EQ(looked.width, own.width);
  EXPECT_GT(differing(own, looked).pixels, std::size_t{own.width} * own.height / 10);
  expect_golden("map1_first_person", looked);
  // Held still, the field draws nothing new; a turn of the eyes alone is drawn all the same.
  host_->game()->frame_limit = frames();
  for (int k = 0; k < 4; k++) ASSERT_TRUE(frame_after_a_period());
  EXPECT_FALSE(host_->view().wants_present()) << "nothing changed";
  EXPECT_EQ(first_person(R"({"cmd":"first_person","yaw":60})"),
            R"({"first_person":true,"look":{"pitch":-10.0,"yaw":60.0}})");
  ASSERT_TRUE(frame_after_a_period());
  EXPECT_GT(differing(looked, presented()).pixels, std::size_t{own.width} * own.height / 10)
      << "the view turned";
  host_->game()->frame_limit.reset();
  EXPECT_EQ(first_person(R"({"cmd":"first_person","on":false})"),
            R"({"first_person":false,"look":null})");
  ASSERT_TRUE(run_to(kMapOne + 8));
  EXPECT_FALSE(view().first_person());
  EXPECT_LT(differing(own, presented()).pixels, std::size_t{own.width} * own.height / 100)
      << "the game's own view of the standing party";
}

// A triangle or quad whose corners all lie on one screen point: drawn, but nothing shows.
bool collapsed(const qel_gpu::trace::Primitive& p) {
  if (p.shape > 1) return false;
  const std::size_t n = p.shape == 1 ? 4 : 3;
  for (std::size_t k = 1; k < n; ++k)
    if (p.vertices[k].position != p.vertices[0].position) return false;
  return true;
}

// The game's projection as the traced vertices show it: screen = centre + distance * view / z,
// fitted over every vertex with a view-space position.
struct Projection {
  double cx = 0, cy = 0, h = 0;
  std::size_t samples = 0;
};
Projection fit_projection(std::span<const qel_gpu::trace::TraceOp> ops) {
  // Least squares of x on vx/vz and of y on vy/vz; both slopes are the distance.
  double sx = 0, sxx = 0, sxp = 0, sp = 0, sy = 0, syy = 0, syq = 0, sq = 0;
  std::size_t n = 0;
  for (const auto& op : ops) {
    const auto* p = std::get_if<qel_gpu::trace::Primitive>(&op);
    // A sprite piece's corners share its anchor's view position.
    if (!p || p->class_of == qel_gpu::trace::Class::kFlat ||
        p->class_of == qel_gpu::trace::Class::kSpritePiece || collapsed(*p))
      continue;
    for (const auto& v : p->vertices) {
      if (!v.view || (*v.view)[2] <= 1) continue;
      const double a = (*v.view)[0] / (*v.view)[2], b = (*v.view)[1] / (*v.view)[2];
      sx += a, sxx += a * a, sxp += a * v.position[0], sp += v.position[0];
      sy += b, syy += b * b, syq += b * v.position[1], sq += v.position[1];
      n++;
    }
  }
  Projection out;
  out.samples = n;
  if (n < 3) return out;
  const double hx = (n * sxp - sx * sp) / (n * sxx - sx * sx);
  const double hy = (n * syq - sy * sq) / (n * syy - sy * sy);
  out.h = (hx + hy) / 2;
  out.cx = (sp - out.h * sx) / n;
  out.cy = (sq - out.h * sy) / n;
  return out;
}

// The field the route reaches, rebuilt as the headset's diorama from the frame the view traced:
// every scene primitive is placed in the game's world, re-projected through the game's own
// camera each lands where the console drew it, and the walls and the pane take the rest.
TEST_F(FieldPictures, MapOnesTracedFrameRebuildsAsTheDiorama) {
  namespace diorama = qel_render::enhanced::diorama;
  using qel_gpu::trace::Class;
  using qel_gpu::trace::Primitive;
  ASSERT_TRUE(use(graphics::Renderer::Original, graphics::GraphicsProfile::Modern));
  ASSERT_TRUE(start());
  ASSERT_TRUE(run_to(kMapOneLoads));
  ASSERT_TRUE(use(graphics::Renderer::Ostravel, graphics::GraphicsProfile::Modern));
  ASSERT_TRUE(run_to(kMapOne));

  const auto& trace = view().renderer();
  ASSERT_FALSE(trace.displays.empty());
  const qel_gpu::trace::VramRect shown = trace.displays.back();
  const qel_render::enhanced::FrameLog* log = trace.frame_log(shown);
  ASSERT_NE(log, nullptr) << "the view logged the displayed frame";
  ASSERT_TRUE(log->camera) << "the field's frame carries its camera";
  const qel_gpu::trace::Camera camera = *log->camera;

  const diorama::Faced faced = diorama::Faced::create(log->ops);
  const std::vector<qel_gpu::trace::TraceOp> ops = faced.ops(log->ops);
  std::vector<std::array<float, 2>> traced;
  std::size_t screen_space = 0, scene = 0;
  for (const auto& op : ops) {
    if (std::holds_alternative<qel_gpu::trace::Fill>(op)) screen_space++;
    const auto* p = std::get_if<Primitive>(&op);
    if (!p) continue;
    // Collapsed ones have no place in the world and go to the pane with the flat ones.
    if (p->class_of == Class::kFlat || collapsed(*p)) {
      screen_space++;
      continue;
    }
    scene++;
    if (p->class_of == Class::kSpritePiece) continue;  // lifted onto their feet
    for (const auto& v : p->vertices)
      if (v.view) traced.push_back(v.position);
  }
  ASSERT_GT(scene, 20u) << "the floor and the figures are scene primitives";
  const Projection projection = fit_projection(ops);
  ASSERT_GT(projection.samples, 20u);

  static const qel_render::enhanced::RenderOptions options;
  diorama::Placed placed = diorama::placed_at({0, 0, 0}, 0, -1, 0.001f);
  placed.face(std::nullopt, diorama::Table{}, diorama::kIdentity4);
  qel_render::enhanced::BuilderBuffers storage;
  const auto stats = diorama::build_scene(storage, {ops, camera, placed, shown, false, options});
  ASSERT_TRUE(stats) << "the camera gives a world frame";
  EXPECT_EQ(stats->placed, scene) << "every scene primitive is placed";
  EXPECT_EQ(stats->unplaceable, 0u);
  EXPECT_EQ(stats->walls + stats->flat + stats->tints, screen_space)
      << "the walls and the pane take every screen-space op";

  std::size_t checked = 0, off = 0;
  float worst = 0;
  for (const qel_render::enhanced::Command& c : storage.commands) {
    const auto* d = std::get_if<qel_render::enhanced::command::Draw>(&c);
    if (!d || !qel_render::enhanced::is_eye(d->key.space)) continue;
    for (std::uint32_t i = d->first; i < d->end; ++i) {
      const qel_render::enhanced::Vertex& v = storage.vertices[i];
      namespace e = qel_render::enhanced;
      if (v.mode[3] & (e::FLAG_TABLE | e::FLAG_CLIP | e::FLAG_BILLBOARD)) continue;
      // World to view through the game's camera (rotation in 4096ths), then to the screen.
      const std::array<float, 3> w{v.position[0], v.position[1], v.depth};
      std::array<double, 3> seen{camera.translation[0], camera.translation[1],
                                 camera.translation[2]};
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) seen[r] += camera.rotation[k * 3 + r] / 4096.0 * w[k];
      ASSERT_GT(seen[2], 0) << "vertex " << i << " in front of the camera";
      const double x = projection.cx + projection.h * seen[0] / seen[2];
      const double y = projection.cy + projection.h * seen[1] / seen[2];
      float nearest = std::numeric_limits<float>::infinity();
      for (const auto& t : traced)
        nearest = std::min(nearest, static_cast<float>(std::hypot(x - t[0], y - t[1])));
      worst = std::max(worst, nearest);
      off += nearest > 0.5f;
      checked++;
    }
  }
  EXPECT_GT(checked, 40u) << "the floor's and the figures' vertices are drawn in the world";
  EXPECT_EQ(off, 0u) << "of " << checked << " vertices; the farthest " << worst << " px";
}

namespace diorama = qel_render::enhanced::diorama;

// Clip from eye, depth 0 to 1, for an eye looking along -z.
diorama::Mat4 frustum(float right, float left, float up, float down, float near, float far) {
  diorama::Mat4 m{};
  m[0] = 2 / (right - left);
  m[5] = 2 / (up - down);
  m[8] = (right + left) / (right - left);
  m[9] = (up + down) / (up - down);
  m[10] = far / (near - far);
  m[11] = -1;
  m[14] = near * far / (near - far);
  return m;
}

// An eye in the room looking at the table's centre from the given point.
diorama::DioramaEye eye_toward(const diorama::Vec3& p, const diorama::Vec3& centre,
                               std::uint32_t size) {
  const diorama::Vec3 d{centre[0] - p[0], centre[1] - p[1], centre[2] - p[2]};
  const float yaw = std::atan2(-d[0], -d[2]);
  const float pitch = std::atan2(d[1], std::hypot(d[0], d[2]));
  diorama::Mat4 turn = diorama::kIdentity4;
  turn[0] = std::cos(yaw), turn[2] = -std::sin(yaw), turn[8] = std::sin(yaw),
  turn[10] = std::cos(yaw);
  const diorama::Mat4 pose = diorama::multiply(diorama::multiply(diorama::translation(p), turn),
                                               diorama::rotation_x(pitch));
  diorama::DioramaEye e;
  e.view = diorama::inverse(pose);
  e.projection = frustum(0.8f, -0.8f, 0.8f, -0.8f, 0.05f, 10);
  e.width = e.height = size;
  return e;
}

// Whether the screen point lies in the triangle, whichever its winding.
bool inside(const std::array<float, 2>& a, const std::array<float, 2>& b,
            const std::array<float, 2>& c, float x, float y) {
  const auto edge = [&](const std::array<float, 2>& p, const std::array<float, 2>& q) {
    return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0]);
  };
  const float e0 = edge(a, b), e1 = edge(b, c), e2 = edge(c, a);
  return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
}

// A drawn pixel that is not the back wall's black: the floor and what stands on it.
bool modelled(const std::uint8_t* p) { return p[3] != 0 && p[0] + p[1] + p[2] > 30; }

// The horizontal shift s that best lays the left picture's band of rows onto the right's:
// left(x + s, y) against right(x, y) over the modelled pixels both show.
int band_shift(const Picture& left, const Picture& right, std::uint32_t top, std::uint32_t bottom) {
  int best = -1;
  double least = std::numeric_limits<double>::infinity();
  for (int s = 0; s < 60; s++) {
    double sum = 0;
    std::size_t n = 0, covered = 0;
    for (std::uint32_t y = top; y < bottom; y++)
      for (std::uint32_t x = 0; x + s < right.width; x++) {
        const std::uint8_t* r = right.at(x, y);
        if (!modelled(r)) continue;
        covered++;
        const std::uint8_t* l = left.at(x + s, y);
        if (!modelled(l)) continue;
        for (int k = 0; k < 3; k++) sum += std::abs(l[k] - r[k]);
        n++;
      }
    if (n * 2 < covered || n == 0) continue;
    if (sum / double(n) < least) least = sum / double(n), best = s;
  }
  return best;
}

// The first and last rows that hold a modelled pixel.
std::pair<std::uint32_t, std::uint32_t> modelled_rows(const Picture& p) {
  std::uint32_t top = p.height, bottom = 0;
  for (std::uint32_t y = 0; y < p.height; y++)
    for (std::uint32_t x = 0; x < p.width; x++)
      if (modelled(p.at(x, y))) top = std::min(top, y), bottom = std::max(bottom, y + 1);
  return {top, bottom};
}

// Map 1's traced frame on the headset's table through the desktop's shipped view, seen by two
// eyes 64 mm apart: the nearer part of the model shifts more between them; walking around the
// table rebuilds once the facing turns past 10 degrees; an eye where the game's camera stands
// sees geometry at every pixel where the console drew the scene; and while the diorama eases
// out, the game moving on, the last build stays as it was.
TEST_F(FieldPictures, MapOneStandsOnTheHeadsetsTableForTwoEyes) {
  using qel_gpu::trace::Class;
  using qel_gpu::trace::Primitive;
  ASSERT_TRUE(use(graphics::Renderer::Original, graphics::GraphicsProfile::Modern));
  ASSERT_TRUE(start());
  ASSERT_TRUE(run_to(kMapOneLoads));
  ASSERT_TRUE(use(graphics::Renderer::Ostravel, graphics::GraphicsProfile::Modern));
  // The headset's diorama view tells the game to keep the scene around its viewer, and the
  // frames traced from then on say so.
  const diorama::Table table{1, -0.45f, 0.7f, 0, 0};
  auto& v = view();
  v.set_xr_view(table);
  ASSERT_TRUE(run_to(kMapOne));
  const std::optional<qel_gpu::DisplayInfo> display = host_->game()->display_info();
  ASSERT_TRUE(display);
  const std::string scene = view().scene();
  ASSERT_EQ(scene.substr(0, scene.find(':')), "field");

  const qel_render::gpu::Gpu& gpu = host_->gpu();
  double now = 100;
  const auto present =
      [&](std::span<const diorama::DioramaEye> eyes,
          std::string_view key) -> std::optional<qel_render::enhanced::view::DioramaPresented> {
    qel_gfx::Device device = gpu.device;
    qel_gfx::Queue queue = gpu.queue;
    qel_gfx::CommandEncoder encoder = device.create_command_encoder();
    auto shown =
        v.present_diorama(encoder, *display, key, now += 1 / 60.0, eyes, diorama::kIdentity4);
    queue.submit(encoder.finish());
    return shown;
  };
  const auto picture = [&](const qel_gfx::TextureView& view) {
    const qel_gfx::Texture texture = view.texture();
    qel_gfx::Device device = gpu.device;
    qel_gfx::Queue queue = gpu.queue;
    auto rgba = qel_render::gpu::read_rgba8(device, queue, texture);
    return rgba ? Picture{texture.size().width, texture.size().height, std::move(*rgba)}
                : Picture{};
  };
  // Two eyes on a circle 0.7 m about the table's centre, 0.45 m above its top, looking at it.
  const diorama::Vec3 centre{0, -0.45f, -0.7f};
  const auto pair_at = [&](float degrees) {
    const float a = degrees * 3.14159265f / 180, c = std::cos(a), s = std::sin(a);
    std::vector<diorama::DioramaEye> eyes;
    for (const float side : {-0.032f, 0.032f})
      eyes.push_back(eye_toward(
          {centre[0] + 0.7f * s + side * c, 0, centre[2] + 0.7f * c - side * s}, centre, 320));
    return eyes;
  };

  // Eased in over 0.3 s, the scene built once for the frame.
  std::optional<qel_render::enhanced::view::DioramaPresented> shown;
  for (int i = 0; i < 24; i++) shown = present(pair_at(0), scene);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->share, 0.0f) << "the diorama alone";
  ASSERT_EQ(shown->eyes.size(), 2u) << "the shipped view has the diorama";
  EXPECT_EQ(v.diorama_stats().builds, 1u);
  EXPECT_GT(v.diorama_stats().placed, 20u);

  const Picture left = picture(shown->eyes[0]), right = picture(shown->eyes[1]);
  expect_golden("map1_diorama_left", left);
  const auto [top, bottom] = modelled_rows(left);
  ASSERT_GT(bottom, top + 40) << "the model fills rows of the eye";
  const std::uint32_t band = (bottom - top) / 4;
  const int far_shift = band_shift(left, right, top, top + band);
  const int near_shift = band_shift(left, right, bottom - band, bottom);
  EXPECT_GT(far_shift, 0) << "the left eye sees the model to the right";
  EXPECT_GT(near_shift, far_shift) << "nearer rows shift more";

  // Walking around the table: 9 degrees keeps the build, 11 rebuilds.
  ASSERT_TRUE(present(pair_at(9), scene));
  EXPECT_EQ(v.diorama_stats().builds, 1u);
  ASSERT_TRUE(present(pair_at(11), scene));
  EXPECT_EQ(v.diorama_stats().builds, 2u);

  // An eye where the game's camera stands, with the game's projection over the picture: the
  // table model looks as the console's picture, so every pixel inside a scene primitive that
  // the table's box holds whole is drawn.
  const auto& ops = v.frame().renderer.ops;
  const Projection projection = fit_projection(ops);
  ASSERT_GT(projection.samples, 20u);
  const diorama::DioramaSpace space = *shown->space;
  const qel_gpu::trace::Camera& camera = space.camera;
  diorama::Mat4 view_from_world = diorama::kIdentity4;
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < 3; r++) view_from_world[c * 4 + r] = camera.rotation[c * 3 + r] / 4096;
  for (int r = 0; r < 3; r++) view_from_world[12 + r] = camera.translation[r];
  // The game's view looks along +z with y down; an eye looks along -z with y up, in metres.
  const float m = space.world_scale;
  const diorama::Mat4 flip{m, 0, 0, 0, 0, -m, 0, 0, 0, 0, -m, 0, 0, 0, 0, 1};
  const std::uint32_t width = std::uint32_t(space.picture_width),
                      height = std::uint32_t(space.picture_height);
  diorama::DioramaEye at_camera;
  at_camera.view =
      diorama::multiply(diorama::multiply(flip, view_from_world), space.world_from_room());
  // Traced positions are the drawing area's: the picture starts at the displayed area's corner.
  const std::optional<qel_gpu::trace::VramRect> area = v.area(*display);
  ASSERT_TRUE(area);
  const float h = float(projection.h), cx = float(projection.cx) - float(area->x),
              cy = float(projection.cy) - float(area->y);
  at_camera.projection =
      frustum((float(width) - cx) / h, -cx / h, cy / h, (cy - float(height)) / h, 0.001f, 10);
  at_camera.width = width, at_camera.height = height;
  const std::vector<diorama::DioramaEye> one{at_camera};
  for (int i = 0; i < 2; i++) shown = present(one, scene);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->eyes.size(), 1u);
  const Picture seen = picture(shown->eyes[0]);
  ASSERT_EQ(seen.width, width);
  expect_golden("map1_diorama_camera", seen);

  const std::optional<diorama::WorldFrame> world = diorama::WorldFrame::create(camera);
  ASSERT_TRUE(world);
  const diorama::Mat4 table_from_world =
      diorama::multiply(space.table_from_room(), space.room_from_world);
  std::vector<std::uint8_t> traced(std::size_t{width} * height);
  std::size_t whole = 0;
  for (const auto& op : ops) {
    const auto* p = std::get_if<Primitive>(&op);
    if (!p || p->shape > 1 || p->class_of == Class::kFlat || p->class_of == Class::kSpritePiece ||
        collapsed(*p))
      continue;
    const std::size_t n = p->shape == 1 ? 4 : 3;
    bool held = true;
    for (std::size_t k = 0; k < n && held; k++) {
      if (!p->vertices[k].view) {
        held = false;
        break;
      }
      const diorama::Vec3 t =
          diorama::transform_point(table_from_world, world->point(*p->vertices[k].view));
      for (int a = 0; a < 3; a++)
        held = held && t[a] > space.bounds_min[a] + 0.002f && t[a] < space.bounds_max[a] - 0.002f;
    }
    if (!held) continue;
    whole++;
    const auto& q = p->vertices;
    for (std::uint32_t y = 0; y < height; y++)
      for (std::uint32_t x = 0; x < width; x++) {
        const float px = float(area->x + x) + 0.5f, py = float(area->y + y) + 0.5f;
        if (inside(q[0].position, q[1].position, q[2].position, px, py) ||
            (n == 4 && inside(q[1].position, q[3].position, q[2].position, px, py)))
          traced[std::size_t{y} * width + x] = 1;
      }
  }
  EXPECT_GT(whole, 20u) << "the table's box holds most of the floor";
  // Inside the traced geometry, away from its edges, where the view's exact positions and the
  // console's may take a pixel either way.
  std::size_t interior = 0, holes = 0;
  for (std::uint32_t y = 1; y + 1 < height; y++)
    for (std::uint32_t x = 1; x + 1 < width; x++) {
      bool all = true;
      for (std::uint32_t j = y - 1; j <= y + 1; j++)
        for (std::uint32_t i = x - 1; i <= x + 1; i++) all = all && traced[j * width + i];
      if (!all) continue;
      interior++;
      holes += seen.at(x, y)[3] == 0;
    }
  EXPECT_GT(interior, 5000u);
  EXPECT_EQ(holes, 0u) << "of " << interior << " pixels";

  // Easing out while the game walks on (the first-person look taken, which the diorama does
  // not show): without a scene to rebuild the last build is drawn again as it was; the look
  // left, the walked frame is built.
  const std::uint32_t builds = v.diorama_stats().builds;
  ASSERT_TRUE(run_to(kMapOne + 40));
  v.set_first_person(true);
  shown = present(one, scene);
  ASSERT_TRUE(shown);
  EXPECT_GT(shown->share, 0.0f);
  ASSERT_EQ(shown->eyes.size(), 1u) << "still drawn while easing out";
  const Picture frozen = picture(shown->eyes[0]);
  EXPECT_EQ(frozen.rgba, seen.rgba);
  EXPECT_EQ(v.diorama_stats().builds, builds);
  v.set_first_person(false);
  for (int i = 0; i < 3; i++) shown = present(one, scene);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->eyes.size(), 1u);
  EXPECT_EQ(v.diorama_stats().builds, builds + 1);
  EXPECT_NE(picture(shown->eyes[0]).rgba, seen.rgba) << "the party walked";
}
}  // namespace
}  // namespace qel_desktop::testing
