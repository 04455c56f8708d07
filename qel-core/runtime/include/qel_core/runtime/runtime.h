#pragma once

// The running game: the module, the services that answer it and the frame loop with its fibers,
// interrupts and reports.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "qel_core/memory/memory.h"
#include "qel_core/readers/context.h"
#include "qel_core/readers/menu.h"
#include "qel_core/runtime/module.h"
#include "qel_core/runtime/services.h"
#include "qel_core/text/locale/installed.h"
#include "qel_core/text/locale/language.h"

namespace qel_core::runtime {

struct Fiber {
  enum class Kind : std::uint32_t { Fresh = 0, Suspended = 1, Empty = 2 };
  Kind kind = Kind::Empty;
  std::uint32_t stack_pointer = 0;
  std::uint32_t unwind_area = 0;
  // Fiber 0's frames began at the task entry, not at qel_run: the task that the arena left from
  // became the caller of a new task (a second arena visit). Fiber 1's always do.
  bool task_chain = false;
  bool operator==(const Fiber&) const = default;
};

enum class RunState : std::uint8_t { WaitDraw = 0, WaitTime = 1, Enter = 2 };

struct DispatchWrite {
  bool armed = false;
  std::uint32_t address = 0;
  std::uint32_t value = 0;
};

struct FrameReport {
  std::vector<Restart> restarts;
  std::uint64_t fiber_entries = 0;
  std::uint64_t interrupts = 0;
  bool stalled = false;
};

struct StateIdentity {
  std::string module;
  std::string disc;
  std::vector<std::string> packages;
};

// The subtitle line to show with the subtitle language; the pair the renderer draws anew when
// it changes.
struct Subtitle {
  std::optional<subtitles::Line> line;
  std::uint8_t language = 255;  // 255 without a line
  bool operator==(const Subtitle&) const = default;
};

struct BootExecutable {
  std::uint32_t load_address = 0;
  std::vector<std::uint8_t> bytes;
};

namespace detail {

std::string fiber_text(const char* format, std::uint32_t a, std::uint32_t b = 0);
std::string interrupt_suspended(std::uint32_t kind, const std::optional<Pending>& pending);
// The busiest frames of the game take some 30 interrupts (a movie frame with the disc streaming);
// a frame that takes this many has timers or devices that fire at almost every cycle (a crafted
// state, or a counter set to a target of a few cycles), which would hold the host for seconds a
// frame.
inline constexpr std::uint64_t kMostInterruptsPerFrame = 8'192;
std::string interrupt_storm(std::uint32_t kind);
Subtitle subtitle(memory::GameMemory& memory, const Services& services);
std::expected<void, std::string> install_kanji_font(
    memory::GameMemory& memory, Services& services,
    std::optional<std::span<const std::uint8_t>> bios);

}  // namespace detail

// The running game: the module, the services that answer it, and the frame loop's state.
template <module::GameModule M>
class Runtime {
 public:
  using Result = std::expected<void, module::Trap>;
  using JapaneseAction = std::function<std::expected<void, std::string>(Runtime&)>;

  explicit Runtime(M module, Devices devices = {}, GameReaders readers = {});

  std::expected<FrameReport, module::Trap> run_frame();
  Result interrupt(std::uint32_t kind, std::uint32_t argument);
  void reset();
  // The next frame enters the game's mode loop afresh (start kind 1): both fibers start again
  // as at a reset, while memory and devices stay as they are.
  void restart_mode_loop();
  std::expected<void, memory::OutOfBounds> load_executable(std::uint32_t address,
                                                           std::span<const std::uint8_t> text);

  Result advance_devices();
  void sync_devices();
  // The binaural presenter's scene, read anew for the game's mode and the movie flag.
  void update_binaural() { services_->update_binaural(memory_); }
  std::expected<void, std::string> advance_music(std::uint64_t cycles);

  void prepare_japanese(JapaneseAction action) { japanese_action_ = std::move(action); }
  void require_japanese();
  bool japanese() { return japanese_action_ != nullptr || locale::japanese_installed(memory_); }
  // What the game context tells of the game now, for the mode the game last reported.
  qel_core::context::Context context() {
    return qel_core::context::read_context(memory_, services_->game_mode());
  }
  // The on-screen targets of the screen the context tells of now; callers link `qel::menu`.
  std::optional<qel_core::menu::Targets> targets() {
    return qel_core::menu::targets(memory_, context());
  }
  qel_core::context::FieldControls field_controls() {
    return qel_core::context::field_controls(memory_, services_->game_mode());
  }
  std::uint16_t field_script_buttons() {
    return qel_core::context::field_script_buttons(memory_, services_->game_mode());
  }
  bool combo_input() { return qel_core::context::combo_input(memory_, services_->game_mode()); }
  bool game_paused() { return qel_core::context::game_paused(memory_, services_->game_mode()); }
  Subtitle subtitle() { return detail::subtitle(memory_, *services_); }
  // The picture of the subtitle's line in its language; a Japanese one first lets a pending
  // Japanese installation finish.
  std::optional<subtitles::Picture> subtitle_picture(const Subtitle& subtitle);
  std::expected<void, std::string> install_kanji_font(
      std::optional<std::span<const std::uint8_t>> bios) {
    return detail::install_kanji_font(memory_, *services_, bios);
  }

  memory::GameMemory& memory() { return memory_; }
  Services& services() { return *services_; }
  M& module() { return module_; }

  StateIdentity identity;
  std::array<Fiber, 2> fibers{};
  std::uint32_t fiber = 0;
  std::uint32_t start_kind = 0;
  std::uint32_t start_argument = 0;
  std::uint32_t initial_stack_pointer = 0;
  RunState run_state = RunState::Enter;
  std::uint64_t budget_end = 0;
  std::uint64_t wait_limit = 0;
  bool vblank_reached = false;
  std::uint64_t frames = 0;
  DispatchWrite dispatch_write;
  std::optional<BootExecutable> boot_executable;
  std::uint64_t save_state_size_hint = 0x300000;
  // The first stop of `run_frame` (a trap or a host error). A stopped game is not entered again:
  // every later `run_frame` (and music advance) repeats this stop until a reset, a restart of
  // the mode loop or a restored state starts the module afresh.
  std::optional<module::Trap> stopped;

 private:
  // Switched: the other fiber runs next, at once.
  enum class Entered { Waiting, Switched, Restarted, RestartedAtEnd };

  std::expected<Entered, module::Trap> run_fiber(FrameReport& report);
  std::expected<Entered, module::Trap> after_unwind(FrameReport& report);
  // A fresh task asked for from fiber 1 itself: the arena ended inside its task and the game
  // came back to the arena on that fiber. The caller becomes the main line; the new task runs on
  // the stack region that the abandoned main line held.
  Entered start_task_again(std::uint32_t sp, std::uint32_t area, const Switch& to);
  std::expected<Entered, module::Trap> restart(const Restart& asked, FrameReport& report);
  // Whether anything happened: the clock moved, an interrupt was delivered or a device ran.
  std::expected<bool, module::Trap> wait(FrameReport& report);
  Result deliver_pending(FrameReport& report, std::uint64_t& delivered);
  // Counts one interrupt of the frame and delivers it; a frame past the bound stops the game.
  Result deliver_counted(FrameReport& report, std::uint32_t kind, std::uint32_t argument);
  Result vertical_blank(FrameReport& report);
  module::Trap trap_of(module::Trap trap);
  // Fiber 0 starts at qel_run with these arguments and fiber 1 is empty.
  void start_main_line(std::uint32_t kind, std::uint32_t argument);
  void end_frame();
  void tell_card_file_screen();
  std::expected<FrameReport, module::Trap> frame_loop();
  void install_locale();

  M module_;
  std::unique_ptr<Services> services_;
  std::remove_cvref_t<decltype(std::declval<M&>().memory())> memory_;
  JapaneseAction japanese_action_;
};

template <module::GameModule M>
Runtime<M>::Runtime(M module, Devices devices, GameReaders readers)
    : module_(std::move(module)),
      services_(std::make_unique<Services>()),
      memory_(module_.memory()) {
  services_->devices = std::move(devices);
  services_->readers = readers;
  module_.set_handler(services_.get());
  initial_stack_pointer = module_.stack_pointer();
  identity.module = module_.content_id();
  install_locale();
  fibers = {Fiber{Fiber::Kind::Fresh, initial_stack_pointer, 0}, Fiber{}};
}

template <module::GameModule M>
void Runtime<M>::install_locale() {
  if (!services_->readers.install_locale) {
    services_->locale_notice = "translations not installed: no translation tables are built in";
    return;
  }
  const auto installed = services_->readers.install_locale(memory_);
  if (!installed) {
    services_->locale_notice = "translations not installed: " + installed.error();
  } else if (*installed) {
    identity.packages.push_back("translations " + **installed);
  }
}

template <module::GameModule M>
module::Trap Runtime<M>::trap_of(module::Trap trap) {
  if (services_->pending_error) {
    return module::Trap::host(*std::exchange(services_->pending_error, std::nullopt));
  }
  return trap;
}

template <module::GameModule M>
std::expected<FrameReport, module::Trap> Runtime<M>::run_frame() {
  if (stopped) return std::unexpected(*stopped);
  if (services_->devices.cd) services_->devices.cd->clear_stall();
  if (run_state == RunState::Enter) budget_end = services_->clock.next_vblank();
  auto report = frame_loop();
  // Only a vertical blank or a stall keeps a wait for the next call.
  if (!report) {
    run_state = RunState::Enter;
    stopped = report.error();
  }
  return report;
}

namespace detail {
inline constexpr const char* kStuckWait =
    "the game waits for what cannot come: twice in a row its wait let no time pass and "
    "delivered nothing";
}  // namespace detail

template <module::GameModule M>
std::expected<FrameReport, module::Trap> Runtime<M>::frame_loop() {
  FrameReport report;
  Services& s = *services_;
  // A wait for drawing lets no time pass; one that finds nothing to deliver twice in a row
  // would hold the host for ever.
  int idle_waits = 0;
  for (;;) {
    if (run_state == RunState::Enter) {
      report.fiber_entries += 1;
      const auto entered = run_fiber(report);
      if (!entered) return std::unexpected(entered.error());
      if (*entered == Entered::RestartedAtEnd) {
        end_frame();
        return report;
      }
      if (*entered == Entered::Restarted) {
        idle_waits = 0;
        continue;
      }
    }
    if (!s.cd_stalled()) {
      const auto waited = wait(report);
      if (!waited) return std::unexpected(waited.error());
      idle_waits = *waited ? 0 : idle_waits + 1;
      if (idle_waits == 2) return std::unexpected(module::Trap::host(detail::kStuckWait));
    }
    if (std::exchange(vblank_reached, false)) {
      // The next call continues this wait; its first clock tick is this vertical blank.
      budget_end += clock::kFrameCycles;
      end_frame();
      return report;
    }
    if (s.cd_stalled()) {
      report.stalled = true;
      return report;
    }
    run_state = RunState::Enter;
    if (s.clock.cycles >= budget_end) {
      end_frame();
      return report;
    }
  }
}

template <module::GameModule M>
void Runtime<M>::end_frame() {
  frames += 1;
  tell_card_file_screen();
}

template <module::GameModule M>
void Runtime<M>::tell_card_file_screen() {
  Services& s = *services_;
  if (s.devices.card) {
    const bool file_screen =
        s.readers.file_screen && s.readers.file_screen(memory_, s.mode_announced, s.mode);
    s.devices.card->set_file_screen(file_screen);
  }
}

template <module::GameModule M>
std::expected<typename Runtime<M>::Entered, module::Trap> Runtime<M>::run_fiber(
    FrameReport& report) {
  for (;;) {
    if (fiber > 1) {
      std::fprintf(stderr, "fiber index %u outside 0 and 1\n", fiber);
      std::abort();
    }
    const Fiber current = fibers[fiber];
    if (current.kind == Fiber::Kind::Empty) {
      return std::unexpected(
          module::Trap::host(detail::fiber_text("fiber %u has no stack to run on", fiber)));
    }
    module_.set_stack_pointer(current.stack_pointer);
    if (current.kind == Fiber::Kind::Suspended) module_.start_rewind(current.unwind_area);
    const bool task_chain = fiber == 1 || current.task_chain;
    const auto ran = task_chain ? module_.run_task() : module_.run(start_kind, start_argument);
    sync_devices();
    if (!ran) return std::unexpected(trap_of(ran.error()));
    if (module_.async_state() != module::AsyncState::Unwinding) {
      if (task_chain) {
        return std::unexpected(module::Trap::host(
            "the arena task returned from its entry, which the original re-enters"));
      }
      fibers[0] = {Fiber::Kind::Fresh, initial_stack_pointer, 0};
      return std::unexpected(module::Trap::host("qel_run returned"));
    }
    auto outcome = after_unwind(report);
    if (!outcome || *outcome != Entered::Switched) return outcome;
  }
}

template <module::GameModule M>
std::expected<typename Runtime<M>::Entered, module::Trap> Runtime<M>::after_unwind(
    FrameReport& report) {
  module_.stop_unwind();
  const std::uint32_t sp = module_.stack_pointer();
  const std::uint32_t area = module_.unwind_area();
  const std::optional<Pending> pending = std::exchange(services_->pending, std::nullopt);
  if (pending && std::holds_alternative<Switch>(*pending)) {
    const Switch& to = std::get<Switch>(*pending);
    if (to.fiber == 1 && fiber == 1 && to.stack_top != 0) return start_task_again(sp, area, to);
    if (to.fiber > 1 || to.fiber == fiber) {
      return std::unexpected(
          module::Trap::host(detail::fiber_text("fiber %u switched to fiber %u", fiber, to.fiber)));
    }
    if (to.stack_top == 0 && fibers[to.fiber].kind != Fiber::Kind::Suspended) {
      return std::unexpected(module::Trap::host(detail::fiber_text(
          "fiber %u switched to fiber %u, which is not suspended", fiber, to.fiber)));
    }
    fibers[fiber] = {Fiber::Kind::Suspended, sp, area, fibers[fiber].task_chain};
    if (to.stack_top != 0) fibers[to.fiber] = {Fiber::Kind::Fresh, to.stack_top, 0};
    fiber = to.fiber;
    module_.set_resume_result(0);
    return Entered::Switched;
  }
  const Stop* stop = pending ? &std::get<Stop>(*pending) : nullptr;
  if (stop && std::holds_alternative<Yield>(*stop)) {
    fibers[fiber] = {Fiber::Kind::Suspended, sp, area, fibers[fiber].task_chain};
    module_.set_resume_result(0);
    const bool draw = std::get<Yield>(*stop).reason.kind == YieldReason::Kind::DrawSync;
    run_state = draw ? RunState::WaitDraw : RunState::WaitTime;
    wait_limit = draw ? services_->clock.cycles : budget_end;
    return Entered::Waiting;
  }
  if (stop && std::holds_alternative<Restart>(*stop)) {
    return restart(std::get<Restart>(*stop), report);
  }
  return std::unexpected(module::Trap::host("the game unwound without a reason"));
}

template <module::GameModule M>
typename Runtime<M>::Entered Runtime<M>::start_task_again(std::uint32_t sp, std::uint32_t area,
                                                          const Switch& to) {
  // The two regions: the main line's below the initial stack pointer, the task's below the
  // stack the game names; the caller stands in one of them.
  const std::uint32_t top = sp <= to.stack_top ? initial_stack_pointer : to.stack_top;
  fibers[0] = {Fiber::Kind::Suspended, sp, area, true};
  fibers[1] = {Fiber::Kind::Fresh, top, 0};
  module_.set_resume_result(0);
  return Entered::Switched;
}

template <module::GameModule M>
std::expected<typename Runtime<M>::Entered, module::Trap> Runtime<M>::restart(const Restart& asked,
                                                                              FrameReport& report) {
  if (asked.kind == 1 && dispatch_write.armed) {
    dispatch_write.armed = false;
    if (auto written = memory_.write_u32(dispatch_write.address, dispatch_write.value); !written) {
      return std::unexpected(module::Trap::host("dispatch write: " + written.error().message()));
    }
  }
  start_main_line(asked.kind, asked.arg);
  report.restarts.push_back(asked);
  return services_->clock.cycles >= budget_end ? Entered::RestartedAtEnd : Entered::Restarted;
}

template <module::GameModule M>
typename Runtime<M>::Result Runtime<M>::deliver_pending(FrameReport& report,
                                                        std::uint64_t& delivered) {
  std::vector<devices::Interrupt> due = std::exchange(services_->pending_interrupts, {});
  for (const devices::Interrupt& raised : due) {
    delivered += 1;
    if (auto done = deliver_counted(report, raised.kind, raised.argument); !done) return done;
  }
  return {};
}

template <module::GameModule M>
typename Runtime<M>::Result Runtime<M>::deliver_counted(FrameReport& report, std::uint32_t kind,
                                                        std::uint32_t argument) {
  report.interrupts += 1;
  if (report.interrupts > detail::kMostInterruptsPerFrame) {
    return std::unexpected(module::Trap::host(detail::interrupt_storm(kind)));
  }
  return interrupt(kind, argument);
}

template <module::GameModule M>
typename Runtime<M>::Result Runtime<M>::vertical_blank(FrameReport& report) {
  Services& s = *services_;
  s.presentation.end_frame();
  s.input_reads_last_frame = std::exchange(s.input_reads, 0);
  return deliver_counted(report, 0, 0);
}

template <module::GameModule M>
std::expected<bool, module::Trap> Runtime<M>::wait(FrameReport& report) {
  Services& s = *services_;
  clock::Clock& clock = s.clock;
  const std::uint64_t start = clock.cycles;
  std::uint64_t delivered = 0;
  bool ran_events = false;
  const auto happened = [&] { return clock.cycles != start || delivered > 0 || ran_events; };
  for (;;) {
    if (auto done = deliver_pending(report, delivered); !done) return std::unexpected(done.error());
    const bool fast_disc = s.devices.cd && s.devices.cd->sector_at_hand(clock.cycles);
    if (run_state == RunState::WaitTime && delivered > 0 && !fast_disc) return happened();
    const std::optional<std::uint64_t> event = s.next_device_event();
    const clock::Due tick = clock.peek_tick();
    if (event && *event <= wait_limit && *event < tick.time) {
      clock.advance_to(*event);
      if (auto done = advance_devices(); !done) return std::unexpected(done.error());
      s.run_device_events(memory_);
      if (s.pending_error) {
        return std::unexpected(module::Trap::host(*std::exchange(s.pending_error, std::nullopt)));
      }
      ran_events = true;
      if (s.cd_stalled()) return happened();
      continue;
    }
    if (!tick.counter && tick.time >= budget_end && tick.time <= wait_limit) {
      clock.advance_to(tick.time);
      if (auto done = advance_devices(); !done) return std::unexpected(done.error());
      vblank_reached = true;
      return true;
    }
    const clock::Tick taken = clock.next_tick(wait_limit);
    if (taken.kind == clock::TickKind::Nothing) return happened();
    if (auto done = advance_devices(); !done) return std::unexpected(done.error());
    if (taken.kind == clock::TickKind::VBlank) {
      if (auto done = vertical_blank(report); !done) return std::unexpected(done.error());
      return true;
    }
    delivered += 1;
    if (auto done = deliver_counted(report, 4 + taken.counter, 0); !done) {
      return std::unexpected(done.error());
    }
    if (run_state == RunState::WaitTime) return true;
  }
}

template <module::GameModule M>
typename Runtime<M>::Result Runtime<M>::interrupt(std::uint32_t kind, std::uint32_t argument) {
  const std::uint32_t sp = module_.stack_pointer();
  const auto ran = module_.interrupt(kind, argument);
  if (ran && module_.async_state() == module::AsyncState::Unwinding) {
    module_.stop_unwind();
    module_.set_stack_pointer(sp);
    const std::optional<Pending> pending = std::exchange(services_->pending, std::nullopt);
    return std::unexpected(module::Trap::host(detail::interrupt_suspended(kind, pending)));
  }
  module_.set_stack_pointer(sp);
  sync_devices();
  if (!ran) return std::unexpected(trap_of(ran.error()));
  return {};
}

template <module::GameModule M>
typename Runtime<M>::Result Runtime<M>::advance_devices() {
  services_->route_cd_audio();
  if (auto caught_up = services_->each_device(memory_); !caught_up) {
    return std::unexpected(module::Trap::host(caught_up.error()));
  }
  return {};
}

template <module::GameModule M>
void Runtime<M>::sync_devices() {
  services_->sync_sound(memory_);
}

template <module::GameModule M>
void Runtime<M>::start_main_line(std::uint32_t kind, std::uint32_t argument) {
  fibers = {Fiber{Fiber::Kind::Fresh, initial_stack_pointer, 0}, Fiber{}};
  fiber = 0;
  start_kind = kind;
  start_argument = argument;
  run_state = RunState::Enter;
}

template <module::GameModule M>
void Runtime<M>::reset() {
  start_main_line(2, 0);
  stopped.reset();
  vblank_reached = false;
  dispatch_write.armed = false;
  Services& s = *services_;
  s.reset(memory_);
  if (boot_executable) {
    if (auto copied = memory_.write(boot_executable->load_address, boot_executable->bytes);
        !copied) {
      s.pending_error = copied.error().message();
    }
  }
  tell_card_file_screen();
}

template <module::GameModule M>
void Runtime<M>::restart_mode_loop() {
  start_main_line(1, 0);
  stopped.reset();
  vblank_reached = false;
}

template <module::GameModule M>
std::expected<void, memory::OutOfBounds> Runtime<M>::load_executable(
    std::uint32_t address, std::span<const std::uint8_t> text) {
  if (std::uint64_t{address} + text.size() > memory::kModuleMemorySize) {
    return std::unexpected(memory::OutOfBounds{address, text.size()});
  }
  if (auto written = memory_.write(address, text); !written) return written;
  boot_executable = BootExecutable{address, {text.begin(), text.end()}};
  return {};
}

template <module::GameModule M>
void Runtime<M>::require_japanese() {
  if (!japanese_action_) return;
  JapaneseAction action = std::exchange(japanese_action_, nullptr);
  Services& s = *services_;
  if (auto done = action(*this); !done) {
    s.locale_notice = "Japanese discs not used: " + done.error();
  } else if (s.readers.activate_locale) {
    s.readers.activate_locale(memory_, s.language);
  }
}

template <module::GameModule M>
std::optional<subtitles::Picture> Runtime<M>::subtitle_picture(const Subtitle& subtitle) {
  if (!subtitle.line || !services_->readers.subtitle_picture) return std::nullopt;
  if (subtitle.language == static_cast<std::uint8_t>(locale::Language::Japanese)) {
    require_japanese();
  }
  return services_->readers.subtitle_picture(memory_, *subtitle.line, subtitle.language);
}

template <module::GameModule M>
std::expected<void, std::string> Runtime<M>::advance_music(std::uint64_t cycles) {
  constexpr std::uint64_t kLimit = 3'386'881;
  Services& s = *services_;
  clock::Clock& clock = s.clock;
  if (stopped) return std::unexpected(stopped->message());
  if (cycles >= kLimit) return std::unexpected("music advance is bounded to 100 ms");
  if (!clock.music_detached) return std::unexpected("music clock is paced by game frames");
  const std::uint64_t goal = clock.audio_clock + cycles;
  for (;;) {
    const clock::RootCounter& c2 = clock.counters[2];
    const bool ticking =
        clock.sound_tick() && c2.active && (c2.mode & clock::kCounterInterruptMode);
    const bool tick = ticking && goal >= clock.music_tick;
    const std::uint64_t step = tick ? std::max(clock.audio_clock, clock.music_tick) : goal;
    if (s.devices.spu && step > clock.audio_clock) {
      auto lent = s.context(memory_);
      s.devices.spu->advance_audio(step - clock.audio_clock, lent);
    }
    clock.audio_clock = std::max(clock.audio_clock, step);
    if (tick) clock.music_tick += c2.target == 0 ? 0x80000 : std::uint64_t{c2.target} * 8;
    clock.rebase_sound_tick();
    FrameReport unused;
    std::uint64_t delivered = 0;
    if (auto done = deliver_pending(unused, delivered); !done)
      return std::unexpected(done.error().message());
    if (!tick) return {};
    if (auto done = interrupt(6, 0); !done) return std::unexpected(done.error().message());
  }
}

}  // namespace qel_core::runtime
