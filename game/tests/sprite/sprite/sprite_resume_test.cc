// Suspension anywhere: a crowd of sprites turning, ticking their scripts and building their
// frames leaves console RAM exactly as an uninterrupted run does when the poll point yields at
// every Nth pass, and the deepest chain fits the unwind area.
#include "sprite_fixture.h"

namespace sprite_test {
namespace sprite_resume_test {
namespace {

constexpr u32 kRamBase = 0x80000000, kRamBytes = 0x200000;
constexpr u32 kSprites = 8, kStride = 0x200, kFrames = 24;
constexpr u32 kUnwindData = 0x40000;

// Method 2 turns replay the scripts; the scripts count loops, call, wait, look frames up and
// loop through the callback, whose restart goes on at once.
AnimationResource crowd_resource() {
  AnimationResource r;
  std::vector<std::vector<u16>> tables;
  for (u16 k = 0; k < 5; ++k) {
    std::vector<u16> t;
    for (u16 j = 0; j < 8; ++j) t.push_back(static_cast<u16>((3 * k + j + 1) | (k & 1) << 9));
    tables.push_back(t);
  }
  r.animations = {
      {2, tables, {0x10, 0xB4, 2, 0x11, 0xE2, 8, 0, 0xE4, 0xFD, 0xFF, 0x82, 0x00, 0x10, 0x85}},
      {2, tables, {0x12, 0xBE, 2, 0x88, 0x30, 0x10, 0xE1, 0xFA, 0xFF}},
  };
  r.frame_bytes = {4, 5, 6};
  r.frames.assign(24, Frame{0x02, {0xC1, 0x00, 1, 2, 0xF3, 1, 2, 3, 0x00, 4, 5}});
  return r;
}

class SpriteResume : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    const auto r = place(crowd_resource());
    for (u32 i = 0; i < kSprites; ++i) {
      const u32 s = kRecords + i * kStride;
      set_half(s + off::kGravityScale, 8192);
      call(kConstruct, {s, r.base, 0, 480, 512, 0});
      if (i % 2) call(kStartAnimation, {s, 1});
      call(kSetCompletionCallback, {s, kCallbackAddress});
      set(s + off::kB0, 0xFF);
    }
    set(kCallbackAnimation, 0);
  }

  std::vector<u8> ram() const { return bytes(kRamBase, kRamBytes); }
  void restore(const std::vector<u8>& image) {
    std::memcpy(memory + kRamBase, image.data(), kRamBytes);
  }

  // Runs the frames; with `every` non-zero the poll point yields at every such pass and the
  // entry is resumed. Returns the largest unwind the suspensions took.
  u32 run(u32 every) {
    u32 deepest = 0;
    for (u32 f = 0; f < kFrames; ++f) {
      const u32 args[] = {kRecords, kSprites, kStride, f * 700 % 4096};
      for (u32 i = 0; i < 4; ++i) set(kArguments + 4 * i, args[i]);
      for (const u32 entry : {u32{kFrame}, u32{kBuildPendingFrames}}) {
        const u32 start = every == 0 ? 0 : 0x10000 - every;
        set(kPollCount, start);
        auto result = qel_testkit::call_test_resumed(module, entry, 0, 0, 0, 100000, [&] {
          const u32 header = module.unwind_area();
          deepest = std::max(deepest, word(header) - (header + 8));
          set(kPollCount, start);
        });
        EXPECT_TRUE(result) << (result ? "" : result.error().text) << " "
                            << imports.message.value_or("");
        EXPECT_EQ(module.async_state(), AsyncState::Normal);
      }
    }
    return deepest;
  }
};

TEST_F(SpriteResume, YieldingAtEveryNthPollLeavesTheSameMemory) {
  const auto start = ram();
  EXPECT_EQ(run(0), 0u);
  const auto expected = ram();
  ASSERT_NE(expected, start);
  EXPECT_GT(calls_of(kCallCallback).size(), 0u);  // the chain through the callback ran
  EXPECT_GT(calls_of(kCallBuildFrame).size(), 0u);
  for (const u32 every : {1u, 2u, 3u, 7u, 64u}) {
    restore(start);
    const u32 deepest = run(every);
    EXPECT_GT(deepest, 0u) << every;
    EXPECT_LT(deepest, kUnwindData) << every;
    EXPECT_TRUE(ram() == expected) << "yielding at every " << every << " polls";
  }
}

}  // namespace
}  // namespace sprite_resume_test
}  // namespace sprite_test
