// An actor walks a closed path for 300 frames over a kit map whose camera layer closes its east
// side and rises in a hill, beyond the camera bounds at times; the shoulder buttons are pressed
// at set frames, and script commands blend the projection, elevation and distance, shake the
// camera, run a scripted shot and close octants. Each frame's eye, target, heading and view
// matrix must follow the golden trace.
#include <map>
#include <sstream>

#include "field_view_fixture.h"
#include "qel_testkit/files.h"

namespace field_view_test {
namespace field_view_trace_test {
namespace {

constexpr u32 kFrames = 300;
constexpr u32 kLegFrames = 60;
constexpr u16 kL1 = 0x04, kR1 = 0x08;

struct Waypoint {
  s32 x, z;
};
constexpr Waypoint kPath[] = {{200, 200}, {900, 300}, {850, 900}, {300, 950}, {100, 500}};

// The actor's place at frame f: straight legs between the waypoints, in 16.16 with fractions,
// its height falling off to the east.
Vec path(u32 f) {
  const Waypoint& a = kPath[f / kLegFrames % 5];
  const Waypoint& b = kPath[(f / kLegFrames + 1) % 5];
  const s32 k = static_cast<s32>(f % kLegFrames);
  const s32 x = fixed(a.x) + (fixed(b.x - a.x) / static_cast<s32>(kLegFrames)) * k;
  const s32 z = fixed(a.z) + (fixed(b.z - a.z) / static_cast<s32>(kLegFrames)) * k;
  return {x, -(x >> 4), z, 0};
}

u16 pad(u32 f) {
  if (f >= 20 && f < 28) return kR1;
  if (f >= 100 && f < 118) return kL1;
  if (f >= 200 && f < 204) return kL1 | kR1;
  return 0;
}

class Trace : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    place_map();
    load_commands();
    set_bounds(64, 960, 832, -896);
    edit_view([](ViewRecord& v) { v.eye = v.target = path(0); });
    set(L::kWorkCameraCounter, 2);
    set(L::kCameraCutTimer, 4);
  }

  // 16 x 16 cells of 64 units; the camera may not enter x 768 on, and a hill rises to 600
  // units around (320, 704).
  void place_map() {
    WalkMesh mesh;
    const u8 open = mesh.attribute(kCameraMayEnter);
    mesh.grid(0, 16, 16, [](u32 c, u32 r) {
      const s32 dc = static_cast<s32>(c) - 5, dr = static_cast<s32>(r) - 11;
      const s32 d2 = dc * dc + dr * dr;
      return qel_testkit::field::MeshVertex{static_cast<s16>(64 * c),
                                            static_cast<s16>(d2 < 9 ? -600 + 60 * d2 : 0),
                                            static_cast<s16>(64 * r)};
    });
    for (u32 t = 0; t < 512; ++t) {
      if ((t / 2) % 16 < 12) mesh.at(0, t).attribute = open;
    }
    place(mesh);
  }

  // The scheduled commands, each at a label, run as single steps at their frames.
  void load_commands() {
    auto a = ScriptAssembler(overlay());
    std::vector<std::pair<u32, std::string>> labels;
    const auto at = [&](u32 f, std::string_view routine, std::vector<O> operands) {
      labels.emplace_back(f, "command" + std::to_string(labels.size()));
      a.label(labels.back().second).op(routine, std::move(operands));
    };
    at(40, "field_event_blend_camera_projection", {O::immediate(640), O::immediate(30)});
    at(80, "field_event_blend_camera_elevation", {O::half(50), O::byte(0x80 | 25)});
    at(120, "field_event_blend_camera_distance", {O::immediate(3000), O::byte(40)});
    at(140, "field_event_shake_camera",
       {O::immediate(2), O::immediate(1), O::immediate(3), O::immediate(10)});
    at(160, "field_event_shake_camera",
       {O::immediate(0), O::immediate(0), O::immediate(0), O::immediate(8)});
    at(180, "field_event_reset_camera_points", {});
    at(180, "field_event_set_point_a",
       {O::selected_immediate(500), O::selected_immediate(500), O::selected_immediate(-40),
        O::flag_byte()});
    at(180, "field_event_move_camera", {O::byte(0), O::immediate(16)});
    at(180, "field_event_scripted_camera_on", {});
    at(200, "field_event_scripted_camera_off", {O::immediate(24)});
    at(270, "field_event_set_camera_heading_mask1", {O::immediate(0x06)});
    load(a);
    for (auto& [f, label] : labels) schedule_.emplace(f, a.pc_of(label).value());
  }

  void world(u32 f) {
    ActorRecord actor0 = actor(0);
    const Vec p = path(f);
    actor0.position[0] = p.x;
    actor0.position[1] = p.y;
    actor0.position[2] = p.z;
    actor0.ground_y = static_cast<s16>(p.y >> 16);
    set_actor(0, actor0);
    set_half(L::kPadPort0Held, pad(f));
    const auto [first, last] = schedule_.equal_range(f);
    for (auto it = first; it != last; ++it) step_from(it->second);
  }

  // The cut timer counts down after each frame, as the field frame does.
  void end_frame() {
    const u32 cut = word(L::kCameraCutTimer);
    if (cut != 0) set(L::kCameraCutTimer, cut - 1);
  }

  std::string state() {
    const ViewRecord v = view();
    std::ostringstream s;
    s << v.eye.x << ' ' << v.eye.y << ' ' << v.eye.z << " | " << v.target.x << ' ' << v.target.y
      << ' ' << v.target.z << " | " << v.heading_angles.y << " |";
    for (const auto& row : v.previous_view.m) {
      for (const s16 e : row) s << ' ' << e;
    }
    s << " | " << v.previous_view.t[0] << ' ' << v.previous_view.t[1] << ' '
      << v.previous_view.t[2];
    return s.str();
  }

  std::multimap<u32, u16> schedule_;  // frame: the pc of a command to run
};

TEST_F(Trace, TheCameraFollowsTheGoldenTraceFor300Frames) {
  std::ostringstream trace;
  for (u32 f = 0; f < kFrames; ++f) {
    world(f);
    step();
    end_frame();
    trace << f << ' ' << state() << '\n';
  }
  const auto difference = qel_testkit::golden_difference(
      trace.str(), QEL_FIELD_VIEW_TRACE_FILE, ::testing::TempDir() + "field_view_trace.txt");
  if (difference) FAIL() << *difference;
}

}  // namespace
}  // namespace field_view_trace_test
}  // namespace field_view_test
