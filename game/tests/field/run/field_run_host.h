// The field run's host: the game program booted from a synthetic disc of its own (the kit map
// with its text and compass images, effect bank and map image in directory 4, the music
// directory, the new game's data, the field overlay as mode 1's packed overlay) through the
// real runtime with its GPU, CD and sound devices; the kernel menu's first line enters the
// field, whose main routine runs the kit map. Shared by the end-to-end tests and the benchmark.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "field/global_addresses.h"
#include "hooks/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_core/devices/gpu.h"
#include "qel_game/boot.h"
#include "qel_testkit/field/map_bundle.h"
#include "qel_testkit/field/map_description.h"
#include "qel_testkit/field/overlay.h"
#include "qel_testkit/field/script_assembler.h"

namespace qel_testkit::disc {
class TessaluneDisc;
}

namespace field_run {

using u32 = std::uint32_t;
using Bytes = std::vector<std::uint8_t>;

// Console addresses the tests read.
inline constexpr u32 kKitMap = 7;
inline constexpr u32 kEventVariables = game_globals::field_event_variables;
inline constexpr u32 kViewDescriptors = game_globals::hooks_descriptors;
inline constexpr u32 kMusicStarted = game_globals::mode_music_started;
inline constexpr u32 kMusicLoadedTrack = game_globals::mode_music_loaded_track;
inline constexpr u32 kDescriptorBytes = 92;
inline constexpr u32 kDescriptorActor = 76;
inline constexpr u32 kActorPosition = 32;
inline constexpr u32 kActorHeading = 0x104;
inline constexpr u32 kWalker = 1;         // the actor the host sets walking
inline constexpr u32 kScriptMover = 2;    // the actor its script places
inline constexpr u32 kChosenTrack = 2;    // streams wave bank 2, leaves the shared bank alone
inline constexpr u32 kTextImagesX = 384;  // text image i at x 384 + 16i, y 256
// In the actor-command scene the host starts the walker at this field frame, and its boundary
// (four corners x, z) holds it short of the mesh's edge.
inline constexpr u32 kWalkFrame = 20;
inline constexpr std::int32_t kWalkBoundary[8] = {-150, -300, -150, 40, -50, 40, -50, -300};

// Script variables the kit map's scripts keep (indexes).
inline constexpr u32 kSetUpVariable = 100;
inline constexpr u32 kFrameCounter = 101;
inline constexpr u32 kSlowCounter = 102;
inline constexpr u32 kToggle = 103;
inline constexpr u32 kMoverSteps = 104;

// One field frame as the exit step's double logged it.
struct LoggedFrame {
  u32 vblank;
  u32 draw_block;
};

// The kit map's scripts: the standard scene, or actor 1 driven through a sequence of actor
// commands (turn step, facing, boundary, turns, shake, extents, boundary free, stop), or the
// player-control scene: actor 0 under player control, with actors to talk to, to touch and to
// ride placed around it.
enum class Scene { kStandard, kActorCommands, kPlayerControl };

// The player-control scene: where its set-up runs place the actors (whole units, on the floor),
// the short actor's height, and the variables the talk and touch entries count in.
inline constexpr u32 kPlayer = 0;
inline constexpr u32 kTalkTarget = 1;
inline constexpr u32 kTouchTarget = 2;
inline constexpr u32 kRaft = 3;                          // a short actor the player stands on
inline constexpr std::int32_t kPlayerPlace[2] = {0, 0};  // x, z
inline constexpr std::int32_t kTalkTargetPlace[2] = {80, 0};
inline constexpr std::int32_t kTouchTargetPlace[2] = {0, 120};
inline constexpr std::int32_t kRaftPlace[2] = {-100, 0};
inline constexpr std::int32_t kRaftHeight = 12;
inline constexpr std::int32_t kTargetHeight = 96;
inline constexpr u32 kTalks = 110;
inline constexpr u32 kTouches = 111;
// The kit overlay's d-pad tables (both alike): entry k's heading, relative to the camera.
constexpr std::int16_t dpad_heading(u32 k) {
  switch (k) {
    case 13:
      return 0;  // right alone
    case 14:
      return 3072;  // up alone
    case 7:
      return 2048;  // left alone
    case 11:
      return 1024;  // down alone
    default:
      return -1;
  }
}

// A scene of a test file's own: its kit map description (in place of the standard map), what
// it makes of the description (its scripts, say), field overlay data of its own (address and
// bytes), files of directory 4 of its own (file number and bytes), and bytes the executable
// carries (tables of the disc's own data the map's contents need).
struct OwnScene {
  std::string map;
  std::function<std::expected<void, std::string>(qel_testkit::field::MapDescription&,
                                                 const qel_testkit::field::FieldOverlay&)>
      describe;
  std::vector<std::pair<u32, Bytes>> overlay_data;
  std::vector<std::pair<u32, Bytes>> field_files;
  std::vector<std::pair<u32, Bytes>> executable;
  // Bytes the new game's data carries at these offsets (the party, characters' records).
  std::vector<std::pair<u32, Bytes>> game_data;
  // Files of the music directory (28) of its own (file number and bytes), in place of the
  // music's or after them.
  std::vector<std::pair<u32, Bytes>> music_files;
  // What another kit's routine puts on the disc once the field's files are in (the battle mode).
  std::function<std::expected<void, std::string>(qel_testkit::disc::TessaluneDisc&)> add_to_disc;
};

// The standard scene's event package, for own scenes that keep its scripts.
std::expected<Bytes, std::string> standard_scripts(const qel_testkit::field::FieldOverlay& o);

// One script entry of an actor and the assembler's label it starts at.
struct EntryLabel {
  u32 actor;
  u32 entry;
  std::string label;
};

// An event package of the assembler's code for `actors` actors, each listed entry starting at
// its label (entries not listed start at 0).
std::expected<Bytes, std::string> labelled_package(const qel_testkit::field::ScriptAssembler& a,
                                                   u32 actors,
                                                   const std::vector<EntryLabel>& entries);
// The same for code the caller has already assembled from `a`.
std::expected<Bytes, std::string> labelled_package(const qel_testkit::field::ScriptAssembler& a,
                                                   Bytes code, u32 actors,
                                                   const std::vector<EntryLabel>& entries);

// An event package of `actors` actors whose entries 0 and 1 are the assembler's labels
// "setup<i>" and "main<i>".
std::expected<Bytes, std::string> setup_and_main_package(
    const qel_testkit::field::ScriptAssembler& a, u32 actors);

class FieldRun {
 public:
  explicit FieldRun(Scene scene = Scene::kStandard);
  explicit FieldRun(OwnScene own);
  ~FieldRun();
  FieldRun(const FieldRun&) = delete;
  FieldRun& operator=(const FieldRun&) = delete;

  // Boots and runs until the field's frame loop has finished its first frame.
  std::expected<void, std::string> start();
  // One host frame, its audio kept.
  std::expected<void, std::string> run_host_frame();
  // Host frames until the frame loop has logged `n` more field frames.
  std::expected<void, std::string> run_field_frames(u32 n);

  qel_game::boot::GameRuntime& runtime();
  qel_core::devices::gpu::Gpu& gpu();
  u32 word(u32 address);
  std::int16_t variable(u32 index);
  std::vector<LoggedFrame> frames();
  u32 frame_count();
  u32 actor(u32 index);  // its FieldActor record
  // The audio captured since the boot (stereo pairs), or since it was last dropped.
  const std::vector<std::int16_t>& audio() const { return audio_; }
  void drop_audio() { audio_.clear(); }
  // Sets the walker going: its heading as the walking commands (not built yet) would set it.
  std::expected<void, std::string> set_walking(std::int16_t heading);

 private:
  struct Disc;
  Scene scene_;
  std::optional<OwnScene> own_;
  std::unique_ptr<Disc> disc_;
  std::optional<qel_game::boot::Booted> booted_;
  std::vector<std::int16_t> audio_;
};

// The standard scene started with the walker walking, for the benchmarks: one a program, which
// stops when the field does not start.
FieldRun& walking_field_run();

}  // namespace field_run
