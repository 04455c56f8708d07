// The ground's two triangle routines on coprocessor states laid by hand: the packet's words, its
// entry from the farthest depth, the depth-cued colour, the cursor's advance and the three
// vertex links while links are recorded (and none when not, or off RAM and the host's window);
// the dropped triangle's reveal record after the row's last packet or at the row's start, only
// while the widened view is on, the coprocessor left as it was.
#include "arena_view_fixture.h"

namespace arena_view_test {
namespace {

constexpr u32 kNextPacketWord = 0x80020000, kCellUvs = 0x80020010;
constexpr u32 kRegRgbc = 6, kRegIr0 = 8, kRegSxy0 = 12, kRegSz1 = 17, kRegRgb2 = 22;
constexpr u32 kCellTexture = 0x7A400009;  // palette 0x7A40, page 9
constexpr u16 kCellUvOffset = 0x3050;
constexpr u16 kCellCornerUvs[4] = {0x0000, 0x000F, 0x0F00, 0x0F0F};

class GroundPackets : public ArenaView {
 protected:
  void SetUp() override {
    ArenaView::SetUp();
    for (u32 k = 0; k < 4; k++) set_half(kCellUvs + 2 * k, kCellCornerUvs[k]);
    call(kSetFarColor, {200, 100, 50});
    set(kTracking, 0);
    set(kLinkCount, 0);
    set(kLinkWindow, 0);
    set(kLinkWindow + 4, 0);
    set(kProjectionCount, 77);
    for (u32 k = 0; k < 3; k++) set(kSerials + 4 * k, 70 + k);
  }
  // The registers a projected triangle leaves: screen words, depths, the colour and its cue.
  void lay(const std::array<u32, 3>& depths, u32 cue) {
    for (u32 k = 0; k < 3; k++) {
      gte_word(kRegSxy0 + k) = 0x00200010 + 0x00100010 * k;
      gte_word(kRegSz1 + k) = depths[k];
    }
    gte_word(kRegRgbc) = 0x24406080;
    gte_word(kRegIr0) = cue;
  }
  u32& gte_word(u32 n) { return *reinterpret_cast<u32*>(memory + kGteData + 4 * n); }
  void packet_at(u32 p) {
    set(kNextPacketWord, p);
    for (u32 k = 0; k < 32; k += 4) set(p + k, 0xCCCCCCCC);
  }
  void run_packet(u32 uv1 = 6, u32 uv2 = 2) {
    call(kGroundPacket, {kOt, kNextPacketWord, kCellUvOffset, kCellUvs, kCellTexture, uv1, uv2});
  }
};

TEST_F(GroundPackets, ATrianglesEntryIsItsFarthestDepthOverSixteen) {
  struct Case {
    std::array<u32, 3> depths;
    u32 entry;
  };
  for (const Case c : {Case{{5, 15, 9}, 0}, Case{{16, 3, 2}, 1}, Case{{100, 4000, 10}, 250}}) {
    clear_ot();
    packet_at(kPacketsA);
    lay(c.depths, 0);
    run_packet();
    EXPECT_EQ(word(kOt + 4 * c.entry), kPacketsA & 0xFFFFFF) << c.entry;
    const u32 before = (c.entry == 0 ? kOtEnd : kOt + 4 * (c.entry - 1)) & 0xFFFFFF;
    EXPECT_EQ(word(kPacketsA), 0x07000000 | before) << c.entry;
  }
}

TEST_F(GroundPackets, APacketCarriesTheCuedColourTheScreenWordsAndTheCellsTexture) {
  struct Case {
    u32 cue, colour;
  };
  // No cue keeps the colour; a full cue gives the far colour; the code stays the packet's.
  for (const Case c : {Case{0, 0x24406080}, Case{4096, 0x243264C8}}) {
    clear_ot();
    packet_at(kPacketsA + 64);
    lay({40, 50, 60}, c.cue);
    run_packet(4, 6);
    const u32 p = kPacketsA + 64;
    EXPECT_EQ(word(p + 4), c.colour) << c.cue;
    EXPECT_EQ(word(p + 8), 0x00200010u);
    EXPECT_EQ(word(p + 16), 0x00300020u);
    EXPECT_EQ(word(p + 24), 0x00400030u);
    EXPECT_EQ(word(p + 12), (kCellUvOffset | kCellCornerUvs[0]) | 0x7A400000u);
    EXPECT_EQ(word(p + 20), (kCellUvOffset | kCellCornerUvs[2]) | 0x00090000u);
    EXPECT_EQ(half(p + 28), kCellUvOffset | kCellCornerUvs[3]);
    EXPECT_EQ(half(p + 30), 0xCCCC) << "the half after the last UV is not written";
    EXPECT_EQ(word(kNextPacketWord), (p & 0xFFFFFF) + 32);
    EXPECT_EQ(gte_word(kRegRgb2), c.colour);
  }
}

TEST_F(GroundPackets, LinksFollowEachScreenWordOnlyWhileRecordedAndInRamOrTheWindow) {
  struct Case {
    u32 tracking, packet, window_start, window_end, links;
  };
  const u32 scratch = 0x1F800200;
  const Case cases[] = {{1, kPacketsA, 0, 0, 3},
                        {0, kPacketsA, 0, 0, 0},
                        {1, scratch, 0, 0, 0},
                        {1, scratch, scratch, scratch + 32, 3}};
  for (const Case& c : cases) {
    clear_ot();
    set(kTracking, c.tracking);
    set(kLinkCount, 5);
    set(kLinkWindow, c.window_start);
    set(kLinkWindow + 4, c.window_end);
    packet_at(c.packet);
    lay({40, 50, 60}, 0);
    run_packet();
    EXPECT_EQ(word(c.packet + 8), 0x00200010u) << "the packet is the same whatever the links";
    EXPECT_EQ(word(c.packet + 4), 0x24406080u);
    ASSERT_EQ(word(kLinkCount), 5 + c.links) << c.tracking << " " << std::hex << c.packet;
    // SXY2 first, then SXY0, then SXY1, each with its projection's id.
    const std::array<u32, 3> field{24, 8, 16}, slot{2, 0, 1};
    for (u32 k = 0; k < c.links; k++) {
      const u32 l = kLinks + 16 * (5 + k);
      EXPECT_EQ(word(l), (c.packet + field[k]) & 0xFFFFFF);
      EXPECT_EQ(word(l + 4), 0x00200010 + 0x00100010 * slot[k]);
      EXPECT_EQ(word(l + 8), 77u);
      EXPECT_EQ(word(l + 12), 70 + slot[k]);
    }
  }
}

class Slivers : public GroundPackets {
 protected:
  void SetUp() override {
    GroundPackets::SetUp();
    set(kRevealCount, 3);
    set(kReach, 64 | 16u << 16);
    set(kReach + 8, 1);  // every face shows
    // Three projections for the face test to read.
    const u32 v = 0x80020100;
    for (u32 k = 0; k < 3; k++) {
      set_half(v + 8 * k, static_cast<u16>(100 * k));
      set_half(v + 8 * k + 2, 0);
      set_half(v + 8 * k + 4, 1000);
    }
    HostMatrix m;
    m.m = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    put_matrix(kView, m);
    call(kLoadView, {kView});
    call(kProject3, {v, v + 8, v + 16});
    gte_word(kRegRgbc) = 0x24406080;
    gte_word(kRegIr0) = 4096;
  }
  std::array<u32, 64> registers() {
    std::array<u32, 64> r{};
    std::memcpy(r.data(), memory + kGteData, sizeof r);
    return r;
  }
  void run_sliver(u32 row_start, u32 next) {
    call(kGroundSliver, {row_start, next, kCellUvOffset, kCellUvs, kCellTexture, 6, 2});
  }
  u32 record(u32 n) const { return kReveals + 64 * n; }
};

TEST_F(Slivers, ADroppedTriangleFollowsTheRowsLastPacketOrItsStart) {
  struct Case {
    u32 row_start, next, link;
  };
  const u32 start = kPacketsA & 0xFFFFFF;
  const Case cases[] = {{start, kPacketsA, start},             // no packet yet in the row
                        {start, kPacketsA + 96, start + 64}};  // after the row's third packet
  for (const Case& c : cases) {
    set(kRevealCount, 3);
    const auto before = registers();
    run_sliver(c.row_start, c.next);
    ASSERT_EQ(word(kRevealCount), 4u);
    const u32 r = record(3);
    EXPECT_EQ(word(r), c.link);
    EXPECT_EQ(word(r + 4), 775u);
    EXPECT_EQ(word(r + 8), word(kProjectionCount));
    EXPECT_EQ(word(r + 12), 0u);
    EXPECT_EQ(word(r + 16), 0x243264C8u) << "cued as a packet would be";
    for (u32 k = 0; k < 3; k++) EXPECT_EQ(word(r + 20 + 8 * k), before[kRegSxy0 + k]);
    EXPECT_EQ(word(r + 24), (kCellUvOffset | kCellCornerUvs[0]) | 0x7A400000u);
    EXPECT_EQ(word(r + 32), (kCellUvOffset | kCellCornerUvs[3]) | 0x00090000u);
    EXPECT_EQ(word(r + 40), static_cast<u32>(kCellUvOffset | kCellCornerUvs[1]));
    EXPECT_EQ(registers(), before) << "the coprocessor is left as it was";
  }
}

TEST_F(Slivers, WithTheWidenedViewOffNothingIsWrittenAndTheCoprocessorUntouched) {
  set(kReach, 0);
  for (u32 k = 0; k < 64; k += 4) set(record(3) + k, 0xEEEEEEEE);
  const auto before = registers();
  run_sliver(kPacketsA & 0xFFFFFF, kPacketsA);
  EXPECT_EQ(word(kRevealCount), 3u);
  EXPECT_EQ(word(record(3)), 0xEEEEEEEEu);
  EXPECT_EQ(registers(), before);
}

}  // namespace
}  // namespace arena_view_test
