// A thousand frames of seeded tweens, tracks, turns and releases on four hierarchies of twenty
// parts sharing one pool that runs out, against a host model written from the rules: the pool,
// every entry, every part's values and the status word each frame, and the posed matrices; and
// the same frames with the polls yielding, memory for memory.
#include <cmath>
#include <functional>
#include <optional>
#include <random>

#include "battle_objects_fixture.h"
#include "qel_testkit/geometry_tables.h"

namespace battle_objects_test {
namespace battle_objects_run_test {
namespace {

// The pool header has its entry array's address at +0 and the next free index at +4, as
// entry_address and compare read them.
constexpr u32 kPool = kStaging;
constexpr u32 kList = kStaging + 0x40;    // the hierarchies' addresses
constexpr u32 kStatus = kStaging + 0x80;  // the frame's status word
constexpr u32 kObject = kStaging + 0xC0;  // a BattleObject: `hierarchy` at +4
constexpr u32 kFirstHierarchy = 0x80020000;
constexpr u32 kHierarchyStride = 0x1000;
// The 64 regions of 128 bytes span 0x80030000 to 0x80031FFF, past the fourth hierarchy, whose
// space ends at 0x80024000.
constexpr u32 kTrackData = 0x80030000;  // one region per track start
constexpr u32 kTrackRegion = 128, kTrackRegions = 64;
// Four hierarchies of 21 elements with three slots each give 252 places that may want an entry,
// against 32 in the pool. That shortage is what makes allocations fail during the run.
constexpr u32 kHierarchies = 4, kParts = 20, kElements = kParts + 1, kEntries = 32;
// Tweens and tracks are started with tags 1 to 3 and turns with 254, so the status word's tagged
// low bits get both matching and non-matching entries.
constexpr u32 kTag = 2;

// The host model.
struct Entry {
  // The fields follow the module's 20-byte entry: four bytes, six halfwords from +4, time at +16
  // and duration at +18. The low four bits of `kind` select the rule; for a track, bits 4 to 6
  // mark axes it leaves out.
  u8 used = 0, repeat = 0, kind = 0, tag = 0;
  std::array<u16, 6> params{};
  u16 time = 0, duration = 0;
};
// `link` holds pool indices for rotation, translation and scale in that order, -1 for none. The
// module stores entry addresses instead, with 0 for none, and entry_index converts before
// comparing.
struct Part {
  int parent = -1;
  std::array<s16, 3> rot{}, scale{4096, 4096, 4096};
  std::array<s32, 3> tr{};
  std::array<int, 3> link{-1, -1, -1};
};

s16 h16(u16 v) { return static_cast<s16>(v); }
// Wraps a difference of angles into -2048..2047, where 4096 is a full turn: 3000 becomes -1096,
// the shorter way round.
s32 signed12(s32 v) {
  v &= 0xFFF;
  return v >= 0x800 ? v - 0x1000 : v;
}
// Gives a defined result where C++ division has none: by zero it returns -1 for a zero or positive
// dividend and 1 for a negative one. Tweens of duration 0 get here, so their last values depend on
// it.
s32 div(s32 a, s32 b) {
  if (b == 0) return a < 0 ? 1 : -1;
  if (a == INT32_MIN && b == -1) return a;
  return a / b;
}

class Host {
 public:
  std::vector<Entry> pool = std::vector<Entry>(kEntries);
  // `next` is the lowest free index, or kEntries when the pool is full. alloc and free_entry both
  // keep it so, and compare checks it against the module each frame, so the choice of entry has to
  // match, not just the number in use.
  u16 next = 0;
  std::vector<std::vector<Part>> h;
  // Track data as module memory holds it, by address.
  std::function<u8(u32)> data;
  // A part's world matrix as the last pose left it (read from the module, checked apart).
  std::function<std::array<s32, 9>(u32, u32)> world;

  u32 refused = 0;  // allocations that found no free entry
  // Takes the entry at `next`, then moves `next` past entries in use. The entry is not marked
  // here: callers set `used` themselves right after, which is fine because the scan starts behind
  // it.
  int alloc() {
    if (next >= kEntries) {
      refused++;
      return -1;
    }
    const int e = next;
    if (pool[e].used) return -1;
    next++;
    while (next < kEntries && pool[next].used) next++;
    return e;
  }
  void free_entry(int e) {
    if (e < 0) return;
    // Lowering `next` keeps it on the lowest gap. With next at 7, freeing 3 makes 3 the next one
    // handed out, after which alloc skips 4 to 6, still in use, and returns to 7.
    if (static_cast<u16>(e) < next) next = static_cast<u16>(e);
    pool[e].used = 0;
  }
  s32 value(const Part& p, u32 slot, u32 axis) const {
    return slot == 0 ? p.rot[axis] : slot == 1 ? p.tr[axis] : p.scale[axis];
  }
  // Angles and scales are cut to 16 bits as they are stored, while positions keep 32; sums that
  // overflow a halfword therefore wrap in slots 0 and 2 but not in slot 1.
  void store(Part& p, u32 slot, u32 axis, s32 v) {
    if (slot == 0)
      p.rot[axis] = static_cast<s16>(v);
    else if (slot == 1)
      p.tr[axis] = v;
    else
      p.scale[axis] = static_cast<s16>(v);
  }
  // A track keeps its start address in params 0 and 1 and its read position in params 2 and 3, low
  // half first. Repeating copies the first pair over the second.
  static u32 cursor(const Entry& e) { return e.params[2] | static_cast<u32>(e.params[3]) << 16; }
  static void set_cursor(Entry& e, u32 c) {
    e.params[2] = static_cast<u16>(c);
    e.params[3] = static_cast<u16>(c >> 16);
  }
  // Reads byte by byte, low byte first, because a track of byte deltas can leave the cursor on an
  // odd address.
  s16 read16(u32 a) const { return static_cast<s16>(data(a) | data(a + 1) << 8); }

  // Advances every linked entry of one hierarchy by a frame and returns status bits: 0x100 still
  // running, 0x200 ended, 0x400 repeated. Bits 1, 2 and 4 say the same for entries carrying `tag`.
  // Parts go in index order and slots 0 to 2 within a part.
  u32 step(u32 hi, u32 tag, s32 move_scale) {
    u32 status = 0;
    for (u32 k = 0; k < h[hi].size(); k++) {
      Part& p = h[hi][k];
      for (u32 slot = 0; slot < 3; slot++) {
        if (p.link[slot] < 0) continue;
        Entry& e = pool[p.link[slot]];
        const u32 kind = e.kind & 15;
        // Scale slots take no track data; an entry of kind 0 to 2 there would just count its time.
        const bool tracks = kind <= 2 && slot != 2;
        if (tracks)
          track(hi, k, p, e, slot, kind, move_scale);
        else if (kind >= 3 && kind <= 5)
          tween(p, e, slot, kind);
        // Homing kinds are not started here.
        e.time = static_cast<u16>(e.time + 1);
        const bool tagged = e.tag == tag;
        // Both sides are compared as signed halfwords after the increment, so an entry of duration
        // 1 ends in the frame that first steps it, and so does one of duration 0.
        if (h16(e.time) < h16(e.duration)) {
          status |= 0x100 | (tagged ? 1 : 0);
        } else if (e.repeat) {
          status |= 0x400 | (tagged ? 4 : 0);
          if (tracks) {
            // A track rewinds to its first sample, so its next step reads the same data as its
            // first one did.
            e.time = 0;
            e.params[2] = e.params[0];
            e.params[3] = e.params[1];
          } else {
            // Time 0xFFFF makes the next step's frame number wrap to 0, so a repeating linear
            // tween shows its start value for a frame. A fresh tween has time 0 and begins at
            // frame 1 instead.
            e.time = 0xFFFF;
            if (kind == 5) e.params[3] = e.params[4] = e.params[5] = 0;
          }
        } else {
          free_entry(p.link[slot]);
          p.link[slot] = -1;
          status |= 0x200 | (tagged ? 2 : 0);
        }
      }
    }
    return status;
  }
  void track(u32 hi, u32 k, Part& p, Entry& e, u32 slot, u32 kind, s32 move_scale) {
    u32 c = cursor(e);
    // Deltas on a position are taken in the part's own axes: scaled by the part's scale, then
    // turned by its world matrix and weighted by move_scale. A left-out axis contributes 0, yet
    // the turn can still move the part along it.
    if (kind == 2 && slot == 1) {
      s32 wv[3] = {0, 0, 0};
      for (u32 axis = 0; axis < 3; axis++) {
        if (e.kind & (0x10 << axis)) continue;
        wv[axis] = static_cast<s16>((p.scale[axis] * read16(c)) >> 12);
        c += 2;
      }
      // This is the matrix from the previous pose, even if the rotation slot has already changed
      // the angles in this same step.
      const auto m = world(hi, k);
      for (u32 i = 0; i < 3; i++) {
        const s32 r = (m[3 * i] * wv[0] + m[3 * i + 1] * wv[1] + m[3 * i + 2] * wv[2]) >> 12;
        p.tr[i] += (move_scale * r) >> 12;
      }
      set_cursor(e, c);
      return;
    }
    for (u32 axis = 0; axis < 3; axis++) {
      // A left-out axis also takes no bytes from the stream, so the next axis reads where it would
      // have.
      if (e.kind & (0x10 << axis)) continue;
      if (kind == 0) {
        store(p, slot, axis, read16(c));
        c += 2;
      } else if (kind == 1) {
        const std::int8_t b = static_cast<std::int8_t>(data(c));
        c += 1;
        // A byte of -128 is an escape: the halfword after it is an absolute value. The bytes 80 34
        // 12 set the axis to 0x1234 and advance the cursor by three, while a byte of 5 adds 5 and
        // advances it by one.
        if (b != -128) {
          store(p, slot, axis, value(p, slot, axis) + b);
        } else {
          store(p, slot, axis, read16(c));
          c += 2;
        }
      } else {
        store(p, slot, axis, value(p, slot, axis) + read16(c));
        c += 2;
      }
      set_cursor(e, c);
    }
  }
  void tween(Part& p, Entry& e, u32 slot, u32 kind) {
    const s32 d = h16(e.duration);
    if (kind == 3) {
      // Each frame is worked out from the start value, so truncation does not build up. From 100
      // with a difference of 40 over 4 frames the values are 110, 120, 130 and 140; the last frame
      // divides out exactly and lands on the target.
      const s32 f = static_cast<s16>(e.time + 1);
      for (u32 a = 0; a < 3; a++)
        store(p, slot, a, h16(e.params[a]) + div(f * h16(e.params[3 + a]), d));
    } else if (kind == 4) {
      // Kind 4 covers a `duration`-th of the remaining distance each frame, so it slows as it
      // nears the target. From 0 to 100 with duration 8 it moves 12, then 88 / 8 = 11, and so on.
      std::array<s32, 3> s{};
      for (u32 a = 0; a < 3; a++) {
        // Scale works from the running value kept in the entry, the other slots from the part
        // itself, so outside changes to an angle or position bend the path.
        const s32 from = slot == 2 ? h16(e.params[a]) : value(p, slot, a);
        s[a] = div(h16(e.params[3 + a]) - from, d);
      }
      // While any step is left, time goes back to 0 and a duration above 1 keeps the tween alive
      // however many frames it takes. Once all three steps truncate to 0, time is set to the
      // duration and the targets are stored exactly, which ends it below in step.
      if (((s[0] | s[1] | s[2]) & 0xFFFF) != 0) {
        for (u32 a = 0; a < 3; a++) {
          if (slot == 2) {
            e.params[a] = static_cast<u16>(e.params[a] + s[a]);
            store(p, slot, a, h16(e.params[a]));
          } else {
            store(p, slot, a, value(p, slot, a) + static_cast<s16>(s[a]));
          }
        }
        e.time = 0;
      } else {
        e.time = e.duration;
        for (u32 a = 0; a < 3; a++) store(p, slot, a, h16(e.params[3 + a]));
      }
    } else {
      // Params 0 to 2 are a velocity and 3 to 5 its change per frame, added before the move: a
      // velocity of 8 with a change of -2 moves the part 6, then 4, then 2.
      for (u32 a = 0; a < 3; a++) {
        e.params[a] = static_cast<u16>(e.params[a] + e.params[3 + a]);
        store(p, slot, a, value(p, slot, a) + h16(e.params[a]));
      }
    }
  }
  // A slot that already has an entry reuses it in place, so restarting works even with the pool
  // full; a new entry is needed only for an empty slot.
  int take_for(Part& p, u32 slot) { return p.link[slot] >= 0 ? p.link[slot] : alloc(); }
  void start_tween(u32 hi, u32 k, u32 flags, u32 mode, u32 tag, u32 repeat,
                   const std::array<s32, 3>& from, const std::array<s32, 3>& to, s32 duration,
                   u32 depth = 0) {
    Part& p = h[hi][k];
    // Slot numbers above 2 mean scale.
    const u32 slot = std::min(flags & 7, 2u);
    const int e = take_for(p, slot);
    if (e >= 0) {
      Entry& en = pool[e];
      en.used = 1;
      en.repeat = static_cast<u8>(repeat);
      en.kind = static_cast<u8>(mode + 3);
      en.tag = static_cast<u8>(tag);
      for (u32 a = 0; a < 3; a++) {
        const u16 cur = static_cast<u16>(value(p, slot, a));
        // Flags 0x20 and 0x40 make the start and the end relative to the current value, read
        // before the part is written below. With a value of 100, from 50 and to 20, both flags
        // give 150 and 120, and mode 0 stores the difference -30.
        const u16 s = static_cast<u16>(from[a] + ((flags & 0x20) ? cur : 0));
        const u16 t = static_cast<u16>(to[a] + ((flags & 0x40) ? cur : 0));
        en.params[a] = s;
        en.params[3 + a] = mode != 0 ? t : static_cast<u16>(t - s);
      }
      en.time = 0;
      en.duration = static_cast<u16>(duration);
      // Mode 2 has a velocity in `from`, not a value, so the part keeps its place until the first
      // step.
      if (mode < 2)
        for (u32 a = 0; a < 3; a++) store(p, slot, a, h16(en.params[a]));
      p.link[slot] = e;
    }
    // Flag 0x80 starts the same tween on the children, depth first, even when this part got no
    // entry. The order matters because it decides which part gets which entry, and who goes
    // without. Relative values are taken from each child's own state.
    if (!(flags & 0x80) || depth >= 32) return;
    for (u32 c = 1; c < h[hi].size(); c++) {
      if (h[hi][c].parent == static_cast<int>(k))
        start_tween(hi, c, flags, mode, tag, repeat, from, to, duration, depth + 1);
    }
  }
  void turn(u32 hi, u32 k, s32 frames, const std::array<s32, 3>& to) {
    Part& p = h[hi][k];
    // Fewer than two frames sets the angles at once and takes no entry; one already in the
    // rotation slot stays linked and goes on stepping.
    if (frames < 2) {
      for (u32 a = 0; a < 3; a++) p.rot[a] = static_cast<s16>(to[a]);
      return;
    }
    if (p.rot[0] == static_cast<s16>(to[0]) && p.rot[1] == static_cast<s16>(to[1]) &&
        p.rot[2] == static_cast<s16>(to[2]))
      return;
    const int e = take_for(p, 0);
    if (e < 0) return;
    Entry& en = pool[e];
    en.used = 1;
    en.kind = 3;
    en.repeat = 0;
    en.tag = 254;
    for (u32 a = 0; a < 3; a++) {
      en.params[a] = static_cast<u16>(p.rot[a]);
      // The turn takes the shorter way: from 2000 to -2000 the difference -4000 wraps to 96. The
      // part ends at 2096, the same angle as -2000 but not the same number.
      en.params[3 + a] = static_cast<u16>(signed12(static_cast<s16>(to[a]) - p.rot[a]));
    }
    en.time = 0;
    en.duration = static_cast<u16>(frames);
    p.link[0] = e;
  }
  void release_part(u32 hi, u32 k, u32 slots) {
    for (u32 s = 0; s < 3; s++) {
      if ((slots & (1u << s)) && h[hi][k].link[s] >= 0) {
        free_entry(h[hi][k].link[s]);
        h[hi][k].link[s] = -1;
      }
    }
  }
  // Entries tagged 255 are kept; a turn's 254 is not.
  void release_transient(u32 hi) {
    for (Part& p : h[hi])
      for (u32 s = 0; s < 3; s++)
        if (p.link[s] >= 0 && pool[p.link[s]].tag != 255) {
          free_entry(p.link[s]);
          p.link[s] = -1;
        }
  }
};

class Run : public BattleObjectsTest {
 protected:
  static u32 hierarchy(u32 i) { return kFirstHierarchy + kHierarchyStride * i; }
  u32 entry_address(int e) const { return e < 0 ? 0 : word(kPool) + 20 * static_cast<u32>(e); }
  int entry_index(u32 a) const { return a == 0 ? -1 : static_cast<int>((a - word(kPool)) / 20); }

  // Four hierarchies whose parents come before their children.
  void make(std::mt19937& rng) {
    // The pool has to exist first, since entry_address and entry_index read its array address from
    // module memory.
    call(kCreatePool, {kPool, kEntries});
    host.h.assign(kHierarchies, std::vector<Part>(kElements));
    for (u32 i = 0; i < kHierarchies; i++) {
      make_hierarchy(hierarchy(i), kElements);
      set(kList + 4 * i, hierarchy(i));
      for (u32 k = 0; k < kElements; k++) {
        // With both flags set, the first pose computes every matrix, which check_pose relies on
        // even for parts no operation has touched.
        set_byte(el(hierarchy(i), k) + part::kTransformDirty, 1);
        set_byte(el(hierarchy(i), k) + part::kRotationDirty, 1);
      }
      for (u32 k = 2; k < kElements; k++) {
        if (rng() % 5 == 0) continue;  // some parts without a parent
        // The parent is drawn from 1 to k - 1, so one pass in index order finds each parent
        // already posed. It is never the root, so a tween on the root with flag 0x80 reaches no
        // other part.
        const u32 parent = 1 + rng() % (k - 1);
        set(el(hierarchy(i), k), el(hierarchy(i), parent));
        host.h[i][k].parent = static_cast<int>(parent);
      }
    }
    host.data = [this](u32 a) { return byte(a); };
    // Reads the module's rotation elements row by row, so the host's answer depends on when it is
    // called; run steps the host before the module for this reason.
    host.world = [this](u32 hi, u32 k) {
      std::array<s32, 9> m{};
      for (u32 i = 0; i < 9; i++) m[i] = shalf(el(hierarchy(hi), k) + part::kWorld + 2 * i);
      return m;
    };
  }

  // One frame's seeded operations on both sides.
  void operate(std::mt19937& rng, u32 frame) {
    auto pick = [&](u32 n) { return static_cast<u32>(rng() % n); };
    // Both ends are included: range(-8, 8) picks among 17 values.
    auto range = [&](s32 lo, s32 hi) {
      return lo + static_cast<s32>(rng() % static_cast<u32>(hi - lo + 1));
    };
    // Deltas and relative tweens add up over time, so every fiftieth frame clears the positions on
    // both sides and frees the transient entries, which keeps the numbers bounded.
    if (frame % 50 == 49) {
      for (u32 i = 0; i < kHierarchies; i++) {
        call(kReleaseTransient, {kPool, hierarchy(i)});
        host.release_transient(i);
        for (u32 k = 0; k < kElements; k++) {
          for (u32 a = 0; a < 3; a++) {
            set(el(hierarchy(i), k) + part::kTranslation + 4 * a, 0);
            host.h[i][k].tr[a] = 0;
          }
          set_byte(el(hierarchy(i), k) + part::kTransformDirty, 1);
        }
      }
    }
    const u32 ops = pick(5);
    for (u32 n = 0; n < ops; n++) {
      const u32 hi = pick(kHierarchies), k = pick(kElements);
      const u32 part_address = el(hierarchy(hi), k);
      switch (pick(8)) {
        case 0:
        case 1:
        case 2: {
          // Numbers 2 and 3 both land in the scale slot, so the limit on slot numbers is exercised
          // too.
          const u32 slot_number = pick(4);
          const u32 slot = std::min(slot_number, 2u);
          const u32 mode = pick(3);
          u32 flags = slot_number | (pick(5) == 0 ? 0x80 : 0);
          // Relative values on angles and positions; an acceleration's stay small.
          if (slot == 0 || (slot == 1 && mode != 2))
            flags |= (pick(2) ? 0x20 : 0) | (pick(2) ? 0x40 : 0);
          const u32 tag = 1 + pick(3);
          const u32 repeat = mode == 2 ? 0 : pick(3) == 0;
          std::array<s32, 3> from{}, to{};
          for (u32 a = 0; a < 3; a++) {
            if (slot == 0) {
              from[a] = range(-2048, 2047);
              to[a] = range(-2048, 2047);
            } else if (slot == 1) {
              from[a] = mode == 2 ? range(-8, 8) : range(-200, 200);
              to[a] = mode == 2 ? range(-2, 2) : range(-200, 200);
            } else {
              from[a] = mode == 2 ? range(-20, 20) : range(2048, 6144);
              to[a] = mode == 2 ? range(-2, 2) : range(2048, 6144);
            }
          }
          // About one tween in ten has duration 0 and takes the division by zero in div.
          const s32 duration = pick(10) == 0 ? 0 : range(1, 16);
          set(kObject + 4, hierarchy(hi));
          call(kStartTween, {kObject, kPool, part_address, flags, mode, tag, repeat, w(from[0]),
                             w(from[1]), w(from[2]), w(to[0]), w(to[1]), w(to[2]), w(duration)});
          host.start_tween(hi, k, flags, mode, tag, repeat, from, to, duration);
          break;
        }
        case 3:
        case 4: {
          const s32 frames = range(0, 12);
          const std::array<s32, 3> to = {range(-4096, 4096), range(-4096, 4096),
                                         range(-4096, 4096)};
          call(kTurnTo, {kPool, part_address, w(frames), w(to[0]), w(to[1]), w(to[2])});
          host.turn(hi, k, frames, to);
          // An immediate turn skips the flags set after the switch. The module must mark the part
          // itself, or check_pose would find a matrix built from the old angles.
          if (frames < 2) continue;
          break;
        }
        case 5:
        case 6: {
          // A track, started as the animation starters would: the slot's entry or a new one.
          const u32 slot = pick(2);
          Part& p = host.h[hi][k];
          int e = p.link[slot];
          if (e < 0) {
            // Both sides allocate even when the pool is full, so a refusal has to agree as well:
            // address 0 maps to -1.
            const u32 got = call(kAllocEntry, {kPool});
            e = host.alloc();
            ASSERT_EQ(entry_index(got), e);
            if (e < 0) break;
          }
          const u32 kind = pick(3) | pick(8) << 4;
          // Position tracks read only regions of small values, however long they repeat.
          const u32 region = kTrackData + kTrackRegion * ((frame % (kTrackRegions / 2)) * 2 + slot);
          for (u32 b = 0; b < kTrackRegion; b += 2) {
            s32 v = slot == 0 ? range(-4096, 4096) : range(-20, 20);
            if ((kind & 15) == 1) {                           // bytes with an escape now and then
              const bool escape = slot == 0 && pick(6) == 0;  // positions stay small
              set_byte(region + b, static_cast<u8>(escape ? 0x80 : range(-40, 40)));
              set_byte(region + b + 1, static_cast<u8>(v));
              continue;
            }
            set_half(region + b, static_cast<u16>(v));
          }
          Entry& en = host.pool[e];
          en = Entry{1,
                     static_cast<u8>(pick(2)),
                     static_cast<u8>(kind),
                     static_cast<u8>(1 + pick(3)),
                     {static_cast<u16>(region), static_cast<u16>(region >> 16),
                      static_cast<u16>(region), static_cast<u16>(region >> 16), 0, 0},
                     0,
                     static_cast<u16>(range(1, 8))};
          p.link[slot] = e;
          // The host entry is copied into module memory, so both start from equal fields; the link
          // that follows makes it live.
          write_entry(e);
          set(part_address + part::kRotationTween + 4 * slot, entry_address(e));
          break;
        }
        case 7: {
          const u32 slots = pick(8);
          call(kReleasePart, {kPool, hierarchy(hi), k, slots});
          host.release_part(hi, k, slots);
          break;
        }
      }
      set_byte(part_address + part::kTransformDirty, 1);
      set_byte(part_address + part::kRotationDirty, 1);
    }
  }
  void write_entry(int e) {
    const Entry& en = host.pool[e];
    const u32 a = entry_address(e);
    set_byte(a, en.used);
    set_byte(a + 1, en.repeat);
    set_byte(a + 2, en.kind);
    set_byte(a + 3, en.tag);
    for (u32 i = 0; i < 6; i++) set_half(a + 4 + 2 * i, en.params[i]);
    set_half(a + 16, en.time);
    set_half(a + 18, en.duration);
  }

  void compare(u32 frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    ASSERT_EQ(half(kPool + 4), host.next);
    for (u32 e = 0; e < kEntries; e++) {
      const Entry& en = host.pool[e];
      const u32 a = entry_address(static_cast<int>(e));
      ASSERT_EQ(byte(a), en.used) << "entry " << e;
      // A free entry's other fields are leftovers that need not agree, so the comparison stops at
      // its `used` byte.
      if (!en.used) continue;
      ASSERT_EQ(bytes(a + 1, 3), (std::vector<u8>{en.repeat, en.kind, en.tag})) << "entry " << e;
      for (u32 i = 0; i < 6; i++)
        ASSERT_EQ(half(a + 4 + 2 * i), en.params[i]) << "entry " << e << " " << i;
      ASSERT_EQ(half(a + 16), en.time) << "entry " << e;
      ASSERT_EQ(half(a + 18), en.duration) << "entry " << e;
    }
    for (u32 i = 0; i < kHierarchies; i++) {
      for (u32 k = 0; k < kElements; k++) {
        const u32 e = el(hierarchy(i), k);
        const Part& p = host.h[i][k];
        for (u32 a = 0; a < 3; a++) {
          ASSERT_EQ(angle(e, a), p.rot[a]) << i << " " << k;
          ASSERT_EQ(position(e, a), p.tr[a]) << i << " " << k;
          ASSERT_EQ(scale_of(e, a), p.scale[a]) << i << " " << k;
          ASSERT_EQ(entry_index(word(e + part::kRotationTween + 4 * a)), p.link[a])
              << i << " " << k;
        }
        check_pose(i, k);
      }
    }
  }
  // The posed matrices: rotations within a rounding of the angles' real ones, and the
  // compositions exact.
  void check_pose(u32 i, u32 k) {
    const u32 e = el(hierarchy(i), k);
    const Part& p = host.h[i][k];
    const Matrix local = matrix(e + part::kLocal), world = matrix(e + part::kWorld);
    auto sc = [](s32 angle) {
      // The mask brings negative angles into the table's range: -1024 becomes 3072.
      const u32 n = static_cast<u32>(angle) & 4095;
      return std::pair<double, double>{qel_testkit::geometry_tables::sine(n) / 4096.0,
                                       qel_testkit::geometry_tables::cosine(n) / 4096.0};
    };
    const auto [sx, cx] = sc(p.rot[0]);
    const auto [sy, cy] = sc(p.rot[1]);
    const auto [sz, cz] = sc(p.rot[2]);
    const double rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
    const double ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
    const double rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
    auto mul = [](const double(&a)[3][3], const double(&b)[3][3], double(&r)[3][3]) {
      for (u32 x = 0; x < 3; x++)
        for (u32 y = 0; y < 3; y++)
          r[x][y] = a[x][0] * b[0][y] + a[x][1] * b[1][y] + a[x][2] * b[2][y];
    };
    double t[3][3], r[3][3];
    // The root turns in the order y, x, z and the other parts in x, y, z, so the same angles give
    // different matrices for the two.
    if (k == 0) {
      mul(ry, rx, t);
    } else {
      mul(rx, ry, t);
    }
    mul(t, rz, r);
    // The root's rotation is checked on its world matrix because its local one also carries the
    // scale; for other parts the local matrix is the plain rotation.
    const Matrix& rotation = k == 0 ? world : local;
    for (u32 x = 0; x < 3; x++)
      for (u32 y = 0; y < 3; y++)
        ASSERT_NEAR(rotation.m[x][y], 4096 * r[x][y], 4.0) << i << " " << k;
    for (u32 a = 0; a < 3; a++) ASSERT_EQ(local.t[a], p.tr[a]) << i << " " << k;
    if (k == 0) {
      for (u32 a = 0; a < 3; a++) ASSERT_EQ(world.t[a], p.tr[a]);
      // Each column of the root's local matrix is its world column times that axis's scale: with a
      // scale of 2048, an element of 4096 becomes 2048.
      for (u32 x = 0; x < 3; x++)
        for (u32 y = 0; y < 3; y++)
          ASSERT_EQ(local.m[x][y], static_cast<s16>((world.m[x][y] * p.scale[y]) >> 12)) << x << y;
      return;
    }
    if (p.parent < 0) {
      ASSERT_EQ(world, local) << i << " " << k;
      return;
    }
    const Matrix parent = matrix(el(hierarchy(i), static_cast<u32>(p.parent)) + part::kWorld);
    // Composing the module's own matrices, not the real-valued ones, is what lets this comparison
    // be exact.
    const Matrix expected = compose(parent, local);
    ASSERT_EQ(world, expected) << i << " " << k << " local t " << local.t[0] << "," << local.t[1]
                               << "," << local.t[2] << " parent t " << parent.t[0] << ","
                               << parent.t[1] << "," << parent.t[2];
  }

  // The frames: operations, then the steps and poses of every hierarchy.
  void run(u32 frames, u32 seed, bool check, u32 yield_every = 0) {
    std::mt19937 rng(seed);
    make(rng);
    for (u32 f = 0; f < frames; f++) {
      operate(rng, f);
      // A failed ASSERT returns just from the function it is in, so the loop has to look for it
      // before going on.
      if (HasFatalFailure()) return;
      u32 host_status = 0;
      if (check) {
        // This must come before the module's step: the host reads world matrices out of module
        // memory, and the call below replaces them with the new pose.
        for (u32 i = 0; i < kHierarchies; i++) host_status |= host.step(i, kTag, 4096);
      }
      const std::initializer_list<u32> args = {kPool, kList, kHierarchies, 1, kTag, kStatus};
      if (yield_every != 0) {
        yields += call_yielding(kStepFrames, args, yield_every);
      } else {
        call(kStepFrames, args);
      }
      if (!check) continue;
      ASSERT_EQ(word(kStatus), host_status) << "frame " << f;
      compare(f);
      if (HasFatalFailure()) return;
    }
    // Short runs may not exhaust the pool often enough, so the count is expected only from the
    // long one.
    if (check && frames >= 1000) {
      EXPECT_GT(host.refused, 20u) << "the pool ran out now and then";
    }
  }
  u32 call_yielding(u32 entry, std::initializer_list<u32> args, u32 n) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    u32 count = 0;
    imports.on("yield",
               [](const auto&, auto&) { return qel_core::module::ImportResult::suspend(); });
    set(kPollCount, 0x10000 - n);
    auto result = qel_testkit::call_test_resumed(module, entry, 0, 0, 0, 100000, [&] {
      // Counts the resumes, so the caller can tell that the run really was interrupted; the poll
      // count is then set again for the next stretch.
      ++count;
      set(kPollCount, 0x10000 - n);
    });
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return count;
  }

  Host host;
  u32 yields = 0;
};

TEST_F(Run, AThousandSeededFramesAgreeWithTheHostModel) { run(1000, 20261228, true); }

TEST_F(Run, PollsThatYieldLeaveMemoryAsARunWithout) {
  run(150, 7, true);
  // Copies the module's 2 MB of memory now, since the module is replaced before the second run.
  const std::vector<u8> plain(memory + 0x80000000u, memory + 0x80200000u);
  module = qel_game::native::NativeModule::create();
  imports.clear();
  // A fresh host goes with the fresh module, and `make` installs its readers again. Seed 7 then
  // draws the same operations as before, leaving the yields as the difference between the runs.
  host = Host();
  SetUp();
  run(150, 7, true, 7);
  // Without this the comparison could pass on a run that hardly yielded.
  EXPECT_GT(yields, 100u);
  const std::vector<u8> yielded(memory + 0x80000000u, memory + 0x80200000u);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing the contents of two large vectors.
  EXPECT_TRUE(plain == yielded);
}

}  // namespace
}  // namespace battle_objects_run_test
}  // namespace battle_objects_test
