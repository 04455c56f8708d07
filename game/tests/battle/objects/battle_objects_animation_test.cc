// Object animations (the record found by number with the idle choice, the event-list counters,
// the base pose set at once, started as tracks and tweened to) and part placement (transforms,
// showing, detaching to a copy, the target point with its code table and homing retarget).
#include <array>

#include "battle/global_addresses.h"
#include "battle_objects_fixture.h"
#include "qel_testkit/battle/animation.h"

namespace battle_objects_test {
namespace battle_objects_animation_test {
namespace {

namespace battle_kit = qel_testkit::battle;

// The staging addresses are spaced by hand and nothing checks for overlap. The object's 284 bytes
// run from +0x100 to +0x21C, below the lists at +0x300, and the second list starts 0x200 after the
// first. Anything that grows here must still fit before its neighbour.
constexpr u32 kPool = kStaging;            // EffectPool
constexpr u32 kMirror = kStaging + 0x10;   // u32
constexpr u32 kObject = kStaging + 0x100;  // BattleObject
constexpr u32 kLists = kStaging + 0x300;   // the two animation lists
constexpr u32 kH = kStaging + 0x1000;      // a hierarchy
constexpr u32 kCopy = kStaging + 0x2000;   // the copy's hierarchy
// Combatant records lie 368 bytes apart from kWork, so a field of slot s is at kWork + 368 * s
// plus its offset.
constexpr u32 kWork = game_globals::battle_area + 36408, kCombatantBytes = 368;
constexpr u32 kObjects = game_globals::battle_objects,
              kSelectedObject = game_globals::battle_selected_object_index,
              kSlots = game_globals::battle_area + 4;

// BattleObject offsets.
constexpr u32 kHierarchy = 4, kAnimations = 20, kExtraAnimations = 24, kIndex = 32, kSource = 33;
constexpr u32 kIdle = 42, kFlags = 74, kTargetCode = 88, kTargetPart = 90, kTargetOffset = 100;
// The frame and the loop frame are read as signed halfwords: -1 in kAnimFrame means that no event
// list is running, and -1 in kAnimLoopFrame that the running list does not loop.
constexpr u32 kTargetPoint = 136, kAnimFrame = 152, kAnimLoopFrame = 154, kAnimEvent = 156;
constexpr u32 kAnimEventCount = 158, kAnimCursor = 160, kAnimEvents = 164, kTargetMask = 266;
// EffectEntry offsets.
constexpr u32 kUsed = 0, kRepeat = 1, kKind = 2, kTag = 3, kParams = 4, kTime = 16, kDuration = 18;
// A tag of 255 reserves the value that its entry drives: posing, starting tracks and tweening
// leave both the value and the entry alone. Detaching a part is the exception and frees held
// entries too.
constexpr u8 kHeld = 255;

// Shared set-up for the animation and placement tests. Hierarchies are built by each test at kH or
// elsewhere, tween entries come from the pool at kPool, and the helpers read and write element
// fields directly in module memory, so a check does not depend on the function under test.
class ObjectAnimations : public BattleObjectsTest {
 protected:
  void SetUp() override {
    BattleObjectsTest::SetUp();
    // The object is zeroed before its hierarchy pointer is set, so a field that a test does not
    // write reads as 0. The pool's 32 entries are more than these tests use, except the one that
    // makes its own pool of a single entry.
    for (u32 i = 0; i < 284; i += 4) set(kObject + i, 0);
    set(kObject + kHierarchy, kH);
    call(kCreatePool, {kPool, 32});
  }
  // The link words hold the address of the pool entry that drives the value, or 0 when none does.
  u32 rotation_link(u32 h, u32 k) const { return word(el(h, k) + part::kRotationTween); }
  u32 position_link(u32 h, u32 k) const { return word(el(h, k) + part::kPositionTween); }
  // A used entry of the pool linked into a slot of element k with a tag.
  u32 link(u32 h, u32 k, u32 slot, u8 tag) {
    // The slot picks one of three consecutive link words: 0 rotation, 1 position, 2 scale. The
    // used byte is set by hand because in_use reads it later to tell whether the code under test
    // gave the entry back. Kind 3 is a plain default that a test may overwrite afterwards.
    const u32 e = call(kAllocEntry, {kPool});
    set_byte(e + kUsed, 1);
    set_byte(e + kTag, tag);
    set_byte(e + kKind, 3);
    set(el(h, k) + part::kRotationTween + 4 * slot, e);
    return e;
  }
  bool in_use(u32 e) const { return byte(e + kUsed) != 0; }
  void set_rotation(u32 h, u32 k, std::array<s16, 3> r) {
    for (u32 a = 0; a < 3; a++)
      set_half(el(h, k) + part::kRotation + 2 * a, static_cast<u16>(r[a]));
  }
  void set_translation(u32 h, u32 k, std::array<s32, 3> t) {
    for (u32 a = 0; a < 3; a++) set(el(h, k) + part::kTranslation + 4 * a, w(t[a]));
  }
  std::array<s16, 3> rotation(u32 h, u32 k) const {
    return {angle(el(h, k), 0), angle(el(h, k), 1), angle(el(h, k), 2)};
  }
  std::array<s32, 3> translation(u32 h, u32 k) const {
    return {position(el(h, k), 0), position(el(h, k), 1), position(el(h, k), 2)};
  }
  u8 dirty(u32 h, u32 k) const { return byte(el(h, k) + part::kTransformDirty); }
  u8 rotation_dirty(u32 h, u32 k) const { return byte(el(h, k) + part::kRotationDirty); }
  // Clears both flags of the first n elements. Call it after the set-up and before the function
  // under test, so that a raised flag can only come from that function.
  void clean(u32 h, u32 n) {
    for (u32 k = 0; k < n; k++) {
      set_byte(el(h, k) + part::kTransformDirty, 0);
      set_byte(el(h, k) + part::kRotationDirty, 0);
    }
  }
  // The six halfwords fill bytes 4 to 15 of the entry, right up to kTime at 16. Some kinds store
  // values in them and others store addresses as two halves, low half first.
  std::array<u16, 6> params(u32 e) const {
    std::array<u16, 6> p;
    for (u32 i = 0; i < 6; i++) p[i] = half(e + kParams + 2 * i);
    return p;
  }
  // Copies the built record into module memory and returns its address, which is what the
  // animation entries take. A later change to the builder struct does not reach a record already
  // placed.
  u32 record(const battle_kit::ObjectAnimation& a) { return place(a.bytes()); }
};

// Number to record, through both lists and the idle stance.
TEST_F(ObjectAnimations, NumbersReadTheListsAndTheIdleStance) {
  set(kObject + kAnimations, kLists);
  set(kObject + kExtraAnimations, kLists + 0x200);
  // Entries start 4 bytes into a list. The fill values name their list and position, A for the
  // first and B for the extra one, so a wrong list or index shows directly in the returned word.
  for (u32 n = 0; n < 64; n++) set(kLists + 4 + 4 * n, 0xA0000000 + n);
  for (u32 n = 0; n < 16; n++) set(kLists + 0x200 + 4 + 4 * n, 0xB0000000 + n);
  // Numbers 0 to 63 read the first list and higher ones the extra list less 64, so 70 gives
  // 0xB0000006. Number 254 uses the object's idle byte: 0x85 splits into record 5 and the mirror
  // bit 0x80.
  struct Case {
    u32 number;
    u8 idle;
    u32 record, mirror;
  } cases[] = {{0, 0x85, 0xA0000000, 0}, {63, 0, 0xA000003F, 0},        {70, 0, 0xB0000006, 0},
               {64, 0, 0xB0000000, 0},   {254, 0x85, 0xA0000005, 0x80}, {254, 0x07, 0xA0000007, 0}};
  // The mirror word is set to all ones before each call, so an expected 0 proves that the function
  // wrote it even for numbers that have no mirroring.
  for (const auto& c : cases) {
    set_byte(kObject + kIdle, c.idle);
    set(kMirror, 0xFFFFFFFF);
    EXPECT_EQ(call(kGetAnimation, {kObject, c.number, kMirror}), c.record) << c.number;
    EXPECT_EQ(word(kMirror), c.mirror) << c.number;
    EXPECT_EQ(byte(kObject + kIdle), c.idle) << "only 255 chooses";
  }
}

// Number 255 makes the function choose a stance from the object's flags and its combatant, store
// it in the idle byte and then return that stance's record. The object's index byte selects the
// combatant, here slot 4.
TEST_F(ObjectAnimations, TheIdleChoiceReadsTheCombatant) {
  set(kObject + kAnimations, kLists);
  for (u32 n = 0; n < 64; n++) set(kLists + 4 + 4 * n, 0xA0000000 + n);
  constexpr u32 kSlot = 4;
  const u32 c = kWork + kCombatantBytes * kSlot;
  // Three of these offsets are written as 164 plus a position inside a block that starts there;
  // kPilotFlags and kField148 count from the start of the record.
  constexpr u32 kHp = 164 + 96, kMaxHp = 164 + 100, kGearStatus = 164 + 124, kPilotFlags = 54;
  constexpr u32 kField148 = 328;
  // The cases fix the order of the choice. Object flag 0x400 keeps the stance; field148 of 4 with
  // flag 0x100 gives 27 even at low health; flag 0x080 with health below an eighth of the maximum
  // and no pilot flag gives 6; otherwise it is 1. Gear status 0x400 then adds bit 7, so a low
  // stance becomes 0x86.
  struct Case {
    u32 hp, max_hp;
    u16 pilot_flags, gear_status;
    u8 field148;
    u16 flags;
    u8 idle_before, idle_after;
  } cases[] = {
      {100, 800, 0, 0, 0, 0x080, 9, 1},         // exactly an eighth: not low
      {99, 800, 0, 0, 0, 0x080, 9, 6},          // below: the low stance
      {100, 807, 0, 0, 0, 0x080, 9, 1},         // 807 / 8 truncates to 100: not low
      {99, 800, 1, 0, 0, 0x080, 9, 1},          // the pilot flag keeps it from low
      {99, 800, 0, 0, 0, 0x000, 9, 1},          // no low flag on the object
      {99, 800, 0, 0, 4, 0x180, 9, 27},         // the special stance first
      {800, 800, 0, 0, 4, 0x080, 9, 1},         // special without its flag
      {800, 800, 0, 0, 0, 0x400, 9, 9},         // kept
      {800, 800, 0, 0x400, 0, 0x400, 9, 0x89},  // kept, and mirrored
      {800, 800, 0, 0x400, 0, 0x000, 0x85, 0x81},
      {99, 800, 0, 0x400, 0, 0x080, 2, 0x86},
  };
  // Each pass rewrites every input, the idle byte included, because the call itself changes that
  // byte and the next case would otherwise start from the previous result.
  for (const auto& k : cases) {
    set(c + kHp, k.hp);
    set(c + kMaxHp, k.max_hp);
    set_half(c + kPilotFlags, k.pilot_flags);
    set_half(c + kGearStatus, k.gear_status);
    set_byte(c + kField148, k.field148);
    set_byte(kObject + kIndex, kSlot);
    set_half(kObject + kFlags, k.flags);
    set_byte(kObject + kIdle, k.idle_before);
    // Bit 7 of the stored stance is the mirror flag and not part of the record number: 0x89 must
    // return record 9, 0xA0000009, and put 0x80 in the mirror word.
    const u32 expected = 0xA0000000 + (k.idle_after & 0x7Fu);
    EXPECT_EQ(call(kGetAnimation, {kObject, 255, kMirror}), expected) << k.hp << " " << k.flags;
    EXPECT_EQ(byte(kObject + kIdle), k.idle_after) << k.hp << " " << k.flags;
    EXPECT_EQ(word(kMirror), k.idle_after & 0x80u);
  }
}

// Starting a record resets the event counters and points both the cursor and the list start at its
// events. Stopping sets just the frame to -1, which is what the last checks look for.
TEST_F(ObjectAnimations, TheEventListStartsLoopsAndStops) {
  battle_kit::ObjectAnimation a;
  a.frame_count = 10;
  // The count is in events while the list is in bytes: 3 events take the 6 bytes below, two for
  // each.
  a.event_count = 3;
  a.events = {1, 2, 3, 4, 5, 6};
  a.rotations = {{0, 0, 0}};
  const u32 r = record(a);
  // The loop argument is a yes or no. Passing 7 must give a loop frame of 10, the record's frame
  // count, and not 7.
  for (const u32 loop : {0u, 7u}) {
    call(kStartAnimation, {kObject, r, loop});
    EXPECT_EQ(shalf(kObject + kAnimFrame), 0);
    EXPECT_EQ(shalf(kObject + kAnimLoopFrame), loop ? 10 : -1);
    EXPECT_EQ(shalf(kObject + kAnimEvent), 0);
    EXPECT_EQ(shalf(kObject + kAnimEventCount), 3);
    EXPECT_EQ(word(kObject + kAnimCursor), r + a.event_offset());
    EXPECT_EQ(word(kObject + kAnimEvents), r + a.event_offset());
    EXPECT_EQ(bytes(word(kObject + kAnimCursor), 6), a.events);
  }
  call(kStopAnimation, {kObject});
  EXPECT_EQ(shalf(kObject + kAnimFrame), -1);
  // The list is started again first, so the frame is 0 before the record without events is given.
  // Without this the -1 left by the stop would satisfy the last check by itself. The six event
  // bytes are still in that record; the zero count alone decides.
  call(kStartAnimation, {kObject, r, 1});
  a.event_count = 0;
  call(kStartAnimation, {kObject, record(a), 1});
  EXPECT_EQ(shalf(kObject + kAnimFrame), -1) << "a record without events stops the list";
}

// Four elements; the record poses parts 1 and 2 fully and part 3's translation only.
battle_kit::ObjectAnimation base_pose_record() {
  // Row i of either table poses element i + 1, since the root has no row. With two rotations and
  // three translations, element 3 lies beyond the rotation count and keeps its rotation while its
  // translation is posed.
  battle_kit::ObjectAnimation a;
  a.frame_count = 10;
  a.rotations = {{10, 20, 30}, {-40, 50, 60}};
  a.translations = {{1, 2, 3}, {-4, 5, 6}, {7, -8, 9}};
  return a;
}

// The pose is written at once, value by value. A held value or one that already matches is passed
// over without raising a flag, so unchanged parts need no new matrices. Part 1 covers the equal
// case, part 2 the held rotation and part 3 the missing rotation row.
TEST_F(ObjectAnimations, TheBasePoseSkipsHeldValuesAndEqualOnes) {
  make_hierarchy(kH, 4);
  const u32 r = record(base_pose_record());
  set_rotation(kH, 1, {10, 20, 30});  // equal already
  set_translation(kH, 1, {1, 2, 3});
  const u32 held = link(kH, 2, 0, kHeld);
  // Slot 1 is the position link and tag 7 is an ordinary one: part 3's translation must be posed
  // although this entry is still linked, and the entry must survive.
  const u32 other = link(kH, 3, 1, 7);
  set_rotation(kH, 3, {5, 5, 5});
  clean(kH, 4);
  call(kApplyFrame, {kH, r});
  EXPECT_EQ(dirty(kH, 1), 0) << "nothing changed";
  EXPECT_EQ(rotation(kH, 2), (std::array<s16, 3>{0, 0, 0})) << "held rotation";
  EXPECT_EQ(translation(kH, 2), (std::array<s32, 3>{-4, 5, 6}));
  EXPECT_EQ(dirty(kH, 2), 1);
  EXPECT_EQ(rotation_dirty(kH, 2), 0) << "only the translation was posed";
  EXPECT_EQ(rotation(kH, 3), (std::array<s16, 3>{5, 5, 5})) << "beyond R";
  EXPECT_EQ(translation(kH, 3), (std::array<s32, 3>{7, -8, 9})) << "a linked entry does not hold";
  EXPECT_TRUE(in_use(held) && in_use(other));
  EXPECT_EQ(position_link(kH, 3), other);
  // No rotations in the record: the translations follow the header straight away.
  auto a = base_pose_record();
  a.no_rotations = true;
  // The hierarchy is built afresh so that the rotations and translations of the first half are
  // gone. Otherwise part 1 would already hold (1, 2, 3), and its rotation could not be checked
  // against zero.
  make_hierarchy(kH, 4);
  call(kApplyFrame, {kH, record(a)});
  EXPECT_EQ(rotation(kH, 1), (std::array<s16, 3>{0, 0, 0}));
  EXPECT_EQ(translation(kH, 1), (std::array<s32, 3>{1, 2, 3}));
  EXPECT_EQ(translation(kH, 3), (std::array<s32, 3>{7, -8, 9}));
}

// A record marked as a single pose has nothing to play, so starting its tracks frees the entries
// that are not held and writes the base pose immediately. No tween step is run before the checks.
// The freeing reaches the root as well, unlike the ordinary track start.
TEST_F(ObjectAnimations, ASinglePoseReleasesEveryTransientEntryFirst) {
  make_hierarchy(kH, 3);
  auto a = base_pose_record();
  a.single_pose = true;
  // Part 1 has a held rotation and an ordinary position entry. One element therefore shows both
  // outcomes: the rotation stays at zero with its entry linked, while the position is freed and
  // then posed.
  const u32 root = link(kH, 0, 0, 3), held = link(kH, 1, 0, kHeld), part1 = link(kH, 1, 1, 3);
  call(kStartTracks, {kPool, kH, record(a), 0, 9});
  EXPECT_FALSE(in_use(root));
  EXPECT_EQ(rotation_link(kH, 0), 0u) << "the root's entry too";
  EXPECT_FALSE(in_use(part1));
  EXPECT_TRUE(in_use(held));
  EXPECT_EQ(rotation_link(kH, 1), held);
  EXPECT_EQ(rotation(kH, 1), (std::array<s16, 3>{0, 0, 0})) << "held";
  EXPECT_EQ(translation(kH, 1), (std::array<s32, 3>{1, 2, 3}));
  EXPECT_EQ(rotation(kH, 2), (std::array<s16, 3>{-40, 50, 60}));
}

// Starting tracks links an entry for each track that the record holds, frees the entries of parts
// whose track is missing, and leaves held ones and the root's alone. The values themselves do not
// move until the tweens are stepped.
TEST_F(ObjectAnimations, TracksAreStartedOnTheElementsTheTableHas) {
  make_hierarchy(kH, 4);
  battle_kit::ObjectAnimation a = base_pose_record();
  // A third rotation row covers part 3, and the translation rows are dropped, so the translation
  // tracks have to work without a base pose for translations.
  a.rotations.push_back({0, 0, 0});
  a.translations.clear();
  a.no_translations = true;
  // The track tables are indexed by element and include the root at 0, so four elements need four
  // places. The base pose rows, in contrast, start at part 1.
  a.rotation_tracks.resize(4);
  a.translation_tracks.resize(4);
  // Part 1 turns by a set track over y and z only (x skipped); the root has no tracks.
  a.rotation_tracks[1] =
      battle_kit::AnimationTrack{0x10, battle_kit::track_words({11, 12, 21, 22, 31, 32})};
  a.translation_tracks[2] = battle_kit::AnimationTrack{0x00, battle_kit::track_words({5, 6, 7})};
  const u32 root = link(kH, 0, 0, 3);
  const u32 stale = link(kH, 3, 1, 3);
  const u32 held = link(kH, 2, 0, kHeld);
  // A marker in the held entry's parameters: it would be overwritten if the start reused the entry
  // in place, which the link check alone would not notice.
  set_half(held + kParams, 0x4242);
  set_rotation(kH, 1, {99, 0, 0});
  const u32 r = record(a);
  // The second pass starts the same record over the entries of the first, so it also covers
  // replacing a track that is already running. It leaves the repeating version in place for the
  // steps below.
  for (const u32 repeat : {0u, 1u}) {
    call(kStartTracks, {kPool, kH, r, repeat, 44});
    EXPECT_EQ(rotation_link(kH, 0), root) << "the root keeps its entry";
    EXPECT_TRUE(in_use(root));
    EXPECT_EQ(position_link(kH, 3), 0u) << "a missing track frees a part's entry";
    EXPECT_EQ(rotation_link(kH, 2), held);
    EXPECT_EQ(half(held + kParams), 0x4242) << "held";
    EXPECT_EQ(byte(held + kTag), kHeld);
    const u32 e = rotation_link(kH, 1);
    ASSERT_NE(e, 0u);
    EXPECT_EQ(byte(e + kKind), 0x10);
    EXPECT_EQ(byte(e + kTag), 44);
    EXPECT_EQ(byte(e + kRepeat), repeat);
    // A run that repeats lasts the record's full 10 frames; one that ends lasts 9, the steps from
    // the first frame to the last.
    EXPECT_EQ(half(e + kDuration), repeat ? 10 : 9);
    EXPECT_EQ(half(e + kTime), 0);
    // Both address words of the entry begin at the track's first word. They are rebuilt here from
    // halves 0 and 1 and halves 2 and 3.
    const u32 start = r + a.track_data_offset() + a.track_offset(1, 0);
    EXPECT_EQ(params(e)[0] | params(e)[1] << 16, start);
    EXPECT_EQ(params(e)[2] | params(e)[3] << 16, start);
    EXPECT_EQ(position_link(kH, 2) != 0, true);
  }
  EXPECT_FALSE(in_use(stale));
  // Nothing is posed until the tweens step: then the track's first frame, x untouched.
  EXPECT_EQ(rotation(kH, 1), (std::array<s16, 3>{99, 0, 0}));
  // An amount of 4096 is one whole frame. The first step shows frame 0 of the track, 11 and 12,
  // and the second shows frame 1, 21 and 22. Part 2's track has a single row and gives (5, 6, 7).
  call(kStepTweens, {kPool, kH, 44, 4096});
  EXPECT_EQ(rotation(kH, 1), (std::array<s16, 3>{99, 11, 12}));
  EXPECT_EQ(translation(kH, 2), (std::array<s32, 3>{5, 6, 7}));
  call(kStepTweens, {kPool, kH, 44, 4096});
  EXPECT_EQ(rotation(kH, 1), (std::array<s16, 3>{99, 21, 22}));
}

// When the pool runs out, the start leaves the link at 0 and carries on. Parts are served in
// order, so part 1 gets the one entry and part 2 goes without.
TEST_F(ObjectAnimations, AnExhaustedPoolLeavesTheValueAlone) {
  // SetUp has already made a pool of 32 in this same struct, so that one is freed before the
  // struct is used for the small pool.
  call(kFreePool, {kPool});
  call(kCreatePool, {kPool, 1});
  make_hierarchy(kH, 3);
  auto a = base_pose_record();
  a.rotation_tracks.resize(3);
  a.rotation_tracks[1] = battle_kit::AnimationTrack{0, battle_kit::track_words({1, 2, 3})};
  a.rotation_tracks[2] = battle_kit::AnimationTrack{0, battle_kit::track_words({4, 5, 6})};
  call(kStartTracks, {kPool, kH, record(a), 0, 1});
  EXPECT_NE(rotation_link(kH, 1), 0u);
  EXPECT_EQ(rotation_link(kH, 2), 0u);
}

// Instead of posing at once, this links a tween from the current value to the base pose where the
// two differ. Parts that already match, or have no row in the record, lose their entries unless
// these are held.
TEST_F(ObjectAnimations, TweensToTheBasePose) {
  make_hierarchy(kH, 4);
  battle_kit::ObjectAnimation a;
  a.rotations = {{100, 0, -2000}, {7, 7, 7}};
  a.translations = {{50, -60, 70}};
  const u32 r = record(a);
  set_rotation(kH, 1, {4000, 0, 2000});
  // A translation is a full word but a tween parameter is a halfword, so z of 0x12345 starts from
  // 0x2345. The change to 70 is taken from that truncated value: 70 - 9029 is -8959.
  set_translation(kH, 1, {10, 20, 0x12345});
  set_rotation(kH, 2, {7, 7, 7});  // equal: its entry goes
  const u32 equal = link(kH, 2, 0, 3);
  const u32 held = link(kH, 3, 0, kHeld);  // beyond R: held stays
  const u32 beyond = link(kH, 3, 1, 3);    // beyond T: freed
  // Mode 0 makes kind 3 and mode 1 kind 4. A turn takes the short way round a circle of 4096: 100
  // - 4000 is -3900, which becomes +196, and the target form stores 4000 + 196 = 4196. A length of
  // 0 frames is raised to 1.
  struct Case {
    u32 frames, mode;
    u8 kind;
    u16 duration;
    std::array<s16, 3> turn;
    std::array<s16, 3> move;
  } cases[] = {
      // Kind 3 holds the change: 4000 to 100 is +196 the short way; 2000 to -2000 is +96.
      {0, 0, 3, 1, {196, 0, 96}, {40, -80, static_cast<s16>(70 - 0x2345)}},
      // Kind 4 holds the target reached along the short arc: 4196, and the plain target.
      {5, 1, 4, 5, {4196, 0, 2096}, {50, -60, 70}},
  };
  for (const auto& c : cases) {
    // The repeat argument is 3 on purpose: the entry must store 1, its lowest bit. The second pass
    // runs over the links of the first, and since nothing has been stepped it starts from the same
    // values.
    call(kTweenToFrame, {kPool, kH, r, c.frames, c.mode, 3, 77});
    const u32 rot = rotation_link(kH, 1), pos = position_link(kH, 1);
    ASSERT_NE(rot, 0u);
    ASSERT_NE(pos, 0u);
    for (const u32 e : {rot, pos}) {
      EXPECT_EQ(byte(e + kKind), c.kind);
      EXPECT_EQ(half(e + kDuration), c.duration);
      EXPECT_EQ(byte(e + kRepeat), 1) << "bit 0 of the repeat";
      EXPECT_EQ(byte(e + kTag), 77);
      EXPECT_EQ(half(e + kTime), 0);
    }
    EXPECT_EQ(params(rot),
              (std::array<u16, 6>{4000, 0, 2000, static_cast<u16>(c.turn[0]),
                                  static_cast<u16>(c.turn[1]), static_cast<u16>(c.turn[2])}));
    EXPECT_EQ(params(pos),
              (std::array<u16, 6>{10, 20, 0x2345, static_cast<u16>(c.move[0]),
                                  static_cast<u16>(c.move[1]), static_cast<u16>(c.move[2])}));
    EXPECT_EQ(rotation(kH, 1), (std::array<s16, 3>{4000, 0, 2000})) << "not moved yet";
    EXPECT_EQ(rotation_link(kH, 2), 0u);
    EXPECT_EQ(rotation_link(kH, 3), held);
    EXPECT_EQ(position_link(kH, 3), 0u);
  }
  EXPECT_FALSE(in_use(equal));
  EXPECT_FALSE(in_use(beyond));
  EXPECT_TRUE(in_use(held));
  // One step of a one-frame tween reaches the target.
  call(kTweenToFrame, {kPool, kH, r, 0, 0, 0, 77});
  call(kStepTweens, {kPool, kH, 77, 4096});
  // The angle is left at 4196 and is not wrapped back to 100, so equal directions can differ by
  // 4096 in the stored value. Code that compares angles has to allow for this.
  EXPECT_EQ(rotation(kH, 1), (std::array<s16, 3>{100 + 4096, 0, 2096}));
  EXPECT_EQ(translation(kH, 1)[0], 50);
}

// The same set-up and helpers under a second suite name, so the placement tests can be filtered on
// their own.
class Placement : public ObjectAnimations {};

// The mode's low bits pick what is changed: 0 rotation, 1 translation, 5 scale. Bit 0x20 adds to
// the value instead of replacing it, and bit 0x80 applies the change to the descendants too.
TEST_F(Placement, TransformsOnAPartAndItsSubtree) {
  make_hierarchy(kH, 6);
  // Parent links are element addresses, not indices. Parts 2 and 3 hang from 1 and part 5 from 3,
  // while part 4 stays outside as the control.
  const std::pair<u32, u32> parents[] = {{2, 1}, {3, 1}, {5, 3}};
  for (const auto& [child, parent] : parents) set(el(kH, child) + part::kParent, el(kH, parent));
  set_translation(kH, 1, {1, 1, 1});
  set_translation(kH, 2, {2, 2, 2});
  set_translation(kH, 5, {5, 5, 5});
  clean(kH, 6);
  call(kSetPartTransform, {kObject, 1, 0x80 | 0x20 | 1, w(100), w(-200), w(0x10000)});
  EXPECT_EQ(translation(kH, 1), (std::array<s32, 3>{101, -199, 0x10001}));
  EXPECT_EQ(translation(kH, 2), (std::array<s32, 3>{102, -198, 0x10002}));
  EXPECT_EQ(translation(kH, 5), (std::array<s32, 3>{105, -195, 0x10005})) << "a grandchild";
  EXPECT_EQ(translation(kH, 4), (std::array<s32, 3>{0, 0, 0}));
  // Each flag is expected to be 1, so their sum is 2. Here a translation marks the rotation as
  // changed too, unlike the base pose, which raises just the transform flag.
  for (const u32 k : {1u, 2u, 3u, 5u}) EXPECT_EQ(dirty(kH, k) + rotation_dirty(kH, k), 2) << k;
  EXPECT_EQ(dirty(kH, 4), 0);
  // Set (no add) the rotation of part 3 alone, and a scale slot of part 2.
  call(kSetPartTransform, {kObject, 3, 0, w(7), w(8), w(9)});
  EXPECT_EQ(rotation(kH, 3), (std::array<s16, 3>{7, 8, 9}));
  EXPECT_EQ(rotation(kH, 5), (std::array<s16, 3>{0, 0, 0}));
  // The scale starts at 4096, which is 1.0, so adding -96 and 4 gives 4000 and 4100.
  call(kSetPartTransform, {kObject, 2, 0x20 | 5, w(-96), w(0), w(4)});
  EXPECT_EQ(scale_of(el(kH, 2), 0), 4000);
  EXPECT_EQ(scale_of(el(kH, 2), 2), 4100);
  // Showing and hiding a subtree.
  call(kShowPart, {kObject, 1, 0x80});
  for (const u32 k : {1u, 2u, 3u, 5u}) EXPECT_EQ(byte(el(kH, k) + part::kVisible), 0) << k;
  call(kShowPart, {kObject, 1, 0x81});
  for (const u32 k : {1u, 2u, 3u, 5u}) EXPECT_EQ(byte(el(kH, k) + part::kVisible), 1) << k;
  EXPECT_EQ(byte(el(kH, 4) + part::kVisible), 0);
  call(kShowPart, {kObject, 3, 0});
  EXPECT_EQ(byte(el(kH, 3) + part::kVisible), 0);
  EXPECT_EQ(byte(el(kH, 5) + part::kVisible), 1) << "without 0x80 the part alone";
  // A part that loops back to itself is walked no deeper than the bound.
  set(el(kH, 4) + part::kParent, el(kH, 4));
  call(kShowPart, {kObject, 4, 0x81});
  EXPECT_EQ(byte(el(kH, 4) + part::kVisible), 1);
}

// Detaching hides a part and its descendants in the source hierarchy, shows the same elements in
// the copy and frees the source's tween entries for them. The parent link from 5 to 3 is set in
// the source alone, so that is where the subtree is found.
TEST_F(Placement, DetachingHandsASubtreeToTheCopy) {
  make_hierarchy(kH, 6);
  make_hierarchy(kCopy, 6);
  set(el(kH, 5) + part::kParent, el(kH, 3));
  for (u32 k = 0; k < 6; k++) set_byte(el(kH, k) + part::kVisible, 1);
  std::vector<u32> entries;
  for (const u32 k : {3u, 5u})
    for (u32 slot = 0; slot < 3; slot++)
      entries.push_back(link(kH, k, slot, slot == 0 ? kHeld : 3));
  const u32 other = link(kH, 4, 0, 3);
  // This entry belongs to the copy's own part 3. It must stay linked and used, because the freeing
  // applies to the source side even though both hierarchies share one pool.
  const u32 copy_entry = link(kCopy, 3, 0, 3);
  call(kDetachPart, {kPool, 3, kH, kCopy});
  for (u32 k = 0; k < 6; k++) {
    const bool moved = k == 3 || k == 5;
    EXPECT_EQ(byte(el(kH, k) + part::kVisible), moved ? 0 : 1) << k;
    EXPECT_EQ(byte(el(kCopy, k) + part::kVisible), moved ? 1 : 0) << k;
  }
  for (const u32 e : entries) EXPECT_FALSE(in_use(e)) << "held ones too";
  // Freed links must also be cleared. A stale address would let a later step or start touch an
  // entry that the pool has since given to another element.
  for (u32 slot = 0; slot < 3; slot++)
    EXPECT_EQ(word(el(kH, 5) + part::kRotationTween + 4 * slot), 0u);
  EXPECT_TRUE(in_use(other));
  EXPECT_TRUE(in_use(copy_entry));
  EXPECT_EQ(rotation_link(kCopy, 3), copy_entry);
}

TEST_F(Placement, TargetCodesPickTheObject) {
  // Objects 0 to 31 each with a hierarchy whose root stands at (m, 10m, 100m), no rotation.
  constexpr u32 kHierarchies = kStaging + 0x4000;
  // Objects are 0x200 apart and hierarchies 0x100, enough for 284 bytes and for one element. The
  // root's position encodes the object number, so object 31 gives (31, 310, 3100) and a wrong pick
  // can be read from the failed point.
  for (u32 m = 0; m < 32; m++) {
    const u32 o = kStaging + 0x10000 + 0x200 * m;
    const u32 h = kHierarchies + 0x100 * m;
    for (u32 i = 0; i < 284; i += 4) set(o + i, 0);
    set(o + kHierarchy, h);
    make_hierarchy(h, 1);
    // Halfwords 0, 4 and 8 of the 3 x 3 matrix are its diagonal, and 4096 is 1.0, so this is the
    // identity.
    for (u32 d = 0; d < 3; d++) set_half(h + part::kLocal + 8 * d, 4096);
    for (u32 a = 0; a < 3; a++)
      set(h + part::kLocal + 20 + 4 * a, w(static_cast<s32>(m) * (a == 0 ? 1 : a == 1 ? 10 : 100)));
    set(kObjects + 4 * m, o);
  }
  // Formation slots give (x, y, z) = (1000 + s, 2000 + s, 3000 + s).
  for (u32 s = 0; s < 11; s++) {
    // A formation slot stores x, z, y in that order, while the target point is x, y, z. The three
    // different thousands would expose a swap.
    set_half(kSlots + 28 * s + 10, static_cast<u16>(1000 + s));
    set_half(kSlots + 28 * s + 12, static_cast<u16>(3000 + s));
    set_half(kSlots + 28 * s + 14, static_cast<u16>(2000 + s));
  }
  set(kObjects + 4 * 9, 0);   // an empty entry
  set(kObjects + 4 * 13, 0);  // and one past the formation
  // Three different numbers for the codes that read a field: 253 uses the object's own index 6,
  // 252 its source 17 and 254 the selected object 21.
  set_byte(kObject + kIndex, 6);
  set_byte(kObject + kSource, 17);
  set_half(kSelectedObject, 21);
  // Codes 1 to 127 name object code - 1, so 4 is object 3. Code 250 is object 31, 255 takes the
  // lowest bit of the mask (0x0014 gives 2), and 0, 128 and 251 fall to object 0. Code 10 names
  // object 9, whose entry is empty, so formation slot 9 stands in.
  struct Case {
    s16 code;
    u16 mask;
    s32 object;  // -1: formation slot `slot`; -2: the point stays
    s32 slot;
  } cases[] = {
      {1, 0, 0, 0},         {4, 0, 3, 0},    {127, 0, -2, 0},  // object 126: past the table
      {250, 0, 31, 0},      {252, 0, 17, 0}, {253, 0, -1, 6}, {254, 0, 21, 0}, {255, 0x0014, 2, 0},
      {255, 0x1000, 12, 0}, {128, 0, 0, 0},  {251, 0, 0, 0},  {10, 0, -1, 9},  {0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    set_half(kObject + kTargetCode, static_cast<u16>(c.code));
    set_half(kObject + kTargetMask, c.mask);
    // The point is filled with a value that no object or slot yields, so a point left alone is
    // told apart from one written.
    for (u32 a = 0; a < 3; a++) set_half(kObject + kTargetPoint + 2 * a, 0x7777);
    call(kPlaceAtTarget, {kObject});
    const std::array<s16, 3> got = {shalf(kObject + kTargetPoint),
                                    shalf(kObject + kTargetPoint + 2),
                                    shalf(kObject + kTargetPoint + 4)};
    const std::array<s16, 3> want =
        c.object == -2 ? std::array<s16, 3>{0x7777, 0x7777, 0x7777}
        : c.object >= 0
            ? std::array<s16, 3>{static_cast<s16>(c.object), static_cast<s16>(10 * c.object),
                                 static_cast<s16>(100 * c.object)}
            : std::array<s16, 3>{static_cast<s16>(1000 + c.slot), static_cast<s16>(2000 + c.slot),
                                 static_cast<s16>(3000 + c.slot)};
    EXPECT_EQ(got, want) << c.code << " " << c.mask;
  }
  // Mask 0: object 13, empty and past the formation's slots: the point stays.
  set_half(kObject + kTargetCode, 255);
  set_half(kObject + kTargetMask, 0);
  set_half(kObject + kTargetPoint, 0x1234);
  call(kPlaceAtTarget, {kObject});
  EXPECT_EQ(half(kObject + kTargetPoint), 0x1234);
  EXPECT_EQ(word(kPollCount), 13u) << "one poll a bit tested";
}

// The target point is an offset carried through the target's matrices: the root's alone for part
// 0, or the root's composed with the part's world matrix. If the object's own root has a rotation
// entry of kind 8, its goal follows the new point.
TEST_F(Placement, ATargetPartComposesItsWorldMatrixAndRetargetsAHomingTurn) {
  make_hierarchy(kH, 1);  // the object's own
  constexpr u32 kTarget = kStaging + 0x3000, kTargetH = kStaging + 0x3400;
  for (u32 i = 0; i < 284; i += 4) set(kTarget + i, 0);
  set(kTarget + kHierarchy, kTargetH);
  make_hierarchy(kTargetH, 3);
  set(kObjects + 4 * 7, kTarget);
  // The root: a quarter turn about y, standing at (100, 0, -50). Part 2's world matrix: scaled
  // by a half on x, moved by (10, 20, 30).
  Matrix root, world;
  root.m[0][2] = 4096;
  root.m[1][1] = 4096;
  root.m[2][0] = -4096;
  root.t[0] = 100;
  root.t[2] = -50;
  world.m[0][0] = 2048;
  world.m[1][1] = 4096;
  world.m[2][2] = 4096;
  world.t[0] = 10;
  world.t[1] = 20;
  world.t[2] = 30;
  // Rows are 6 bytes apart and the nine halfwords end at 18; the translation words start at 20,
  // after two bytes of padding.
  const auto put_matrix = [&](u32 a, const Matrix& m) {
    for (u32 r = 0; r < 3; r++)
      for (u32 c = 0; c < 3; c++) set_half(a + 6 * r + 2 * c, static_cast<u16>(m.m[r][c]));
    for (u32 i = 0; i < 3; i++) set(a + 20 + 4 * i, w(m.t[i]));
  };
  put_matrix(el(kTargetH, 0) + part::kLocal, root);
  put_matrix(el(kTargetH, 2) + part::kWorld, world);
  set_half(kObject + kTargetCode, 8);
  // For part 0 the root turns (40, -8, 12) into (12, -8, -40), and adding its position gives (112,
  // -8, -90). For part 2 the offset first becomes (30, 12, 42), and the root then takes it to
  // (142, 12, -80).
  const s16 offset[3] = {40, -8, 12};
  for (u32 a = 0; a < 3; a++)
    set_half(kObject + kTargetOffset + 2 * a, static_cast<u16>(offset[a]));
  const u32 turn = link(kH, 0, 0, 254);
  set_byte(turn + kKind, 8);
  for (const s16 p : {s16{0}, s16{2}}) {
    set_half(kObject + kTargetPart, static_cast<u16>(p));
    call(kPlaceAtTarget, {kObject});
    const Matrix m = p == 0 ? root : compose(root, world);
    std::array<s16, 3> want;
    for (u32 i = 0; i < 3; i++) {
      s32 sum = 0;
      for (u32 k = 0; k < 3; k++) sum += m.m[i][k] * offset[k];
      // The products carry 12 fraction bits. The sum is shifted once, after the three are added,
      // so no bits are lost term by term; a negative sum rounds down.
      want[i] = static_cast<s16>(m.t[i] + (sum >> 12));
    }
    const std::array<s16, 3> got = {shalf(kObject + kTargetPoint),
                                    shalf(kObject + kTargetPoint + 2),
                                    shalf(kObject + kTargetPoint + 4)};
    EXPECT_EQ(got, want) << p;
    // Parameters 3 and 5 of the turn hold the goal's x and z.
    EXPECT_EQ(params(turn)[3], static_cast<u16>(want[0]));
    EXPECT_EQ(params(turn)[5], static_cast<u16>(want[2]));
  }
  // Another kind of entry is not retargeted.
  set_byte(turn + kKind, 3);
  // Byte 6 of the parameters is parameter 3, the x that a kind 8 entry would have had rewritten.
  set_half(turn + kParams + 6, 0x5555);
  set_half(kObject + kTargetPart, 0);
  call(kPlaceAtTarget, {kObject});
  EXPECT_EQ(half(turn + kParams + 6), 0x5555);
}

}  // namespace
}  // namespace battle_objects_animation_test
}  // namespace battle_objects_test
