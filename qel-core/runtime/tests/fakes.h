/*
 * Stands in for the game and its devices, so that a test can choose what happens at which cycle
 * and read back what the runtime did. A test queues steps on FakeModule; each entry into a fiber
 * runs one, which makes imports through the handler, and a suspend answer leaves the module
 * unwinding until the runtime stops the unwind and later rewinds it. FakeDevice answers imports,
 * holds scheduled events and raises their interrupts once run_events reaches their time. Copies of
 * FakeModule share one State, so the test's copy sees everything that the runtime's copy records.
 */
#pragma once

// Test doubles for the runtime: a scripted game module over a full-size memory, and devices
// that record what the runtime asks of them.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qel_core/runtime/device_ports.h"
#include "qel_core/runtime/module.h"
#include "qel_testkit/game_memory/module_memory.h"

namespace qel_core::runtime::testing {

// A game module driven by scripts: each entry into a fiber runs the next scripted step, which
// makes import calls like the game program would. A step that gets a suspend answer must
// return at once, leaving the module unwinding.
class FakeModule {
 public:
  // What a step or an interrupt handler gets to act as the game: the module it belongs to and the
  // fiber it runs on, which decides the unwind area used on a suspend.
  struct Guest {
    FakeModule& module;
    std::uint32_t fiber;
    // Calls one import; a suspend answer leaves the module unwinding.
    module::ImportResult call(std::string_view name, std::initializer_list<std::uint32_t> args) {
      // The request is built from this local vector, which stays alive for the whole import.
      const std::vector<std::uint32_t> words(args);
      auto view = module.memory();
      const auto answer = module.state->handler->import({name, words}, view);
      if (answer.status == module::ImportStatus::Suspend) {
        module.state->async = module::AsyncState::Unwinding;
        // Each fiber has its own area, so a test can tell from the address which one was rewound:
        // 0x10000FD4 for fiber 0 and 0x10040FDC for fiber 1.
        module.state->unwind_area = kUnwindAreas + fiber * 0x40008;
        // The steps add up: a fiber resumed at top - 0x100 that suspends again stands at top -
        // 0x200. Tests recognise a resumed stack by this.
        module.state->stack_pointer -= 0x100;  // what the frames below left on the stack
      }
      // The trap is only noted here. The step still runs to its end, and finish() then turns the
      // note into the error the runtime sees.
      if (answer.status == module::ImportStatus::Trap) module.state->trapped = true;
      return answer;
    }
    // Yields with the reason; the common body of a scripted step.
    void yield(std::uint32_t reason = 1) { call("yield", {reason}); }
    void fail() { module.state->trapped = true; }
  };
  using Step = std::function<void(Guest&)>;
  using Handler = std::function<void(Guest&, std::uint32_t kind, std::uint32_t argument)>;

  // A picture of one entry taken before its step runs, so the stack pointer is the one the runtime
  // set and not the one the step leaves behind.
  struct Entry {
    std::uint32_t fiber = 0;
    bool rewound = false;
    std::uint32_t stack_pointer = 0;
    std::uint32_t start_kind = 0;
    std::uint32_t argument = 0;
    std::uint64_t order = 0;  // position among entries and interrupts
  };
  struct Delivered {
    std::uint32_t kind = 0;
    std::uint32_t argument = 0;
    // Drawn from the same counter as the order of an Entry, so the two lists can be compared: a
    // smaller number happened earlier.
    std::uint64_t order = 0;
  };

  static constexpr std::uint32_t kUnwindAreas = 0x10000FD4;

  // Everything that changes lives here and not in FakeModule itself, because the runtime owns a
  // copy of the module while the test goes on adding steps and reading records through its own.
  struct State {
    qel_testkit::game_memory::ModuleMemory mapping;
    module::ImportHandler* handler = nullptr;
    module::AsyncState async = module::AsyncState::Normal;
    std::uint32_t stack_pointer = memory::kInitialStackPointer;
    std::uint32_t unwind_area = 0;
    // Starts at a value other than 0, so that a 0 found later shows the runtime has set it.
    std::uint32_t resume_result = 0xFFFFFFFF;
    std::uint32_t rewound_from = 0;
    bool trapped = false;
    std::array<std::deque<Step>, 2> scripts;
    Handler on_interrupt;
    std::vector<Entry> entries;
    std::vector<Delivered> interrupts;
    std::uint64_t order = 0;
  };

  FakeModule() : state(std::make_shared<State>()) {}

  // The script of one fiber; an entry beyond it yields for the vertical blank.
  void then(std::uint32_t fiber, Step step) { state->scripts[fiber].push_back(std::move(step)); }

  std::string content_id() const { return "fake-module"; }
  module::AsyncState async_state() const { return state->async; }
  void stop_unwind() { state->async = module::AsyncState::Normal; }
  // Nothing is run yet: the next enter() sees the Rewinding state, records the entry as rewound
  // and goes back to Normal.
  void start_rewind(std::uint32_t area) {
    state->async = module::AsyncState::Rewinding;
    state->rewound_from = area;
  }
  std::uint32_t stack_pointer() const { return state->stack_pointer; }
  void set_stack_pointer(std::uint32_t v) { state->stack_pointer = v; }
  module::RunResult run(std::uint32_t kind, std::uint32_t argument) {
    return enter(0, kind, argument);
  }
  module::RunResult run_task() { return enter(1, 0, 0); }
  std::vector<std::uint32_t> globals() const { return {state->unwind_area}; }
  // Takes no step from the scripts. A handler that yields leaves the module in the Unwinding
  // state, which the runtime finds after the call returns; without a handler the interrupt is only
  // recorded.
  module::RunResult interrupt(std::uint32_t kind, std::uint32_t argument) {
    state->interrupts.push_back({kind, argument, state->order++});
    if (state->on_interrupt) {
      Guest guest{*this, 0};
      state->on_interrupt(guest, kind, argument);
    }
    return finish();
  }
  void set_handler(module::ImportHandler* h) { state->handler = h; }
  memory::RawMemory memory() const { return state->mapping.memory(); }
  std::uint32_t unwind_area() const { return state->unwind_area; }
  void set_resume_result(std::uint32_t v) { state->resume_result = v; }

  std::shared_ptr<State> state;

 private:
  // A rewound entry does not go back into the step that suspended. The next step in the script
  // plays the code after the wait, so a game that waits twice is written as two steps.
  module::RunResult enter(std::uint32_t fiber, std::uint32_t kind, std::uint32_t argument) {
    // Has to be read before the next line sets the state back to Normal, or no entry would count
    // as rewound.
    const bool rewound = state->async == module::AsyncState::Rewinding;
    state->async = module::AsyncState::Normal;
    state->entries.push_back(
        {fiber, rewound, state->stack_pointer, kind, argument, state->order++});
    Guest guest{*this, fiber};
    auto& script = state->scripts[fiber];
    if (script.empty()) {
      guest.yield(1);
    } else {
      // Taken off the script before it runs, so a step is used up even when it traps, and a step
      // it adds itself waits for a later entry.
      Step step = std::move(script.front());
      script.pop_front();
      step(guest);
    }
    return finish();
  }
  module::RunResult finish() {
    // Reading the flag also clears it, so one trap is reported once and the next entry starts
    // without it. The state returns to Normal because a trapped module has nothing left to unwind.
    if (std::exchange(state->trapped, false)) {
      state->async = module::AsyncState::Normal;
      return std::unexpected(module::Trap::module("unreachable executed"));
    }
    return {};
  }
};

// Fails to compile right here when the fake no longer has what the runtime asks of a game module,
// instead of deep inside the Runtime template.
static_assert(module::GameModule<FakeModule>);

// One scheduled event of a fake device: at its time it raises its interrupt.
struct FakeEvent {
  std::uint64_t time = 0;
  devices::Interrupt raised;
};

// The common part of the fake devices: scheduled events, answered imports, calls seen.
template <class Port>
class FakeDevice : public Port {
 public:
  // The table's imports by their names, as the names of the fakes' own.
  std::expected<std::uint32_t, devices::ImportFailed> import(
      qel_imports::Import number, std::span<const std::uint32_t> args,
      devices::DeviceContext& context) override {
    // Drops the device prefix and its underscore: with the prefix "cd", three characters go and
    // "cd_schedule" becomes "schedule". The derived constructor must therefore have set
    // prefix_name first.
    return import(qel_imports::name_of(number).substr(prefix_name.size() + 1), args, context);
  }
  std::expected<std::uint32_t, devices::ImportFailed> import(
      std::string_view name, std::span<const std::uint32_t> args,
      devices::DeviceContext& context) override {
    // Recorded before the name is looked at, so refused imports are listed too.
    imports.push_back(std::string(name));
    if (name == "status") return 0x14000000u + static_cast<std::uint32_t>(args.size());
    if (name == "schedule") {
      // The first argument is a delay from the current cycle and the second the interrupt kind;
      // either counts as 0 when left out. {5'000, 3} at cycle 200 raises kind 3 at cycle 5,200.
      events.push_back(
          {context.cycle + (args.empty() ? 0 : args[0]), {args.size() > 1 ? args[1] : 0, 0}});
      return 0u;
    }
    // The text goes into the context and the return value only says that the import failed.
    context.error = devices::unknown_import(prefix_name, name);
    return std::unexpected(devices::ImportFailed{});
  }
  std::optional<std::uint64_t> next_event() const override {
    // Stays empty when nothing is scheduled, which tells the caller that this device sets no time
    // to stop at.
    std::optional<std::uint64_t> earliest;
    for (const FakeEvent& e : events) {
      if (!earliest || e.time < *earliest) earliest = e.time;
    }
    return earliest;
  }
  void run_events(devices::DeviceContext& context) override {
    runs.push_back(context.cycle);
    // Events that are not yet due are gathered apart, so the list is not changed while it is
    // walked. Due events are raised in the order they were added, not by their times.
    std::vector<FakeEvent> left;
    for (const FakeEvent& e : events) {
      if (e.time <= context.cycle) {
        context.raise(e.raised.kind, e.raised.argument);
        // Set after the interrupt is raised, so the runtime meets both at once and a test can see
        // which of them it acts on.
        if (fault) context.error = fault;
      } else {
        left.push_back(e);
      }
    }
    events = std::move(left);
  }
  void save_into(std::vector<std::uint8_t>&) const override {}
  std::expected<void, std::string> load(std::span<const std::uint8_t>) override { return {}; }

  std::string_view prefix() const override { return prefix_name; }

  std::string prefix_name;
  std::optional<std::string> fault;  // left in the fault slot by every event run
  std::vector<FakeEvent> events;
  std::vector<std::string> imports;
  std::vector<std::uint64_t> runs;
};

class FakeGpu final : public FakeDevice<GpuPort> {
 public:
  FakeGpu() { prefix_name = "gpu"; }
  void vblank() override { blanks += 1; }
  std::uint64_t vblanks() const override { return blanks; }
  bool trace_on() const override { return tracing; }
  void trace_sprite_facing(std::uint32_t first, std::uint32_t end,
                           qel_gpu::trace::SpriteFacing facing) override {
    // Both kinds of sprite alternative go into one list in call order; the last field tells them
    // apart.
    facings.push_back({first, end, std::move(facing), false});
  }
  void trace_sprite_full_size(std::uint32_t first, std::uint32_t end,
                              qel_gpu::trace::SpriteFacing facing) override {
    facings.push_back({first, end, std::move(facing), true});
  }
  void trace_dialogue(std::uint32_t a, std::uint32_t b) override { dialogues.push_back({a, b}); }
  void trace_macroblocks(std::span<const qel_gpu::trace::DecodedMacroblock> blocks) override {
    macroblocks += blocks.size();
  }
  void set_trace(bool on) override { tracing = on; }
  qel_gpu::trace::Trace take_trace(bool) override { return {}; }
  void set_reveals(const std::optional<qel_gpu::trace::Reveals>&) override {}
  void trace_movie_frames_left(std::uint16_t) override {}
  void trace_history(std::optional<std::uint64_t>, std::uint64_t, bool) override {}
  void flush_sampled(std::uint64_t) override {}

  std::uint64_t blanks = 0;
  bool tracing = false;
  struct Alternative {
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    qel_gpu::trace::SpriteFacing facing;
    bool full_size = false;
  };
  std::vector<Alternative> facings;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> dialogues;
  std::size_t macroblocks = 0;
};

class FakeCd final : public FakeDevice<CdPort> {
 public:
  FakeCd() { prefix_name = "cd"; }
  bool stalled() const override { return stall; }
  void clear_stall() override {
    stall = false;
    clears += 1;
  }
  bool sector_at_hand(std::uint64_t) const override { return at_hand; }
  void pull_in_sectors(std::uint64_t now) override { pulls.push_back(now); }
  std::vector<std::int16_t> take_audio(std::size_t max_pairs) override {
    // The limit counts stereo pairs and the store single samples: with 10 samples held and room
    // for 3 pairs, 6 are handed out and 4 stay for the next call.
    const std::size_t n = std::min(audio.size(), 2 * max_pairs);
    std::vector<std::int16_t> taken(audio.begin(), audio.begin() + static_cast<std::ptrdiff_t>(n));
    audio.erase(audio.begin(), audio.begin() + static_cast<std::ptrdiff_t>(n));
    return taken;
  }
  void insert_disc(std::uint8_t number, std::unique_ptr<qel_disc::source::SectorSource>) override {
    // Only the number is kept; the source passed in is destroyed when the call returns.
    inserted.push_back(number);
  }
  void add_disc(std::uint8_t number, std::unique_ptr<qel_disc::source::SectorSource>) override {
    added.push_back(number);
  }
  FileRead read_file(std::uint32_t group, std::uint32_t index, std::uint64_t) override {
    reads.push_back({group, index});
    // Each read gets the same prepared answer, whatever the group and index; reads shows what was
    // asked for.
    return file;
  }
  void power_on() override { powered_on += 1; }
  void start_trace() override {}
  std::optional<std::vector<DeliveredSector>> take_trace() override { return std::nullopt; }
  std::uint64_t xa_sectors_played() const override { return 0; }
  std::uint8_t disc_in_drive() const override { return in_drive; }
  void run_events(devices::DeviceContext& context) override {
    FakeDevice<CdPort>::run_events(context);
    // Stalls after the events have run, so an interrupt raised in this call is already on its way
    // when the runtime finds the drive stalled.
    if (stall_on_run) stall = true;
  }

  bool stall = false;
  bool stall_on_run = false;
  bool at_hand = false;
  int clears = 0;
  int powered_on = 0;
  std::vector<std::uint64_t> pulls;
  std::vector<std::int16_t> audio;
  FileRead file;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> reads;
  std::vector<std::uint8_t> inserted;
  std::vector<std::uint8_t> added;
  std::uint8_t in_drive = 0;
};

// Test doubles of the sound device's own timing and CD queue.
// Audio time that runs at exactly 1 / speed of emulated time, with no drift at any speed.
struct AudioTime {
  // Divides evenly by each speed from 1 to 20, so kCommonMultiple / speed loses nothing. A speed
  // of 0 or above 20 must not be stored.
  static constexpr std::uint64_t kCommonMultiple = 232'792'560;  // lcm(1..20)

  std::uint64_t position = 0;
  std::uint64_t last_cycle = 0;
  std::uint64_t remainder = 0;
  std::uint32_t speed = 1;
  bool held = false;

  // Returns the audio cycles added.
  std::uint64_t advance(std::uint64_t now) {
    // A time that lies before last_cycle counts as no time passed; the unsigned subtraction would
    // otherwise wrap to a huge span.
    const std::uint64_t elapsed = now > last_cycle ? now - last_cycle : 0;
    last_cycle = std::max(last_cycle, now);
    // last_cycle has already moved, so the time spent held is dropped and not caught up after the
    // hold ends.
    if (held) {
      return 0;
    }
    // The product needs 128 bits: at speed 1 it passes 64 bits after about 79 billion cycles. At
    // speed 3, 10 cycles add 3 and leave a third of a cycle as remainder; 2 more cycles complete
    // it and add 1, so 12 cycles give exactly 4.
    const unsigned __int128 scaled =
        static_cast<unsigned __int128>(elapsed) * (kCommonMultiple / speed) + remainder;
    const auto added = static_cast<std::uint64_t>(scaled / kCommonMultiple);
    remainder = static_cast<std::uint64_t>(scaled % kCommonMultiple);
    position += added;
    return added;
  }
};

// The sound device's CD input: at most 0.1 s of stereo frames, the newest audio kept.
class CdAudioQueue {
 public:
  static constexpr std::size_t kMaxFrames = 4'410;
  struct Frame {
    std::int16_t left = 0;
    std::int16_t right = 0;
  };

  void push(std::span<const std::int16_t> interleaved) {
    // Counts whole frames, so an odd sample at the end is ignored.
    const std::size_t n = interleaved.size() / 2;
    const std::size_t keep = std::min(n, kMaxFrames);
    // Room is made by dropping the oldest frames: with 4,000 queued and 1,000 coming, 590 go and
    // 4,410 remain. The comparison comes first because the unsigned subtraction would wrap when
    // there is room enough.
    const std::size_t overflow =
        frames_.size() + keep > kMaxFrames ? frames_.size() + keep - kMaxFrames : 0;
    frames_.erase(frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(overflow));
    // Starts past the frames that could not be kept: of 6,000 pushed at once, the first 1,590 are
    // skipped.
    for (std::size_t i = n - keep; i < n; i++) {
      frames_.push_back({interleaved[2 * i], interleaved[2 * i + 1]});
    }
  }
  const std::deque<Frame>& frames() const { return frames_; }

 private:
  std::deque<Frame> frames_;
};

// A sound device whose audio time follows the clock as the real device's does.
class TimedSound : public FakeDevice<SoundPort> {
 public:
  TimedSound() { prefix_name = "spu"; }
  void set_speed(std::uint32_t speed) override { time.speed = speed; }
  void set_live_music(bool live) override { time.held = live; }
  std::uint64_t audio_clock() const override { return time.position; }
  std::uint64_t last_cycle() const override { return time.last_cycle; }
  void advance_with(devices::DeviceContext& context) override { time.advance(context.cycle); }

  AudioTime time;
};

class FakeSound final : public TimedSound {
 public:
  // Moves the position directly, past the hold and the speed, as music time paced from outside
  // needs. Each step is recorded so a test can see how an advance was split at the sound ticks.
  void advance_audio(std::uint64_t cycles, devices::DeviceContext&) override {
    time.position += cycles;
    music_steps.push_back(cycles);
  }
  void push_cd_audio(std::span<const std::int16_t> interleaved) override { cd.push(interleaved); }
  std::size_t cd_audio_room() const override {
    // Cannot go below zero, since push never leaves more than kMaxFrames in the queue.
    return CdAudioQueue::kMaxFrames - cd.frames().size();
  }
  void power_on(devices::DeviceContext& context) override {
    powered_on += 1;
    // Read at the moment of power-on, so a test can tell whether the reset had cleared the
    // register window by then. A refused read shows as 0xDEAD.
    window_at_power_on = context.memory.read_u32(memory::kSoundRegisterWindow).value_or(0xDEAD);
  }
  void sync(devices::DeviceContext& context) override { syncs.push_back(context.cycle); }
  bool output_kept() const override { return false; }
  void take_output(std::vector<std::int16_t>&) override {}
  bool binaural_presenter() const override { return presenting; }
  void update_binaural_scene(memory::GameMemory&, std::optional<std::uint32_t> mode,
                             bool movie) override {
    scenes.emplace_back(mode, movie);
  }

  CdAudioQueue cd;
  bool presenting = false;
  std::vector<std::pair<std::optional<std::uint32_t>, bool>> scenes;
  int powered_on = 0;
  std::uint32_t window_at_power_on = 0;
  std::vector<std::uint64_t> syncs;
  std::vector<std::uint64_t> music_steps;
};

class FakeMovie final : public FakeDevice<MoviePort> {
 public:
  FakeMovie() { prefix_name = "mdec"; }
  void keep_decoded(bool keep) override { kept.push_back(keep); }
  void pass_decoded(GpuPort&) override { passes += 1; }
  std::optional<std::uint64_t> last_output_cycle() const override { return last_output; }
  std::vector<bool> kept;
  std::optional<std::uint64_t> last_output;
  int passes = 0;
};

class FakeCard final : public FakeDevice<CardPort> {
 public:
  FakeCard() { prefix_name = "card"; }
  void set_file_screen(bool on) override { file_screen.push_back(on); }
  const std::vector<std::string>& messages() const override { return no_messages; }
  // The range is checked before the array is read, so a slot beyond the second is reported as
  // absent.
  bool present(std::uint32_t slot) const override { return slot < 2 && presence[slot]; }
  void set_present(std::uint32_t slot, bool on) override { presence[slot] = on; }
  std::vector<bool> file_screen;
  std::vector<std::string> no_messages;
  std::array<bool, 2> presence{true, true};
};

}  // namespace qel_core::runtime::testing
