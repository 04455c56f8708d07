// The game's save-state content captured, and restored only once all of it reads and checks.
#include "qel_core/session/state.h"

#include <algorithm>

namespace qel_core::snapshot::detail {

namespace {

// The clock may have run this many ticks of a counter or vertical blanks past them: a poll
// inside an interrupt moves it to the next device event, which can lie seconds ahead (a disc
// change takes five). Past that the backlog would be delivered tick by tick.
constexpr std::uint64_t kMaxBacklog = 4'096;
// Over sixty years of play; keeps every sum of times far from overflowing.
constexpr std::uint64_t kMaxCycles = std::uint64_t{1} << 56;

// Every failed time check below gives this one message, so a caller learns that the saved times
// disagree but not which of them.
SnapshotError inconsistent_clock() { return SnapshotError::bad("inconsistent clock"); }

constexpr std::uint32_t kFiberNone = 0;
constexpr std::uint32_t kFiberStart = 1;
constexpr std::uint32_t kFiberSuspended = 2;
// Suspended in frames that began at the task entry (fiber 0 after a second arena visit); a
// state of the format's oldest version never holds it.
constexpr std::uint32_t kFiberSuspendedInTask = 3;

// A state of the oldest version is held to tags 0 to 2, so a 3 in it is refused as bad content
// instead of being read as a fiber.
std::uint32_t highest_fiber_tag(std::uint32_t version) {
  return version > kOldestVersion ? kFiberSuspendedInTask : kFiberSuspended;
}

// Reads an optional 32-bit value kept in a 64-bit word. kNone gives an empty optional and is
// tested before the range, so the marker itself is not refused as too large; any other value above
// 0xFFFFFFFF fails with the caller's word.
Result<std::optional<std::uint32_t>> read_narrow(Reader& r, const char* word) {
  auto v = r.u64();
  if (!v) return std::unexpected(v.error());
  if (*v == kNone) return std::optional<std::uint32_t>{};
  if (*v > 0xFFFFFFFFu) return std::unexpected(SnapshotError::bad(word));
  return std::optional<std::uint32_t>{static_cast<std::uint32_t>(*v)};
}

// Accepts 0 up to and including highest. With highest 1 it reads a strict flag, where a 2 is an
// error, unlike plain flags such as advanced, which take any nonzero word as true.
Result<std::uint32_t> read_tag(Reader& r, std::uint32_t highest, const char* word) {
  auto tag = r.u32();
  if (!tag) return std::unexpected(tag.error());
  if (*tag > highest) return std::unexpected(SnapshotError::bad(word));
  return *tag;
}

}  // namespace

// The tag decides the length: one word for an empty fiber, two for a fresh one, three for a
// suspended one. read_fiber must take exactly as many, or everything after the fiber is read out
// of step.
void write_fiber(Writer& w, const runtime::Fiber& f) {
  switch (f.kind) {
    case runtime::Fiber::Kind::Empty:
      w.u32(kFiberNone);
      return;
    case runtime::Fiber::Kind::Fresh:
      w.u32(kFiberStart);
      w.u32(f.stack_pointer);
      return;
    case runtime::Fiber::Kind::Suspended:
      // task_chain has no word of its own. It travels in the choice of tag, and read_fiber sets it
      // again from there.
      w.u32(f.task_chain ? kFiberSuspendedInTask : kFiberSuspended);
      w.u32(f.stack_pointer);
      w.u32(f.unwind_area);
      return;
  }
}

Result<runtime::Fiber> read_fiber(Reader& r, std::uint32_t version) {
  auto tag = read_tag(r, highest_fiber_tag(version), "fiber");
  if (!tag) return std::unexpected(tag.error());
  runtime::Fiber f;
  if (*tag == kFiberNone) return f;
  auto sp = r.u32();
  if (!sp) return std::unexpected(sp.error());
  f.stack_pointer = *sp;
  // Fresh holds only for the start tag; both suspended tags replace it below, once the unwind area
  // has been read.
  f.kind = runtime::Fiber::Kind::Fresh;
  if (*tag == kFiberSuspended || *tag == kFiberSuspendedInTask) {
    auto area = r.u32();
    if (!area) return std::unexpected(area.error());
    f.kind = runtime::Fiber::Kind::Suspended;
    f.unwind_area = *area;
    f.task_chain = *tag == kFiberSuspendedInTask;
  }
  return f;
}

// Fills a record of its own and changes nothing that runs, so an error at any step simply drops
// what was read so far.
Result<RuntimeRecord> read_runtime(Reader& r, std::size_t global_count, std::uint32_t version) {
  RuntimeRecord out;
  for (std::uint32_t* field : {&out.start_kind, &out.first_mode, &out.active_fiber}) {
    auto v = r.u32();
    if (!v) return std::unexpected(v.error());
    *field = *v;
  }
  for (runtime::Fiber& f : out.fibers) {
    auto read = read_fiber(r, version);
    if (!read) return std::unexpected(read.error());
    f = *read;
  }
  // Fiber 0 in the task's frames is the caller of the task on fiber 1 and runs again only when
  // that task hands back: with no task there it names one that is not running.
  if (out.fibers[0].task_chain && out.fibers[1].kind == runtime::Fiber::Kind::Empty) {
    return std::unexpected(SnapshotError::bad("fiber"));
  }
  // The range test must stay first: an active fiber of 2 is refused before it could be used as an
  // index. The running fiber must also be one that exists, so an empty one is refused as well.
  if (out.active_fiber > 1 || out.fibers[out.active_fiber].kind == runtime::Fiber::Kind::Empty) {
    return std::unexpected(SnapshotError::bad("active fiber"));
  }
  auto sp = r.u32();
  if (!sp) return std::unexpected(sp.error());
  out.stack_pointer = *sp;
  // Each global takes 4 bytes. The loop below dereferences its reads without a test, so it depends
  // on count refusing a number that the remaining input cannot supply.
  auto n = r.count(4, static_cast<std::uint32_t>(global_count));
  if (!n) return std::unexpected(n.error());
  // A short list is refused too: 9 saved globals do not load into a module that has 10 and leave
  // the last one without a value.
  if (*n < global_count) return std::unexpected(SnapshotError::bad("module globals"));
  for (std::uint32_t k = 0; k < *n; k++) out.globals.push_back(*r.u32());
  return out;
}

// Gives a copy of the clock at speed 1 and leaves the running one as it is. Only the deadline of
// counter 2 is rescaled, and only while it drives the sound tick.
clock::Clock normalised(const clock::Clock& running) {
  clock::Clock c = running;
  if (c.speed != 1 && c.sound_tick()) {
    clock::RootCounter& k = c.counters[2];
    // The times are unsigned, so a deadline already passed would wrap to a huge remainder; it
    // counts as 0 left and lands on the current cycle.
    const std::uint64_t left = k.deadline > c.cycles ? k.deadline - c.cycles : 0;
    // Rounds up, so that time still left never becomes none. At cycle 1000 with speed 4 and
    // deadline 1010, left is 10, (10 + 3) / 4 is 3 and the new deadline is 1003.
    k.deadline = c.cycles + (left + c.speed - 1) / c.speed;
  }
  // Set last, because the rescaling above still divides by the old speed.
  c.speed = 1;
  return c;
}

// The order of the words is the format, and read_services takes them in the same order. Each
// optional part is preceded by a 0 or 1 that says whether its words follow.
void write_services(Writer& w, const ServicesRecord& s) {
  w.u32(static_cast<std::uint32_t>(s.interrupts.size()));
  for (const devices::Interrupt& i : s.interrupts) {
    w.u32(i.kind);
    w.u32(i.argument);
  }
  w.u64(s.frames);
  w.u32(s.initial_stack_pointer);
  w.u32(s.advanced ? 1 : 0);
  w.u32(s.dispatch_write.armed ? 1 : 0);
  if (s.dispatch_write.armed) {
    w.u32(s.dispatch_write.address);
    w.u32(s.dispatch_write.value);
  }
  // An absent mode is written as kNone in a 64-bit word, which read_narrow turns back into an
  // empty optional.
  w.u64(s.mode ? *s.mode : kNone);
  w.u64(s.mode_changes);
  w.u32(s.input_reads);
  w.u32(s.input_reads_last_frame);
  w.u64(s.wait);
  w.u32(s.resume ? 1 : 0);
  if (s.resume) {
    w.u64(s.resume->target);
    w.u64(s.resume->reference);
    w.u32(s.resume->draw ? 1 : 0);
  }
}

Result<ServicesRecord> read_services(Reader& r) {
  ServicesRecord s;
  // An interrupt is two 4-byte words, hence 8. As with the module globals, the unchecked reads in
  // the loop rely on this count.
  auto n = r.count(8, kMaxInterrupts);
  if (!n) return std::unexpected(n.error());
  for (std::uint32_t k = 0; k < *n; k++) {
    const std::uint32_t kind = *r.u32();
    s.interrupts.push_back({kind, *r.u32()});
  }
  auto frames = r.u64();
  if (!frames) return std::unexpected(frames.error());
  s.frames = *frames;
  auto sp = r.u32();
  if (!sp) return std::unexpected(sp.error());
  s.initial_stack_pointer = *sp;
  auto advanced = r.u32();
  if (!advanced) return std::unexpected(advanced.error());
  s.advanced = *advanced != 0;
  auto dispatch = read_tag(r, 1, "dispatch write");
  if (!dispatch) return std::unexpected(dispatch.error());
  if (*dispatch == 1) {
    auto address = r.u32();
    if (!address) return std::unexpected(address.error());
    auto value = r.u32();
    if (!value) return std::unexpected(value.error());
    s.dispatch_write = {true, *address, *value};
  }
  auto mode = read_narrow(r, "mode");
  if (!mode) return std::unexpected(mode.error());
  s.mode = *mode;
  auto changes = r.u64();
  if (!changes) return std::unexpected(changes.error());
  s.mode_changes = *changes;
  auto reads = r.u32();
  if (!reads) return std::unexpected(reads.error());
  s.input_reads = *reads;
  auto last_reads = r.u32();
  if (!last_reads) return std::unexpected(last_reads.error());
  s.input_reads_last_frame = *last_reads;
  // The field is 64 bits wide, but a saved wait must fit in 32 bits or be kNone; the empty
  // optional becomes kNone again below.
  auto wait = read_narrow(r, "wait");
  if (!wait) return std::unexpected(wait.error());
  s.wait = *wait ? **wait : kNone;
  auto resume = read_tag(r, 1, "resume advance");
  if (!resume) return std::unexpected(resume.error());
  if (*resume == 1) {
    auto target = r.u64();
    if (!target) return std::unexpected(target.error());
    auto reference = r.u64();
    if (!reference) return std::unexpected(reference.error());
    auto draw = r.u32();
    if (!draw) return std::unexpected(draw.error());
    s.resume = ServicesRecord::Resume{*target, *reference, *draw != 0};
  }
  return s;
}

// Checks a clock that has been read but changes nothing in it. The cycle limit comes first, since
// the sums further down rely on it to stay far from overflowing.
Result<void> check_clock(const clock::Clock& c,
                         const std::optional<ServicesRecord::Resume>& resume) {
  if (c.cycles >= kMaxCycles) return std::unexpected(inconsistent_clock());
  const std::uint64_t passed = c.cycles / clock::kFrameCycles;
  // vblanks is compared first so that the subtraction cannot wrap. With 5000 frames passed, 904
  // delivered blanks are accepted, being 4096 behind, and 903 are refused.
  if (c.vblanks > passed || passed - c.vblanks > kMaxBacklog) {
    return std::unexpected(inconsistent_clock());
  }
  for (std::uint32_t i = 0; i < 3; i++) {
    const clock::RootCounter& k = c.counters[i];
    // The deadline matters only for an active counter in interrupt mode; for the others it is not
    // checked.
    if (!k.active || (k.mode & clock::kCounterInterruptMode) == 0) continue;
    const std::uint64_t period = c.period(i);
    // A deadline lies at most one period ahead and at most kMaxBacklog periods behind. The first
    // test also keeps a huge saved deadline out of the sum in the second, where it could wrap and
    // pass.
    if (k.deadline > c.cycles + period || c.cycles > k.deadline + kMaxBacklog * period) {
      return std::unexpected(inconsistent_clock());
    }
  }
  const clock::RootCounter& sound = c.counters[2];
  if (c.sound_tick() && sound.active && (sound.mode & clock::kCounterInterruptMode) &&
      c.audio_clock > c.music_tick + kMaxBacklog * clock::kSoundTickCycles) {
    return std::unexpected(inconsistent_clock());
  }
  if (resume) {
    // The target must lie between the next vertical blank and one frame after it, both ends
    // included. The reference may not be later than the target or the current cycle, whichever is
    // greater.
    const std::uint64_t next = c.next_vblank();
    if (resume->target < next || resume->target > next + clock::kFrameCycles ||
        resume->reference > std::max(resume->target, c.cycles)) {
      return std::unexpected(inconsistent_clock());
    }
  }
  return {};
}

// A device that is absent or reports no time is skipped. The others must agree closely with the
// clock: with 100 frames passed the Gpu slot may have counted 99 or 100, and the Spu slot may lag
// by one frame of cycles at most.
Result<void> check_device_times(const clock::Clock& c,
                                const std::array<std::unique_ptr<LoadedDevice>, 5>& devices) {
  const auto& gpu = devices[static_cast<std::size_t>(Slot::Gpu)];
  const std::uint64_t passed = c.cycles / clock::kFrameCycles;
  if (gpu && gpu->vblanks() && (*gpu->vblanks() > passed || passed - *gpu->vblanks() > 1)) {
    return std::unexpected(inconsistent_clock());
  }
  const auto& sound = devices[static_cast<std::size_t>(Slot::Spu)];
  if (sound && sound->last_cycle() &&
      (*sound->last_cycle() > c.cycles || c.cycles - *sound->last_cycle() > clock::kFrameCycles)) {
    return std::unexpected(inconsistent_clock());
  }
  return {};
}

// Takes one blob per slot in slot order, even for an absent device, so the reader stays in step.
// Loaded devices are handed back, not installed here; when a later slot fails, the earlier ones
// are released with the array.
Result<std::array<std::unique_ptr<LoadedDevice>, 5>> read_devices(Reader& r,
                                                                  const DeviceKinds& kinds,
                                                                  runtime::Devices& running) {
  std::array<std::unique_ptr<LoadedDevice>, 5> out;
  for (std::size_t k = 0; k < 5; k++) {
    auto blob = r.bytes();
    if (!blob) return std::unexpected(blob.error());
    const Slot slot = static_cast<Slot>(k);
    // An absent device saves nothing and takes nothing.
    if (!slot_device(running, slot)) {
      if (!blob->empty()) {
        return std::unexpected(SnapshotError::device(std::string("no ") + kSlotNames[k] +
                                                     " device here to take its state"));
      }
      // Leaves a null pointer in this slot, which check_device_times tests for.
      continue;
    }
    if (!kinds[slot]) {
      return std::unexpected(SnapshotError::device(std::string("the ") + kSlotNames[k] +
                                                   " device cannot load a state"));
    }
    auto loaded = kinds[slot](*blob, running);
    if (!loaded) return std::unexpected(SnapshotError::device(loaded.error()));
    out[k] = std::move(*loaded);
  }
  return out;
}

// Writes only the pages that differ, and puts back the earlier runs when a later write fails. The
// entries of regions must be in the order of kRegions, since both are indexed alike.
Result<void> apply_memory(memory::GameMemory& memory,
                          const std::array<std::vector<std::uint8_t>, 4>& regions) {
  struct Undo {
    std::uint32_t address;
    std::vector<std::uint8_t> bytes;
  };
  for (const Region& region : kRegions) {
    // All regions are tested before any work, so a missing one fails with memory untouched and the
    // dereference in the next loop holds.
    if (!memory.bytes(region.base, region.size)) {
      return std::unexpected(SnapshotError::memory({region.base, region.size}));
    }
  }
  // Every run of differing pages, with what it replaces, before anything is written.
  std::vector<Undo> writes;
  for (std::size_t k = 0; k < regions.size(); k++) {
    const std::uint32_t base = kRegions[k].base;
    const auto current = *memory.bytes(base, kRegions[k].size);
    const auto& saved = regions[k];
    std::size_t offset = 0;
    while (offset < saved.size()) {
      const auto differs = [&](std::size_t at) {
        // The last page may be short. With pages of 4 bytes and 10 saved, the page at 8 compares
        // only 2.
        const std::size_t n = std::min(runtime::kPageSize, saved.size() - at);
        return !std::equal(saved.begin() + static_cast<std::ptrdiff_t>(at),
                           saved.begin() + static_cast<std::ptrdiff_t>(at + n),
                           current.begin() + static_cast<std::ptrdiff_t>(at));
      };
      if (!differs(offset)) {
        offset += runtime::kPageSize;
        continue;
      }
      // Neighbouring differing pages join into one run. With pages of 4 and 10 saved bytes, a run
      // from 4 steps to 12 and is cut back to 10, so it holds 6 bytes.
      std::size_t end = offset;
      while (end < saved.size() && differs(end)) end += runtime::kPageSize;
      end = std::min(end, saved.size());
      // Keeps the old bytes; the new ones are found again in regions from the address when the run
      // is written.
      writes.push_back({base + static_cast<std::uint32_t>(offset),
                        {current.begin() + static_cast<std::ptrdiff_t>(offset),
                         current.begin() + static_cast<std::ptrdiff_t>(end)}});
      offset = end;
    }
  }
  for (std::size_t i = 0; i < writes.size(); i++) {
    const Undo& u = writes[i];
    const std::size_t k = static_cast<std::size_t>(
        std::find_if(
            kRegions.begin(), kRegions.end(),
            [&](const Region& r) { return u.address >= r.base && u.address < r.base + r.size; }) -
        kRegions.begin());
    const std::size_t at = u.address - kRegions[k].base;
    const std::span<const std::uint8_t> bytes(regions[k].data() + at, u.bytes.size());
    if (auto written = memory.write(u.address, bytes); !written) {
      // Goes back from the last run that was written: a failure at i = 2 restores run 1, then run
      // 0, and a failure at i = 0 has nothing to restore.
      for (std::size_t j = i; j-- > 0;) (void)memory.write(writes[j].address, writes[j].bytes);
      return std::unexpected(SnapshotError::memory(written.error()));
    }
  }
  return {};
}

}  // namespace qel_core::snapshot::detail
