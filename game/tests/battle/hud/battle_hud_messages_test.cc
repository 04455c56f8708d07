// The battle message lines: the pending message's render, show and draw, the name line, the
// knocked-out target, the hide of every line, and the text quad pairs.
#include "battle/global_addresses.h"
#include "battle_hud_fixture.h"
#include "dialogue/global_addresses.h"

namespace battle_hud_test {
namespace battle_hud_messages_test {
namespace {

// Drives the battle message routines through the test module and checks the quads, flags and calls
// they leave behind. SetUp writes the battle state straight into the module's memory and
// initialises eight message entries; a test then changes a few bytes, calls routines by entry
// number and reads the results back. An entry holds one quad for each of the two frame buffers, so
// drawing is judged by which copy was linked into a small ordering table. Calls into the doubles
// are compared through the shared log.
constexpr u32 kEntries = game_globals::battle_message_entries, kEntryBytes = 96,
              kMessageTable = game_globals::battle_message_table;
// Offsets within a 96-byte entry. The two 40-byte quads fill bytes 0 to 79, so the upload
// rectangle starts at 80.
constexpr u32 kRect = 80, kAlternate = 92, kEntryShown = 93, kWidth = 94;
constexpr u32 kTurnState = game_globals::battle_turn_state, kInputBlock = 731;
constexpr u32 kWorkMessage = game_globals::battle_area + 60927,
              kTargetMask = game_globals::battle_committed_action,
              kKnockedOut = game_globals::battle_area + 2616;
constexpr u32 kOtWord = game_globals::battle_area + 35924, kOt = 0x8017E000, kLinkMask = 0x00FFFFFF;
constexpr u32 kPlane0Clut = game_globals::text_plane0_clut,
              kPlane1Clut = game_globals::text_plane1_clut;
constexpr u16 kClut0 = 0x7A10, kClut1 = 0x7A51;
constexpr u32 kDataWriter = 0x800460A0;  // the GPU queue's image upload
// Entries share an image in pairs, and 7 / 2 = 3, so entry 7 renders into the fourth image.
constexpr u32 kPendingImage = kTextImages + 3 * qel_testkit::battle::kTextImageBytes;

class BattleMessages : public BattleHud {
 protected:
  // The cluts must be in memory before the entries are initialised, because the quads take theirs
  // from there. The log is cleared last so that a test sees only its own calls.
  void SetUp() override {
    BattleHud::SetUp();
    set(kTurnState, kTurnStateBlock);
    std::memset(memory + kTurnStateBlock, 0, 760);
    memory[kTurnStateBlock + kInputBlock] = 1;
    set(kMessageTable, 0x80140000);
    set(kKeyScript, 0);
    set(kKeyScript + 4, 0);
    set_half(kPlane0Clut, kClut0);
    set_half(kPlane1Clut, kClut1);
    set(kOtWord, kOt);
    set(kOt, kLinkMask);
    set(kOt + 4, kOt & kLinkMask);
    // The battle mode's set-up: the kit gave each pair its image and band; the quads follow.
    for (u32 n = 0; n < 8; ++n) call(kMessageInit, {entry(n), n});
    memory[kWorkMessage] = 12;
    // Target bit 0x0010 is not in the knocked-out mask 0x0001, so by default the pending message
    // goes ahead.
    set_half(kTargetMask, 0x0010);
    set_half(kKnockedOut, 0x0001);
    set(kRenderWidth, 100);
    clear_log();
  }
  static u32 entry(u32 n) { return kEntries + kEntryBytes * n; }
  void keys(std::initializer_list<u8> list) {
    set(kKeyScript, static_cast<u32>(list.size()));
    set(kKeyScript + 4, 0);
    u32 i = 0;
    for (const u8 k : list) memory[kKeyScriptKeys + i++] = k;
  }
  // Follows the 24-bit links from the table's second word until they reach its first, adding the
  // 0x80 address byte back. A new link goes in at the head, so the last quad linked comes out
  // first. The limit of 64 ends the walk if the chain is broken or loops.
  std::vector<u32> entry_one() const {
    std::vector<u32> out;
    for (u32 p = word(kOt + 4) & kLinkMask; p != (kOt & kLinkMask) && out.size() < 64;
         p = word(0x80000000u | p) & kLinkMask) {
      out.push_back(0x80000000u | p);
    }
    return out;
  }
};

TEST_F(BattleMessages, EntriesShowTheirPlaneOnTheirPairsBand) {
  for (u32 n = 0; n < 8; ++n) {
    for (u32 b = 0; b < 2; ++b) {
      const u32 q = entry(n) + 40 * b;
      EXPECT_EQ(half(q + kClut), n % 2 ? kClut1 : kClut0) << "entry " << n;
      EXPECT_EQ(half(q + kTpage), 960 >> 6) << "4-bit page at (960, 0), rows below 256";
      EXPECT_EQ(byte(q + kCode), 0x2D) << "textured, opaque, unshaded";
      EXPECT_EQ(byte(q + kColour), 128);
    }
    EXPECT_EQ(byte(entry(n) + kAlternate), n & 1);
    EXPECT_EQ(byte(entry(n) + kEntryShown), 0);
  }
}

TEST_F(BattleMessages, ThePendingMessageIsRenderedUploadedAndDrawnAbove) {
  call(kRenderPending);
  // Entry 7 is odd, so its text is rendered in plane 1. The upload lands at row 39 = 3 x 13, the
  // band of pair 3, and is 57 + 3 = 60 units wide. Three frames pass after it with the message
  // still hidden.
  EXPECT_EQ(logged({kTagText, kTagRender, kTagQueue, kTagWaitFrame}),
            (std::vector<Call>{{kTagText, {0x80140000, 12, 0, 0, 0, 0, 0}},
                               {kTagRender, {kTextBase + 12, kPendingImage, 57, 1, 0, 0, 0}},
                               {kTagQueue,
                                {kDataWriter, entry(7) + kRect, 8, kPendingImage, 960 | 39u << 16,
                                 60 | 13u << 16, 0}},
                               {kTagWaitFrame, {0, 0, 0, 1, 0, 0, 0}},
                               {kTagWaitFrame, {0, 0, 0, 1, 0, 0, 0}},
                               {kTagWaitFrame, {0, 0, 0, 1, 0, 0, 0}}}));
  EXPECT_EQ(byte(entry(7) + kWidth), 100);
  buffer(1);
  call(kShowWindow, {7});
  EXPECT_EQ(ui(kShown + 4), 1) << "with the message window's frame";
  call(kDrawMessages);
  EXPECT_EQ(entry_one(), (std::vector<u32>{entry(7) + 40}));
  // The line is centred on x = 154: width 100 gives 154 - 50 = 104 to 204. Rows 39 to 52 of the
  // page match the band that was uploaded.
  EXPECT_EQ(ft4(entry(7) + 40),
            (std::vector<Vertex>{
                {104, 202, 0, 39}, {204, 202, 100, 39}, {104, 215, 0, 52}, {204, 215, 100, 52}}));
  EXPECT_EQ(ft4(entry(7)), std::vector<Vertex>(4, Vertex{})) << "the other buffer's copy";
  EXPECT_EQ(half(entry(7) + 40 + kClut), kClut1);
}

TEST_F(BattleMessages, TheNameLineSitsAtTheTopAndLowerLinesFollowInOrder) {
  memory[entry(0) + kWidth] = 64;
  memory[entry(0) + kEntryShown] = 1;
  memory[entry(3) + kWidth] = 255;
  memory[entry(3) + kEntryShown] = 1;
  call(kDrawMessages);
  EXPECT_EQ(entry_one(), (std::vector<u32>{entry(3), entry(0)})) << "entry 3 linked last";
  EXPECT_EQ(
      ft4(entry(0)),
      (std::vector<Vertex>{{32, 44, 0, 0}, {96, 44, 64, 0}, {32, 57, 0, 13}, {96, 57, 64, 13}}));
  // Half of 255 is cut to 127, which puts the left edge at 27. Entry 3 is in pair 1, so v starts
  // at 13.
  EXPECT_EQ(ft4(entry(3), 0), (Vertex{154 - 127, 202, 0, 13}));
}

TEST_F(BattleMessages, AKeyOnTheFirstFrameEndsTheMessageAfterItAndTheClosingFrame) {
  struct Case {
    std::vector<u8> keys;
    u32 frames_shown;
  };
  // Key 8 means no key, so {8, 8, 0} ends on the third frame. An empty script never gives a key,
  // and the message then closes by itself after 59 frames.
  for (const Case& c : {Case{{4}, 1}, Case{{8, 8, 0}, 3}, Case{{}, 59}}) {
    SetUp();
    set(kKeyScript, static_cast<u32>(c.keys.size()));
    for (u32 i = 0; i < c.keys.size(); ++i) memory[kKeyScriptKeys + i] = c.keys[i];
    call(kShowPending);
    const auto waits = logged({kTagWaitFrame});
    ASSERT_EQ(waits.size(), c.frames_shown + 1) << c.keys.size() << " keys";
    for (u32 f = 0; f < c.frames_shown; ++f) {
      // While the message is up, window 4 and entry 7 are shown and the input block is 0; the
      // closing frame has both hidden and the block back at 1.
      EXPECT_EQ(waits[f].args, (std::vector<u32>{1u << 4, 0, 1, 0, 0, 0, 0})) << "frame " << f;
    }
    EXPECT_EQ(waits.back().args, (std::vector<u32>{0, 0, 0, 1, 0, 0, 0})) << "the closing frame";
  }
}

TEST_F(BattleMessages, NoMessageOrAKnockedOutTargetDoesNothing) {
  struct Case {
    u8 message;
    u16 knocked_out;
  };
  // The first case stops on message number 0 alone, as nobody is knocked out. The second has a
  // message, but 0x0011 contains the target's bit 0x0010.
  for (const Case& c : {Case{0, 0}, Case{12, 0x0011}}) {
    SetUp();
    memory[kWorkMessage] = c.message;
    set_half(kKnockedOut, c.knocked_out);
    call(kRenderPending);
    call(kShowPending);
    EXPECT_TRUE(logged({kTagText, kTagRender, kTagQueue, kTagWaitFrame}).empty());
    EXPECT_EQ(byte(entry(7) + kEntryShown), 0);
    EXPECT_EQ(byte(kTurnStateBlock + kInputBlock), 1);
  }
}

TEST_F(BattleMessages, HidingEveryLineHidesBothTextWindowsThenRunsAFrame) {
  for (u32 n = 0; n < 8; ++n) memory[entry(n) + kEntryShown] = 1;
  for (u32 s = 0; s < 7; ++s) memory[kUiBlock + kShown + s] = 1;
  call(kHideMessages);
  for (u32 n = 0; n < 8; ++n) EXPECT_EQ(byte(entry(n) + kEntryShown), 0);
  // All seven windows were shown before the call; the mask 0b1001111 lacks bits 4 and 5, the two
  // text windows.
  EXPECT_EQ(logged({kTagWaitFrame}),
            (std::vector<Call>{{kTagWaitFrame, {0b1001111, 0, 0, 1, 0, 0, 0}}}));
}

TEST_F(BattleMessages, TextQuadPairsTakeTheirPageAndPlane) {
  constexpr u32 kQuads = 0x80170000;
  struct Case {
    u8 plane, page;
    u16 tpage;  // 4-bit, blend 0
    u16 clut;
  };
  // The page's low four bits are x / 64 and bit 4 adds 256 rows: 0x1F is (960, 256) and 0x0E is
  // (896, 0). Page 4 is outside the four known pages, so the old 0x1234 stays while the clut, code
  // and colour are still written. Plane 7 takes the second clut just as plane 1 does.
  for (const Case& c :
       {Case{1, 2, 0x1F, kClut1}, Case{0, 0, 0x0E, kClut0}, Case{7, 1, 0x1E, kClut1},
        Case{0, 3, 0x0F, kClut0}, Case{0, 4, 0x1234, kClut0}}) {
    std::memset(memory + kQuads, 0, 80);
    set_half(kQuads + kTpage, 0x1234);
    set_half(kQuads + 40 + kTpage, 0x1234);
    call(kTextQuadPair, {kQuads, c.plane, c.page});
    for (u32 b = 0; b < 2; ++b) {
      EXPECT_EQ(half(kQuads + 40 * b + kTpage), c.tpage) << "page " << int{c.page};
      EXPECT_EQ(half(kQuads + 40 * b + kClut), c.clut) << "plane " << int{c.plane};
      EXPECT_EQ(byte(kQuads + 40 * b + kCode), 0x2D);
      EXPECT_EQ(byte(kQuads + 40 * b + kColour), 128);
    }
  }
}

}  // namespace
}  // namespace battle_hud_messages_test
}  // namespace battle_hud_test
