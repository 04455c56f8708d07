/*
 * Checks that saving a core to bytes and loading it back loses nothing that later output depends
 * on, and that damaged blobs are refused. The tests drive a core through a seeded session,
 * snapshot it with blob_of, then compare audio, bytes or error messages. Byte offsets are written
 * out as literal numbers here, so a change to the saved layout fails these tests until the
 * constants are updated with it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "qel_spu/spu.h"
#include "scenario.h"

namespace qel_spu {
namespace state_test {
namespace {

// The offsets chain together: an 8-byte header and 524288 bytes of RAM end at 524296, and 2048
// more bytes reach the voices here. Then 24 records of 95 bytes (2280) lead to kGlobalsAt.
constexpr std::size_t kVoicesAt = 526344;
constexpr std::size_t kVoiceRecord = 95;
constexpr std::size_t kGlobalsAt = 528624;
// Size with an empty CD queue. The last four fixed bytes, at kGlobalsAt + 625, hold the pair
// count, and each queued pair adds four bytes after them.
constexpr std::size_t kFixedSize = 529253;

std::vector<std::uint8_t> blob_of(const Spu& spu) {
  std::vector<std::uint8_t> out;
  spu.save_into(out);
  return out;
}

void put_u32(std::vector<std::uint8_t>& blob, std::size_t at, std::uint32_t v) {
  // Least significant byte first, whatever the host's byte order, to match the saved format.
  for (int i = 0; i < 4; ++i) blob[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A running core whose reverb is ringing out, whose voices have gone silent with blocks still
// deferred and whose CD queue holds audio.
struct Session {
  // Must stay declared before spu: members are initialised in declaration order, and busy_spu is
  // handed this vector while spu is being built.
  std::vector<testing::Instrument> instruments;
  Spu spu;
  std::mt19937 rng;

  explicit Session(std::uint32_t seed) : spu(testing::busy_spu(seed, instruments)), rng(seed) {}

  // Register writes and CD audio both draw from rng, so two sessions stay in step only if their
  // cores, instruments and rng states all match. The result holds two entries per sample, the low
  // half of tick's value first.
  std::vector<std::int16_t> play(std::size_t samples) {
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i < samples; ++i) {
      if (rng() % 32 == 0) testing::random_write(spu, rng, instruments);
      if (i % 1470 == 0) spu.push_cd_audio(testing::random_cd_audio(rng, 1470));
      const std::uint32_t s = spu.tick();
      out.push_back(static_cast<std::int16_t>(s));
      out.push_back(static_cast<std::int16_t>(s >> 16));
    }
    return out;
  }

  void silence_voices() {
    for (unsigned v = 0; v < kVoiceCount; ++v) spu.write16(v * 16 + 12, 0);
    // One key-off bit per voice: 16 in the low register and 8 in the high one cover all 24.
    spu.write16(kKeyOffLow, 0xFFFF);
    spu.write16(kKeyOffHigh, 0x00FF);
    spu.write16(kControl, 0xC085);
  }

  void wake_voices() {
    for (unsigned v = 0; v < kVoiceCount; ++v) spu.write16(v * 16 + 12, 0x3000);
  }
};

TEST(CoreState, SaveLoadAndContinueMatchesAnUninterruptedRun) {
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    Session a(seed);
    a.play(6000);
    a.silence_voices();
    a.spu.push_cd_audio(testing::random_cd_audio(a.rng, 3000));
    std::mt19937 feed(seed);
    for (int i = 0; i < 300; ++i) a.spu.tick();

    // These checks keep the test from passing emptily: without queued audio, a reverb tail and
    // deferred blocks at the moment of saving, the comparison below would not exercise them.
    ASSERT_GT(a.spu.cd_audio.size(), 0u);
    ASSERT_NE(a.spu.reverb.tail, 0);
    int deferred = 0;
    for (const Voice& v : a.spu.voices) deferred += v.pending_count > 0;
    ASSERT_GT(deferred, 0);

    // The same seed gives b the same instruments, which the blob does not restore. Copying a's rng
    // afterwards makes both sessions issue identical writes from here on.
    Session b(seed);
    b.rng = a.rng;
    ASSERT_TRUE(b.spu.load(blob_of(a.spu)));
    a.wake_voices();
    b.wake_voices();
    const auto heard = a.play(8000);
    EXPECT_EQ(heard, b.play(8000)) << seed;
    // 8000 samples give 16000 entries, so more than half must be nonzero; two silent runs would
    // otherwise compare equal.
    EXPECT_GT(std::count_if(heard.begin(), heard.end(), [](std::int16_t v) { return v != 0; }),
              8000);
    // Catches state that has diverged without yet being heard.
    EXPECT_EQ(blob_of(a.spu), blob_of(b.spu)) << seed;
  }
}

TEST(CoreState, SaveLoadSaveGivesTheSameBytes) {
  Session s(9);
  s.play(3000);
  const auto first = blob_of(s.spu);
  Spu loaded;
  ASSERT_TRUE(loaded.load(first));
  EXPECT_EQ(blob_of(loaded), first);
}

TEST(CoreState, BlobLayoutPutsEachRecordAtItsOffset) {
  Spu spu;
  spu.ram[0] = 0x5A;
  spu.write16(kMainVolumeLeft, 0x1234);
  spu.voices[1].phase = Phase::Sustain;
  spu.end_flags = 0xA1B2C3;
  spu.sample_counter = 0x0102030405060708ull;
  const std::int16_t cd[] = {1, 2, 3, 4, 5, 6};
  spu.push_cd_audio(cd);
  const auto blob = blob_of(spu);
  // Six interleaved values make three pairs, hence 12 bytes beyond the fixed part.
  ASSERT_EQ(blob.size(), kFixedSize + 4 * 3);
  EXPECT_EQ(std::memcmp(blob.data(), "QSPU", 4), 0);
  EXPECT_EQ(blob[4], 1);
  EXPECT_EQ(blob[8], 0x5A);
  EXPECT_EQ(blob[524296 + kMainVolumeLeft], 0x34);
  // One record past the first voice, so this is the leading byte of voices[1], its phase; Sustain
  // is stored as 3.
  EXPECT_EQ(blob[kVoicesAt + kVoiceRecord], 3);
  EXPECT_EQ(blob[kGlobalsAt], 0xC3);
  EXPECT_EQ(blob[kGlobalsAt + 617], 0x08);
  EXPECT_EQ(blob[kGlobalsAt + 625], 3);
  EXPECT_EQ(blob[kFixedSize], 1);
  // The sixth 16-bit value starts 5 * 2 = 10 bytes into the queue data.
  EXPECT_EQ(blob[kFixedSize + 10], 6);
}

TEST(CoreState, LoadRefusesBadBlobsInFieldOrderAndChangesNothing) {
  Session s(4);
  s.play(500);
  const auto good = blob_of(s.spu);
  const std::size_t pairs = s.spu.cd_audio.size();
  ASSERT_GT(pairs, 0u);
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> mutate;
    std::string message;
  };
  const auto byte_at = [](std::size_t at, std::uint8_t v) {
    // Captures by value because the returned closure outlives this call's parameters; the helpers
    // below do the same.
    return [=](std::vector<std::uint8_t>& b) { b[at] = v; };
  };
  const auto word_at = [](std::size_t at, std::uint32_t v) {
    return [=](std::vector<std::uint8_t>& b) { put_u32(b, at, v); };
  };
  const auto half_at = [](std::size_t at, std::uint16_t v) {
    return [=](std::vector<std::uint8_t>& b) {
      b[at] = static_cast<std::uint8_t>(v);
      b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
  };
  const auto cut_to = [](std::size_t size) {
    return [=](std::vector<std::uint8_t>& b) { b.resize(size); };
  };
  const std::string field = "invalid SPU snapshot field: ";
  // Many bad values sit just past a limit: 32768 and 0xFFFF7FFF (-32769) are one step outside the
  // 16-bit range, and cutting to 524295 loses only the last RAM byte.
  const Case cases[] = {
      {"empty", cut_to(0), "truncated SPU snapshot"},
      {"short magic", cut_to(3), "truncated SPU snapshot"},
      {"no version", cut_to(7), "truncated SPU snapshot"},
      {"short ram", cut_to(524295), "truncated SPU snapshot"},
      {"short voices", cut_to(kVoicesAt + 50), "truncated SPU snapshot"},
      {"short pairs", cut_to(good.size() - 1), "truncated SPU snapshot"},
      {"magic", byte_at(0, 'X'), "not an SPU snapshot"},
      {"version", word_at(4, 2), "unsupported SPU snapshot version 2, expected 1"},
      {"phase", byte_at(kVoicesAt + 3 * kVoiceRecord, 5), field + "voice phase"},
      {"address", word_at(kVoicesAt + 13, 0x80000), field + "voice address"},
      {"pitch", word_at(kVoicesAt + 17, 0x1C000), field + "voice pitch counter"},
      {"fetched", byte_at(kVoicesAt + 21, 2), field + "bool"},
      {"history above a sample", word_at(kVoicesAt + 5 * kVoiceRecord + 23, 32768),
       field + "voice history"},
      {"older history below a sample", word_at(kVoicesAt + 27, 0xFFFF7FFF),
       field + "voice history"},
      {"noise timer above the longest period", word_at(kGlobalsAt + 4, 0x20001),
       field + "noise timer"},
      {"noise timer below zero", word_at(kGlobalsAt + 4, 0xFFFFFFFF), field + "noise timer"},
      {"reverb address", word_at(kGlobalsAt + 18, 0x80000), field + "reverb address"},
      {"ring", byte_at(kGlobalsAt + 22, 64), field + "reverb ring position"},
      {"channel", byte_at(kGlobalsAt + 23, 2), field + "bool"},
      {"transfer", word_at(kGlobalsAt + 536, 0x80000), field + "transfer address"},
      {"fifo", byte_at(kGlobalsAt + 540, 33), field + "FIFO length"},
      {"irq flag", byte_at(kGlobalsAt + 605, 2), field + "bool"},
      {"irq present", byte_at(kGlobalsAt + 606, 7), field + "bool"},
      {"capture", byte_at(kGlobalsAt + 616, 2), field + "capture position"},
      {"capture one past", half_at(kGlobalsAt + 615, 0x200), field + "capture position"},
      {"cd length", word_at(kGlobalsAt + 625, 4411), field + "CD audio queue length"},
      {"more pairs", word_at(kGlobalsAt + 625, static_cast<std::uint32_t>(pairs + 1)),
       "truncated SPU snapshot"},
      {"trailing", [](std::vector<std::uint8_t>& b) { b.push_back(0); },
       "trailing data after SPU snapshot"},
      {"first failure wins",
       [&](std::vector<std::uint8_t>& b) {
         // Two faults at once: a bad phase in the first voice and missing globals. The phase error
         // must be reported, so voice fields have to be checked before the later truncation is
         // noticed.
         b[kVoicesAt] = 9;
         b.resize(kGlobalsAt);
       },
       field + "voice phase"},
  };
  Spu target = s.spu;
  // Moves target away from the state held in good, so a refused load that had already copied some
  // fields would show up in the final byte comparison.
  target.run(100);
  const auto before = blob_of(target);
  for (const Case& c : cases) {
    auto blob = good;
    c.mutate(blob);
    const auto result = target.load(blob);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message(), c.message) << c.name;
  }
  EXPECT_EQ(blob_of(target), before);

  auto last_place = good;
  // Counterpart of the refused 0x200: 0x1FF is the highest position accepted.
  half_at(kGlobalsAt + 615, 0x1FF)(last_place);
  ASSERT_TRUE(target.load(last_place)) << "the capture buffer's last place";
  EXPECT_EQ(target.capture_position, 0x1FF);

  auto short_ram = good;
  short_ram.resize(100);
  // needed is the total length required to get past the RAM, 8 + 524288, not the number of bytes
  // still lacking.
  EXPECT_EQ(target.load(short_ram).error().needed, 524296u);
}

// The edges of the history and the noise timer are a decoder's own values.
TEST(CoreState, HistoryAndNoiseTimerAtTheirEdgesLoad) {
  Spu spu;
  // The accepted side of the limits whose neighbours, 32768, -32769 and 0x20001, are refused
  // above.
  spu.voices[2].s1 = 32767;
  spu.voices[2].s2 = -32768;
  spu.noise_timer = 0x20000;
  Spu loaded;
  ASSERT_TRUE(loaded.load(blob_of(spu)));
  EXPECT_EQ(loaded.voices[2].s1, 32767);
  EXPECT_EQ(loaded.voices[2].s2, -32768);
  EXPECT_EQ(loaded.noise_timer, 0x20000);
}

TEST(CoreState, FullCdQueueLoads) {
  Spu spu;
  // Two values per pair, so this fills the queue exactly to its limit, which must still load.
  spu.push_cd_audio(std::vector<std::int16_t>(2 * kCdQueuePairs, 3));
  Spu loaded;
  ASSERT_TRUE(loaded.load(blob_of(spu)));
  EXPECT_EQ(loaded.cd_audio.size(), kCdQueuePairs);
}

TEST(CoreState, LoadKeepsTheCallbackAndRebuildsTheReverbTail) {
  Spu spu;
  spu.reverb.output[1][10] = 3;
  // Contradicts the nonzero output entry on purpose: load has to work the tail out from the ring
  // contents.
  spu.reverb.tail = 0;
  Spu loaded;
  int calls = 0;
  loaded.irq_callback = [&](std::uint64_t) { ++calls; };
  ASSERT_TRUE(loaded.load(blob_of(spu)));
  EXPECT_EQ(loaded.reverb.tail, 39);
  ASSERT_TRUE(static_cast<bool>(loaded.irq_callback));
  // Calling it by hand shows that the callable installed before the load survived, not merely that
  // some callback is set.
  loaded.irq_callback(0);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace state_test
}  // namespace qel_spu
