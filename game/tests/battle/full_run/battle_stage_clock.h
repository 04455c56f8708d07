// The battle frame's host time, stage by stage: a handler in front of the runtime's imports takes
// the stage marks of a marked build of the game program (game/battle/stage_marks.h) and every
// other import, and shares each host frame's time out:
// - a stretch between two marks goes to the stage of the frame innermost open (the stage whose
//   mark comes next there; a frame run inside another's tail leaves the outer's stage pending);
//   outside every frame it goes to the callers (the battle loop and the turn around the frame);
// - the time inside a GPU import is the device's (it draws as the list is handed over), not the
//   stage's;
// - once the game suspends (a yield or a task switch answered with a suspension), the time until
//   it is seen again is the host's (the runtime, the devices, the wait); an interrupt the runtime
//   delivers meanwhile is the game's, by the interrupt's kind.
// The clock is a template argument so that a test can drive the shares with times of its own.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "battle/stage_marks.h"
#include "qel_core/runtime/module.h"

namespace battle_stage_clock {

namespace marks = battle_stage_marks;

// The shares of a host frame: the stages (the stretch ending at mark m, kFrameStart's being the
// callers'), then these.
enum Share : unsigned {
  kSoundTick = marks::kCount,  // root-counter interrupts: the sound driver's tick
  kBlankInterrupt,             // the vertical blank's interrupt
  kOtherInterrupts,
  kRasteriser,  // inside the GPU imports
  kHost,        // the game suspended
  kShares
};

constexpr std::array<std::string_view, kShares> kShareNames = {
    "callers",          "swap_camera", "stage", "objects",   "object_draw", "effect_sprites",
    "draw_list",        "main_list",   "hud",   "tick",      "draw_sync",   "vertical_blank",
    "present",          "module_load", "tail",  "frame_end", "sound_tick",  "blank_interrupt",
    "other_interrupts", "rasteriser",  "host"};

// The game program's own work: every share but the device's drawing and the host's.
constexpr bool game_work(unsigned share) { return share < kRasteriser; }

struct Frame {
  std::array<double, kShares> seconds{};
  double wall = 0;
  std::uint32_t imports = 0;
  // Marks that did not follow their frame's last one (none in a well-marked build).
  std::uint32_t unordered = 0;
  double game() const {
    double sum = 0;
    for (unsigned s = 0; s < kShares; ++s) sum += game_work(s) ? seconds[s] : 0;
    return sum;
  }
};

struct SteadyClock {
  static double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

template <class Clock = SteadyClock>
class StageClock final : public qel_core::module::ImportHandler {
 public:
  using ImportCall = qel_core::module::ImportCall;
  using ImportResult = qel_core::module::ImportResult;

  explicit StageClock(qel_core::module::ImportHandler& runtime) : runtime_(runtime) {}

  ImportResult import(const ImportCall& call, qel_core::memory::GameMemory& memory) override {
    if (call.name == "debug_break" && call.arg(0) - marks::kBase < 0x10000) {
      reach(call.arg(0) - marks::kBase);
      return ImportResult::done();
    }
    frame_.imports += 1;
    const double start = Clock::now();
    share_until(start, game_share());
    const ImportResult result = runtime_.import(call, memory);
    const double end = Clock::now();
    const bool gpu = call.name.starts_with("gpu_");
    if (gpu) frame_.seconds[kRasteriser] += end - start;
    if (!gpu) frame_.seconds[game_share()] += end - start;
    last_ = end;
    const bool suspends = call.name == "yield" || call.name == "task_switch";
    if (suspends && result.status == qel_core::module::ImportStatus::Suspend) suspended_ = true;
    return result;
  }

  // Brackets one host frame of the runtime: the frame's shares, from the call before it.
  void begin_frame() {
    frame_ = Frame{};
    begun_ = last_ = Clock::now();
    suspended_ = true;  // between host frames the game waits
  }
  // Taken over inside `depth` nested battle frames, the innermost waiting for its blank, the
  // outer ones in their tails.
  void resume_inside(std::uint32_t depth) {
    open_.assign(depth, marks::kModule);
    if (depth != 0) open_.back() = marks::kDrawSync;
  }
  Frame end_frame() {
    const double now = Clock::now();
    share_until(now, kHost);
    frame_.wall = now - begun_;
    return frame_;
  }

  // A mark (its offset from the marks' base), at the clock's time now.
  void reach(std::uint32_t mark) {
    const double now = Clock::now();
    if (mark >= marks::kInterrupt && mark < marks::kInterruptEnd) {
      share_until(now, kHost, false);
      interrupt_ = interrupt_share(mark - marks::kInterrupt);
      in_interrupt_ = true;
      return;
    }
    if (mark == marks::kInterruptEnd) {
      share_until(now, interrupt_);
      in_interrupt_ = false;
      return;
    }
    if (mark >= marks::kCount) {
      frame_.unordered += 1;
      return;
    }
    share_until(now, game_share());
    if (mark == marks::kFrameStart) {
      open_.push_back(marks::kFrameStart);
      return;
    }
    if (open_.empty() || open_.back() + 1 != mark) {
      frame_.unordered += 1;
      if (open_.empty()) return;
    }
    open_.back() = mark;
    if (mark == marks::kFrameEnd) open_.pop_back();
  }

 private:
  static unsigned interrupt_share(std::uint32_t kind) {
    if (kind == 0) return kBlankInterrupt;
    if (kind >= 4 && kind <= 6) return kSoundTick;
    return kOtherInterrupts;
  }
  // The share the game's time goes to now (the stage pending in the innermost open frame).
  unsigned game_share() const {
    if (in_interrupt_) return interrupt_;
    if (open_.empty()) return marks::kFrameStart;
    return open_.back() + 1;
  }
  // The time since the last event to `share`, or to the host's while the game is suspended;
  // `seen`: the game's own line runs again now.
  void share_until(double now, unsigned share, bool seen = true) {
    const unsigned to = suspended_ && !in_interrupt_ ? unsigned{kHost} : share;
    frame_.seconds[to] += now - last_;
    last_ = now;
    if (seen && !in_interrupt_) suspended_ = false;
  }

  qel_core::module::ImportHandler& runtime_;
  Frame frame_;
  std::vector<std::uint32_t> open_;
  unsigned interrupt_ = kOtherInterrupts;
  bool in_interrupt_ = false;
  bool suspended_ = false;
  double last_ = 0, begun_ = 0;
};

}  // namespace battle_stage_clock
