/*
 * Turns a running game into one flat run of bytes and back, with the reader taking the fields in
 * the order the writer put them, so the two must change together. A capture goes through
 * snapshot_content_into, which writes header, identity, runtime words, memory, clock, pads,
 * services and five device sections, and snapshot then seals the result. A restore goes through
 * check_content, which gathers everything in a Checked with new devices waiting as LoadedDevice
 * objects, then apply_memory, then apply_checked. Memory comes before the rest because its writes
 * can still fail, while apply_checked reports no failure.
 */
#pragma once

// Capture and restore of the running game's save-state content. A restore reads and checks the
// whole content, devices included, before it changes anything; only then is it applied.

#include <array>
#include <concepts>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "qel_core/runtime/pages.h"
#include "qel_core/runtime/runtime.h"
#include "qel_core/session/snapshot.h"

namespace qel_core::snapshot {

// These numbers are the order of the device sections in a saved state and the index into the
// loaders and loaded devices, so an old state would be misread if they changed.
enum class Slot : std::uint32_t { Gpu = 0, Cd = 1, Mdec = 2, Spu = 3, Card = 4 };
inline constexpr std::array<const char*, 5> kSlotNames{"GPU", "CD", "movie decoder",
                                                       "sound processor", "memory card"};

// The pointer is borrowed from the owner in Devices and is null for an empty slot, which a capture
// writes as a section of length 0.
inline devices::Device* slot_device(runtime::Devices& d, Slot s) {
  switch (s) {
    case Slot::Gpu:
      return d.gpu.get();
    case Slot::Cd:
      return d.cd.get();
    case Slot::Mdec:
      return d.mdec.get();
    case Slot::Spu:
      return d.spu.get();
    case Slot::Card:
      return d.card.get();
  }
  // Reached only by a number cast to Slot that matches none of the five cases.
  return nullptr;
}

// A fresh device that read a save state's blob and waits to take over from the running one.
class LoadedDevice {
 public:
  // Virtual because the objects are owned and destroyed through unique_ptr<LoadedDevice>.
  virtual ~LoadedDevice() = default;
  // Checks against the running devices before anything is applied; a text refuses the state.
  virtual std::optional<std::string> refusal(runtime::Devices&) { return std::nullopt; }
  // An empty answer means the device has no such value, and check_content then skips the
  // comparison.
  virtual std::optional<std::uint64_t> audio_clock() const { return std::nullopt; }
  // The device's own times, checked against the state's clock.
  virtual std::optional<std::uint64_t> vblanks() const { return std::nullopt; }
  virtual std::optional<std::uint64_t> last_cycle() const { return std::nullopt; }
  // May move the loaded value out, so call it once and ask the object nothing afterwards.
  virtual void install(runtime::Devices& running) = 0;
};

// Loads a blob into a fresh device of the running device's kind.
using Loader = std::function<std::expected<std::unique_ptr<LoadedDevice>, std::string>(
    std::span<const std::uint8_t> blob, runtime::Devices& running)>;

// How each of the five device slots takes a save state: the running devices know how to save
// themselves; a restore needs to make fresh ones of the same kinds.
struct DeviceKinds {
  std::array<Loader, 5> loaders;
  Loader& operator[](Slot s) { return loaders[static_cast<std::size_t>(s)]; }
  const Loader& operator[](Slot s) const { return loaders[static_cast<std::size_t>(s)]; }
};

namespace detail {

// Five overloads share this name, and the port class T derives from picks one at compile time.
// Returning the owning pointer by reference lets PortOf replace the device as well as look at it.
// A T derived from two port classes would make the call ambiguous.
template <class T>
std::unique_ptr<runtime::GpuPort>& port(
    runtime::Devices& d) requires std::derived_from<T, runtime::GpuPort> {
  return d.gpu;
}
template <class T>
std::unique_ptr<runtime::CdPort>& port(
    runtime::Devices& d) requires std::derived_from<T, runtime::CdPort> {
  return d.cd;
}
template <class T>
std::unique_ptr<runtime::MoviePort>& port(
    runtime::Devices& d) requires std::derived_from<T, runtime::MoviePort> {
  return d.mdec;
}
template <class T>
std::unique_ptr<runtime::SoundPort>& port(
    runtime::Devices& d) requires std::derived_from<T, runtime::SoundPort> {
  return d.spu;
}
template <class T>
std::unique_ptr<runtime::CardPort>& port(
    runtime::Devices& d) requires std::derived_from<T, runtime::CardPort> {
  return d.card;
}

// A CD drive tells which disc its state has in the drive and whether it holds that disc.
template <class T>
concept NamesDisc = requires(const T& t, std::uint8_t n) {
  { t.disc_number } -> std::convertible_to<std::uint8_t>;
  { t.holds(n) } -> std::same_as<bool>;
};

// One template serves the five slots: each optional answer is compiled in only where T offers it,
// and elsewhere the method gives the empty result. Slotted supplies get and set for the slot's
// owner.
template <class T, class Slotted>
class Loaded final : public LoadedDevice {
 public:
  Loaded(T value, bool replace) : value_(std::move(value)), replace_(replace) {}

  std::optional<std::string> refusal(runtime::Devices& running) override {
    if constexpr (NamesDisc<T>) {
      // Disc 0 passes without a look at the drive. For disc 2 the running drive must be a T that
      // holds disc 2; an empty slot or a drive of another class makes the cast null and refuses
      // the state too.
      const std::uint8_t n = value_.disc_number;
      const auto* drive = dynamic_cast<const T*>(Slotted::get(running));
      if (n != 0 && !(drive && drive->holds(n))) {
        return "the state has disc " + std::to_string(n) + " in the drive, which is not here";
      }
    }
    return std::nullopt;
  }
  std::optional<std::uint64_t> audio_clock() const override {
    if constexpr (std::derived_from<T, runtime::SoundPort>) return value_.audio_clock();
    return std::nullopt;
  }
  std::optional<std::uint64_t> vblanks() const override {
    if constexpr (std::derived_from<T, runtime::GpuPort>) return value_.vblanks();
    return std::nullopt;
  }
  std::optional<std::uint64_t> last_cycle() const override {
    if constexpr (std::derived_from<T, runtime::SoundPort>) return value_.last_cycle();
    return std::nullopt;
  }
  void install(runtime::Devices& running) override {
    // Without restore_state in T this block is not compiled, and the device is replaced whatever
    // replace_ says.
    if constexpr (requires(T & t) { t.restore_state(std::move(t)); }) {
      if (!replace_) {
        // The unchecked cast relies on loader_of having proved the running device to be a T, so
        // that device must not be exchanged between the load and the install.
        static_cast<T&>(*Slotted::get(running)).restore_state(std::move(value_));
        return;
      }
    }
    // Assigning the new owner destroys the device that was running in the slot.
    Slotted::set(running, std::make_unique<T>(std::move(value_)));
  }

 private:
  T value_;
  bool replace_;
};

// Ties T to its slot, so that Loaded and loader_of need no Slot number.
template <class T>
struct PortOf {
  static devices::Device* get(runtime::Devices& d) { return port<T>(d).get(); }
  static void set(runtime::Devices& d, std::unique_ptr<T> p) { port<T>(d) = std::move(p); }
};

template <class T>
Loader loader_of(bool replace) {
  return [replace](std::span<const std::uint8_t> blob, runtime::Devices& running)
             -> std::expected<std::unique_ptr<LoadedDevice>, std::string> {
    // Only adopting needs a running device of the same class. The cast also gives null for an
    // empty slot, so adopting into one is refused here.
    if (!replace && !dynamic_cast<T*>(PortOf<T>::get(running))) {
      return std::unexpected(std::string("the running device cannot take this state"));
    }
    // The blob is read into a separate object, so a bad one leaves the running device untouched.
    T fresh{};
    if (auto loaded = fresh.load(blob); !loaded) return std::unexpected(loaded.error());
    return std::make_unique<Loaded<T, PortOf<T>>>(std::move(fresh), replace);
  };
}

}  // namespace detail

// The running device of kind T takes a loaded state over with `restore_state`.
template <class T>
Loader adopting() {
  // Without this check a T lacking restore_state would still compile, and install would quietly
  // replace the device instead.
  static_assert(
      requires(T & t) { t.restore_state(std::move(t)); },
      "an adopting device takes a loaded state with restore_state");
  return detail::loader_of<T>(false);
}
// The loaded device of kind T replaces the running one.
template <class T>
Loader replacing() {
  return detail::loader_of<T>(true);
}

// Where the records of a content begin: the memory records, then the five device blobs.
using Boundaries = std::vector<std::size_t>;
using MemorySink = std::function<void(std::span<const std::uint8_t> region)>;

namespace detail {

// The wait is kept in 64 bits so that this mark lies outside the range of a 32-bit yield number.
inline constexpr std::uint64_t kNone = ~std::uint64_t{0};

struct RuntimeRecord {
  std::uint32_t start_kind = 0;
  // Carries the runtime's start_argument, and apply_checked puts it back there.
  std::uint32_t first_mode = 0;
  std::uint32_t active_fiber = 0;
  std::array<runtime::Fiber, 2> fibers{};
  std::uint32_t stack_pointer = 0;
  std::vector<std::uint32_t> globals;
};

struct ServicesRecord {
  std::vector<devices::Interrupt> interrupts;
  std::uint64_t frames = 0;
  std::uint32_t initial_stack_pointer = 0;
  // Carries the runtime's vblank_reached.
  bool advanced = false;
  runtime::DispatchWrite dispatch_write;
  // Empty while no mode has been announced, which keeps that case apart from an announced mode 0.
  std::optional<std::uint32_t> mode;
  std::uint64_t mode_changes = 0;
  std::uint32_t input_reads = 0;
  std::uint32_t input_reads_last_frame = 0;
  // kNone or a yield number that fits in 32 bits.
  std::uint64_t wait = kNone;
  // The wait a frame left off in: budget end, wait limit, and whether it waits for drawing.
  struct Resume {
    std::uint64_t target = 0;
    std::uint64_t reference = 0;
    bool draw = false;
  };
  // Empty when the runtime stood at Enter, so there is no wait to take up again.
  std::optional<Resume> resume;
};

// The memory that is not yet applied, with what each slot loaded.
struct Checked {
  RuntimeRecord runtime;
  std::array<std::vector<std::uint8_t>, 4> regions;
  clock::Clock clock;
  pad::Pads pads;
  ServicesRecord services;
  // Indexed by Slot; null entries are skipped by the checks and by the apply.
  std::array<std::unique_ptr<LoadedDevice>, 5> devices;
};

void write_fiber(Writer& w, const runtime::Fiber& f);
// The fiber tags the state's format version defines.
Result<runtime::Fiber> read_fiber(Reader& r, std::uint32_t version);
clock::Clock normalised(const clock::Clock& running);
void write_services(Writer& w, const ServicesRecord& s);
Result<ServicesRecord> read_services(Reader& r);
Result<RuntimeRecord> read_runtime(Reader& r, std::size_t global_count, std::uint32_t version);
Result<std::array<std::unique_ptr<LoadedDevice>, 5>> read_devices(Reader& r,
                                                                  const DeviceKinds& kinds,
                                                                  runtime::Devices& running);
// A clock that disagrees with itself, or with where a frame left its wait, would have the frame
// loop run through the span it claims at once; such a state is refused.
Result<void> check_clock(const clock::Clock& c,
                         const std::optional<ServicesRecord::Resume>& resume);
// The GPU's vertical blanks and the sound device's last cycle against the clock.
Result<void> check_device_times(const clock::Clock& c,
                                const std::array<std::unique_ptr<LoadedDevice>, 5>& devices);
// The memory phase of an apply: only the pages that differ; undone whole when a write fails.
Result<void> apply_memory(memory::GameMemory& memory,
                          const std::array<std::vector<std::uint8_t>, 4>& regions);

template <module::GameModule M>
ServicesRecord services_of(runtime::Runtime<M>& rt) {
  const runtime::Services& s = rt.services();
  ServicesRecord out;
  out.interrupts = s.pending_interrupts;
  out.frames = rt.frames;
  out.initial_stack_pointer = rt.initial_stack_pointer;
  out.advanced = rt.vblank_reached;
  out.dispatch_write = rt.dispatch_write;
  // A mode value that was never announced is left out, and a restore then sets the mode to 0.
  if (s.mode_announced != 0) out.mode = s.mode;
  out.mode_changes = s.mode_changes;
  out.input_reads = s.input_reads;
  out.input_reads_last_frame = s.input_reads_last_frame;
  if (s.last_yield != runtime::Services::kNoYield) {
    // Kind 0 alone is saved by its raw number; another kind is saved as itself. With last_yield 0
    // and last_yield_raw 17 the wait is 17, with last_yield 3 it is 3. apply_checked turns the
    // number back into a kind through from_raw.
    out.wait = s.last_yield == 0 ? s.last_yield_raw : s.last_yield;
  }
  // WaitDraw is told apart by the flag; each other state than Enter is saved as a wait for time.
  if (rt.run_state != runtime::RunState::Enter) {
    out.resume = ServicesRecord::Resume{rt.budget_end, rt.wait_limit,
                                        rt.run_state == runtime::RunState::WaitDraw};
  }
  return out;
}

template <class M>
void restore_globals(M& module, std::span<const std::uint32_t> globals) {
  // A module without restore_globals compiles to nothing here, and its saved globals are dropped.
  if constexpr (requires { module.restore_globals(globals); }) module.restore_globals(globals);
}

}  // namespace detail

// Clears content but appends to boundaries, so pass an empty list. A success adds six offsets: one
// before memory and five for the device sections. With a sink the memory goes to the sink alone
// and content holds no memory records. On failure both outputs are left partly filled.
template <module::GameModule M>
Result<void> snapshot_content_into(runtime::Runtime<M>& rt, std::vector<std::uint8_t>& content,
                                   Boundaries& boundaries, const MemorySink& sink = nullptr) {
  content.clear();
  Writer w(content);
  write_header(w);
  const std::string id = identity_json(rt.identity);
  w.bytes({reinterpret_cast<const std::uint8_t*>(id.data()), id.size()});
  w.u32(rt.start_kind);
  w.u32(rt.start_argument);
  w.u32(rt.fiber);
  detail::write_fiber(w, rt.fibers[0]);
  detail::write_fiber(w, rt.fibers[1]);
  w.u32(rt.module().stack_pointer());
  const std::vector<std::uint32_t> globals = rt.module().globals();
  // The count goes before the values, as a restore hands its own module's count to read_runtime.
  w.u32(static_cast<std::uint32_t>(globals.size()));
  for (const std::uint32_t g : globals) w.u32(g);
  boundaries.push_back(content.size());
  memory::GameMemory& memory = rt.memory();
  for (const Region& region : kRegions) {
    const auto bytes = memory.bytes(region.base, region.size);
    if (!bytes) return std::unexpected(SnapshotError::memory({region.base, region.size}));
    if (sink) {
      sink(*bytes);
    } else {
      w.memory(*bytes);
    }
  }
  runtime::Services& s = rt.services();
  write_clock(w, detail::normalised(s.clock));
  write_pads(w, s.pads);
  detail::write_services(w, detail::services_of(rt));
  for (std::size_t k = 0; k < 5; k++) {
    boundaries.push_back(content.size());
    // Each section gets its length after the device has written, so a device need not know its
    // size beforehand.
    const devices::Device* device = slot_device(s.devices, static_cast<Slot>(k));
    w.section([device](std::vector<std::uint8_t>& out) {
      if (device) device->save_into(out);
    });
  }
  // Measures what was written, so memory handed to a sink does not count towards the limit.
  if (content.size() > kMaxContent)
    return std::unexpected(SnapshotError{SnapshotError::Kind::TooLarge});
  // Only a full content sets the hint. One made with a sink lacks the memory, and the next
  // snapshot would reserve far too little. The trailer is added to leave room for the seal.
  if (!sink) rt.save_state_size_hint = content.size() + kTrailer;
  return {};
}

template <module::GameModule M>
Result<std::vector<std::uint8_t>> snapshot(runtime::Runtime<M>& rt) {
  rt.require_japanese();
  std::vector<std::uint8_t> content;
  content.reserve(rt.save_state_size_hint);
  Boundaries boundaries;
  if (auto made = snapshot_content_into(rt, content, boundaries); !made) {
    return std::unexpected(made.error());
  }
  return seal(std::move(content));
}

namespace detail {

// Builds the whole Checked or returns the first error. Devices, clock and memory of the running
// game are still in place when it returns, and the caller decides whether to apply.
template <module::GameModule M>
Result<Checked> check_content(runtime::Runtime<M>& rt, const DeviceKinds& kinds,
                              std::span<const std::uint8_t> content) {
  Reader r(content);
  const auto version = read_header(r);
  if (!version) return std::unexpected(version.error());
  auto id_bytes = r.bytes();
  if (!id_bytes) return std::unexpected(id_bytes.error());
  auto id = read_identity({reinterpret_cast<const char*>(id_bytes->data()), id_bytes->size()});
  if (!id) return std::unexpected(id.error());
  for (const std::string& p : id->packages) {
    // One matching package is enough, and the call must come before the identities are compared.
    if (p.size() > 8 && p.starts_with("japanese ")) {
      rt.require_japanese();
      break;
    }
  }
  if (auto differs = difference(rt.identity, *id)) {
    return std::unexpected(SnapshotError{SnapshotError::Kind::Incompatible, *differs});
  }
  Checked c;
  auto runtime_record = read_runtime(r, rt.module().globals().size(), *version);
  if (!runtime_record) return std::unexpected(runtime_record.error());
  c.runtime = std::move(*runtime_record);
  auto regions = read_memory(r);
  if (!regions) return std::unexpected(regions.error());
  c.regions = std::move(*regions);
  auto clock = read_clock(r);
  if (!clock) return std::unexpected(clock.error());
  c.clock = *clock;
  auto pads = read_pads(r);
  if (!pads) return std::unexpected(pads.error());
  c.pads = *pads;
  auto services = read_services(r);
  if (!services) return std::unexpected(services.error());
  c.services = std::move(*services);
  // The clock is judged only now because the check also needs the resume record, which lies behind
  // the clock and pads in the content.
  if (auto agrees = check_clock(c.clock, c.services.resume); !agrees) {
    return std::unexpected(agrees.error());
  }
  auto loaded = read_devices(r, kinds, rt.services().devices);
  if (!loaded) return std::unexpected(loaded.error());
  c.devices = std::move(*loaded);
  // Starts after all device sections have been read, so a refusal still comes before the first
  // install.
  for (auto& device : c.devices) {
    if (!device) continue;
    if (auto refused = device->refusal(rt.services().devices)) {
      return std::unexpected(SnapshotError::device(*refused));
    }
  }
  const auto& sound = c.devices[static_cast<std::size_t>(Slot::Spu)];
  // The state holds the audio clock twice, in its clock and in its sound device. The two must be
  // equal, or the music would run against another time than the game.
  if (sound && sound->audio_clock() && *sound->audio_clock() != c.clock.audio_clock) {
    return std::unexpected(SnapshotError::bad("inconsistent music clock speed"));
  }
  if (auto agrees = check_device_times(c.clock, c.devices); !agrees) {
    return std::unexpected(agrees.error());
  }
  // The last section must end exactly where the content does; a leftover byte means the fields
  // were not what the reader took them for.
  if (r.remaining() != 0) return std::unexpected(SnapshotError::bad("trailing bytes"));
  return c;
}

// Expects memory to hold the restored regions already. It moves the loaded devices out of c, so c
// cannot be applied twice.
template <module::GameModule M>
void apply_checked(runtime::Runtime<M>& rt, Checked& c) {
  runtime::Services& s = rt.services();
  // Playback speed and detached music stay as the running session has them. Both are read here
  // because the saved clock overwrites them below.
  const std::uint32_t speed = s.clock.speed;
  const bool live = s.clock.music_detached;
  for (auto& device : c.devices) {
    if (device) device->install(s.devices);
  }
  s.clock = c.clock;
  s.clock.music_detached = live;
  // Comes after the installs, as the sound device may be a new one that has not been told the
  // flag.
  if (s.devices.spu) s.devices.spu->set_live_music(live);
  (void)s.set_playback_speed(speed);
  s.pads = c.pads;
  const ServicesRecord& v = c.services;
  s.pending_interrupts = v.interrupts;
  s.pending.reset();
  // Only whether a mode was announced is saved, so any nonzero value comes back as 1.
  s.mode_announced = v.mode ? 1 : 0;
  s.mode = v.mode.value_or(0);
  s.mode_changes = v.mode_changes;
  s.input_reads = v.input_reads;
  s.input_reads_last_frame = v.input_reads_last_frame;
  if (v.wait == kNone) {
    s.last_yield = runtime::Services::kNoYield;
  } else {
    // The narrowing loses nothing for a number services_of wrote, as both its sources go into 32
    // bits.
    const auto reason = runtime::YieldReason::from_raw(static_cast<std::uint32_t>(v.wait));
    s.last_yield = static_cast<std::uint32_t>(reason.kind);
    s.last_yield_raw = static_cast<std::uint32_t>(v.wait);
  }
  // This error and the presentation lists belong to the run being left and are not in the state,
  // so they are emptied.
  s.pending_error.reset();
  s.presentation.current.clear();
  s.presentation.last.clear();
  if (v.resume) {
    rt.run_state = v.resume->draw ? runtime::RunState::WaitDraw : runtime::RunState::WaitTime;
    rt.budget_end = v.resume->target;
    rt.wait_limit = v.resume->reference;
  } else {
    rt.run_state = runtime::RunState::Enter;
  }
  rt.frames = v.frames;
  rt.initial_stack_pointer = v.initial_stack_pointer;
  rt.vblank_reached = v.advanced;
  rt.dispatch_write = v.dispatch_write;
  rt.start_kind = c.runtime.start_kind;
  rt.start_argument = c.runtime.first_mode;
  rt.fiber = c.runtime.active_fiber;
  rt.fibers = c.runtime.fibers;
  // A stop recorded by the run being left must not hold for the restored one.
  rt.stopped.reset();
  rt.module().set_stack_pointer(c.runtime.stack_pointer);
  restore_globals(rt.module(), c.runtime.globals);
  if (s.devices.card) {
    memory::GameMemory& memory = rt.memory();
    // Asks the restored memory and mode which screen is up, so it has to follow both. Without a
    // reader the answer is false.
    s.devices.card->set_file_screen(s.readers.file_screen &&
                                    s.readers.file_screen(memory, s.mode_announced, s.mode));
  }
}

}  // namespace detail

// Checks the content whole, then applies it; a failure leaves the running game as it was.
template <module::GameModule M>
Result<void> restore_content(runtime::Runtime<M>& rt, const DeviceKinds& kinds,
                             std::span<const std::uint8_t> content) {
  auto checked_content = detail::check_content(rt, kinds, content);
  if (!checked_content) return std::unexpected(checked_content.error());
  // Nothing but memory has been touched if this fails, so returning here needs no further undoing.
  if (auto written = detail::apply_memory(rt.memory(), checked_content->regions); !written) {
    return written;
  }
  detail::apply_checked(rt, *checked_content);
  return {};
}

template <module::GameModule M>
Result<void> restore(runtime::Runtime<M>& rt, const DeviceKinds& kinds,
                     std::span<const std::uint8_t> file) {
  auto content = checked(file);
  if (!content) return std::unexpected(content.error());
  return restore_content(rt, kinds, *content);
}

}  // namespace qel_core::snapshot
