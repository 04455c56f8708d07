// The coprocessor's commands, register transfers, projection records and vertex links, case by
// case at the edges the commands are defined by.
#include <cstring>

#include "gte_module.h"
#include "gte_reference.h"

namespace gte_test {
namespace {

// The words from kRecordCount to kTracking lie in the order of GteState's header, index 0 to 6.
// Records take 40 bytes, so 65536 of them from kRecords end exactly at kTable; links take 16
// bytes.
constexpr std::uint32_t kRecordCount = 0x70000000, kSourceKind = 0x70000004;
constexpr std::uint32_t kSourceWord = 0x70000008, kSerial0 = 0x7000000C;
constexpr std::uint32_t kSerial1 = 0x70000010, kSerial2 = 0x70000014, kTracking = 0x70000018;
constexpr std::uint32_t kRecords = 0x70000020, kTable = 0x70280020;
constexpr std::uint32_t kLinkCount = 0x70300000, kWindowStart = 0x70300004;
constexpr std::uint32_t kWindowEnd = 0x70300008, kLinks = 0x70300010;

using Commands = GteModule;

// Both words carry function code 0x06 and differ only in their upper bits, so they must give the
// same area: the points (0,0), (10,0) and (0,10) make 10 · 10 = 100.
TEST_F(Commands, TheCommandWordIsReadOnlyThroughItsFields) {
  for (std::uint32_t command : {0x1400006u, 0x4B400006u}) {
    set_d(SXY0, 0);
    set_d(SXY1, 10);
    set_d(SXY2, 10u << 16);
    execute(command);
    EXPECT_EQ(sword(kDataBlock + 4 * MAC0), 100) << std::hex << command;
  }
  // Function code 0: FLAG cleared, SXYP, IRGB and ORGB refreshed, nothing else.
  set_c(FLAG, 0x81000000);
  set_d(SXY2, 0x12345678);
  set_d(SXYP, 0);
  // 0x800 >> 7 is 16, the red field that IRGB and ORGB must show after the refresh.
  set_d(IR1, 0x800);
  set_d(MAC1, 77);
  execute(0x4A000000);
  EXPECT_EQ(c(FLAG), 0u);
  EXPECT_EQ(d(SXYP), 0x12345678u);
  EXPECT_EQ(d(IRGB), 16u);
  EXPECT_EQ(d(ORGB), 16u);
  EXPECT_EQ(d(MAC1), 77u);
}

// IR0 is 1.0, so MAC1 is -0x100 and the colour -0x100 >> 4 = -16, clamped to 0 with bit 21. With
// lm 0 the negative IR1 itself is in range, which leaves bit 21 as the one flag; the other two
// channels come out as 0x10.
TEST_F(Commands, AColourBelowZeroSetsItsBitButNotTheSummary) {
  set_d(IR0, 0x1000);
  set_d(IR1, std::uint32_t(-0x100));
  set_d(IR2, 0x100);
  set_d(IR3, 0x100);
  execute(0x4B98003D);  // GPF, sf 1
  EXPECT_EQ(c(FLAG), 0x00200000u);
  EXPECT_EQ(d(RGB2) & 0xFFFFFF, 0x101000u);
}

// With sf 0 the square is not shifted: 182 · 182 = 33124 is just past 0x7FFF, while 181 · 181 =
// 32761 would still fit. MAC1 keeps the full square; IR1 saturates and sets bit 24, which raises
// bit 31.
TEST_F(Commands, SquareSaturatesIntoThePositiveRange) {
  set_d(IR1, 182);
  set_d(IR2, 0);
  set_d(IR3, 0);
  execute(0x4AA00428);
  EXPECT_EQ(d(MAC1), 33124u);
  EXPECT_EQ(d(IR1), 0x7FFFu);
  EXPECT_EQ(c(FLAG), 0x81000000u);
}

// Three depths of 0x1000 times 341 make 4190208, and 4190208 >> 12 = 1023. The scale is a little
// under a third of 0x400, so OTZ is about a quarter of the mean depth.
TEST_F(Commands, AverageZ) {
  set_c(ZSF3, 341);
  for (unsigned i : {SZ1, SZ2, SZ3}) set_d(i, 0x1000);
  execute(0x4B58002D);
  EXPECT_EQ(d(MAC0), 4190208u);
  EXPECT_EQ(d(OTZ), 1023u);
  EXPECT_EQ(c(FLAG), 0u);
  // A negative product shifts to -1: OTZ 0 with bit 18 (the average's 12-bit arithmetic shift).
  set_c(ZSF3, std::uint32_t(-1));
  set_d(SZ1, 1), set_d(SZ2, 0), set_d(SZ3, 0);
  execute(0x4B58002D);
  EXPECT_EQ(d(OTZ), 0u);
  EXPECT_EQ(c(FLAG), 0x80040000u);
  // A product past 32 bits gives 0xFFFF with bits 16 and 18.
  set_c(ZSF4, 0x7FFF);
  // Four depths of 0xFFFF times 0x7FFF come to about 8.6 · 10^9, too large even for 32 unsigned
  // bits. OTZ must then follow the product's sign rather than the cut MAC0.
  for (unsigned i : {SZ0, SZ1, SZ2, SZ3}) set_d(i, 0xFFFF);
  execute(0x4B68002E);
  EXPECT_EQ(d(OTZ), 0xFFFFu);
  EXPECT_EQ(c(FLAG), 0x80050000u);
}

// Swapping the second and third points reverses the winding and turns 100 into -100.
TEST_F(Commands, NormalClipSignFollowsTheWinding) {
  set_d(SXY0, 0), set_d(SXY1, 10), set_d(SXY2, 10u << 16);
  execute(0x4B400006);
  EXPECT_EQ(sword(kDataBlock + 4 * MAC0), 100);
  set_d(SXY1, 10u << 16), set_d(SXY2, 10);
  execute(0x4B400006);
  EXPECT_EQ(sword(kDataBlock + 4 * MAC0), -100);
}

// With IR0 at 0 the far colour has no weight, so each channel comes back as it went in. The top
// bytes 01, 02 and 03 must all give way to the 7F of RGBC, which also shows that three separate
// colours passed through the queue.
TEST_F(Commands, DepthCueOfThreeWithoutCueKeepsTheColoursAndTakesTheCodeByte) {
  set_d(IR0, 0);
  set_d(RGBC, 0x7F000000);
  set_d(RGB0, 0x01102030), set_d(RGB1, 0x02405060), set_d(RGB2, 0x03708090);
  execute(0x4AF8002A);
  EXPECT_EQ(d(RGB0), 0x7F102030u);
  EXPECT_EQ(d(RGB1), 0x7F405060u);
  EXPECT_EQ(d(RGB2), 0x7F708090u);
}

// 1.0 times 0.5 is 0x1000 · 0x800 >> 12 = 0x800, and the colour drops four more bits to 0x80.
TEST_F(Commands, GeneralInterpolationOfHalves) {
  set_d(IR0, 0x1000);
  for (unsigned i : {IR1, IR2, IR3}) set_d(i, 0x800);
  execute(0x4B98003D);
  for (unsigned i : {MAC1, MAC2, MAC3, IR1, IR2, IR3}) EXPECT_EQ(d(i), 0x800u);
  EXPECT_EQ(d(RGB2) & 0xFFFFFF, 0x808080u);
}

// The first step of row 1 comes to 0x7FFF0 + 16 = 0x80000 after the shift, so it sets bit 24. The
// sum then restarts from zero, and the y and z terms of an identity row 1 are zero, so MAC1 ends
// at 0 with the flag still standing.
TEST_F(Commands, FarColourTranslationKeepsOnlyTheFlagsOfItsFirstStep) {
  // Row 1: FC 0x7FFF0 with element 1.0 times x = 16 would be far out of IR's range.
  set_identity_rotation();
  set_c(RFC, 0x7FFF0), set_c(GFC, 0), set_c(BFC, 0);
  set_d(VXY0, 16 | 0x20u << 16);
  set_d(VZ0, 0x30);
  execute(0x480012 | 2 << 13);  // MVMVA RT, V0, FC, sf 1
  EXPECT_EQ(d(MAC1), 0u);       // M12·y + M13·z = 0
  EXPECT_EQ(d(MAC2), 0x20u);
  EXPECT_EQ(d(MAC3), 0x30u);
  EXPECT_EQ(c(FLAG), 0x81000000u);
}

// Without a shift the first step's IR test sees the whole sum: RFC·4096 = ±2^32 would read as
// 0, inside the range, cut to 32 bits.
TEST_F(Commands, FarColourFirstStepMeetsTheIrLimitsAtItsFullWidth) {
  // 0x00100000 and 0xFFF00000 are plus and minus 2^20; times 4096 they give the two sums of ±2^32.
  // Both signs report through the same bit 24, hence one expected FLAG.
  for (std::uint32_t rfc : {0x00100000u, 0xFFF00000u}) {
    set_c(RFC, rfc);
    set_c(FLAG, 0);
    execute(0x00004012);  // MVMVA RT, V0, FC, sf 0, registers otherwise 0
    EXPECT_EQ(c(FLAG), 0x81000000u) << std::hex << rfc;
    for (unsigned i : {MAC1, MAC2, MAC3, IR1, IR2, IR3}) EXPECT_EQ(d(i), 0u) << i;
  }
}

// The far-colour difference saturates to -0x8000..0x7FFF whatever lm says: with lm = 1 a
// negative difference still pulls the colour all the way to a black far colour.
TEST_F(Commands, FarColourInterpolationIgnoresLimitMode) {
  // Red 0xFF enters as 0xFF0000, so the difference to black is -0xFF0 after the shift. Times IR0 =
  // 0x1000 it cancels the colour exactly. Clamped at 0 by lm it would leave the red unchanged and
  // set bit 24, which the zero FLAG rules out.
  set_d(RGBC, 0x000000FF);
  set_d(IR0, 0x1000);
  set_c(RFC, 0), set_c(GFC, 0), set_c(BFC, 0);
  execute(0x80010 | 1 << 10);  // DPCS, sf 1, lm 1
  EXPECT_EQ(d(RGB2), 0u);
  EXPECT_EQ(c(FLAG), 0u);
  execute(0x80010);
  EXPECT_EQ(d(RGB2), 0u);
}

// Row 1 is built from the red byte and IR0 as (-16, 16, 5), row 2 repeats R13 and row 3 repeats
// R22. Against the vector (1, 2, 4) the last two become 7 · 7 and 3 · 7.
TEST_F(Commands, ReservedMatrixRows) {
  set_d(RGBC, 1);
  set_d(IR0, 5);
  set_c(R13R21, 7);
  set_c(R22R23, 3);
  set_d(VXY0, 1 | 2u << 16);
  set_d(VZ0, 4);
  execute(0x12 | 3 << 17 | 3 << 13);  // mx 3, V0, no translation, sf 0
  EXPECT_EQ(sword(kDataBlock + 4 * MAC1), -16 + 32 + 20);
  EXPECT_EQ(sword(kDataBlock + 4 * MAC2), 7 * 7);
  EXPECT_EQ(sword(kDataBlock + 4 * MAC3), 3 * 7);
}

// MAC1 keeps -4096, since lm touches IR alone. The clamp to 0 counts as a saturation and sets bit
// 24 with the summary.
TEST_F(Commands, LimitModeClampsNegativeValuesToZero) {
  set_identity_rotation();
  set_d(VXY0, 0xFFFF);  // x = -1 at sf 0
  set_d(VZ0, 0);
  execute(0x12 | 3 << 13 | 1 << 10);
  EXPECT_EQ(sword(kDataBlock + 4 * MAC1), -4096);
  EXPECT_EQ(d(IR1), 0u);
  EXPECT_EQ(c(FLAG), 0x81000000u);
}

TEST_F(Commands, TheAccumulatorLimitIsTwoToTheFortyThreeExactly) {
  set_c(R11R12, 0x1000);
  set_c(R13R21, 0);
  set_c(R22R23, 0);
  set_c(R31R32, 0);
  set_c(R33, 0);
  set_c(TRX, 0x7FFFFFFF);  // 2^43 - 4096, + 4096 · 1 = 2^43
  set_c(TRY, 0x80000000);  // -2^43 exactly
  set_c(TRZ, 0);
  set_d(VXY0, 1);
  set_d(VZ0, 0);
  // Row 1 lands one above the highest 44-bit value and sets bit 30; row 2 sits on the lowest and
  // must not set bit 26. The mask picks out bits 30 to 25, the accumulator's own, so that IR
  // saturation does not disturb the check.
  execute(0x80012);
  EXPECT_EQ(c(FLAG) & 0x7E000000, 1u << 30);
  // Past the limit the sum goes on from its low 44 bits: 2^43 wraps to -2^43.
  EXPECT_EQ(d(MAC1), 0x80000000u);
}

// Runs through all 64 function codes, the undefined ones included, with command bits 6 to 15 set,
// so lm is on and cv is 3.
TEST_F(Commands, FlagBitsZeroToElevenAlwaysReadZero) {
  set_c(FLAG, 0xFFFFFFFF);
  for (std::uint32_t code = 0; code < 64; ++code) {
    execute(0x4A000000 | code | 0xFFC0);
    EXPECT_EQ(c(FLAG) & 0xFFF, 0u) << code;
  }
}

using Division = GteModule;

// Projects V0 = (0, 0, z) through the identity with H and returns FLAG.
std::uint32_t project_depth(GteModule& m, std::int32_t z, std::uint32_t h, std::uint32_t command) {
  // With the vertex at the origin the depth is TRZ alone, and IR1 and IR2 are 0. OFX, OFY, DQA and
  // DQB stay as the caller left them, which lets a test read the quotient through the depth cue.
  m.set_identity_rotation();
  m.set_c(TRX, 0), m.set_c(TRY, 0), m.set_c(TRZ, std::uint32_t(z));
  m.set_c(H, h);
  m.set_d(VXY0, 0), m.set_d(VZ0, 0);
  m.execute(command);
  return m.c(FLAG);
}

// Twice a depth of 500 is 1000: H = 999 still divides, H = 1000 overflows. Zero over zero
// overflows as well, because 0 is not below 0.
TEST_F(Division, OverflowWhenHIsNotBelowTwiceTheDepth) {
  EXPECT_TRUE(project_depth(*this, 0, 0, 0x80001) & 1 << 17);
  EXPECT_FALSE(project_depth(*this, 500, 999, 0x80001) & 1 << 17);
  EXPECT_TRUE(project_depth(*this, 500, 1000, 0x80001) & 1 << 17);
}

TEST_F(Division, TheQuotientForEqualHAndDepthIsOne) {
  set_d(IR1, 0);
  set_c(OFX, 0);
  project_depth(*this, 1000, 1000, 0x80001);
  // Y = n · IR2 + OFY with IR2 = 0 and OFY = 0; the quotient shows in the depth cue instead.
  set_c(DQA, 1), set_c(DQB, 0);
  project_depth(*this, 1000, 1000, 0x80001);
  EXPECT_EQ(d(MAC0), 0x10000u);
}

// The control write stores H sign-extended as 0xFFFF8000. The division must take the low 16 bits:
// 0x8000 over a depth of 0x8000 is 1.0, and read as unsigned 32 bits the stored word would
// overflow.
TEST_F(Division, HIsUnsignedInTheDivision) {
  call(k_qel_gte_write_control, {H, 0x8000});
  EXPECT_EQ(c(H), 0xFFFF8000u);
  set_c(DQA, 1), set_c(DQB, 0);
  set_identity_rotation();
  set_c(TRX, 0), set_c(TRY, 0), set_c(TRZ, 0x8000);
  set_d(VXY0, 0), set_d(VZ0, 0);
  execute(0x80001);
  EXPECT_EQ(d(MAC0), 0x10000u);  // 0x8000 / 0x8000
  EXPECT_FALSE(c(FLAG) & 1 << 17);
}

// A built table starts with 255, so a first byte of 0 can serve as the mark for one not yet built.
// The last entry is 0 by its own value and says nothing about that.
TEST_F(Division, TheTableIsBuiltByTheFirstDivisionOnly) {
  EXPECT_EQ(byte(kTable), 0u);
  project_depth(*this, 0, 0, 0x80001);  // overflows: no division, no table
  EXPECT_EQ(byte(kTable), 0u);
  project_depth(*this, 1000, 1000, 0x80001);
  for (unsigned i = 0; i <= 256; ++i) {
    ASSERT_EQ(byte(kTable + i), reference_division_entry(i)) << i;
  }
  EXPECT_EQ(byte(kTable), 255u);
  EXPECT_EQ(byte(kTable + 256), 0u);
  // A built table is left alone; one whose first byte reads 0 is built again.
  set_byte(kTable + 5, 0x42);
  project_depth(*this, 1000, 1000, 0x80001);
  EXPECT_EQ(byte(kTable + 5), 0x42);
  set_byte(kTable, 0);
  project_depth(*this, 1000, 1000, 0x80001);
  EXPECT_EQ(byte(kTable + 5), reference_division_entry(5));
}

using Projection = GteModule;

// Sets up a projection whose screen X is x_fixed (16.16) through OFX.
void project_screen_x(GteModule& m, std::int32_t x_fixed) {
  // The vertex at the origin gives IR1 = 0, so X = n · 0 + OFX is exactly the value passed in. H
  // equals the depth, which keeps the division from overflowing and adding flags of its own.
  m.set_identity_rotation();
  m.set_c(TRX, 0), m.set_c(TRY, 0), m.set_c(TRZ, 1000);
  m.set_c(H, 1000);
  m.set_c(OFX, std::uint32_t(x_fixed));
  m.set_c(OFY, 0);
  m.set_d(VXY0, 0), m.set_d(VZ0, 0);
  m.execute(0x80001);
}

// The range is -1024 to 1023, so -1024 passes without a flag while 1024, the same distance the
// other way, is clamped. Bit 14 belongs to the summary, which is why bit 31 is expected too.
TEST_F(Projection, ScreenClampsAtMinus1024) {
  project_screen_x(*this, -1024 * 65536);
  EXPECT_EQ(std::int16_t(d(SXY2)), -1024);
  EXPECT_FALSE(c(FLAG) & 1 << 14);
  project_screen_x(*this, -1025 * 65536);
  EXPECT_EQ(std::int16_t(d(SXY2)), -1024);
  EXPECT_TRUE(c(FLAG) & 1 << 14);
  EXPECT_TRUE(c(FLAG) & 1u << 31);
  project_screen_x(*this, 1024 * 65536);
  EXPECT_EQ(std::int16_t(d(SXY2)), 1023);
  EXPECT_TRUE(c(FLAG) & 1 << 14);
}

TEST_F(Projection, ShiftZeroSetsIr3sFlagOnlyFromTheDepth) {
  set_identity_rotation();
  // TRZ · 4096 is 9 · 4096 = 0x9000, so VZ0 works out to 0. MAC3 = 0x9000 is over 0x7FFF and IR3
  // saturates, yet the depth 0x9000 >> 12 = 9 is in range, so bit 22 stays clear.
  set_c(R33, 1);  // MAC3 = TRZ · 4096 + z at sf 0
  set_c(TRX, 0), set_c(TRY, 0), set_c(TRZ, 9);
  set_d(VXY0, 0), set_d(VZ0, 0x9000 - 9 * 4096);
  set_c(H, 0);
  execute(0x00001);
  EXPECT_EQ(d(MAC3), 0x9000u);
  EXPECT_EQ(d(IR3), 0x7FFFu);
  EXPECT_FALSE(c(FLAG) & 1 << 22);
  EXPECT_EQ(d(SZ3), 9u);
}

// The owning arithmetic saturates IR3 at shift 0 from MAC3, the 32-bit register: a third-row
// sum of 2^32 + 5 leaves MAC3 = IR3 = 5, with bit 22 from the depth 2^20.
TEST_F(Projection, ShiftZeroIr3ComesFromThe32BitMac3) {
  set_identity_rotation();
  set_c(R33, 1);
  // 0x100000 · 4096 is 2^32, which vanishes from the low word and leaves the 5 from VZ0. The depth
  // is taken from the whole sum, so it is 2^20: that sets bit 22 and clamps SZ3 to 0xFFFF with bit
  // 18.
  set_c(TRX, 0), set_c(TRY, 0), set_c(TRZ, 0x100000);
  set_d(VXY0, 0), set_d(VZ0, 5);
  execute(0x00001);
  EXPECT_EQ(d(MAC3), 5u);
  EXPECT_EQ(d(IR3), 5u);
  EXPECT_TRUE(c(FLAG) & 1 << 22);
  EXPECT_EQ(d(SZ3), 0xFFFFu);
  EXPECT_TRUE(c(FLAG) & 1 << 18);
}

// The depth stored in the queue is unsigned, so -5 becomes 0 and is reported through bit 18.
TEST_F(Projection, NegativeDepthClampsToZero) {
  EXPECT_TRUE(project_depth(*this, -5, 1000, 0x80001) & 1 << 18);
  EXPECT_EQ(d(SZ3), 0u);
}

// Depth cue from the 64-bit D = n · DQA + DQB, never from the 32-bit MAC0.
TEST_F(Projection, DepthCueLimits) {
  struct Cue {
    std::int32_t dqa, dqb;
    std::uint32_t ir0;
    bool bit12;
  };
  // H = 2 · depth overflows the division, so n = 0x1FFFF.
  const Cue cases[] = {{0, 0x1001000, 0x1000, true},
                       {0, 0x1000FFF, 0x1000, false},
                       {0, -1, 0, true},
                       {0, 0xFFF, 0, false},
                       {0x7FFF, 0x7FFFFFFF, 0x1000, true}};
  for (const Cue& cue : cases) {
    set_c(DQA, std::uint32_t(cue.dqa));
    set_c(DQB, std::uint32_t(cue.dqb));
    const std::uint32_t flag = project_depth(*this, 500, 1000, 0x80001);
    EXPECT_EQ(d(IR0), cue.ir0) << cue.dqb;
    EXPECT_EQ(bool(flag & 1 << 12), cue.bit12) << cue.dqb;
  }
  EXPECT_TRUE(c(FLAG) & 1 << 16);  // the last D leaves the 32-bit range
  EXPECT_EQ(d(MAC0), std::uint32_t(0x7FFFll * 0x1FFFF + 0x7FFFFFFFll));
}

// DQA = 1 shows the quotient in MAC0. The depths 1000, 2000 and 500 give three different
// quotients, 1.0, about a half and the overflow value, so 0x1FFFF can come from vertex 2 alone.
TEST_F(Projection, RtptCuesOnlyFromTheLastVertex) {
  set_identity_rotation();
  set_c(TRX, 0), set_c(TRY, 0), set_c(TRZ, 0);
  set_c(H, 1000), set_c(DQA, 1), set_c(DQB, 0);
  set_d(VXY0, 0), set_d(VZ0, 1000);
  set_d(VXY1, 0), set_d(VZ1, 2000);
  set_d(VXY2, 0), set_d(VZ2, 500);
  execute(0x80030);
  EXPECT_EQ(d(SZ1), 1000u);
  EXPECT_EQ(d(SZ2), 2000u);
  EXPECT_EQ(d(SZ3), 500u);
  EXPECT_EQ(d(MAC0), 0x1FFFFu);  // vertex 2 overflows the division
}

// Sets up a projection with H equal to the depth at z = 0, so the quotient is 1.0 and a vertex
// lands at (160 + x, 120 + y). Tracking is switched on, and the source words get recognisable
// values that the records should repeat.
class Tracking : public GteModule {
 protected:
  void SetUp() override {
    GteModule::SetUp();
    set_identity_rotation();
    set_c(TRX, 0), set_c(TRY, 0), set_c(TRZ, 1000);
    set_c(H, 1000), set_c(OFX, 160 << 16), set_c(OFY, 120 << 16);
    set_c(DQA, std::uint32_t(-4194)), set_c(DQB, 0x1400000);
    set_word(kTracking, 1);
    set_word(kSourceKind, 0x1234);
    set_word(kSourceWord, 0xCAFEF00D);
  }
  // Slots are ten words long, and slot counts from kRecords, not from the record count.
  std::uint32_t record(std::uint32_t slot, unsigned word_index) {
    return word(kRecords + 40 * slot + 4 * word_index);
  }
};

TEST_F(Tracking, ARecordPerProjectedVertex) {
  // The record goes into the slot named by the old count, 9, and the serial it hands to SXY2 is
  // the new count, 10. Serial 4 therefore moves from SXY2 to SXY1.
  set_word(kRecordCount, 9);
  set_word(kSerial2, 4);
  set_d(VXY0, 10 | std::uint32_t(-20) << 16);
  set_d(VZ0, 0);
  execute(0x80001);
  EXPECT_EQ(word(kRecordCount), 10u);
  EXPECT_EQ(record(9, 0), d(SXY2));
  EXPECT_EQ(d(SXY2), (160u + 10) | (120u - 20) << 16);
  // Word 1 holds the depth below and the low byte of the source kind above: 0x1234 contributes
  // 0x34.
  EXPECT_EQ(record(9, 1), 1000u | 0x34u << 16);
  EXPECT_EQ(record(9, 2), (160u << 16) + 10 * 65536);
  EXPECT_EQ(record(9, 3), (120u << 16) - 20 * 65536);
  EXPECT_EQ(record(9, 4), 160u | 120u << 16);
  EXPECT_EQ(record(9, 5), 1000u);
  EXPECT_EQ(record(9, 6), 0xCAFEF00Du);
  // Words 7 and 8 are MAC1 and MAC2, the vertex after rotation and translation but before the
  // division.
  EXPECT_EQ(record(9, 7), 10u);
  EXPECT_EQ(record(9, 8), std::uint32_t(-20));
  EXPECT_EQ(record(9, 9), 1000u);
  EXPECT_EQ(word(kSerial0), 0u);
  EXPECT_EQ(word(kSerial1), 4u);
  EXPECT_EQ(word(kSerial2), 10u);
}

TEST_F(Tracking, RecordsWrapAtSixtyFiveThousandAndClampTheirWideValues) {
  // The slot is the count modulo 65536, so 0x1FFFF writes slot 0xFFFF, while the count and the
  // serial run on to 0x20000.
  set_word(kRecordCount, 0x1FFFF);
  set_c(TRZ, 0x80000000);  // depth -2^31 before the clamp
  set_c(OFX, 0x7FFFFFFF);
  // H = 0 would normally divide, but the negative depth clamps SZ3 to 0 and the division overflows
  // to 0x1FFFF, which drives X past its limit. Both wide values are held within plus or minus
  // 0x7FFFFFFF, so -2^31 is recorded as one more than itself.
  set_c(H, 0);
  set_d(VXY0, 0x7FFF), set_d(VZ0, 0);
  execute(0x80001);
  EXPECT_EQ(word(kRecordCount), 0x20000u);
  EXPECT_EQ(record(0xFFFF, 9), std::uint32_t(-0x7FFFFFFF));
  EXPECT_EQ(record(0xFFFF, 2), 0x7FFFFFFFu);  // X = 0x1FFFF · 0x7FFF + OFX, past 2^31
  EXPECT_EQ(word(kSerial2), 0x20000u);
}

TEST_F(Tracking, OffWritesNoRecordAndLeavesTheSerials) {
  set_word(kTracking, 0);
  set_word(kRecordCount, 3);
  set_word(kSerial0, 1), set_word(kSerial1, 2), set_word(kSerial2, 3);
  // Slot 3 is where the next record would go, so the marker would be lost if one were written.
  // RTPT is used to give three chances to do so.
  set_word(kRecords + 3 * 40, 0xAAAA);
  execute(0x80030);
  EXPECT_EQ(word(kRecordCount), 3u);
  EXPECT_EQ(word(kRecords + 3 * 40), 0xAAAAu);
  EXPECT_EQ(word(kSerial0), 1u);
  EXPECT_EQ(word(kSerial2), 3u);
}

TEST_F(Tracking, LinkedStoresNameTheirProjection) {
  set_word(kRecordCount, 9);
  set_word(kLinkCount, 5);
  set_d(VXY0, 0), set_d(VZ0, 0);
  execute(0x80001);  // record 9, count 10
  call(k_qel_gte_stsxy2, {0x800C1234});
  EXPECT_EQ(word(0x800C1234), d(SXY2));
  EXPECT_EQ(word(kLinkCount), 6u);
  // A link keeps the low 24 bits of the address, then the word stored. The next two words both
  // read 10 here, as the serial of SXY2 and the record count are equal after record 9.
  EXPECT_EQ(word(kLinks + 5 * 16), 0x0C1234u);
  EXPECT_EQ(word(kLinks + 5 * 16 + 4), d(SXY2));
  EXPECT_EQ(word(kLinks + 5 * 16 + 8), 10u);
  EXPECT_EQ(word(kLinks + 5 * 16 + 12), 10u);
  // The scratchpad lies outside low RAM: linked only inside the window.
  call(k_qel_gte_stsxy2, {0x1F800100});
  EXPECT_EQ(word(kLinkCount), 6u);
  // The window covers a single word. 0x1F800100 is linked with its low 24 bits, 0x800100, and the
  // address just past it is not.
  set_word(kWindowStart, 0x1F800100), set_word(kWindowEnd, 0x1F800104);
  call(k_qel_gte_stsxy2, {0x1F800100});
  EXPECT_EQ(word(kLinkCount), 7u);
  EXPECT_EQ(word(kLinks + 6 * 16), 0x800100u);
  call(k_qel_gte_stsxy2, {0x1F800104});  // the window's end is exclusive
  EXPECT_EQ(word(kLinkCount), 7u);
  call(k_qel_gte_getsxy3, {0x80001000});
  EXPECT_EQ(word(kLinkCount), 7u);
  // A RAM mirror is linked by its address as given, the store folded onto RAM.
  call(k_qel_gte_stsxy01, {0xA0002000, 0x00002004});
  // Two stores make two links, in slots 7 and 8. The stored words are read back through 0x8000xxxx
  // although the calls used other mirrors.
  EXPECT_EQ(word(kLinkCount), 9u);
  EXPECT_EQ(word(kLinks + 7 * 16), 0x002000u);
  EXPECT_EQ(word(0x80002000), d(SXY0));
  EXPECT_EQ(word(0x80002004), d(SXY1));
  // Tracking off: plain stores.
  set_word(kTracking, 0);
  call(k_qel_gte_stsxy3, {0x80003000, 0x80003004, 0x80003008});
  EXPECT_EQ(word(kLinkCount), 9u);
  EXPECT_EQ(word(0x80003008), d(SXY2));
}

// The count runs on past 0xFFFF to 0x10001, but the slot is taken modulo 65536, so the second link
// lands in slot 0.
TEST_F(Tracking, LinkSlotsWrapAtSixtyFiveThousand) {
  set_word(kLinkCount, 0xFFFF);
  call(k_qel_gte_stsxy2, {0x80000100});
  call(k_qel_gte_stsxy2, {0x80000104});
  EXPECT_EQ(word(kLinkCount), 0x10001u);
  EXPECT_EQ(word(kLinks + 0xFFFF * 16), 0x000100u);
  EXPECT_EQ(word(kLinks), 0x000104u);
}

using Transfers = GteModule;

// IR1 keeps the low half, sign-extended. The packed colour follows at once: 0x5678 >> 7 is 172,
// held at 31, and the negative 0x8000 gives 0.
TEST_F(Transfers, IntermediateWritesKeep16BitsAndRefresh) {
  call(k_qel_gte_write_data, {IR1, 0x12345678});
  EXPECT_EQ(d(IR1), 0x5678u);
  EXPECT_EQ(d(IRGB) & 0x1F, 31u);
  call(k_qel_gte_write_data, {IR1, 0x8000});
  EXPECT_EQ(d(IR1), 0xFFFF8000u);
  EXPECT_EQ(d(IRGB) & 0x1F, 0u);
}

// Each 5-bit field is multiplied by 128, so 31 becomes 0xF80, which packs back to 31. Bit 15 and
// above are ignored, and a write to ORGB changes nothing.
TEST_F(Transfers, PackedColourWritesSpreadIntoIr) {
  call(k_qel_gte_write_data, {IRGB, 0x7FFF});
  for (unsigned i : {IR1, IR2, IR3}) EXPECT_EQ(d(i), 0xF80u);
  EXPECT_EQ(d(IRGB), 0x7FFFu);
  EXPECT_EQ(d(ORGB), 0x7FFFu);
  call(k_qel_gte_write_data, {IRGB, 0xFFFF8000});
  for (unsigned i : {IR1, IR2, IR3}) EXPECT_EQ(d(i), 0u);
  EXPECT_EQ(d(IRGB), 0u);
  call(k_qel_gte_write_data, {ORGB, 0x1234});
  EXPECT_EQ(d(ORGB), 0u);
}

// Three forms appear: signed halves are sign-extended, the depths are cut to unsigned halves, and
// colours, MAC values and XY pairs stay whole. OTZ and VZ0 show the difference, as 0x8000 stays
// 0x8000 in one and becomes 0xFFFF8000 in the other.
TEST_F(Transfers, StoredForms) {
  struct Write {
    unsigned reg;
    std::uint32_t value, stored;
  };
  const Write cases[] = {{VZ0, 0x18000, 0xFFFF8000},     {IR0, 0x1FFFF, 0xFFFFFFFF},
                         {SZ1, 0xFFFF, 0xFFFF},          {OTZ, 0xF8000, 0x8000},
                         {RGB1, 0x12345678, 0x12345678}, {MAC2, 0x80000000, 0x80000000},
                         {VXY1, 0xDEADBEEF, 0xDEADBEEF}};
  for (const Write& w : cases) {
    call(k_qel_gte_write_data, {w.reg, w.value});
    EXPECT_EQ(d(w.reg), w.stored) << w.reg;
  }
  call(k_qel_gte_write_data, {32 + SZ2, 7});  // register numbers are taken modulo 32
  EXPECT_EQ(d(SZ2), 7u);
  // The same forms hold for control registers. H is stored sign-extended although the division
  // reads it unsigned, and DQA = 0x10000 loses its one set bit.
  const Write controls[] = {
      {R33, 0x18000, 0xFFFF8000}, {L33, 0x8001, 0xFFFF8001}, {LB3, 0x7FFF, 0x7FFF},
      {H, 0x8000, 0xFFFF8000},    {DQA, 0x10000, 0},         {ZSF3, 0xFFFF, 0xFFFFFFFF},
      {ZSF4, 0x100, 0x100},       {TRX, 0x18000, 0x18000},   {DQB, 0x80000000, 0x80000000}};
  for (const Write& w : controls) {
    call(k_qel_gte_write_control, {w.reg, w.value});
    EXPECT_EQ(c(w.reg), w.stored) << w.reg;
  }
}

TEST_F(Transfers, FlagWritesKeepBitsTwelveToThirtyAndSummarise) {
  // Bit 31 is worked out from the other bits and never taken from the value written, so 0x80000000
  // stores 0. Bit 22 does not raise it; bit 13 does.
  const std::uint32_t cases[][2] = {{0x00000FFF, 0},
                                    {0x00400000, 0x00400000},
                                    {0x00002000, 0x80002000},
                                    {0x7FFFFFFF, 0xFFFFF000},
                                    {0x80000000, 0}};
  for (const auto& w : cases) {
    call(k_qel_gte_write_control, {FLAG, w[0]});
    EXPECT_EQ(c(FLAG), w[1]) << std::hex << w[0];
  }
}

TEST_F(Transfers, ScreenFifoPushAndSerials) {
  set_d(SXY0, 0xA), set_d(SXY1, 0xB), set_d(SXY2, 0xC);
  set_word(kSerial0, 1), set_word(kSerial1, 2), set_word(kSerial2, 3);
  // Writing SXYP pushes the queue, and the serials move with their points. The new point did not
  // come from a projection, so its serial is 0; the direct writes below clear serials for the same
  // reason.
  call(k_qel_gte_write_data, {SXYP, 0xD});
  EXPECT_EQ(d(SXY0), 0xBu);
  EXPECT_EQ(d(SXY1), 0xCu);
  EXPECT_EQ(d(SXY2), 0xDu);
  EXPECT_EQ(d(SXYP), 0xDu);
  EXPECT_EQ(word(kSerial0), 2u);
  EXPECT_EQ(word(kSerial1), 3u);
  EXPECT_EQ(word(kSerial2), 0u);
  set_word(kSerial1, 9);
  call(k_qel_gte_write_data, {SXY1, 0xE});
  EXPECT_EQ(word(kSerial1), 0u);
  set_word(kSerial0, 5), set_word(kSerial2, 6);
  call(k_qel_gte_ldsxy3, {1, 2, 3});
  EXPECT_EQ(word(kSerial0), 0u);
  EXPECT_EQ(word(kSerial2), 0u);
  EXPECT_EQ(d(SXYP), 3u);
}

// The pairs 0 and 0xFFFFFFFF, and 1 and 0xFFFFFFFE, show that sign bits are counted, not zeros.
// 0x00010000 has its first set bit at 16, with 15 zeros above it.
TEST_F(Transfers, LeadingBitCount) {
  const std::uint32_t cases[][2] = {{0, 32},          {0xFFFFFFFF, 32}, {1, 31},
                                    {0xFFFFFFFE, 31}, {0x40000000, 1},  {0x80000000, 1},
                                    {0x00010000, 15}};
  for (const auto& w : cases) {
    call(k_qel_gte_write_data, {LZCS, w[0]});
    EXPECT_EQ(d(LZCR), w[1]) << std::hex << w[0];
  }
  // LZCR is derived from LZCS, so the write is ignored and the 15 from the last case remains.
  call(k_qel_gte_write_data, {LZCR, 3});
  EXPECT_EQ(d(LZCR), 15u);
}

TEST_F(Transfers, VectorLoadsAndStores) {
  set_word(0x80010000, 0x00020001), set_word(0x80010004, 0x00038003);
  // ldv01 takes one address but loads two vectors; the second comes from the fixed scratchpad
  // address 0x1F800020.
  set_word(0x1F800020, 0x00050004), set_word(0x1F800024, 0x6);
  call(k_qel_gte_ldv01, {0x80010000});
  EXPECT_EQ(d(VXY0), 0x00020001u);
  EXPECT_EQ(d(VZ0), 0xFFFF8003u);
  EXPECT_EQ(d(VXY1), 0x00050004u);
  EXPECT_EQ(d(VZ1), 6u);
  // VECTOR loads take the low halves.
  set_word(0x80011000, 0x12345), set_word(0x80011004, 0xFFFF0006), set_word(0x80011008, 0x18000);
  call(k_qel_gte_ldlv0, {0x80011000});
  // The X word 0x12345 gives 0x2345 and the Y word 0xFFFF0006 gives 6, packed into one register
  // with Y on top.
  EXPECT_EQ(d(VXY0), 0x00062345u);
  EXPECT_EQ(d(VZ0), 0xFFFF8000u);
  call(k_qel_gte_ldlvl, {0x80011000});
  EXPECT_EQ(d(IR1), 0x2345u);
  EXPECT_EQ(d(IR2), 6u);
  EXPECT_EQ(d(IR3), 0xFFFF8000u);
  // stsv leaves pad; stlvl writes words.
  set_word(0x80012004, 0xBEEF0000);
  call(k_qel_gte_stsv, {0x80012000});
  EXPECT_EQ(word(0x80012000), 0x00062345u);
  // The third half is stored alone, so the 0xBEEF beside it has to survive.
  EXPECT_EQ(word(0x80012004), 0xBEEF8000u);
  call(k_qel_gte_stlvl, {0x80013000});
  EXPECT_EQ(word(0x80013008), 0xFFFF8000u);
  // A matrix column: offsets 0, 6, 12.
  set_half(0x80014002, 11), set_half(0x80014008, 22), set_half(0x8001400E, 0xFFFF);
  call(k_qel_gte_ldclmv, {0x80014002});
  EXPECT_EQ(d(IR1), 11u);
  EXPECT_EQ(d(IR2), 22u);
  EXPECT_EQ(d(IR3), 0xFFFFFFFFu);
  call(k_qel_gte_stclmv, {0x80015000});
  EXPECT_EQ(half(0x8001500C), -1);
}

// A vector load into IR1 to IR3 leaves every register as the three single writes do: the same
// halves, and the packed colours, SXYP and FLAG summary of the last.
TEST_F(Transfers, VectorIrLoadsLeaveTheStateOfThreeSingleWrites) {
  struct Load {
    Routine routine;
    std::array<std::uint32_t, 3> offsets;  // of IR1, IR2, IR3's halves or words
    std::uint32_t address;
  };
  const Load loads[] = {{k_qel_gte_ldlvl, {0, 4, 8}, 0x80011000},
                        {k_qel_gte_ldopv2, {0, 4, 8}, 0x80011000},
                        {k_qel_gte_ldclmv, {0, 6, 12}, 0x80011002}};
  const std::array<std::uint32_t, 3> values[] = {
      {0x12345, 0xFFFF0F80, 0x18000}, {0x7FFF, 0x80, 0xFFFFFFFF}, {0x2000, 0x800, 0x100}};
  for (const Load& l : loads) {
    for (const auto& v : values) {
      std::array<std::uint32_t, 64> blocks[2];
      // Run 0 uses the routine and run 1 the three single writes. Both begin from the same SXY2,
      // SXYP and FLAG, as anything left by the first run would make the comparison meaningless.
      for (unsigned run = 0; run < 2; run++) {
        set_d(SXY2, 0x00120034);
        set_d(SXYP, 0);
        set_c(FLAG, 0x00400000);  // an error bit, not yet summarised
        for (unsigned i = 0; i < 3; i++) {
          // A step of 6 marks the routine that reads halves out of a matrix column; the other two
          // read whole words.
          if (l.offsets[1] == 6)
            set_half(l.address + l.offsets[i], std::uint16_t(v[i]));
          else
            set_word(l.address + l.offsets[i], v[i]);
        }
        if (run == 0) {
          call(l.routine, {l.address});
        } else {
          for (unsigned i = 0; i < 3; i++) {
            const std::uint32_t value =
                l.offsets[1] == 6 ? std::uint32_t(std::int32_t(std::int16_t(v[i]))) : v[i];
            call(k_qel_gte_write_data, {IR1 + i, value});
          }
        }
        // Takes all 64 registers, so a side effect outside IR1 to IR3 shows up as well.
        for (unsigned n = 0; n < 32; n++) blocks[run][n] = d(n), blocks[run][32 + n] = c(n);
      }
      EXPECT_EQ(blocks[0], blocks[1]) << "routine " << l.routine << " loading " << v[0];
    }
  }
}

TEST_F(Transfers, OuterProductLoadsAndDepthStores) {
  // The first word is copied whole into R11R12. The third goes to R33, which keeps the
  // sign-extended low half, so 0x1FFFF reads back as -1.
  set_word(0x80010000, 0x00070005), set_word(0x80010004, 9), set_word(0x80010008, 0x1FFFF);
  call(k_qel_gte_ldopv1, {0x80010000});
  EXPECT_EQ(c(R11R12), 0x00070005u);
  EXPECT_EQ(c(R22R23), 9u);
  EXPECT_EQ(c(R33), 0xFFFFFFFFu);
  for (unsigned i = 0; i < 4; ++i) set_d(SZ0 + i, 100 + i);
  // stsz4c and stsz1 take no address and write to fixed scratchpad words.
  call(k_qel_gte_stsz4c);
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(word(0x1F8002DC + 4 * i), 100 + i);
  call(k_qel_gte_stsz1);
  EXPECT_EQ(word(0x1F8000B0), 101u);
  call(k_qel_gte_stszotz, {0x80010010});
  EXPECT_EQ(word(0x80010010), 103u >> 2);
  call(k_qel_gte_stsz3, {0x80010020, 0x80010024, 0x80010028});
  EXPECT_EQ(word(0x80010020), 101u);
  EXPECT_EQ(word(0x80010028), 103u);
}

TEST_F(Transfers, Setters) {
  const std::uint32_t m = 0x80020000;
  // Nine matrix halves take 18 bytes, and two bytes of padding bring the translation to offset 20.
  // The 0x1234 in word 4 is that padding and must not reach R33.
  const std::uint32_t words[8] = {0x10002000, 0x30004000, 0x50006000, 0x70008000,
                                  0x1234F001, 5,          6,          0xFFFFFFF9};
  for (unsigned i = 0; i < 8; ++i) set_word(m + 4 * i, words[i]);
  call(k_qel_gte_SetRotMatrix, {m});
  EXPECT_EQ(c(R13R21), 0x30004000u);
  EXPECT_EQ(c(R33), 0xFFFFF001u);
  call(k_qel_gte_SetTransMatrix, {m});
  EXPECT_EQ(c(TRX), 5u);  // t lies at offset 20
  EXPECT_EQ(c(TRY), 6u);
  EXPECT_EQ(c(TRZ), 0xFFFFFFF9u);
  // Background colours are stored times 16, so 255 becomes 4080.
  call(k_qel_gte_SetBackColor, {255, 1, 0});
  EXPECT_EQ(c(RBK), 4080u);
  EXPECT_EQ(c(GBK), 16u);
  EXPECT_EQ(c(BBK), 0u);
}

TEST_F(Commands, InterpolationWithoutCueLeavesTheSums) {
  const std::uint32_t sums = 0x80030000;
  // The sums are 64-bit, stored low word first. The third lies outside the 44-bit range, to show
  // that it is cut even when IR0 = 0 adds nothing to it.
  const std::int64_t values[3] = {0x123456, -0x10000, (std::int64_t(1) << 44) + 7};
  for (unsigned i = 0; i < 3; ++i) {
    set_word(sums + 8 * i, std::uint32_t(values[i]));
    set_word(sums + 8 * i + 4, std::uint32_t(std::uint64_t(values[i]) >> 32));
  }
  set_d(IR0, 0);
  set_c(RFC, 0x100), set_c(GFC, 0), set_c(BFC, 0);
  set_c(FLAG, 0);
  call(k_interpolate_far_color, {sums, 12});
  EXPECT_EQ(word(sums), 0x123456u);
  EXPECT_EQ(word(sums + 8), std::uint32_t(-0x10000));
  EXPECT_EQ(word(sums + 16), 7u);  // truncated to 44 bits
  EXPECT_EQ(word(sums + 20), 0u);
  // The difference is left in IR1 even with no cue: 0x100000 - 0x123456 is -0x23456, and the
  // arithmetic shift rounds it down to -36.
  EXPECT_EQ(sword(kDataBlock + 4 * IR1), (0x100 * 4096 - 0x123456) >> 12);
  EXPECT_EQ(d(IR2), 16u);
  EXPECT_EQ(d(IR3), 0xFFFFFFFFu);  // the difference -(2^44 + 7) goes on as -7
}

}  // namespace
}  // namespace gte_test
