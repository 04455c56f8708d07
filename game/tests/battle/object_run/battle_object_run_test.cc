// An object built from files read through the CD drive of a booted battle (its script files'
// shared effect bank registered with the sound driver once) runs its effect script for 300
// battle frames of the real frame loop and object update: it loads its extra effect file from
// the disc and waits for the read, sets the file up (its images uploaded, its effect bank
// registered with the sound driver), tweens a part, turns in a counted loop, spins and moves on
// a curve, arms its three handlers (the timer falls due in the ground's run and waits for the
// next, as the machine's order has it), branches on the random numbers, detaches a copy of a
// part into slot 19 that gives the part back, resets the camera, starts a channel move and waits
// for its tag (the wait's bits set by the test, as the frame's channel step would), posts a
// single action that the frame loads, reports its end to the event thread, and last follows a
// drifting child and homes on it, the follow moving the turn's aim at every run. Every frame, the
// root's and the parts' values, the motion vectors, the counters, the camera wait, the single
// action, the homing turn and the script position equal a host model's of the machine and its
// commands.
#include <array>
#include <cmath>
#include <ostream>
#include <set>

#include "battle/global_addresses.h"
#include "battle_object_run_ids.h"
#include "mode/global_addresses.h"
#include "qel_testkit/battle/object_files.h"
#include "qel_testkit/gear_model/gear_files.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/sound/effect_bank.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/battle/loads/battle_loads_fixture.h"
#include "tests/battle/shared/host/battle_object_models.h"
#include "tests/gear_model/gear_model/gear_model_host_gte.h"

namespace battle_loads_test {
namespace {

using namespace battle_object_run_test;
using EffectScript = qel_testkit::battle::EffectScript;
namespace gear_kit = qel_testkit::gear_model;
namespace models_kit = qel_testkit::models;

constexpr u32 kObjects = game_globals::battle_objects;
constexpr u32 kFileList = game_globals::battle_object_file_list;
constexpr u32 kSceneDataPointer = game_globals::mode_battle_scene_data;
constexpr u32 kEventStates = game_globals::battle_state_of_event_script;
constexpr u32 kExtraFileBases = game_globals::battle_extra_file_bases;
constexpr u32 kFrameTicks = game_globals::battle_frame_ticks;
constexpr u32 kStageRemainder = game_globals::battle_stage_frame_remainder;
constexpr u32 kRandSeed = game_globals::system_rand_seed;

// The object directory: the model, script and child files, then the extra effect file.
constexpr u32 kObjectDirectory = 42;
constexpr u32 kObjectGroup = 40, kObjectSub = 2;
constexpr u32 kExtraFileNumber = 4;
constexpr u16 kExtraBankId = 0x3A;
constexpr u16 kObjectBankId = 0x3B;  // the object's and the children's script files share it
constexpr u32 kFramesRun = 300;
constexpr u32 kSlot = 1, kCopySlot = 19, kFirstChild = 15;
constexpr u8 kTweenTag = 5, kCameraTag = 7;
// The timer falls due in the run the root reaches the ground in, where the ground handler wins.
constexpr s16 kTimerLength = 40;
constexpr s16 kTweenEnd = 90, kTweenSteps = 12;
constexpr u16 kSingleAction = 0x0123;
constexpr u32 kCameraChannels = game_globals::battle_camera_channels,
              kCameraWaitKind = game_globals::battle_camera_wait_kind;
constexpr u32 kCameraWaitState = game_globals::battle_camera_wait_state,
              kCameraChannelsActive = game_globals::battle_camera_channels_active;
// The homing turn's base step, step factor and time step.
constexpr u8 kHomingBase = 6, kHomingFactor = 3, kHomingTime = 2;
// The children show themselves and drift, so that the one followed is a moving target.
constexpr std::array<s32, 3> kChildVelocity = {14, -3, -9};
constexpr u32 kSingleActionDone = game_globals::sprite_single_action_done,
              kRequestedSingleAction = game_globals::battle_requested_single_action;

// BattleObject and ModelPart offsets.
namespace obj {
constexpr u32 kHierarchy = 4, kScripts = 8, kExtraFile = 12, kScriptPc = 16, kScale = 28;
constexpr u32 kNotify = 53, kChildOfFile = 54, kVisible = 52, kWaitCount = 64;
constexpr u32 kTimerCount = 68, kTimerLength = 70, kProximityRadius = 72;
constexpr u32 kProximityHandler = 76, kTimerHandler = 80, kGroundHandler = 84, kSpin = 112;
constexpr u32 kSpinStep = 118, kVelocity = 124, kAcceleration = 130, kTargetPoint = 136;
constexpr u32 kRadius = 142, kHasSoundBank = 98, kHasExtraBank = 99, kSoundTable = 176;
constexpr u32 kTargetCode = 88;
}  // namespace obj
namespace part {
constexpr u32 kBytes = 124, kVisible = 7, kWorld = 44, kScale = 76, kRotation = 84;
constexpr u32 kTranslation = 92, kRotationTween = 112;
}  // namespace part
// EffectEntry offsets.
namespace turn {
constexpr u32 kKind = 2, kParams = 4, kTime = 16, kStep = 18;
}  // namespace turn

// The frames' pace, set before each frame: the catch-up count and the stage's carried ticks, and
// the steps and extra motion passes they make (a battle step is two console frames).
struct Pace {
  s32 ticks, carried;
  s32 steps, catch_up;
};
constexpr std::array<Pace, 7> kPaces = {{{0, 1, 1, 0},
                                         {0, 1, 1, 0},
                                         {1, 0, 1, 1},
                                         {0, 1, 1, 0},
                                         {2, 1, 2, 2},
                                         {0, 1, 1, 0},
                                         {0, 0, 0, 0}}};

Bytes model_file(u32 parts) {
  return gear_kit::build_model_file(battle_object_models::model_file(parts)).bytes;
}

// An effect bank of the sound kit's, one effect of nothing.
Bytes effect_bank(u16 id) {
  return qel_testkit::sound::write_effect_bank(
             {.id = id, .effects = {qel_testkit::sound::Effect{}}})
      .bytes;
}

// A script file whose sound table holds the bank of `bank_id`.
Bytes script_file(const std::vector<Bytes>& scripts, u16 bank_id) {
  gear_kit::ScriptFile f;
  f.entries = scripts;
  f.effect_bank = effect_bank(bank_id);
  return gear_kit::build_script_file(f).bytes;
}

// Script 0 and where its commands and handlers lie.
struct MainScript {
  Bytes bytes;
  u32 read_wait = 0, set_up = 0, synced = 0, proximity = 0, ground = 0, timer = 0, homing = 0;
  u32 end = 0;
};

MainScript main_script() {
  using S = EffectScript;
  MainScript m;
  S s;
  s.op(4, 0, {0});  // file bases[0] + 0
  m.read_wait = s.here();
  s.op(108);
  m.set_up = s.here();
  s.op(5);
  m.synced = s.here();
  s.op(36, 1).op(72, 1).op(86, 0, {99}).op(73, 0, {0, -300, 0}).op(80, 0, {-26, -252, -587});
  s.op(64, 0, {0, 0, 0});
  // Part 2 slides along z and starts over, every 12 steps, until it is handed to the copy.
  s.op(29, 2, {S::pair(1, 0), S::pair(kTweenTag, 1), 0, 0, 0, 0, 0, kTweenEnd, kTweenSteps});
  // Three turns of a sixteenth at once, two steps apart.
  const u32 loop = s.here();
  s.op(48, 3, {0}).op(65, 0, {0, 256, 0}).op(1, 0, {2});
  s.op(49, 0, {static_cast<s32>(loop) - static_cast<s32>(s.here())});
  s.op(68, 0, {0, 256, 0}).op(70, 0, {0, 1, 0}).op(75, 0, {0, -20, 30}).op(77, 0, {0, 1, 0});
  // The handlers: the ground now, the timer after 40 steps, the proximity once away.
  constexpr s32 kGroundAt = 200, kTimerAt = 220, kProximityAt = 260;  // placeholders, patched below
  const u32 arm_ground = s.here();
  s.op(55, 1, {kGroundAt});
  const u32 arm_timer = s.here();
  s.op(54, 1, {kTimerLength, kTimerAt});
  s.op(1, 0, {30});
  const u32 arm_proximity = s.here();
  s.op(46, 1, {kProximityAt});
  s.op(1, 0, {2000});
  // Every handler is one of these; each offset is counted from its arming command.
  m.ground = s.here();
  s.op(77, 0, {0, 0, 0}).op(75, 0, {0, 0, 30});
  const u32 branch = s.here();
  s.op(53, 0, {12}).op(69, 0, {0, 64, 0});
  EXPECT_EQ(s.here(), branch + 12);
  s.op(1, 0, {2000});
  m.timer = s.here();
  s.op(65, 0, {48, 0, 0}).op(1, 0, {2000});
  // The proximity handler leaves the long wait with its count: the wait of 20 passes at once.
  // Then the camera: reset, a move of the orbit distance on channel 3, a wait for its tag; then
  // a single action posted and waited for, three steps, and the report.
  m.proximity = s.here();
  s.op(12).op(21, 1, {1}).op(1, 0, {20});
  s.op(104).op(103, 32, {S::pair(kCameraTag, 3), S::pair(0, 12), 100, 400}).op(105, kCameraTag);
  s.op(113, 0, {kSingleAction}).op(115).op(114).op(1, 0, {3});
  // Last, the object follows the first child and homes on it in yaw and pitch; the follow moves
  // the turn's aim every run, after the script has ended too.
  m.homing = s.here();
  s.op(88, kFirstChild + 1).op(56, kHomingBase, {S::pair(kHomingFactor, kHomingTime)}).op(3);
  m.end = s.here();
  s.op(0);
  Bytes b = s.bytes();
  // The three offsets, written now that the handlers' places are known.
  const auto patch = [&](u32 command, u32 word, u32 target) {
    const s16 offset = static_cast<s16>(target - command);
    b[command + 2 * word] = static_cast<u8>(offset);
    b[command + 2 * word + 1] = static_cast<u8>(static_cast<u16>(offset) >> 8);
  };
  patch(arm_ground, 1, m.ground);
  patch(arm_timer, 2, m.timer);
  patch(arm_proximity, 1, m.proximity);
  m.bytes = std::move(b);
  return m;
}

// Script 1, the copy's: five steps, then the parts go back and the copy frees itself.
Bytes copy_script() { return EffectScript().op(1, 0, {5}).op(22, 255).bytes(); }

// ---- The host model, from the rules of the machine and of the commands the script uses. ----

struct Root {
  std::array<s16, 3> rotation{};
  std::array<s32, 3> translation{};
  bool operator==(const Root&) const = default;
};
struct State {
  u32 pc = 0;  // from the script's start
  std::array<s16, 3> spin{}, spin_step{}, velocity{}, acceleration{}, target{};
  u16 wait = 0, timer_count = 0, timer_length = 0;
  s16 radius = 0, proximity_radius = 0;
  u32 proximity = 0, ground = 0, timer = 0;  // script offsets, 0 = off
  u8 visible = 0, child_of_file = 0, notify = 0;
  Root root;
  std::array<u8, 3> parts_visible{};
  bool copy = false;
  u32 copy_pc = 0;  // from script 1's start
  u16 copy_wait = 0;
  std::array<u8, 3> copy_parts_visible{};
  std::array<s32, 3> part2{}, copy_part2{};  // part 2's translation in the object and the copy
  u8 wait_kind = 0, done = 0;                // the camera wait's tag, the single action's flag
  u16 requested = 0;
  u8 report = 0;
  // The follow and the root's rotation entry: the target code, the entry's kind (0 for none),
  // its six parameters, time and time step.
  s16 target_code = 0;
  u8 turn_kind = 0;
  std::array<s16, 6> turn{};
  s16 turn_time = 0;
  u16 turn_step = 0;
  // What no command of the script touches: part 1's pose and part 2's rotation; and the two
  // children's waits, which count every step.
  std::array<s16, 3> part1_rotation{}, part2_rotation{};
  std::array<s32, 3> part1_translation{};
  std::array<u16, 2> child_waits{};
  bool operator==(const State&) const = default;
};

std::ostream& operator<<(std::ostream& o, const State& s) {
  o << "pc " << s.pc << " rot " << s.root.rotation[0] << "," << s.root.rotation[1] << ","
    << s.root.rotation[2] << " tr " << s.root.translation[0] << "," << s.root.translation[1] << ","
    << s.root.translation[2] << " spin " << s.spin[1] << " vel " << s.velocity[0] << ","
    << s.velocity[1] << "," << s.velocity[2] << " wait " << s.wait << " timer " << s.timer_count
    << "/" << s.timer_length << " handlers " << s.proximity << "," << s.ground << "," << s.timer
    << " parts " << int(s.parts_visible[1]) << int(s.parts_visible[2]) << " copy " << s.copy
    << " at " << s.copy_pc << " wait " << s.copy_wait << " part 2 z " << s.part2[2] << "/"
    << s.copy_part2[2] << " camera " << int(s.wait_kind) << " action " << s.requested << "/"
    << int(s.done) << " report " << int(s.report) << " children " << s.child_waits[0] << ","
    << s.child_waits[1] << " follow " << s.target_code << " turn " << int(s.turn_kind) << " aim "
    << s.turn[3] << "," << s.turn[4] << "," << s.turn[5] << " time " << s.turn_time << " rx "
    << s.root.rotation[0];
  return o;
}

// What the frame gives the model: the root's world matrix as the frame posed it, the scales.
struct Pose {
  std::array<std::array<s16, 3>, 3> m{};
  std::array<s16, 3> root_scale{};
  s16 scale = 0;
};

s32 floor_root(s32 v) {
  if (v <= 0) return 0;
  std::int64_t r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(v)));
  while (r * r > v) r--;
  while ((r + 1) * (r + 1) <= v) r++;
  return static_cast<s32>(r);
}
s16 wrap(s32 v) { return static_cast<s16>(static_cast<u16>(static_cast<u32>(v))); }
s32 signed12(s32 v) { return ((v & 0xFFF) ^ 0x800) - 0x800; }
using gear_model_test::host_ratan2;
using gear_model_test::HostGte;
using Point = std::array<s32, 3>;

class Model {
 public:
  Model(Bytes script, u32 copy_wait_steps, u32 seed)
      : script_(std::move(script)), copy_steps_(copy_wait_steps), seed_(seed) {}

  State s;
  std::vector<char> fired;  // 'p', 'g', 't' in the order the handlers fired
  std::vector<s32> fired_frames;
  s32 timer_held_back = -1;  // the frame a handler fired in while the timer was due too

  u32 seed() const { return seed_; }

  std::vector<u16> actions;  // the single actions the frame loaded, in order
  s32 channel_frame = -1;    // the frame command 103 started the camera move in

  // The camera wait's bits that the frame's channel step leaves for frame `f`: the move runs for
  // four frames after its start and ends in the fifth.
  u8 wait_state(s32 f) const {
    if (channel_frame < 0) return 0;
    const s32 d = f - channel_frame;
    return d >= 1 && d <= 4 ? 1 : d == 5 ? 2 : 0;
  }

  // The followed child's root translation, read before the frame before the first one modelled.
  void prime(const Point& child) { seen_ = child; }

  // `child` is the followed child's root translation as read before this frame. The object runs
  // before the child in the frame's pass, and the follow reads the child's matrix as the child's
  // own pose of the previous frame left it: the translation read before that frame.
  void frame(const Pace& pace, const Pose& pose, s32 f, const Point& child) {
    frame_ = f;
    aim_ = seen_;
    seen_ = child;
    if (s.visible != 0) {
      for (s32 k = 0; k < pace.steps; k++) {
        if (s.turn_kind != 0) step_turn();
        if (tween_) step_tween();
      }
    }
    if (pace.steps != 0) run(pace, pose);
    if (s.copy && pace.steps != 0) run_copy(pace.steps);
    for (u16& w : s.child_waits) w = static_cast<u16>(w + pace.steps);
    // The frame's tail loads and starts a posted single action.
    if (request_ != 0) {
      actions.push_back(request_);
      request_ = 0;
      s.done = 1;
    }
  }

 private:
  // Part 2's linear position tween from 0 to (0, 0, kTweenEnd), repeating.
  void step_tween() {
    const s16 f = static_cast<s16>(time_ + 1);
    s.part2 = {0, 0, (f * kTweenEnd) / kTweenSteps};
    time_ = static_cast<s16>(time_ + 1);
    if (time_ >= kTweenSteps) time_ = -1;
  }

  // The homing turn, in yaw and pitch: a step that grows with the distance and the time.
  void step_turn() {
    const Point& p = s.root.translation;
    const s32 dx = s.turn[3] - p[0], dy = s.turn[4] - p[1], dz = s.turn[5] - p[2];
    const u32 h2 =
        static_cast<u32>(dz) * static_cast<u32>(dz) + static_cast<u32>(dx) * static_cast<u32>(dx);
    const s32 dist =
        HostGte::square_root(static_cast<s32>(h2 + static_cast<u32>(dy) * static_cast<u32>(dy)));
    const s32 heading = host_ratan2(p[0] - s.turn[3], p[2] - s.turn[5]);
    const s32 step = HostGte::div((dist + s.turn_time + 1) * s.turn[2], s.turn[0]) + s.turn[1];
    const s32 d = signed12(heading - s.root.rotation[1]);
    const s32 yaw = (d < 0 ? -d : d) < step ? d : d >= 0 ? step : -step;
    s.root.rotation[1] = wrap(s.root.rotation[1] + yaw);
    const s32 e =
        signed12(host_ratan2(dy, HostGte::square_root(static_cast<s32>(h2))) - s.root.rotation[0]);
    s.root.rotation[0] =
        wrap(s.root.rotation[0] + (e >= 0 ? std::min(e, step) : std::max(e, -step)));
    if (s.turn_time <= 31999) s.turn_time = wrap(s.turn_time + s.turn_step);
  }

  // The point of the followed object (no part, no offset): its posed translation; a running
  // homing turn aims there from now on.
  void follow() {
    for (u32 k = 0; k < 3; k++) s.target[k] = wrap(aim_[k]);
    if (s.turn_kind == 7 || s.turn_kind == 8) {
      for (u32 k = 0; k < 3; k++) s.turn[3 + k] = s.target[k];
    }
  }

  s16 word(u32 at) const { return static_cast<s16>(script_[at] | script_[at + 1] << 8); }
  std::array<s16, 3> words3(u32 p) const { return {word(p + 2), word(p + 4), word(p + 6)}; }
  s32 rand() {
    seed_ = seed_ * 1103515245u + 12345u;
    return static_cast<s32>((seed_ >> 16) & 0x7FFF);
  }
  s32 distance() const {
    s32 sum = 0;
    for (u32 k = 0; k < 3; k++) {
      const s32 d =
          static_cast<s32>(static_cast<u32>(s.target[k]) - static_cast<u32>(s.root.translation[k]));
      sum = static_cast<s32>(static_cast<u32>(sum) + static_cast<u32>(d) * static_cast<u32>(d));
    }
    return floor_root(sum);
  }

  void motion(const Pose& pose) {
    std::array<s16, 3> v{};
    for (u32 k = 0; k < 3; k++) {
      s.spin[k] = wrap(s.spin[k] + s.spin_step[k]);
      s.root.rotation[k] = wrap(s.root.rotation[k] + (s.spin[k] >> 3));
    }
    for (u32 k = 0; k < 3; k++) {
      s.velocity[k] = wrap(s.velocity[k] + s.acceleration[k]);
      v[k] = wrap((s.velocity[k] * pose.root_scale[k]) >> 12);
    }
    for (u32 i = 0; i < 3; i++) {
      const s32 w = (pose.m[i][0] * v[0] + pose.m[i][1] * v[1] + pose.m[i][2] * v[2]) >> 12;
      s.root.translation[i] += (pose.scale * w) >> 12;
    }
  }

  void run(const Pace& pace, const Pose& pose) {
    if (pace.catch_up >= 0) {
      for (s32 k = 0; k <= pace.catch_up; k++) motion(pose);
    }
    u32 at = s.pc;
    bool fired_first = false;
    if (s.proximity != 0 && distance() <= s.proximity_radius) {
      at = s.proximity;
      s.proximity = 0;
      fired.push_back('p');
      fired_frames.push_back(frame_);
      fired_first = true;
    }
    if (!fired_first && s.ground != 0 && s.root.translation[1] > 0) {
      s.root.translation[1] = 0;
      at = s.ground;
      s.ground = 0;
      fired.push_back('g');
      fired_frames.push_back(frame_);
      fired_first = true;
    }
    if (s.target_code != 0) follow();
    if (fired_first && s.timer != 0 &&
        static_cast<u16>(s.timer_count + pace.steps) >= s.timer_length) {
      timer_held_back = frame_;
    }
    if (!fired_first && s.timer != 0) {
      s.timer_count = static_cast<u16>(s.timer_count + pace.steps);
      if (s.timer_count >= s.timer_length) {
        at = s.timer;
        s.timer = 0;
        fired.push_back('t');
        fired_frames.push_back(frame_);
      }
    }
    s.pc = fetch(at, pace.steps);
  }

  // The commands from `p` on, to the one the run ends on.
  u32 fetch(u32 p, s32 steps) {
    for (u32 guard = 0; guard < 1000; guard++) {
      const u8 command = script_[p];
      const u8 a = script_[p + 1];
      switch (command) {
        case 1: {
          s.wait = static_cast<u16>(s.wait + steps);
          if (static_cast<s16>(s.wait) < word(p + 2)) return p;
          s.wait = 0;
          p += 4;
          break;
        }
        case 3:
          if (s.notify != 0) {
            s.notify = 0;
            s.report = 1;
          }
          p += 2;
          break;
        case 12:
          s.spin = s.spin_step = s.velocity = s.acceleration = {};
          p += 2;
          break;
        case 29:
          tween_ = true;
          time_ = 0;
          s.part2 = {};
          p += 20;
          break;
        case 21:
          tween_ = false;  // the detached part's entries are freed
          s.copy_part2 = s.part2;
          s.copy = true;
          s.copy_pc = 0;  // its start waits on its first run without counting
          s.copy_wait = 0;
          s.copy_parts_visible = {0, 1, 1};
          s.parts_visible[1] = s.parts_visible[2] = 0;
          p += 4;
          break;
        case 36:
          s.visible = a & 1;
          p += 2;
          break;
        case 46:
          s.proximity_radius = s.radius;
          s.proximity = a != 0 ? p + word(p + 2) : 0;
          p += 4;
          break;
        case 48:
          script_[p + 2] = script_[p + 3] = 0;
          p += 4;
          break;
        case 49: {
          const u32 t = p + word(p + 2);
          const u16 counter = static_cast<u16>(static_cast<u16>(word(t + 2)) + 1);
          script_[t + 2] = static_cast<u8>(counter);
          script_[t + 3] = static_cast<u8>(counter >> 8);
          p = script_[t + 1] > static_cast<s16>(counter) ? t + 4 : p + 4;
          break;
        }
        case 53:
          p = rand() > 0x3FFF ? p + word(p + 2) : p + 4;
          break;
        case 54:
          s.timer_count = 0;
          s.timer_length = static_cast<u16>(word(p + 2));
          s.timer = a != 0 ? p + word(p + 4) : 0;
          p += 6;
          break;
        case 55:
          s.ground = a != 0 ? p + word(p + 2) : 0;
          p += 4;
          break;
        case 64:  // at once: the frames are below 2
          s.root.rotation = words3(p);
          p += 8;
          break;
        case 65:
          for (u32 k = 0; k < 3; k++)
            s.root.rotation[k] = wrap(s.root.rotation[k] + word(p + 2 + 2 * k));
          p += 8;
          break;
        case 68:
          s.spin = words3(p);
          p += 8;
          break;
        case 69:
          for (u32 k = 0; k < 3; k++) s.spin[k] = wrap(s.spin[k] + word(p + 2 + 2 * k));
          p += 8;
          break;
        case 70:
          s.spin_step = words3(p);
          p += 8;
          break;
        case 72:
          s.child_of_file = a;
          p += 2;
          break;
        case 73:
          for (u32 k = 0; k < 3; k++) s.root.translation[k] = word(p + 2 + 2 * k);
          p += 8;
          break;
        case 75:
          s.velocity = words3(p);
          p += 8;
          break;
        case 77:
          s.acceleration = words3(p);
          p += 8;
          break;
        case 80:
          s.target_code = 0;
          s.target = words3(p);
          p += 8;
          break;
        case 86:
          s.radius = wrap(s.radius + word(p + 2));
          p += 4;
          break;
        case 88:
          s.target_code = a;
          if (a != 0) follow();
          p += 2;
          break;
        case 56: {
          const Point& at = s.root.translation;
          const s32 dx = s.target[0] - at[0], dy = s.target[1] - at[1], dz = s.target[2] - at[2];
          s.turn_kind = 7;
          s.turn = {wrap(HostGte::square_root(dy * dy + dx * dx + dz * dz) + 1),
                    a,
                    static_cast<s16>(script_[p + 2]),
                    s.target[0],
                    s.target[1],
                    s.target[2]};
          s.turn_time = 0;
          s.turn_step = script_[p + 3];
          p += 4;
          break;
        }
        case 103:
          channel_frame = frame_;
          p += 10;
          break;
        case 104:
          s.wait_kind = 0xFF;
          p += 2;
          break;
        case 105:
          if (s.wait_kind == 0xFF) {
            s.wait_kind = a;
            return p;
          }
          if ((wait_state(frame_) & 1) != 0) return p;
          s.wait_kind = 0xFF;
          p += 2;
          break;
        case 113:
          if (a == 0) s.requested = static_cast<u16>(word(p + 2));
          p += 4;
          break;
        case 114:
          return s.done == 0 ? p : p + 2;
        case 115:
          request_ = s.requested;
          s.done = 0;
          return p + 2;
        default:  // 0 and anything the model does not know stop it
          return p;
      }
    }
    return p;
  }

  // The copy's script: a wait of `copy_steps_`, then the visible parts go back and it is freed.
  void run_copy(s32 steps) {
    s.copy_wait = static_cast<u16>(s.copy_wait + steps);
    if (static_cast<s16>(s.copy_wait) < static_cast<s16>(copy_steps_)) return;
    for (u32 j = 1; j < 3; j++) {
      if (s.copy_parts_visible[j] != 0) s.parts_visible[j] = 1;
    }
    s.copy = false;
    s.copy_pc = 0;
    s.copy_wait = 0;
    s.copy_parts_visible = {};
    s.copy_part2 = {};
  }

  Bytes script_;
  u32 copy_steps_;
  u32 seed_;
  s32 frame_ = 0;
  bool tween_ = false;
  s16 time_ = 0;
  u16 request_ = 0;
  Point seen_{}, aim_{};
};

class ObjectRun : public BattleLoads {
 protected:
  void SetUp() override {
    main = main_script();
    qel_testkit::battle::ExtraEffectFile x;
    x.scripts = {EffectScript().op(1, 0, {4}).bytes()};
    x.effect_bank = effect_bank(kExtraBankId);
    x.images = gear_kit::image_list({{0x1100, 0, 0, 0, 0, 2, 1, {0x1234, 0x5678}}});
    extra = qel_testkit::battle::build_extra_effect_file(x);
    const Bytes child = qel_testkit::battle::child_file(
        {{{{1, 0, 0, 0}}}, {{{2, 0, 0, 0}}}},
        script_file({EffectScript()
                         .op(36, 1)
                         .op(75, 0, {kChildVelocity[0], kChildVelocity[1], kChildVelocity[2]})
                         .op(1, 0, {1000})
                         .bytes()},
                    kObjectBankId),
        model_file(2));
    boot({}, {{kObjectDirectory,
               {model_file(3), script_file({main.bytes, copy_script()}, kObjectBankId), child,
                extra.bytes}}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(qel_testkit::geometry_tables::install(memory()));
    ASSERT_TRUE(models_kit::install_primitive_types(memory()));
    // The battle mode's part: the scene's data (no ground), the event threads, the pool.
    const u32 scene = command(kHeapAlloc, {1200, 0});
    put(scene, Bytes(1200, 0));
    set_half(scene + 836, 4096);
    set(kSceneDataPointer, scene);
    states = command(kHeapAlloc, {56 * 4, 0});
    put(states, Bytes(56 * 4, 0));
    set(kEventStates, states);
    set_byte(kExtraFileBases, kExtraFileNumber);
    command(static_cast<Entry>(kCreatePool), {64});
    // The object's files, read from the disc.
    command(kSelectDirectory, {kObjectGroup, kObjectSub});
    const u32 list = command(kHeapAlloc, {24, 0});
    put(list, Bytes(24, 0));
    for (u32 k = 0; k < 3; k++)
      set(list + 4 + 8 * k, command(static_cast<Entry>(kReadWhole), {k + 1}));
    set(kFileList, list);
    command(static_cast<Entry>(kCreateFromFiles), {kSlot, 640, 0, 480});
    set_byte(object(kSlot) + obj::kNotify, 1);
  }

  u32 object(u32 index) { return word(kObjects + 4 * index); }
  u32 root(u32 index) { return word(object(index) + obj::kHierarchy); }
  s16 shalf(u32 a) { return static_cast<s16>(half(a)); }
  std::array<s16, 3> halves3(u32 a) { return {shalf(a), shalf(a + 2), shalf(a + 4)}; }
  u32 script_start(u32 index, u32 n) { return word(word(object(index) + obj::kScripts) + 4 * n); }

  // The state the model keeps, as the module holds it.
  State state() {
    const u32 o = object(kSlot);
    const u32 r = root(kSlot);
    State s;
    s.pc = word(o + obj::kScriptPc) - script0;
    s.spin = halves3(o + obj::kSpin);
    s.spin_step = halves3(o + obj::kSpinStep);
    s.velocity = halves3(o + obj::kVelocity);
    s.acceleration = halves3(o + obj::kAcceleration);
    s.target = halves3(o + obj::kTargetPoint);
    s.wait = half(o + obj::kWaitCount);
    s.timer_count = half(o + obj::kTimerCount);
    s.timer_length = half(o + obj::kTimerLength);
    s.radius = shalf(o + obj::kRadius);
    s.proximity_radius = shalf(o + obj::kProximityRadius);
    const auto handler = [&](u32 field) {
      const u32 h = word(o + field);
      return h == 0 ? 0 : h - script0;
    };
    s.proximity = handler(obj::kProximityHandler);
    s.ground = handler(obj::kGroundHandler);
    s.timer = handler(obj::kTimerHandler);
    s.visible = byte(o + obj::kVisible);
    s.child_of_file = byte(o + obj::kChildOfFile);
    s.notify = byte(o + obj::kNotify);
    s.root.rotation = halves3(r + part::kRotation);
    for (u32 k = 0; k < 3; k++)
      s.root.translation[k] = static_cast<s32>(word(r + part::kTranslation + 4 * k));
    for (u32 j = 0; j < 3; j++) s.parts_visible[j] = byte(r + part::kBytes * j + part::kVisible);
    if (const u32 c = object(kCopySlot)) {
      s.copy = true;
      s.copy_pc = word(c + obj::kScriptPc) - script1;
      s.copy_wait = half(c + obj::kWaitCount);
      const u32 cr = word(c + obj::kHierarchy);
      for (u32 j = 0; j < 3; j++)
        s.copy_parts_visible[j] = byte(cr + part::kBytes * j + part::kVisible);
      for (u32 k = 0; k < 3; k++)
        s.copy_part2[k] =
            static_cast<s32>(word(cr + 2 * part::kBytes + part::kTranslation + 4 * k));
    }
    for (u32 k = 0; k < 3; k++)
      s.part2[k] = static_cast<s32>(word(r + 2 * part::kBytes + part::kTranslation + 4 * k));
    s.wait_kind = byte(kCameraWaitKind);
    s.done = byte(kSingleActionDone);
    s.requested = half(kRequestedSingleAction);
    s.report = byte(states + 56 * kSlot + 52);
    s.target_code = shalf(o + obj::kTargetCode);
    if (const u32 e = word(r + part::kRotationTween)) {
      s.turn_kind = byte(e + turn::kKind) & 0x0F;
      for (u32 k = 0; k < 6; k++) s.turn[k] = shalf(e + turn::kParams + 2 * k);
      s.turn_time = shalf(e + turn::kTime);
      s.turn_step = half(e + turn::kStep);
    }
    const u32 p1 = r + part::kBytes, p2 = r + 2 * part::kBytes;
    s.part1_rotation = halves3(p1 + part::kRotation);
    s.part2_rotation = halves3(p2 + part::kRotation);
    for (u32 k = 0; k < 3; k++) {
      s.part1_translation[k] = static_cast<s32>(word(p1 + part::kTranslation + 4 * k));
    }
    for (u32 c = 0; c < 2; c++) s.child_waits[c] = half(object(kFirstChild + c) + obj::kWaitCount);
    return s;
  }
  Point child_translation() {
    const u32 r = root(kFirstChild);
    return {static_cast<s32>(word(r + part::kTranslation)),
            static_cast<s32>(word(r + part::kTranslation + 4)),
            static_cast<s32>(word(r + part::kTranslation + 8))};
  }
  Pose pose() {
    const u32 r = root(kSlot);
    Pose p;
    for (u32 i = 0; i < 3; i++) p.m[i] = halves3(r + part::kWorld + 6 * i);
    p.root_scale = halves3(r + part::kScale);
    p.scale = shalf(object(kSlot) + obj::kScale);
    return p;
  }
  // One battle frame at the pace, the camera wait's bits left as the channel step would.
  void run_frame(const Pace& pace, u8 wait_state = 0) {
    set_byte(kCameraWaitState, wait_state);
    set(kFrameTicks, static_cast<u32>(pace.ticks));
    set(kStageRemainder, static_cast<u32>(pace.carried));
    command(kRunFrames, {1});
  }

  MainScript main;
  qel_testkit::battle::ExtraLayout extra;
  u32 states = 0, script0 = 0, script1 = 0;
};

TEST_F(ObjectRun, AFileBuiltObjectRunsItsScriptForThreeHundredFramesAsTheModelSays) {
  const u32 o = object(kSlot);
  ASSERT_NE(o, 0u);
  ASSERT_NE(object(15), 0u) << "the first child";
  ASSERT_NE(object(16), 0u) << "the second child";
  script0 = script_start(kSlot, 0);
  script1 = script_start(kSlot, 1);
  ASSERT_EQ(bytes(script0, static_cast<u32>(main.bytes.size())), main.bytes);
  // The script files' shared bank went to the sound driver once, with the object's file.
  const u32 object_bank = word(word(o + obj::kSoundTable) + 8);
  EXPECT_EQ(command(static_cast<Entry>(kFindEffectBank), {object_bank}), object_bank);
  EXPECT_EQ(byte(o + obj::kHasSoundBank), 1);
  for (u32 c = 0; c < 2; c++) EXPECT_EQ(byte(object(kFirstChild + c) + obj::kHasSoundBank), 0) << c;
  EXPECT_EQ(state().pc, main.read_wait) << "the creation's run started the read and waits for it";

  // The disc's pace is the drive's: the run waits on the read and the set-up until it moves on.
  u32 f = 1;
  std::optional<State> before;
  std::vector<u32> waits_seen;
  Point child_before{}, child_earlier{};
  for (; f <= kFramesRun; f++) {
    before = state();
    child_earlier = child_before;
    child_before = child_translation();
    run_frame(kPaces[f % kPaces.size()]);
    if (HasFatalFailure()) return;
    const State now = state();
    if (now.pc != main.read_wait && now.pc != main.set_up) break;
    EXPECT_EQ(now.root, before->root) << f;
    waits_seen.push_back(now.pc);
  }
  ASSERT_LE(f, 30u) << "the read never finished";
  EXPECT_NE(std::find(waits_seen.begin(), waits_seen.end(), main.set_up), waits_seen.end())
      << "the set-up waited once for the reads it started";
  // The extra file is set up: its images at (896, 256), its bank registered once.
  const u32 file = word(o + obj::kExtraFile);
  ASSERT_NE(file, 0u);
  const auto pixels = gpu().vram();
  EXPECT_EQ(pixels[256 * 1024 + 896], 0x1234);
  EXPECT_EQ(pixels[256 * 1024 + 897], 0x5678);
  const u32 bank = file + extra.bank;
  EXPECT_EQ(command(static_cast<Entry>(kFindEffectBank), {bank}), bank);
  EXPECT_EQ(byte(o + obj::kHasExtraBank), 1);
  EXPECT_EQ(reads_of(kObjectDirectory, kExtraFileNumber), 1u);

  // From here on the model runs beside the module, from the state as the set-up frame began.
  State start = *before;
  start.pc = main.synced;
  Model model(main.bytes, 5, word(kRandSeed));
  model.s = start;
  model.prime(child_earlier);
  model.frame(kPaces[f % kPaces.size()], pose(), static_cast<s32>(f), child_before);
  EXPECT_EQ(state(), model.s) << "frame " << f;
  u32 copies = 0, mismatches = 0, turning = 0;
  std::set<std::array<s16, 3>> aims;
  std::set<s16> yaws;
  for (f = f + 1; f <= kFramesRun && mismatches < 3; f++) {
    const Pace& pace = kPaces[f % kPaces.size()];
    const Point child = child_translation();
    run_frame(pace, model.wait_state(static_cast<s32>(f)));
    if (HasFatalFailure()) return;
    model.frame(pace, pose(), static_cast<s32>(f), child);
    const State now = state();
    copies += now.copy;
    if (now.turn_kind != 0) {
      ++turning;
      aims.insert({now.turn[3], now.turn[4], now.turn[5]});
      yaws.insert(now.root.rotation[1]);
    }
    if (now != model.s) {
      ++mismatches;
      ADD_FAILURE() << "frame " << f << "\n module " << now << "\n model  " << model.s;
    }
  }
  EXPECT_EQ(word(kRandSeed), model.seed()) << "the branch drew once, from the real rand";
  EXPECT_EQ(std::string(model.fired.begin(), model.fired.end()), "gtp");
  ASSERT_EQ(model.fired_frames.size(), 3u);
  EXPECT_EQ(model.timer_held_back, model.fired_frames[0])
      << "the timer was due as the ground fired";
  EXPECT_EQ(model.fired_frames[1], model.fired_frames[0] + 1) << "and fired at the next run";
  EXPECT_GT(copies, 0u) << "the copy lived a few frames";
  EXPECT_EQ(state().pc, main.end) << "the script ran to its end";
  EXPECT_EQ(state().report, 1) << "and reported it to the event thread";
  // The homing turn ran for the last frames, aimed anew at the drifting child at every run.
  EXPECT_GE(turning, 40u);
  EXPECT_GE(aims.size(), turning / 2) << "the aim followed the child";
  EXPECT_GE(yaws.size(), 10u) << "and the turn followed the aim";
  EXPECT_EQ(state().target_code, kFirstChild + 1);
  EXPECT_EQ(object(kCopySlot), 0u);
  // The camera reset and the move on channel 3: the orbit distance from 100 to 400 (the scene's
  // scale 1.0) over 12 steps, tagged for the wait; the single action loaded once by the frame.
  EXPECT_GE(model.channel_frame, 0);
  const u32 entry = word(kCameraChannels + 4 * 3);
  ASSERT_NE(entry, 0u);
  EXPECT_EQ(byte(entry + 2), 2) << "kind";
  EXPECT_EQ(byte(entry + 3), kCameraTag);
  std::vector<s16> params;
  for (u32 k = 0; k < 6; k++) params.push_back(shalf(entry + 4 + 2 * k));
  EXPECT_EQ(params, (std::vector<s16>{100, 0, 0, 400, 0, 0}));
  EXPECT_EQ(half(entry + 18), 12) << "duration";
  EXPECT_EQ(byte(kCameraChannelsActive), 1);
  std::vector<u32> modes, actions;
  const u32 logged = std::min(word(kRunLog), kRunLogCapacity);
  for (u32 k = 0; k < logged; k++) {
    const u32 r = kRunLog + 4 + 4 * kRunLogWords * k;
    if (word(r) == kTagCameraMode) modes.push_back(word(r + 4));
    if (word(r) == kTagSingleAction) actions.push_back(word(r + 4));
  }
  EXPECT_EQ(modes, std::vector<u32>{4});
  EXPECT_EQ(actions, std::vector<u32>{kSingleAction});
  EXPECT_EQ(model.actions, std::vector<u16>{kSingleAction});

  // Freeing the object takes its children, its extra file and both banks with it.
  command(static_cast<Entry>(kFreeObject), {kSlot});
  for (u32 k = 0; k < 32; k++) EXPECT_EQ(object(k), 0u) << k;
  for (const u16 id : {kExtraBankId, kObjectBankId}) {
    const u32 probe = command(kHeapAlloc, {static_cast<u32>(effect_bank(id).size()), 0});
    put(probe, effect_bank(id));
    EXPECT_EQ(command(static_cast<Entry>(kFindEffectBank), {probe}), 0u) << id;
  }
}

}  // namespace
}  // namespace battle_loads_test
