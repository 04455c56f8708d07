// The animation players: the key bytes, stepping to the end, the blend, the angle easing the
// shorter way, rewinding, and the players against a decoder of the key format written here, on
// random key streams and step sequences of several seeds.
#include <random>

#include "arena_nodes_fixture.h"

namespace arena_nodes_test {
namespace {

// Each region must stay clear of the next. The largest layout here, two constants and four tracks,
// takes 2 * 8 + 4 * 20 = 96 bytes of the block.
constexpr u32 kAnimation = 0x80040000;
constexpr u32 kBlock = 0x80041000;
constexpr u32 kPlayer = 0x80042000;
constexpr u32 kKeys = 0x80043000;
constexpr u32 kFields = 0x80048000;  // the driven s16 fields, one every 4 bytes

// A constant leaves keys empty, and a track leaves value unused; angle applies to both and selects
// easing around the turn.
struct Channel {
  s16 value = 0;  // a constant's value
  bool angle = false;
  std::vector<std::uint8_t> keys;  // a track's stream
};

// An independent model of a player: the decoder of the key format and the blend.
struct Model {
  // value is the running sum of the deltas read so far, so a track cannot jump to a frame; it has
  // to be played from its first key.
  struct Track {
    std::size_t cursor = 0;
    int hold = 0;
    s16 value = 0, delta = 0;
  };
  s16 length = 0;
  s16 time = 0;
  std::vector<Channel> constants, tracks;
  std::vector<Track> state;
  std::vector<s16> fields;  // constants' fields, then tracks'

  // Angles are 12-bit, 4096 to a turn, and bit 0x800 of the difference tells which way is shorter.
  // From 4000 to 100 the difference is 3900, so the angle rises by (4096 - 3900) / divisor. The
  // result is not masked again and may reach 4096 or more; a difference of exactly half a turn
  // goes upward.
  static s16 ease(int angle, int target, int divisor) {
    const int d = (angle - target) & 0xFFF, a = angle & 0xFFF;
    if (d == 0) return static_cast<s16>(a);
    if ((angle - target) & 0x800) return static_cast<s16>(a + (4096 - d) / divisor);
    return static_cast<s16>(a - d / divisor);
  }
  // With one frame or less remaining the value is taken exactly, which also clears what the
  // truncating division left over: a gap smaller than steps does not move a plain field at all.
  static s16 toward(s16 current, s16 value, int remaining, int steps, bool angle) {
    if (remaining <= 1) return value;
    if (angle) return ease(current, value, steps);
    return static_cast<s16>(current + (value - current) / steps);
  }
  void rewind() {
    time = 0;
    state.assign(tracks.size(), Track{});
  }
  int step(int frames, int blend) {
    if (frames == 0) return 0;
    // Frames past the length are dropped, and only the frames really played count against the
    // blend. A finished player therefore advances by 0 and keeps the whole blend remaining.
    const int advance = std::min(frames, length - time);
    time = static_cast<s16>(time + advance);
    const int remaining = blend - advance, steps = std::max(remaining, 1);
    for (std::size_t k = 0; k < constants.size(); k++) {
      fields[k] = toward(fields[k], constants[k].value, remaining, steps, constants[k].angle);
    }
    for (std::size_t k = 0; k < tracks.size(); k++) {
      Track& t = state[k];
      const auto& keys = tracks[k].keys;
      for (int f = 0; f < advance; f++) {
        if (t.hold > 0) {
          t.hold -= 1;
        } else {
          const std::uint8_t key = keys.at(t.cursor++);
          // A clear top bit means a one-byte key holding a signed 7-bit delta: 0x7B is 123 - 128 =
          // -5.
          if (!(key & 0x80)) {
            t.delta = static_cast<s16>((key & 0x40) ? key - 128 : key);
          } else if ((key & 0xC0) == 0xC0) {
            // The second byte is the signed high part and the first gives the low six bits: 0xC1
            // 0xFF is -1 * 64 + 1 = -63.
            t.delta =
                static_cast<s16>(static_cast<std::int8_t>(keys.at(t.cursor++)) * 64 + (key & 0x3F));
          } else {
            // The delta is left alone and is still added below on this frame, so a hold of n
            // covers n + 1 frames.
            t.hold = key & 0x3F;
          }
        }
        t.value = static_cast<s16>(t.value + t.delta);
      }
      s16& field = fields[constants.size() + k];
      // Easing starts from whatever the field holds now, not from where the blend began, and it
      // runs even when no frame was played.
      field = toward(field, t.value, remaining, steps, tracks[k].angle);
    }
    // The end is reported only once the fields hold their exact values, so a pending blend delays
    // it.
    return time == length && remaining < 2 ? 1 : 0;
  }
};

class Players : public ArenaNodes {
 protected:
  // Lays out the animation, its key block and the player, as the fighter loader binds them.
  void lay_out(const Model& m) {
    const u32 cc = static_cast<u32>(m.constants.size()), tc = static_cast<u32>(m.tracks.size());
    set(kAnimation, static_cast<std::uint16_t>(m.length));
    set(kAnimation + 4, (tc << 16) | cc);
    u32 keys = kKeys;
    for (u32 k = 0; k < cc; k++) {
      set(kBlock + 8 * k, kFields + 4 * k);
      set(kBlock + 8 * k + 4, static_cast<std::uint16_t>(m.constants[k].value) |
                                  (m.constants[k].angle ? 1u : 0u) << 16);
    }
    // The tracks follow directly after the constants, 8 bytes per constant and 20 per track, so
    // this address depends on the constant count.
    const u32 tracks = kBlock + 8 * cc;
    for (u32 k = 0; k < tc; k++) {
      const u32 t = tracks + 20 * k;
      set(t, keys);
      set(t + 4, 0xDEAD0000);  // rewound before use
      set(t + 8, kFields + 4 * (cc + k));
      set(t + 12, 0x7777);
      set(t + 16, (m.tracks[k].angle ? 1u : 0u) << 16 | 0x5555);
      set_bytes(keys, m.tracks[k].keys);
      // The spare byte keeps one stream from running straight into the next.
      keys += static_cast<u32>(m.tracks[k].keys.size()) + 1;
    }
    // fields must hold one entry per constant and then one per track, in the order the addresses
    // were given out above.
    for (u32 k = 0; k < cc + tc; k++) set_half(kFields + 4 * k, m.fields[k]);
    set(kPlayer, kAnimation);
    set(kPlayer + 4, kBlock);
    set(kPlayer + 8, tracks);
    set(kPlayer + 16, 0x00090009);
  }
  s16 field(u32 k) { return half(kFields + 4 * k); }
  // lay_out leaves 9 here, so the time means nothing until the player has been rewound.
  s16 time() { return half(kPlayer + 18); }
  u32 step(int frames, int blend) {
    return run(kStep, kPlayer, static_cast<u32>(frames), static_cast<u32>(blend));
  }
};

Model one_track(std::vector<std::uint8_t> keys, s16 length) {
  Model m;
  m.length = length;
  m.tracks.push_back({0, false, std::move(keys)});
  m.fields = {0};
  m.rewind();
  return m;
}

TEST_F(Players, KeyBytesDecodeToTheirDeltas) {
  struct Case {
    std::vector<std::uint8_t> keys;
    std::vector<s16> values;  // after each single-frame step
  };
  const Case cases[] = {
      {{0x05, 0x05}, {5, 10}},
      {{0x7B, 0x7B}, {-5, -10}},
      {{0xC1, 0xFF, 0x00}, {-63, -63}},
      {{0xC0, 0x02, 0x00}, {128, 128}},
      // A hold keeps the delta for its own step and three more, then the next key is read.
      {{0x02, 0x83, 0x10}, {2, 4, 6, 8, 10, 26}},
  };
  for (const Case& c : cases) {
    lay_out(one_track(c.keys, 20));
    run(kRewind, kPlayer);
    for (std::size_t f = 0; f < c.values.size(); f++) {
      // A blend of 0 makes the field take the track's value at once, and the length of 20 is never
      // reached, so no step reports the end.
      EXPECT_EQ(step(1, 0), 0u);
      EXPECT_EQ(field(0), c.values[f]) << "key " << int(c.keys[0]) << " frame " << f;
    }
  }
}

TEST_F(Players, SteppingStopsAtTheLengthAndAFinishedPlayerRewritesItsValues) {
  // Two more keys than the length needs: reading past frame 3 would show up as a value above 3.
  lay_out(one_track({0x01, 0x01, 0x01, 0x01, 0x01}, 3));
  run(kRewind, kPlayer);
  EXPECT_EQ(step(10, 0), 1u);
  EXPECT_EQ(time(), 3);
  EXPECT_EQ(field(0), 3);
  set_half(kFields, 99);
  EXPECT_EQ(step(4, 1), 1u);
  EXPECT_EQ(time(), 3);
  EXPECT_EQ(field(0), 3) << "the same value, nothing read";
  EXPECT_EQ(step(0, 1), 0u) << "zero frames report no end";
  EXPECT_EQ(step(1, 5), 0u) << "a blend still to come reports no end";
  set(kPlayer, 0);
  EXPECT_EQ(step(1, 0), 1u) << "no animation";
}

TEST_F(Players, ABlendMovesByTheShareOfTheFramesLeftAndAnglesTheShorterWay) {
  Model m;
  m.length = 10;
  m.constants = {{100, false, {}}, {100, true, {}}};
  m.fields = {0, 4000};
  lay_out(m);
  run(kRewind, kPlayer);
  // One of the five blend frames is played by this step, leaving four to divide by.
  EXPECT_EQ(step(1, 5), 0u);
  EXPECT_EQ(field(0), 25) << "100 / 4";
  EXPECT_EQ(field(1), 4049) << "4000 + 196 / 4, upward across 4096";
  EXPECT_EQ(run(kEase, 100, 4000, 4), static_cast<u32>(100 - 196 / 4)) << "the way back";
  EXPECT_EQ(run(kEase, 4196, 100, 3), 100u) << "equal modulo a turn";
  EXPECT_EQ(static_cast<s16>(run(kEase, -10, 10, 2)), 4096 - 10 + 10) << "through 0";
}

TEST_F(Players, RewindingStartsEveryTrackAtItsFirstKey) {
  Model m = one_track({0x03, 0x04, 0x05}, 3);
  m.tracks.push_back({0, true, {0x10, 0x20}});
  m.fields = {0, 0};
  lay_out(m);
  run(kRewind, kPlayer);
  EXPECT_EQ(half(kPlayer + 16), 0);
  step(2, 0);
  EXPECT_EQ(field(0), 3 + 4);
  run(kRewind, kPlayer);
  EXPECT_EQ(time(), 0);
  step(1, 0);
  EXPECT_EQ(field(0), 3);
  EXPECT_EQ(field(1), 0x10);
}

// A stream that holds keys for every frame up to the length.
std::vector<std::uint8_t> random_stream(std::mt19937& random, int length) {
  std::vector<std::uint8_t> keys;
  // Counts the frames the keys cover, not the keys. A last hold may overshoot the length, but the
  // stream never falls short, which would make the model's keys.at throw.
  for (int frames = 0; frames < length;) {
    switch (random() % 3) {
      case 0:
        keys.push_back(static_cast<std::uint8_t>(random() & 0x7F));
        frames += 1;
        break;
      case 1:
        keys.push_back(static_cast<std::uint8_t>(0xC0 | (random() & 0x3F)));
        keys.push_back(static_cast<std::uint8_t>(random()));
        frames += 1;
        break;
      default: {
        const int hold = static_cast<int>(random() % 8);
        keys.push_back(static_cast<std::uint8_t>(0x80 | hold));
        frames += 1 + hold;
      }
    }
  }
  return keys;
}

TEST_F(Players, TheyAgreeWithTheDecoderOnRandomStreamsAndSteps) {
  int compared = 0;
  for (const unsigned seed : {1u, 7u, 42u, 1234u, 99991u}) {
    std::mt19937 random(seed);
    for (int n = 0; n < 1000; n++) {
      Model m;
      m.length = static_cast<s16>(1 + random() % 40);
      const int cc = static_cast<int>(random() % 3), tc = static_cast<int>(1 + random() % 4);
      for (int k = 0; k < cc; k++) {
        // Braced initializers are evaluated left to right, so the draws come in a fixed order and
        // a seed always rebuilds the same case.
        m.constants.push_back({static_cast<s16>(random()), random() % 2 == 0, {}});
      }
      for (int k = 0; k < tc; k++) {
        m.tracks.push_back({0, random() % 2 == 0, random_stream(random, m.length)});
      }
      for (int k = 0; k < cc + tc; k++) m.fields.push_back(static_cast<s16>(random()));
      lay_out(m);
      m.rewind();
      run(kRewind, kPlayer);
      for (int s = 0; s < 8; s++) {
        // Both sides must be rewound together, since each keeps its own cursor and running sum.
        if (random() % 10 == 0) {
          m.rewind();
          run(kRewind, kPlayer);
        }
        const int frames = static_cast<int>(random() % 9), blend = static_cast<int>(random() % 7);
        const int expected = m.step(frames, blend);
        // Fatal on purpose: after one mismatch the two states have parted and later comparisons
        // say nothing.
        ASSERT_EQ(step(frames, blend), static_cast<u32>(expected)) << seed << " " << n << " " << s;
        ASSERT_EQ(time(), m.time) << seed << " " << n;
        for (int k = 0; k < cc + tc; k++) {
          ASSERT_EQ(field(static_cast<u32>(k)), m.fields[k]) << seed << " " << n << " " << s;
        }
        compared += 1;
      }
    }
  }
  EXPECT_EQ(compared, 5 * 1000 * 8);
}

}  // namespace
}  // namespace arena_nodes_test
