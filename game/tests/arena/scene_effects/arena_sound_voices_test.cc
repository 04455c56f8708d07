// The arena's sound voices: the reset, the choice of a free, plain or oldest voice, plain and
// fighter effects with their tags, the command sounds through the kit's tables, stopping by tag,
// and the positional update's volume from depth and pan from screen x, through the logged
// driver calls.
#include <gtest/gtest.h>

#include "arena_scene_effects_fixture.h"

namespace arena_scene_effects_test {
namespace arena_sound_voices_test {
namespace {

// Voices are 36-byte records laid end to end in guest memory.
constexpr u32 kVoices = g::arena_sound_voices, kVoiceBytes = 36;
// Byte offsets into a voice. The first four fields are single bytes, the age is a halfword, and
// the sound, mask, position and follow pointer are words; the pointer at 32 ends the 36-byte
// record.
constexpr u32 kMode = 0, kActive = 1, kChannel = 2, kTag = 3, kAge = 4, kSound = 8, kMask = 12,
              kPos = 16, kFollowPtr = 32;
constexpr u32 kActorFlags = 0xD0, kActorSounds = 0x1664;
// Scratch address for the 16-byte command table that SetUp points both actors at, so a byte
// changed here changes the sounds of both.
constexpr u32 kCommandTable = 0x80011800;

// Equality covers all five words, so an expected record must spell out 0 for arguments a driver
// call does not have; the doubles log 0 there.
struct Logged {
  u32 call, a, b, c, d;
  bool operator==(const Logged&) const = default;
};
// Found by googletest through the type's namespace. The call number is written before std::hex
// takes effect, so it reads in decimal and the arguments in hex.
void PrintTo(const Logged& l, std::ostream* os) {
  *os << "{" << l.call << ", " << std::hex << l.a << ", " << l.b << ", " << l.c << ", " << l.d
      << "}";
}

// Drives the voices through module entries and reads the results back from guest memory, both from
// the voice records and from the log of driver calls.
class Voices : public SceneEffects {
 protected:
  // The base lays the world first, because the tables and actors written here live in its memory.
  // The two actors get different flags, bit 27 set on the second alone, so that the tests can tell
  // the sides apart.
  void SetUp() override {
    SceneEffects::SetUp();
    const auto pairs = kit::command_effect_pairs();
    for (u32 k = 0; k < pairs.size(); ++k)
      set_byte(g::arena_sound_command_effect_pairs + k, pairs[k]);
    const auto table = kit::default_command_sounds();
    for (u32 k = 0; k < 16; ++k) set_byte(kCommandTable + k, table[k]);
    for (const u32 a : {g::arena_first_actor, g::arena_second_actor})
      set(a + kActorSounds, kCommandTable);
    set(g::arena_first_actor + kActorFlags, 0);
    set(g::arena_second_actor + kActorFlags, 1u << 27);
    // Zeroed by hand because the reset keeps a voice's mode, tag and sound. Mode 0 makes all four
    // plain voices at the start of a test.
    for (u32 k = 0; k < 4 * kVoiceBytes; k += 4) set(kVoices + k, 0);
    call(kSoundReset);
    // The reset itself logs a stop-all call, which would otherwise lead every expected list.
    clear_log();
  }
  u32 voice(u32 i) const { return kVoices + kVoiceBytes * i; }
  void clear_log() { set(kLogCount, 0); }
  // Copies the records out in call order. The doubles stop counting at kLogRecords, so the loop
  // stays inside the log.
  std::vector<Logged> log() const {
    std::vector<Logged> out;
    for (u32 n = 0; n < word(kLogCount); ++n) {
      const u32 r = kLog + 20 * n;
      out.push_back({word(r), word(r + 4), word(r + 8), word(r + 12), word(r + 16)});
    }
    return out;
  }
  // Puts a voice in a playing state without going through a start, so nothing is aged or logged.
  // Sound, position and the channel bound by the reset keep their values.
  void busy(u32 i, u8 mode, u16 age, u8 tag = 0) {
    set_byte(voice(i) + kMode, mode);
    set_byte(voice(i) + kActive, 1);
    set_half(voice(i) + kAge, age);
    set_byte(voice(i) + kTag, tag);
  }
  // Starts a voice directly, with the mode and tag chosen by the test. The entry answers 0 and
  // does not tell which voice was taken, so tests look at the records.
  u32 start(s32 sound, s32 mode, u32 follow = 0, s32 tag = 0) {
    return call(kStartVoice,
                {static_cast<u32>(sound), static_cast<u32>(mode), follow, static_cast<u32>(tag)});
  }
};

// Voice i owns channel 2i and a mask of two neighbouring bits: voice 2 has channel 4 and mask
// 0x300 << 4 = 0x3000. Mode, tag and sound are filled beforehand to show that the reset leaves
// them alone.
TEST_F(Voices, TheResetStopsEverythingAndBindsEachVoiceToItsPair) {
  set_byte(voice(2) + kMode, 2);
  set_byte(voice(2) + kTag, 0x55);
  set(voice(2) + kSound, 0x60007);
  busy(1, 1, 40);
  call(kSoundReset);
  EXPECT_EQ(log(), (std::vector<Logged>{{kStopAll, 0, 0, 0, 0}}));
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(word(voice(i) + kMask), 0x300u << (2 * i));
    EXPECT_EQ(byte(voice(i) + kChannel), 2 * i);
    EXPECT_EQ(byte(voice(i) + kActive), 0);
    EXPECT_EQ(half(voice(i) + kAge), 0);
  }
  EXPECT_EQ(byte(voice(2) + kMode), 2);
  EXPECT_EQ(byte(voice(2) + kTag), 0x55);
  EXPECT_EQ(word(voice(2) + kSound), 0x60007u);
}

TEST_F(Voices, FivePlainEffectsInAFrameTakeOverPlainVoicesNeverAPositionalOne) {
  set(g::pad_vblank_count, 0x1234);
  // Mode 2 makes voice 0 positional, while voices 1 to 3 are still plain from SetUp.
  busy(0, 2, 0, 9);  // a positional voice playing
  for (s32 id = 1; id <= 5; ++id) call(kPlayEffect, {static_cast<u32>(id)});
  // Every one takes the first plain voice, voice 1, playing or not; the positional voice stays.
  std::vector<Logged> plays;
  // Plain effects reach the driver at once, at volume 127 and pan 64. Channel 2 belongs to voice
  // 1, and the sound is the id plus 0x60000.
  for (u32 id = 1; id <= 5; ++id) plays.push_back({kPlayVolumePan, 0x60000 + id, 2, 127, 64});
  EXPECT_EQ(log(), plays);
  EXPECT_EQ(word(voice(1) + kSound), 0x60005u);
  // A plain effect is tagged with the low byte of the vblank count, 0x34 of 0x1234.
  EXPECT_EQ(byte(voice(1) + kTag), 0x34);
  EXPECT_EQ(byte(voice(0) + kTag), 9);
  EXPECT_EQ(word(voice(0) + kSound), 0u);
  EXPECT_EQ(byte(voice(2) + kActive), 0);
  // Each start ages every voice once before the new one's age is cleared.
  EXPECT_EQ(half(voice(0) + kAge), 5);
  EXPECT_EQ(half(voice(1) + kAge), 0);
  // Voice 2 is idle and has still aged by one at each of the five starts.
  EXPECT_EQ(half(voice(2) + kAge), 5);
  // With no plain voice left, a plain effect takes the oldest.
  for (u32 i = 1; i < 4; ++i) busy(i, 1, static_cast<u16>(i));
  clear_log();
  // Voice 0 carries age 5 from the starts above, against 1, 2 and 3 for the others, so the effect
  // lands on it and plays on channel 0.
  call(kPlayEffect, {6});
  EXPECT_EQ(log(), (std::vector<Logged>{{kPlayVolumePan, 0x60006, 0, 127, 64}}));
  clear_log();
  // Id 0 means no effect, so nothing may reach the driver.
  call(kPlayEffect, {0});
  EXPECT_TRUE(log().empty());
}

// The greatest age wins and a tie goes to the lower voice: ages 5, 9, 9, 2 give voice 1. When all
// ages are 0 none stands out, and voice 3 is taken. The 0xFFFF case shows that ages compare as
// unsigned.
TEST_F(Voices, WithEveryVoiceBusyTheOldestIsTaken) {
  struct Case {
    std::array<u16, 4> ages;
    u32 taken;
  };
  for (const Case c : {Case{{0, 0, 0, 0}, 3}, Case{{5, 9, 9, 2}, 1}, Case{{0, 0, 0, 7}, 3},
                       Case{{8, 1, 1, 1}, 0}, Case{{0xFFFF, 3, 0xFFFF, 0}, 0}}) {
    for (u32 i = 0; i < 4; ++i) busy(i, 2, c.ages[i]);
    put_vector(kFollow, 10, 20, 30);
    // The tag is wider than its byte on purpose: 0x1AB is stored as 0xAB.
    start(0x60042, 1, kFollow, 0x1AB);
    const u32 v = voice(c.taken);
    EXPECT_EQ(word(v + kSound), 0x60042u);
    EXPECT_EQ(byte(v + kMode), 1);
    EXPECT_EQ(byte(v + kTag), 0xAB);
    EXPECT_EQ(half(v + kAge), 0);
    EXPECT_EQ(word(v + kFollowPtr), kFollow);
    // The start copies the point's coordinates as well as keeping its address, which is what lets
    // a fixed sound stay where it began.
    EXPECT_EQ((std::array<s32, 3>{sword(v + kPos), sword(v + kPos + 4), sword(v + kPos + 8)}),
              (std::array<s32, 3>{10, 20, 30}));
    for (u32 i = 0; i < 4; ++i) {
      if (i != c.taken) {
        // Voices not taken age by one but stop at 0xFFFF, so a very old voice does not wrap to 0
        // and look new.
        EXPECT_EQ(half(voice(i) + kAge), c.ages[i] == 0xFFFF ? 0xFFFF : c.ages[i] + 1) << i;
      }
      set(voice(i) + kSound, 0);
    }
  }
  EXPECT_TRUE(log().empty());  // positional voices start at the view's update
}

// The tag is the id's low seven bits plus 0x80 for the second actor, while the sound keeps the
// whole id. These voices get mode 2, and id 0 takes no voice.
TEST_F(Voices, AFightersEffectsCarryItsSideInTheTag) {
  put_vector(kFollow, 1, 2, 3);
  call(kPlayActorEffect, {g::arena_second_actor, 0x85, kFollow});
  call(kPlayActorEffect, {g::arena_first_actor, 0x13, kFollow});
  call(kPlayActorEffect, {g::arena_first_actor, 0, kFollow});
  EXPECT_EQ(byte(voice(0) + kTag), 0x85);
  EXPECT_EQ(word(voice(0) + kSound), 0x60085u);
  EXPECT_EQ(byte(voice(0) + kMode), 2);
  EXPECT_EQ(byte(voice(1) + kTag), 0x13);
  EXPECT_EQ(byte(voice(2) + kActive), 0);
}

TEST_F(Voices, CommandSoundsPlayTheirPairsEffectsAndStopByTheirTags) {
  const auto table = kit::default_command_sounds();
  const auto pairs = kit::command_effect_pairs();
  // Starts at 1 because command 0 asks for a random command, which has its own test.
  for (u32 command = 1; command < 16; ++command) {
    SCOPED_TRACE(testing::Message() << "command " << command);
    call(kSoundReset);
    for (u32 i = 0; i < 4; ++i) set(voice(i) + kSound, 0);
    put_vector(kFollow, 0, 0, 0);
    call(kPlayCommand, {g::arena_second_actor, command, kFollow, 2});
    // Expected sounds: the command's table byte picks a pair, 255 meaning none, and each nonzero
    // byte of the pair is an effect. They fill voices from 0 upwards without a gap for a zero
    // byte.
    std::vector<u32> sounds;
    if (table[command] != 255)
      for (u32 k = 0; k < 2; ++k)
        if (pairs[2 * table[command] + k] != 0)
          sounds.push_back(0x60000 + pairs[2 * table[command] + k]);
    for (u32 i = 0; i < 4; ++i) {
      EXPECT_EQ(word(voice(i) + kSound), i < sounds.size() ? sounds[i] : 0u) << i;
      EXPECT_EQ(byte(voice(i) + kActive), i < sounds.size() ? 1 : 0) << i;
      if (i < sounds.size()) {
        EXPECT_EQ(byte(voice(i) + kTag), ((sounds[i] - 0x60000) & 0x7F) | 0x80);
      }
    }
    clear_log();
    // The stop is given the command, not the tags, so it has to arrive at the same effects and
    // side as the play did. Voice i is stopped on channel 2i.
    call(kStopCommand, {g::arena_second_actor, command});
    std::vector<Logged> stops;
    for (u32 i = 0; i < sounds.size(); ++i) stops.push_back({kStopChannel, 2 * i, 0, 0, 0});
    EXPECT_EQ(log(), stops);
    clear_log();
  }
  // A pair with no first effect plays only its second: command 4 is pair 4, command 5 pair 5.
  ASSERT_EQ(pairs[2 * 5], 0);
}

TEST_F(Voices, ARandomCommandComesFromTheSequence) {
  for (const u32 s0 : {3u, 0xABCDEF01u, 65537u}) {
    call(kSoundReset);
    for (u32 i = 0; i < 4; ++i) set(voice(i) + kSound, 0);
    set_seed(s0);
    call(kPlayCommand, {g::arena_first_actor, 0, kFollow, 1});
    // One draw modulo 6, plus 1, gives commands 1 to 6. Seed 3 draws 17747, whose remainder is 5,
    // so command 6 plays. The seed check shows that exactly one draw was used.
    HostRand r{s0};
    const u32 command = static_cast<u32>(r.next() % 6 + 1);
    EXPECT_EQ(seed(), r.seed);
    const u32 p = kit::default_command_sounds()[command];
    const auto pairs = kit::command_effect_pairs();
    // Voice 0 holds the pair's second effect when the first is 0, as a missing effect takes no
    // voice.
    const u32 first = pairs[2 * p] != 0 ? 0x60000 + pairs[2 * p] : 0x60000 + pairs[2 * p + 1];
    EXPECT_EQ(word(voice(0) + kSound), first) << command;
  }
}

TEST_F(Voices, OutOfTableCommandsAndPairsPlayNothing) {
  // Entries of 255 and pair indices past the 64 pairs, commands past the 16 entries.
  set_byte(kCommandTable + 3, 200);
  // Command 3 now names pair 200, 16 is the first command past the table, and 0xFFFFFFFF arrives
  // as -1 in a signed argument.
  for (const u32 command : {0x7u, 0x0u + 15, 3u, 16u, 0xFFFFFFFFu}) {
    if (command == 0) continue;
    call(kPlayCommand, {g::arena_first_actor, command, kFollow, 2});
    call(kStopCommand, {g::arena_first_actor, command});
  }
  EXPECT_TRUE(log().empty());
  // Positional sounds log nothing until an update, so the empty log alone would not prove that no
  // voice started; the active flags do.
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(byte(voice(i) + kActive), 0);
}

TEST_F(Voices, StoppingATagStopsEveryVoiceThatSharesIt) {
  busy(0, 2, 3, 0x21);
  busy(1, 0, 3, 0x44);
  busy(2, 1, 3, 0x21);
  busy(3, 2, 3, 0x21);
  set_byte(voice(3) + kActive, 0);
  // Only the low byte counts, so 0x121 stops tag 0x21. Voice 1 has another tag, and voice 3 shares
  // the tag but is not active, so neither gets a driver call.
  call(kStopTag, {0x121});
  EXPECT_EQ(log(), (std::vector<Logged>{{kStopChannel, 0, 0, 0, 0}, {kStopChannel, 4, 0, 0, 0}}));
  EXPECT_EQ(byte(voice(0) + kActive), 0);
  EXPECT_EQ(byte(voice(1) + kActive), 1);
  EXPECT_EQ(byte(voice(2) + kActive), 0);
}

TEST_F(Voices, PositionalVolumeFollowsDepthAndPanScreenX) {
  // An unrotated view at the origin: depth = z, screen x = 160 + 256 x / z.
  set_view({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 0});
  put_vector(g::arena_view_origin, 1000, 0, -2000);
  struct Case {
    s32 x, z;
    u32 volume, pan;
  };
  // Volume falls with depth from 124 at 256 to a floor of 40, the same at 9000 and 12288. Pan
  // matches screen x * 127 / 320 rounded down: x 80 at depth 512 lands on 200 and gives 79. x -200
  // lands on -40 and is held at 0.
  for (const Case c : {Case{0, 9000, 40, 63}, Case{0, 8321, 41, 63}, Case{0, 12288, 40, 63},
                       Case{0, 256, 124, 63}, Case{-160, 256, 124, 0}, Case{160, 256, 124, 127},
                       Case{-200, 256, 124, 0}, Case{80, 512, 121, 79}}) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " z " << c.z);
    // Mode 1 is started directly and mode 2 through a fighter's effect; with the point at rest
    // both must give the same calls.
    for (const u32 mode : {1u, 2u}) {
      call(kSoundReset);
      put_vector(kFollow, 1000 + c.x, 0, -2000 + c.z);
      if (mode == 1) {
        start(0x60011, 1, kFollow, 5);
      } else {
        call(kPlayActorEffect, {g::arena_first_actor, 0x11, kFollow});
      }
      clear_log();
      call(kSoundUpdate, {kView});
      EXPECT_EQ(log(), (std::vector<Logged>{{kPlayVolumePan, 0x60011, 0, c.volume, c.pan}}));
      clear_log();
      // A voice of age 0 is started by the update, and an older one only has its pan and then its
      // volume set. Without this ageing step the second update would not show the adjusting path.
      call(kSoundAge);
      call(kSoundUpdate, {kView});
      EXPECT_EQ(log(),
                (std::vector<Logged>{{kSetPan, 0, c.pan, 0, 0}, {kSetVolume, 0, c.volume, 0, 0}}));
    }
  }
  // A followed point is read at each update; a fixed one keeps its start.
  call(kSoundReset);
  put_vector(kFollow, 1000, 0, -2000 + 256);
  put_vector(kPoint, 1000, 0, -2000 + 256);
  // Mode 1 is the fixed kind: its point moves to screen x 320 below, but the pan stays at the
  // centre, 63. The fighter's mode 2 voice follows its point to 127.
  start(0x60011, 1, kFollow, 5);
  call(kSoundAge);
  call(kPlayActorEffect, {g::arena_first_actor, 0x22, kPoint});
  put_vector(kFollow, 1000 + 160, 0, -2000 + 256);
  put_vector(kPoint, 1000 + 160, 0, -2000 + 256);
  clear_log();
  call(kSoundUpdate, {kView});
  // Voice 0 was aged before any update saw it, so it gets pan and volume but no play call: age
  // alone decides. Voice 1 is still at age 0 and is played on channel 2.
  EXPECT_EQ(log(), (std::vector<Logged>{{kSetPan, 0, 63, 0, 0},
                                        {kSetVolume, 0, 124, 0, 0},
                                        {kPlayVolumePan, 0x60022, 2, 124, 127}}));
}

}  // namespace
}  // namespace arena_sound_voices_test
}  // namespace arena_scene_effects_test
