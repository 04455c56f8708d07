// Capture and restore over the runtime: round trips, the clock's speed, and every refusal of a
// crafted state leaving the running game as it was.
#include <gtest/gtest.h>

#include <functional>

#include "session_fakes.h"

namespace qel_core::session_testing {
namespace {

using snapshot::Reader;
using snapshot::Writer;

// A content taken apart at its records, so that a test can change one and put it back together.
struct Pieces {
  std::string identity;
  // Words 2 and 3 are the active fiber and fiber 0's tag, 4 and 5 fiber 0's stack pointer and
  // unwind area, 6 is fiber 1's tag; with fiber 1 empty, word 8 is the count of module globals.
  std::vector<std::uint32_t> runtime;  // the runtime record as words
  std::vector<std::uint8_t> memory;
  std::vector<std::uint8_t> clock_pads;
  std::vector<std::uint8_t> services;
  // Device states in the order of the content. The cases below use 0 as the GPU, 1 as the disc
  // drive, 2 as the movie decoder, which the fixture lacks, and 3 as the sound.
  std::vector<std::vector<std::uint8_t>> blobs;
  // Empty after of(); a test puts bytes here to follow the last blob.
  std::vector<std::uint8_t> tail;

  // b[0] is where the memory record starts and b[1] where the device blobs start, so b must come
  // from the same capture as the content. The ends that b does not give are found by reading.
  static Pieces of(const std::vector<std::uint8_t>& content, const snapshot::Boundaries& b) {
    Pieces p;
    const std::span<const std::uint8_t> all(content);
    // This reader ends at b[0], so the loop below stops at the end of the runtime record without
    // knowing how many words it has.
    Reader r(all.first(b[0]));
    EXPECT_TRUE(snapshot::read_header(r));
    const auto id = *r.bytes();
    p.identity.assign(id.begin(), id.end());
    while (r.remaining() > 0) p.runtime.push_back(*r.u32());
    // The regions are read only to learn where they end: the run encoding makes their length
    // depend on the contents.
    Reader m(all.subspan(b[0]));
    EXPECT_TRUE(snapshot::read_memory(m));
    const std::size_t memory_end = b[0] + m.position();
    p.memory.assign(content.begin() + b[0], content.begin() + memory_end);
    // The clock record and what follows it have a fixed length of 132 bytes; counter 2's record
    // ends at 32 + 3 * 28 = 116, inside it.
    p.clock_pads.assign(content.begin() + memory_end, content.begin() + memory_end + 132);
    p.services.assign(content.begin() + memory_end + 132, content.begin() + b[1]);
    Reader d(all.subspan(b[1]));
    for (int k = 0; k < 5; k++) {
      const auto blob = *d.bytes();
      p.blobs.emplace_back(blob.begin(), blob.end());
    }
    return p;
  }
  // The inverse of of(). Identity and blobs get a fresh length prefix, so a test may resize them;
  // the other pieces are copied raw and have to carry their own counts. The header is written anew
  // with the current version, so a test that wants another magic or version patches the result.
  std::vector<std::uint8_t> content() const {
    std::vector<std::uint8_t> out;
    Writer w(out);
    snapshot::write_header(w);
    w.bytes({reinterpret_cast<const std::uint8_t*>(identity.data()), identity.size()});
    for (const std::uint32_t v : runtime) w.u32(v);
    out.insert(out.end(), memory.begin(), memory.end());
    out.insert(out.end(), clock_pads.begin(), clock_pads.end());
    out.insert(out.end(), services.begin(), services.end());
    for (const auto& blob : blobs) w.bytes(blob);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  }
};

void patch_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  std::memcpy(b.data() + at, &v, 4);
}
// memcpy works at any alignment, which is needed because fields such as the resume target at 60
// are 8 bytes wide but not on a multiple of 8. The caller keeps at + 8 within b.
void patch_u64(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) {
  std::memcpy(b.data() + at, &v, 8);
}
std::uint64_t get_u64(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint64_t v = 0;
  std::memcpy(&v, b.data() + at, 8);
  return v;
}

// Fields of the clock record (the start of `clock_pads`), of a counter within it, of the resume
// record in the services record, and of the fakes' GPU and sound blobs.
enum : std::size_t { kCycles = 0, kVblanks = 8, kAudioClock = 16, kMusicTick = 24 };
constexpr std::size_t counter_field(int counter, std::size_t field) {
  return 32 + 28 * counter + field;
}
enum : std::size_t { kTarget = 0, kMode = 4, kActive = 8, kDeadline = 20 };
// These offsets hold while no interrupts are pending: the services record starts with their count,
// and a list of them would push the later fields back.
enum : std::size_t { kResumeTag = 56, kResumeTarget = 60, kResumeLimit = 68 };
enum : std::size_t { kGpuBlanks = 4, kSoundPosition = 0, kSoundLastCycle = 8 };

// Counter `n` ticking with its interrupt at the target, due at the deadline.
void tick_counter(Pieces& p, int n, std::uint32_t target, std::uint64_t deadline) {
  patch_u32(p.clock_pads, counter_field(n, kTarget), target);
  patch_u32(p.clock_pads, counter_field(n, kMode), clock::kCounterInterruptMode);
  patch_u32(p.clock_pads, counter_field(n, kActive), 1);
  patch_u64(p.clock_pads, counter_field(n, kDeadline), deadline);
}
std::uint64_t cycles_of(const Pieces& p) { return get_u64(p.clock_pads, kCycles); }

// Three frames are run, and memory and video memory are marked, before the capture, so the content
// holds known non-zero values. It is unsealed; a test seals it after its changes, because restore
// checks the digest before it reads the content.
struct Fixture {
  Fixture() : game(blob_game()) {
    run_frames(game, 3);
    EXPECT_TRUE(game.memory().write_u32(0x80001000, 0x12345678));
    gpu_of(game).vram[3] = 7;
    snapshot::Boundaries b;
    EXPECT_TRUE(snapshot::snapshot_content_into(game, content, b));
    pieces = Pieces::of(content, b);
  }
  Game game;
  std::vector<std::uint8_t> content;
  Pieces pieces;
};

TEST(State, ContentTakenApartPutsBackTogether) {
  Fixture f;
  // If the split lost or moved a byte, the crafted cases could be refused for that and not for
  // their change.
  EXPECT_EQ(f.pieces.content(), f.content);
  EXPECT_TRUE(f.pieces.services.size() >= 60);
  EXPECT_EQ(get_u32(f.pieces.services, 0), 0u) << "the cases below expect no pending interrupts";
}

TEST(State, SnapshotThenRestoreChangesNothingAndTheGameGoesOn) {
  Fixture f;
  const auto memory_before = regions_of(f.game);
  const auto devices_before = device_bytes(f.game);
  const auto sealed = snapshot::snapshot(f.game);
  ASSERT_TRUE(sealed);
  EXPECT_EQ(f.game.save_state_size_hint, sealed->size());
  ASSERT_TRUE(snapshot::restore(f.game, blob_kinds(), *sealed)) << "";
  EXPECT_EQ(regions_of(f.game), memory_before);
  EXPECT_EQ(device_bytes(f.game), devices_before);
  run_frames(f.game, 2);
  EXPECT_EQ(f.game.frames, 5u);
}

TEST(State, RestoreBringsBackMemoryDevicesAndFrameState) {
  Fixture f;
  const auto sealed = *snapshot::snapshot(f.game);
  const auto memory_then = regions_of(f.game);
  const std::uint64_t cycles_then = f.game.services().clock.cycles;
  const auto fibers_then = f.game.fibers;
  const std::uint64_t vblanks_then = gpu_of(f.game).blanks;
  // Four more frames and the writes below move the clock, memory and devices away from the saved
  // state, so that equality afterwards comes from the restore.
  run_frames(f.game, 4);
  gpu_of(f.game).trace_frames = 6;
  ASSERT_TRUE(f.game.memory().write_u32(0x80000000, 99));
  ASSERT_TRUE(f.game.memory().write_u32(0x10400000, 5));
  gpu_of(f.game).vram[3] = 9;
  f.game.services().pending_error = "left over";
  const auto restored = snapshot::restore(f.game, blob_kinds(), sealed);
  ASSERT_TRUE(restored) << restored.error().message();
  EXPECT_EQ(regions_of(f.game), memory_then);
  EXPECT_EQ(gpu_of(f.game).vram[3], 7);
  EXPECT_EQ(gpu_of(f.game).blanks, vblanks_then);
  EXPECT_EQ(gpu_of(f.game).trace_frames, 6u) << "what the device owns outside its state stays";
  EXPECT_EQ(f.game.services().clock.cycles, cycles_then);
  EXPECT_EQ(f.game.frames, 3u);
  EXPECT_EQ(f.game.fibers, fibers_then);
  EXPECT_FALSE(f.game.services().pending_error);
  run_frames(f.game, 1);
  EXPECT_EQ(f.game.services().clock.cycles, cycles_then + clock::kFrameCycles);
}

// After a second arena visit fiber 0 is the caller of the new task, suspended in frames that
// began at the task entry; a state keeps that, and the old kind of state still reads.
TEST(State, TheFibersOfASecondArenaVisitAreKept) {
  Fixture f;
  const runtime::Fiber caller{runtime::Fiber::Kind::Suspended, 0x100C0E00, 0x10040FDC, true};
  const runtime::Fiber task{runtime::Fiber::Kind::Suspended, 0x101C1200, 0x10000FD4};
  const runtime::Fiber main_line{runtime::Fiber::Kind::Suspended, 0x101C1000, 0x10000FD4};
  for (const runtime::Fiber& first : {caller, main_line}) {
    f.game.fibers = {first, task};
    const auto sealed = *snapshot::snapshot(f.game);
    // Other fibers are put in place first, so that the saved ones can come only from the state.
    f.game.fibers = {runtime::Fiber{runtime::Fiber::Kind::Fresh, 0x101C1340, 0}, runtime::Fiber{}};
    const auto restored = snapshot::restore(f.game, blob_kinds(), sealed);
    ASSERT_TRUE(restored) << restored.error().message();
    EXPECT_EQ(f.game.fibers[0], first);
    EXPECT_EQ(f.game.fibers[1], task);
  }
}

// Version 10 added the tag of a fiber suspended in frames begun at the task entry, which only
// the caller of a running task on fiber 1 can be; a state of version 9 reads as it always did,
// and a tag neither defines is refused.
TEST(State, FiberTagsFollowTheFormatVersion) {
  struct Case {
    std::uint8_t version;
    std::uint32_t tag;
    bool task;            // fiber 1 holds a task
    std::string refusal;  // empty: it loads
  };
  const std::vector<Case> cases = {
      {10, 3, true, ""},
      {10, 3, false, "bad snapshot: fiber"},
      {10, 2, false, ""},
      {10, 2, true, ""},
      {9, 2, false, ""},
      {9, 3, true, "bad snapshot: fiber"},
      {10, 4, true, "bad snapshot: fiber"},
      {9, 4, false, "bad snapshot: fiber"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version) + ", tag " + std::to_string(c.tag) +
                 (c.task ? ", a task" : ", no task"));
    Fixture f;
    // Both kinds are pinned because the word positions patched below depend on them: an empty
    // fiber's slot is its tag alone, a suspended one takes three words.
    ASSERT_EQ(f.game.fibers[0].kind, runtime::Fiber::Kind::Suspended);
    ASSERT_EQ(f.game.fibers[1].kind, runtime::Fiber::Kind::Empty);
    Pieces p = f.pieces;
    p.runtime[3] = c.tag;
    if (c.task) {
      // Fiber 1's slot, after fiber 0's tag, stack pointer and unwind area: a task suspended.
      ASSERT_EQ(p.runtime[6], 0u);
      p.runtime[6] = 2;
      // Stack pointer and unwind area follow the tag of 2, and the words behind them move up by
      // two.
      p.runtime.insert(p.runtime.begin() + 7, {0x101C1200, 0x10000FD4});
    }
    auto content = p.content();
    // Byte 8 is the low byte of the version, right after the eight bytes of magic; content() has
    // just written the current version there, so this has to come after it.
    content[8] = c.version;
    run_frames(f.game, 1);
    const auto fibers_before = f.game.fibers;
    const auto restored = snapshot::restore(f.game, blob_kinds(), snapshot::seal(content));
    if (!c.refusal.empty()) {
      ASSERT_FALSE(restored);
      EXPECT_EQ(restored.error().message(), c.refusal);
      EXPECT_EQ(f.game.fibers, fibers_before);
      continue;
    }
    ASSERT_TRUE(restored) << restored.error().message();
    EXPECT_EQ(f.game.fibers[0].kind, runtime::Fiber::Kind::Suspended);
    // Tags 2 and 3 both load as Suspended; task_chain is what tells them apart afterwards.
    EXPECT_EQ(f.game.fibers[0].task_chain, c.tag == 3);
    EXPECT_EQ(f.game.fibers[0].unwind_area, p.runtime[5]);
  }
}

TEST(State, MusicTickIsSavedAtSpeedOneAndRescaledOnRestore) {
  Game game = blob_game();
  clock::Clock& c = game.services().clock;
  c.set_counter(2, clock::kSoundTickTarget, clock::kCounterInterruptMode);
  c.start_counter(2);
  ASSERT_TRUE(game.services().set_playback_speed(5));
  c.counters[2].deadline = c.cycles + 1001;
  std::vector<std::uint8_t> content;
  snapshot::Boundaries b;
  ASSERT_TRUE(snapshot::snapshot_content_into(game, content, b));
  const Pieces p = Pieces::of(content, b);
  // Counter 2 is the third counter record: 32 bytes of clock, then 28 a counter; deadline last.
  std::uint64_t stored = 0;
  std::memcpy(&stored, p.clock_pads.data() + 32 + 2 * 28 + 20, 8);
  EXPECT_EQ(stored, c.cycles + 201);  // ceil(1001 / 5)
  EXPECT_EQ(c.counters[2].deadline, c.cycles + 1001) << "the running clock is not changed";
  ASSERT_TRUE(snapshot::restore(game, blob_kinds(), snapshot::seal(content)));
  EXPECT_EQ(c.speed, 5u);
  // The saved 201 cycles times the session's speed of 5 give 1005. Rounding up on capture thus
  // makes the tick come 4 cycles later than the original 1001, where rounding down would have made
  // it early.
  EXPECT_EQ(c.counters[2].deadline, c.cycles + 1005);
}

struct Refusal {
  const char* name;
  std::function<void(Pieces&)> craft;
  std::string message;  // the message, or its start when it ends with "..."
};

TEST(State, EveryRefusalLeavesMemoryAndDevicesAsTheyWere) {
  // Each case alters a state that would otherwise load. The checks run in stages, so a crafted
  // state has to stay valid up to the check it is meant to hit; some cases therefore change
  // several fields together.
  const std::vector<Refusal> cases = {
      {"magic", [](Pieces& p) { p.identity = p.identity; }, ""},  // replaced below
      {"identity json", [](Pieces& p) { p.identity = "{\"module\":1}"; },
       "bad snapshot: identity: ..."},
      {"identity key", [](Pieces& p) { p.identity.insert(1, "\"extra\":\"x\","); },
       "bad snapshot: identity: ..."},
      {"disc", [](Pieces& p) { p.identity.replace(p.identity.find("disc-1"), 6, "disc-2"); },
       "incompatible state: the state's disc is \"disc-2\", this session's is \"disc-1\""},
      {"fiber", [](Pieces& p) { p.runtime[3] = 4; }, "bad snapshot: fiber"},
      {"fiber in a task not running", [](Pieces& p) { p.runtime[3] = 3; }, "bad snapshot: fiber"},
      {"active fiber", [](Pieces& p) { p.runtime[2] = 1; }, "bad snapshot: active fiber"},
      {"active fiber 2", [](Pieces& p) { p.runtime[2] = 2; }, "bad snapshot: active fiber"},
      {"globals short",
       [](Pieces& p) {
         // The global's word goes along with its count, so the memory record still starts where
         // the reader expects it and the count itself is what is refused.
         p.runtime[8] = 0;
         p.runtime.pop_back();
       },
       "bad snapshot: module globals"},
      {"globals long",
       [](Pieces& p) {
         p.runtime[8] = 2;
         p.runtime.push_back(0);
       },
       "bad snapshot: record count exceeds limit"},
      {"memory size", [](Pieces& p) { patch_u32(p.memory, 0, 0x800001); },
       "bad snapshot: memory size exceeds limit"},
      {"zero run of 0", [](Pieces& p) { patch_u32(p.memory, 4, 0x80000000); },
       "bad snapshot: invalid memory run"},
      {"region size",
       [](Pieces& p) {
         std::vector<std::uint8_t> small;
         Writer w(small);
         w.memory(std::vector<std::uint8_t>(16, 0));
         patch_u32(p.memory, 0, 0x800000);
         // The first region's size and first run word give way to an 8-byte record of 16 zeros.
         // That record is well formed and under the size limit, so what refuses it is the
         // comparison with the region's real size.
         p.memory.erase(p.memory.begin(), p.memory.begin() + 8);
         p.memory.insert(p.memory.begin(), small.begin(), small.end());
       },
       "bad snapshot: region size"},
      {"interrupts", [](Pieces& p) { patch_u32(p.services, 0, 65'537); },
       "bad snapshot: record count exceeds limit"},
      {"dispatch write", [](Pieces& p) { patch_u32(p.services, 20, 2); },
       "bad snapshot: dispatch write"},
      {"mode", [](Pieces& p) { patch_u64(p.services, 24, 0x100000000); }, "bad snapshot: mode"},
      {"wait", [](Pieces& p) { patch_u64(p.services, 48, 0x100000000); }, "bad snapshot: wait"},
      {"resume advance", [](Pieces& p) { patch_u32(p.services, 56, 2); },
       "bad snapshot: resume advance"},
      {"gpu blob", [](Pieces& p) { p.blobs[0][0] = 'X'; },
       "snapshot device state: not a GPU snapshot"},
      {"disc in the drive", [](Pieces& p) { p.blobs[1][0] = 2; },
       "snapshot device state: the state has disc 2 in the drive, which is not here"},
      {"audio clock", [](Pieces& p) { p.blobs[3][0] ^= 1; },
       "bad snapshot: inconsistent music clock speed"},
      {"absent device", [](Pieces& p) { p.blobs[2].push_back(1); },
       "snapshot device state: no movie decoder device here to take its state"},
      {"trailing bytes", [](Pieces& p) { p.tail.push_back(0); }, "bad snapshot: trailing bytes"},
      {"vertical blanks ahead of cycles",
       [](Pieces& p) { patch_u64(p.clock_pads, kVblanks, cycles_of(p) / clock::kFrameCycles + 1); },
       "bad snapshot: inconsistent clock"},
      {"cycles at 2^40", [](Pieces& p) { patch_u64(p.clock_pads, kCycles, 1ull << 40); },
       "bad snapshot: inconsistent clock"},
      {"cycles at 2^62", [](Pieces& p) { patch_u64(p.clock_pads, kCycles, 1ull << 62); },
       "bad snapshot: inconsistent clock"},
      {"counter backlog", [](Pieces& p) { tick_counter(p, 0, 1, 0); },
       "bad snapshot: inconsistent clock"},
      {"counter deadline ahead",
       [](Pieces& p) { tick_counter(p, 1, 10, cycles_of(p) + 2 * 10 * clock::kHblankCycles); },
       "bad snapshot: inconsistent clock"},
      {"music tick behind the audio clock",
       [](Pieces& p) {
         tick_counter(p, 2, clock::kSoundTickTarget, cycles_of(p) + 100);
         // The audio clock is raised in the clock record and the sound blob alike; if they
         // differed, the music clock speed check would refuse the state, as in the audio clock
         // case. The music tick stays behind at its old value.
         patch_u64(p.clock_pads, kAudioClock, 1ull << 40);
         patch_u64(p.blobs[3], kSoundPosition, 1ull << 40);
       },
       "bad snapshot: inconsistent clock"},
      {"resume budget end far ahead",
       [](Pieces& p) {
         patch_u64(p.services, kResumeTarget, get_u64(p.services, kResumeTarget) + (1ull << 40));
       },
       "bad snapshot: inconsistent clock"},
      {"resume budget end behind the next vertical blank",
       [](Pieces& p) {
         // Four frames less two puts the budget end at 2 frames, while the vertical blank due next
         // is the one at 3.
         patch_u64(p.services, kResumeTarget,
                   get_u64(p.services, kResumeTarget) - 2 * clock::kFrameCycles);
       },
       "bad snapshot: inconsistent clock"},
      {"wait limit past the budget end",
       [](Pieces& p) {
         patch_u64(p.services, kResumeLimit, get_u64(p.services, kResumeTarget) + 1);
       },
       "bad snapshot: inconsistent clock"},
      {"GPU blanks behind the clock", [](Pieces& p) { patch_u64(p.blobs[0], kGpuBlanks, 0); },
       "bad snapshot: inconsistent clock"},
      {"GPU blanks ahead of the clock",
       [](Pieces& p) { patch_u64(p.blobs[0], kGpuBlanks, cycles_of(p) / clock::kFrameCycles + 1); },
       "bad snapshot: inconsistent clock"},
      {"sound last cycle ahead",
       [](Pieces& p) { patch_u64(p.blobs[3], kSoundLastCycle, cycles_of(p) + 1); },
       "bad snapshot: inconsistent clock"},
      {"sound last cycle a frame and more behind",
       [](Pieces& p) {
         // With the clock at 3 frames this gives 2 frames less 1 cycle, one cycle further back
         // than a whole frame.
         patch_u64(p.blobs[3], kSoundLastCycle, cycles_of(p) - clock::kFrameCycles - 1);
       },
       "bad snapshot: inconsistent clock"},
      {"truncated", [](Pieces& p) { p.blobs.pop_back(); }, "bad snapshot: truncated"},
  };
  for (const Refusal& c : cases) {
    // A new game for each case, so that a change one case let through cannot show up in the next.
    Fixture f;
    std::vector<std::uint8_t> content;
    if (std::string(c.name) == "magic") {
      content = f.content;
      // content() writes a good header, so the magic is broken in the finished content instead:
      // flipping 0x20 turns the Q into q.
      content[0] ^= 0x20;
    } else {
      Pieces p = f.pieces;
      c.craft(p);
      content = p.content();
    }
    // Something to undo, so that a change would show.
    run_frames(f.game, 1);
    ASSERT_TRUE(f.game.memory().write_u32(0x80001000, 1));
    gpu_of(f.game).vram[3] = 1;
    const auto memory_before = regions_of(f.game);
    const auto devices_before = device_bytes(f.game);
    const auto frames_before = f.game.frames;
    const auto cycles_before = f.game.services().clock.cycles;
    // Sealing the crafted content gives it a matching digest; without that the cases would end at
    // the checksum and not at the check they name.
    const auto restored = snapshot::restore(f.game, blob_kinds(), snapshot::seal(content));
    ASSERT_FALSE(restored) << c.name;
    const std::string expected = c.name == std::string("magic") ? "bad snapshot: magic" : c.message;
    if (expected.ends_with("...")) {
      EXPECT_TRUE(restored.error().message().starts_with(expected.substr(0, expected.size() - 3)))
          << c.name << ": " << restored.error().message();
    } else {
      EXPECT_EQ(restored.error().message(), expected) << c.name;
    }
    EXPECT_EQ(regions_of(f.game), memory_before) << c.name;
    EXPECT_EQ(device_bytes(f.game), devices_before) << c.name;
    EXPECT_EQ(f.game.frames, frames_before) << c.name;
    EXPECT_EQ(f.game.services().clock.cycles, cycles_before) << c.name;
  }
}

// Every check of the loader passes a counter that interrupts at every cycle; the frame after the
// load stops the game with the frame loop's words instead of holding the host.
TEST(State, ACounterThatInterruptsAtEveryCycleStopsTheFrameAfterTheLoad) {
  Fixture f;
  Pieces p = f.pieces;
  // A target of 1 makes the counter fire at every cycle. The deadline is the present cycle, so
  // nothing is overdue; with a deadline of 0 the same kind of counter is refused above as a
  // backlog.
  tick_counter(p, 0, 1, cycles_of(p));
  const auto restored = snapshot::restore(f.game, blob_kinds(), snapshot::seal(p.content()));
  ASSERT_TRUE(restored) << restored.error().message();
  const auto report = f.game.run_frame();
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().message(),
            "host stopped the game: the game cannot run: more than 8192 interrupts in one frame, "
            "the last from root counter 0");
  // The limit on interrupts, not the end of the frame, stopped the clock: fewer than two cycles
  // passed per allowed interrupt.
  EXPECT_LT(f.game.services().clock.cycles,
            cycles_of(p) + 2 * runtime::detail::kMostInterruptsPerFrame);
}

// If a record's layout or the fixture's timing changes, this test shows it directly, where the
// refusal cases might fail, or pass, for another reason.
TEST(State, TheClocksOfTheFixtureAreWhatTheCraftedCasesChange) {
  Fixture f;
  const Pieces& p = f.pieces;
  const std::uint64_t cycles = cycles_of(p);
  EXPECT_EQ(cycles, 3 * clock::kFrameCycles);
  EXPECT_EQ(get_u64(p.clock_pads, kVblanks), 2u) << "the third vertical blank is delivered next";
  EXPECT_EQ(get_u32(p.services, kResumeTag), 1u);
  EXPECT_EQ(get_u64(p.services, kResumeTarget), 4 * clock::kFrameCycles);
  EXPECT_EQ(get_u64(p.services, kResumeLimit), cycles);
  EXPECT_EQ(get_u64(p.blobs[0], kGpuBlanks), 3u);
  EXPECT_EQ(get_u64(p.blobs[3], kSoundLastCycle), cycles);
}

TEST(State, AClockLeftPastItsTicksByAPollIsAccepted) {
  // A poll inside an interrupt moved the clock to a device event a second ahead: the vertical
  // blanks and the sound counter's ticks of that second are still to come.
  Fixture f;
  Pieces p = f.pieces;
  const std::uint64_t cycles = cycles_of(p) + clock::kCyclesPerSecond;
  patch_u64(p.clock_pads, kCycles, cycles);
  // The deadline is counted from the old cycles, so it now lies in the past; the music tick is
  // placed the same 1000 beyond the audio clock to agree with it.
  tick_counter(p, 2, clock::kSoundTickTarget, cycles_of(f.pieces) + 1000);
  patch_u64(p.clock_pads, kMusicTick, get_u64(p.clock_pads, kAudioClock) + 1000);
  // The clock's own count of vertical blanks may lag, but the GPU's count and the sound's last
  // cycle have to move along with the clock; left at their old values they would be refused as
  // inconsistent.
  patch_u64(p.blobs[0], kGpuBlanks, cycles / clock::kFrameCycles);
  patch_u64(p.blobs[3], kSoundLastCycle, cycles);
  // With tag 0 no target or limit follows, so the services record ends after the tag, at 60 bytes.
  // The 64-bit write also covers part of the target, which resize then cuts off.
  patch_u64(p.services, kResumeTag, 0);
  p.services.resize(kResumeTag + 4);
  const auto restored = snapshot::restore(f.game, blob_kinds(), snapshot::seal(p.content()));
  ASSERT_TRUE(restored) << restored.error().message();
  EXPECT_EQ(f.game.services().clock.cycles, cycles);
  run_frames(f.game, 2);
}

TEST(State, VersionAndSizeAndChecksumComeFirst) {
  Fixture f;
  // 8 and 11 lie just outside the versions 9 and 10 that load; the message names 10 alone.
  for (const std::uint8_t version : {8, 11}) {
    auto versioned = f.content;
    versioned[8] = version;
    const auto refused = snapshot::restore(f.game, blob_kinds(), snapshot::seal(versioned));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "bad snapshot: format version " + std::to_string(version) + ", expected 10");
  }

  auto sealed = snapshot::seal(f.content);
  sealed[0] ^= 1;  // the magic is broken too, but the trailer is checked before it
  auto refused = snapshot::restore(f.game, blob_kinds(), sealed);
  EXPECT_EQ(refused.error().message(), "bad snapshot: checksum");

  const std::vector<std::uint8_t> tiny(31, 0);
  refused = snapshot::restore(f.game, blob_kinds(), tiny);
  EXPECT_EQ(refused.error().message(),
            "bad snapshot: state size 31 bytes, outside 32 bytes to 64 MiB");
}

TEST(State, ModeAndWaitOfAllOnesReadAsNone) {
  Fixture f;
  // The running game gets a mode after the pieces were captured, so finding none afterwards shows
  // that the restore cleared it.
  f.game.services().mode_announced = 1;
  f.game.services().mode = 3;
  Pieces p = f.pieces;
  // The field is 64 bits wide but holds a 32-bit value: all ones mean none, while 0x100000000 is
  // refused in the cases above.
  patch_u64(p.services, 24, ~std::uint64_t{0});
  patch_u64(p.services, 48, ~std::uint64_t{0});
  ASSERT_TRUE(snapshot::restore(f.game, blob_kinds(), snapshot::seal(p.content())));
  EXPECT_EQ(f.game.services().mode_announced, 0u);
  EXPECT_EQ(f.game.services().last_yield, runtime::Services::kNoYield);
}

TEST(State, AWaitForAnOtherReasonKeepsItsCode) {
  Fixture f;
  f.game.services().last_yield = 0;
  f.game.services().last_yield_raw = 77;
  const auto sealed = *snapshot::snapshot(f.game);
  f.game.services().last_yield = 1;
  ASSERT_TRUE(snapshot::restore(f.game, blob_kinds(), sealed));
  EXPECT_EQ(f.game.services().last_yield, 0u);
  EXPECT_EQ(f.game.services().last_yield_raw, 77u);
}

TEST(State, DiscOfTheSetBesideTheDriveIsAccepted) {
  Fixture f;
  Pieces p = f.pieces;
  // The first byte of the drive's blob is the disc number. The same change is refused above when
  // disc 2 is not there; here it is in the set, and the restore puts it in the drive.
  p.blobs[1][0] = 2;
  cd_of(f.game).discs.insert(2);
  ASSERT_TRUE(snapshot::restore(f.game, blob_kinds(), snapshot::seal(p.content())));
  EXPECT_EQ(cd_of(f.game).disc_number, 2);
}

TEST(State, AJapaneseStateFinishesAPendingInstallationBeforeTheIdentityIsCompared) {
  Fixture f;
  Pieces p = f.pieces;
  // The 12 characters up to the bracket are replaced and no comma is added, which relies on the
  // fixture's package list being empty.
  p.identity.replace(p.identity.find("\"packages\":["), 12, "\"packages\":[\"japanese 1\"");
  const auto sealed = snapshot::seal(p.content());
  auto refused = snapshot::restore(f.game, blob_kinds(), sealed);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message().starts_with("incompatible state: the state's packages"));
  // The first restore failed with nothing prepared. With this callback given, the package is in
  // the game's identity by the time the second restore compares it; the name must equal the
  // state's, number included.
  f.game.prepare_japanese([](Game& g) -> std::expected<void, std::string> {
    g.identity.packages.push_back("japanese 1");
    return {};
  });
  const auto restored = snapshot::restore(f.game, blob_kinds(), sealed);
  EXPECT_TRUE(restored) << restored.error().message();
}

TEST(State, MemoryOutsideTheRegionsIsLeftAlone) {
  Fixture f;
  const auto sealed = *snapshot::snapshot(f.game);
  // Written after the capture, to an address the saved regions do not cover, so the value must
  // still be there once the older state is back.
  ASSERT_TRUE(f.game.memory().write_u32(memory::kTranslationPackageBase, 0x32434C51));
  ASSERT_TRUE(snapshot::restore(f.game, blob_kinds(), sealed));
  EXPECT_EQ(*f.game.memory().read_u32(memory::kTranslationPackageBase), 0x32434C51u);
}

}  // namespace
}  // namespace qel_core::session_testing
