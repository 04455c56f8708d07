// Object animations: a record found by number with the idle stance chosen from the combatant,
// its event list's counters, and its pose part (a base pose and per-part tracks) set at once,
// started as track entries or tweened to. Held entries (tag 255) are never changed, reused or
// freed, and the values they drive are not posed.
#include "battle/battle.h"
#include "battle/objects/objects.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

using namespace battle_objects;

namespace {

// The record's header.
struct AnimationHeader {
  u16 unk0;
  u16 frameCount;
  u16 poseFlags;  // bit 0: no rotations; bit 1: no translations
  // Nonzero means the record has no track table: the base pose follows the header at once and is
  // all there is to play.
  u16 singlePose;
  u8 unk8[4];
  u16 rotationCount;     // R: parts from 1 on with rotations
  u16 translationCount;  // T: parts from 1 on with translations
  s16 unk16;
  u16 eventCount;
  // Counted in bytes from the start of the record, not from the end of the header.
  u32 eventOffset;
};
static_assert(sizeof(AnimationHeader) == 24);

// One entry of the track table: per element, its rotation and translation tracks.
struct TrackEntry {
  // Both offsets are in bytes from track_base; kNoTrack in either says the element has no track of
  // that sort.
  u16 rotation;
  u16 translation;
  u8 rotationKind;
  u8 translationKind;
};
static_assert(sizeof(TrackEntry) == 6);

constexpr u16 kNoTrack = 0xFFFF;
constexpr u16 kNoRotations = 0x1;
constexpr u16 kNoTranslations = 0x2;
// Numbers from here on are looked up in the object's extra table, so 70 is its animation 6.
constexpr u32 kExtraFrom = 64;
constexpr u32 kCombatants = 11;
// Idle stances.
constexpr u8 kStanceIdle = 1;
constexpr u8 kStanceLow = 6;
constexpr u8 kStanceSpecial = 27;
constexpr u8 kMirrored = 0x80;
constexpr u16 kFlagLowStance = 0x080;
constexpr u16 kFlagSpecialStance = 0x100;
constexpr u16 kFlagKeepStance = 0x400;
// 255 chooses the idle stance afresh and stores it in the object; 254 takes the stored one as it
// is.
constexpr u32 kChooseIdle = 255;
constexpr u32 kCurrentIdle = 254;

const AnimationHeader& header(u32 record) { return folded<AnimationHeader>(record); }

bool has_rotation(const AnimationHeader& h, u32 j) {
  return (h.poseFlags & kNoRotations) == 0 && j <= h.rotationCount;
}
bool has_translation(const AnimationHeader& h, u32 j) {
  return (h.poseFlags & kNoTranslations) == 0 && j <= h.translationCount;
}

// The table has one entry more than rotationCount because element 0 has one too. With 10 rotations
// the pose starts at 24 + 6 * 11 = 90 bytes.
u32 base_pose(u32 record) {
  const AnimationHeader& h = header(record);
  if (h.singlePose != 0) return record + sizeof(AnimationHeader);
  return record + sizeof(AnimationHeader) + sizeof(TrackEntry) * (h.rotationCount + 1u);
}
// Track data follows the base pose, where a triple takes 6 bytes and a set switched off in
// poseFlags takes no room. With 10 rotations and 2 translations it starts at 90 + 60 + 12 = 162
// bytes.
u32 track_base(u32 record) {
  const AnimationHeader& h = header(record);
  u32 d = base_pose(record);
  if ((h.poseFlags & kNoRotations) == 0) d += 6u * h.rotationCount;
  if ((h.poseFlags & kNoTranslations) == 0) d += 6u * h.translationCount;
  return d;
}

struct Triple {
  s16 v[3];
};
// Moves d past the triple, so callers must read each triple present, even one they will not use,
// or the later parts get the wrong values.
Triple read_triple(u32& d) {
  Triple t;
  for (u32 k = 0; k < 3; k++) t.v[k] = folded<s16>(d + 2 * k);
  d += 6;
  return t;
}

bool held(u32 link) { return link != 0 && entry(link).tag == kLastingTag; }

// Frees a linked entry that is not held and clears the link.
void drop(u32 pool, u32& link) {
  if (link == 0 || held(link)) return;
  battle_free_effect_entry(pool, link);
  link = 0;
}

// The entry a value is driven by from now on: the linked one reused, or a new one; 0 when the
// link is held or the pool has none.
u32 entry_for(u32 pool, u32& link) {
  if (held(link)) return 0;
  if (link == 0) link = battle_alloc_effect_entry(pool);
  return link;
}

// Restarts the entry at time 0 but leaves its params alone; the caller has to fill them for the
// kind it passes.
void begin(EffectEntry& e, u32 repeat, u8 kind, u32 tag, u16 duration) {
  e.used = 1;
  e.repeat = static_cast<u8>(repeat);
  e.kind = kind;
  e.tag = static_cast<u8>(tag);
  e.time = 0;
  e.duration = duration;
}

bool same_rotation(const ModelPart& p, const Triple& t) {
  return p.rotation.vx == t.v[0] && p.rotation.vy == t.v[1] && p.rotation.vz == t.v[2];
}
bool same_translation(const ModelPart& p, const Triple& t) {
  for (u32 k = 0; k < 3; k++)
    if (p.translation[k] != t.v[k]) return false;
  return true;
}

s16 rotation_axis(const ModelPart& p, u32 k) {
  return k == 0 ? p.rotation.vx : (k == 1 ? p.rotation.vy : p.rotation.vz);
}

// The signed 12-bit difference: the shorter way round.
s32 shorter_turn(s32 from, s32 to) {
  // From 256 to 3840 the mask gives 3584, which becomes -512. An exact half turn, 2048, comes out
  // as -2048.
  const s32 d = (to - from) & 0xFFF;
  return d >= 0x800 ? d - 0x1000 : d;
}

// Whether the idle choice reads a combatant for this object.
const Combatant* combatant_of(const BattleObject& o) {
  if (o.index >= kCombatants) return nullptr;
  return &folded<Combatant>(battle::kWork + sizeof(Combatant) * o.index);
}

// The special stance goes before the low one, and each needs its flag on the object, else the next
// test decides. With the keep flag and neither stance taken, the stored idle stays.
void choose_idle(BattleObject& o) {
  const Combatant* c = combatant_of(o);
  bool mirrored = false, low = false, special = false;
  if (c != nullptr) {
    mirrored = (c->gear.status7C & 0x400) != 0;
    // With a maxHp of 800 the limit is 100: 99 counts as low, 100 does not.
    low = c->gear.hp < c->gear.maxHp / 8 && (c->pilot.flags36 & 1) == 0;
    special = c->field148 == 4;
  }
  u8 stance = o.idleAnimation;
  if (special && (o.flags & kFlagSpecialStance) != 0) {
    stance = kStanceSpecial;
  } else if (low && (o.flags & kFlagLowStance) != 0) {
    stance = kStanceLow;
  } else if ((o.flags & kFlagKeepStance) == 0) {
    stance = kStanceIdle;
  }
  if (mirrored) stance |= kMirrored;
  o.idleAnimation = stance;
}

}  // namespace

extern "C" {

// Returns the record's address. The word at mirror_out is always written, and can be nonzero only
// for 254 and 255, which take the mirrored bit from the stored idle.
u32 battle_get_object_animation(u32 object, u32 number, u32 mirror_out) {
  BattleObject& o = folded<BattleObject>(object);
  folded<u32>(mirror_out) = 0;
  if (number == kChooseIdle) choose_idle(o);
  if (number == kChooseIdle || number == kCurrentIdle) {
    folded<u32>(mirror_out) = o.idleAnimation & kMirrored;
    number = o.idleAnimation & 0x7Fu;
  }
  // The first word of a table is skipped, so animation 0 is at byte 4.
  if (number < kExtraFrom) return folded<u32>(o.animations + 4 + 4 * number);
  return folded<u32>(o.extraAnimations + 4 + 4 * (number - kExtraFrom));
}

// Only sets up the event track; poses and tweens are untouched. Events due on frame 0 fire at the
// next step_track.
void battle_start_object_animation(u32 object, u32 record, u32 loop) {
  BattleObject& o = folded<BattleObject>(object);
  const AnimationHeader& h = header(record);
  if (h.eventCount == 0) {
    // A negative frame makes step_track return at once, which also ends the events of the
    // animation before.
    o.animFrame = -1;
    return;
  }
  o.animFrame = 0;
  // The track restarts when its frame reaches frameCount; -1 fails the loop test there, so the
  // track runs through once.
  o.animLoopFrame = loop != 0 ? static_cast<s16>(h.frameCount) : -1;
  o.animEvent = 0;
  o.animEventCount = static_cast<s16>(h.eventCount);
  o.animCursor = o.animEvents = record + h.eventOffset;
}

void battle_stop_object_animation(u32 object) { folded<BattleObject>(object).animFrame = -1; }

// Element 0, the root, is not posed; its number field gives the count of elements. Values already
// equal are skipped so that their dirty flags are not raised for nothing.
void battle_apply_animation_frame(u32 parts, u32 record) {
  const u32 n = part(parts).number;
  if (n < 2) return;
  const AnimationHeader& h = header(record);
  u32 d = base_pose(record);
  for (u32 j = 1; j < n; j++) {
    ModelPart& p = part(element(parts, j));
    if (has_rotation(h, j)) {
      const Triple r = read_triple(d);
      if (!same_rotation(p, r) && !held(p.rotationTween)) {
        p.rotation.vx = r.v[0];
        p.rotation.vy = r.v[1];
        p.rotation.vz = r.v[2];
        p.transformDirty = 1;
        p.rotationDirty = 1;
      }
    }
    if (has_translation(h, j)) {
      const Triple t = read_triple(d);
      if (!same_translation(p, t) && !held(p.positionTween)) {
        for (u32 k = 0; k < 3; k++) p.translation[k] = t.v[k];
        p.transformDirty = 1;
      }
    }
    qel_loop_poll();
  }
}

void battle_start_animation_tracks(u32 pool, u32 parts, u32 record, u32 flags, u32 tag) {
  const AnimationHeader& h = header(record);
  if (h.singlePose != 0) {
    // Released before posing, since battle_apply_animation_frame spares only held values and the
    // other entries would go on driving the parts away from the pose.
    battle_release_transient_effects(pool, parts);
    battle_apply_animation_frame(parts, record);
    return;
  }
  const u32 n = part(parts).number;
  if (n == 0) return;
  const u32 repeat = flags & 1;
  // A record of 20 frames lasts 20 steps when it repeats and 19 when it plays once, the steps
  // between its first and last frame.
  const u16 duration = static_cast<u16>(repeat != 0 ? h.frameCount : h.frameCount - 1);
  const u32 base = track_base(record);
  // Bounded by both the table and the hierarchy. Elements past the table keep the entries they
  // have.
  const u32 elements = n < h.rotationCount + 1u ? n : h.rotationCount + 1u;
  for (u32 i = 0; i < elements; i++) {
    const TrackEntry& t =
        folded<TrackEntry>(record + sizeof(AnimationHeader) + sizeof(TrackEntry) * i);
    ModelPart& p = part(element(parts, i));
    const u16 offsets[2] = {t.rotation, t.translation};
    const u8 kinds[2] = {t.rotationKind, t.translationKind};
    u32* links[2] = {&p.rotationTween, &p.positionTween};
    for (u32 v = 0; v < 2; v++) {
      if (offsets[v] == kNoTrack) {
        // The root keeps its running entry when the record has no track for it; other parts lose
        // theirs unless it is held.
        if (i != 0) drop(pool, *links[v]);
        continue;
      }
      const u32 e = entry_for(pool, *links[v]);
      if (e == 0) continue;
      EffectEntry& x = entry(e);
      begin(x, repeat, kinds[v], tag, duration);
      const u32 start = base + offsets[v];
      // The 32-bit track address is split into halves, low first, and stored twice: 0x80123456
      // gives 0x3456 and 0x8012.
      x.params[0] = x.params[2] = static_cast<u16>(start);
      x.params[1] = x.params[3] = static_cast<u16>(start >> 16);
    }
    qel_loop_poll();
  }
}

void battle_tween_to_animation_frame(u32 pool, u32 parts, u32 record, u32 frames, u32 mode,
                                     u32 repeat, u32 tag) {
  const u32 n = part(parts).number;
  if (n < 2) return;
  const AnimationHeader& h = header(record);
  const bool ease = (mode & 1) != 0;
  const u8 kind = ease ? kTweenEase : kTweenLinear;
  // Zero frames becomes one, so no entry starts with a duration of 0.
  const u16 duration = static_cast<u16>(frames == 0 ? 1 : frames);
  u32 d = base_pose(record);
  for (u32 j = 1; j < n; j++) {
    ModelPart& p = part(element(parts, j));
    // A part the record does not cover loses its tween and stays at the value it has reached.
    if (!has_rotation(h, j)) {
      drop(pool, p.rotationTween);
    } else {
      const Triple r = read_triple(d);
      if (same_rotation(p, r)) {
        drop(pool, p.rotationTween);
      } else if (const u32 e = entry_for(pool, p.rotationTween); e != 0) {
        EffectEntry& x = entry(e);
        begin(x, repeat & 1, kind, tag, duration);
        for (u32 k = 0; k < 3; k++) {
          const s32 now = rotation_axis(p, k);
          const s32 turn = shorter_turn(now, r.v[k]);
          x.params[k] = static_cast<u16>(now);
          // An eased entry takes the end value, a linear one the whole change. From 3840 to 256
          // the turn is 512, so ease stores 4352, past a full turn on purpose of keeping the
          // shorter way, and linear stores 512.
          x.params[3 + k] = static_cast<u16>(ease ? now + turn : turn);
        }
      }
    }
    if (!has_translation(h, j)) {
      drop(pool, p.positionTween);
    } else {
      const Triple t = read_triple(d);
      if (same_translation(p, t)) {
        drop(pool, p.positionTween);
      } else if (const u32 e = entry_for(pool, p.positionTween); e != 0) {
        EffectEntry& x = entry(e);
        begin(x, repeat & 1, kind, tag, duration);
        for (u32 k = 0; k < 3; k++) {
          const s32 now = p.translation[k];
          x.params[k] = static_cast<u16>(now);
          x.params[3 + k] = static_cast<u16>(ease ? t.v[k] : t.v[k] - now);
        }
      }
    }
    qel_loop_poll();
  }
}

}  // extern "C"
