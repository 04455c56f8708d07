// The geometry library routines in the translated module, with the game's sine, root and
// arctangent tables filled in game memory as the game's executable brings them.
#include <array>
#include <random>

#include "gte_module.h"
#include "gte_reference.h"
#include "system/global_addresses.h"

namespace gte_test {
namespace {

// Calls the module's matrix, vector, projection, colour and angle routines and compares what they
// leave in game memory and coprocessor registers with expected values. The first tests use numbers
// worked by hand; the later ones feed seeded random inputs to the same routines and to formulas or
// a coprocessor model on the host. Fixture helpers write operands to fixed scratch addresses and
// read results back. Coprocessor registers persist between calls, so a rotation, translation or
// screen distance loaded early in a test still governs later calls, and the order of calls
// matters.
constexpr std::uint32_t kStackDepth = game_globals::system_matrix_stack_depth;
// Matrices sit 64 bytes apart and take 32: nine halfwords, a pad halfword at 18 and three
// translation words from 20. The vector areas are 32 bytes apart, room for four short vectors of 8
// bytes.
constexpr std::uint32_t kM1 = 0x80040000, kM2 = 0x80040040, kR = 0x80040080;
constexpr std::uint32_t kV = 0x80040100, kW = 0x80040120, kOut = 0x80040140;
constexpr std::uint32_t kFlag = 0x80040200, kCue = 0x80040204, kS = 0x80040210;

using Matrix = std::array<std::int16_t, 9>;
// Matrix elements are fixed point with 12 fraction bits, so 4096 stands for 1.0 and 2048 for one
// half.
const Matrix kIdentity = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};

// Base fixture for these tests: it adds typed access to matrices and vectors in game memory on top
// of the module's word and halfword access.
class Geometry : public GteModule {
 public:
  void SetUp() override {
    GteModule::SetUp();
    // The tables go in after the base set-up and before any routine runs, because the rotation,
    // root and arctangent routines look their values up in game memory.
    install_game_tables();
  }

  // Leaving out t writes a zero translation over whatever was there. The pad at offset 18 is not
  // written, so tests that check it fill it themselves or look for what the routine stored.
  void set_matrix(std::uint32_t m, const Matrix& e, std::array<std::int32_t, 3> t = {}) {
    for (unsigned i = 0; i < 9; ++i) set_half(m + 2 * i, std::uint16_t(e[i]));
    for (unsigned i = 0; i < 3; ++i) set_word(m + 20 + 4 * i, std::uint32_t(t[i]));
  }
  Matrix matrix(std::uint32_t m) {
    Matrix e;
    for (unsigned i = 0; i < 9; ++i) e[i] = half(m + 2 * i);
    return e;
  }
  std::array<std::int32_t, 3> translation(std::uint32_t m) {
    return {sword(m + 20), sword(m + 24), sword(m + 28)};
  }
  // A long vector is three 32-bit words. Short vectors, below, are three halfwords, and their
  // fourth halfword is left as it was.
  void set_vector(std::uint32_t v, std::int32_t x, std::int32_t y, std::int32_t z) {
    set_word(v, std::uint32_t(x)), set_word(v + 4, std::uint32_t(y)),
        set_word(v + 8, std::uint32_t(z));
  }
  std::array<std::int32_t, 3> vector(std::uint32_t v) {
    return {sword(v), sword(v + 4), sword(v + 8)};
  }
  void set_svector(std::uint32_t v, std::int16_t x, std::int16_t y, std::int16_t z) {
    set_half(v, std::uint16_t(x)), set_half(v + 2, std::uint16_t(y)),
        set_half(v + 4, std::uint16_t(z));
  }
  // Angles count 4096 to the full turn, so 1024 is a quarter turn. They share kV with the other
  // vector operands, so setting one overwrites the other.
  void set_angles(std::int16_t x, std::int16_t y, std::int16_t z) { set_svector(kV, x, y, z); }
};

using V3 = std::array<std::int32_t, 3>;

TEST_F(Geometry, RotationFromAngles) {
  set_angles(0, 0, 0);
  call(k_RotMatrix, {kV, kM1});
  EXPECT_EQ(matrix(kM1), kIdentity);
  set_angles(1024, 0, 0);
  call(k_RotMatrix, {kV, kM1});
  EXPECT_EQ(matrix(kM1), (Matrix{4096, 0, 0, 0, 0, -4096, 0, 4096, 0}));
  set_angles(4096, -4096, 0);  // whole turns act as 0
  call(k_RotMatrix, {kV, kM1});
  EXPECT_EQ(matrix(kM1), kIdentity);
  set_angles(-1024, 0, 0);  // the entry of 1024 with the sine negated
  call(k_RotMatrix, {kV, kM1});
  EXPECT_EQ(matrix(kM1), (Matrix{4096, 0, 0, 0, 0, 4096, 0, -4096, 0}));
  set_angles(0, 1024, 0);
  call(k_RotMatrix, {kV, kM1});
  EXPECT_EQ(matrix(kM1), (Matrix{0, 0, 4096, 0, 4096, 0, -4096, 0, 0}));
  set_angles(0, 0, 1024);
  // The translation is given non-zero values first, so the check after the call can tell whether
  // the builder wrote beyond the nine elements.
  set_matrix(kM1, kIdentity, {7, 8, 9});
  call(k_RotMatrix, {kV, kM1});
  EXPECT_EQ(matrix(kM1), (Matrix{0, -4096, 0, 4096, 0, 0, 0, 0, 4096}));
  EXPECT_EQ(translation(kM1), (V3{7, 8, 9}));  // t untouched
}

TEST_F(Geometry, RotationYXZ) {
  set_angles(1024, 0, 0);
  call(k_RotMatrixYXZ, {kV, kM1});
  EXPECT_EQ(matrix(kM1), (Matrix{4096, 0, 0, 0, 0, -4096, 0, 4096, 0}));
  // Y then X then Z: a quarter turn about each, checked against the formulas by hand.
  set_angles(1024, 1024, 1024);
  call(k_RotMatrixYXZ, {kV, kM1});
  // With all three sines 1 and all cosines 0, the terms left are sz·sx·sy, -sx and sz·sy. The
  // matrix therefore equals the one for a quarter turn about X alone.
  EXPECT_EQ(matrix(kM1), (Matrix{4096, 0, 0, 0, 0, -4096, 0, 4096, 0}));
  set_angles(0, 0, 1024);
  call(k_RotMatrixYXZ, {kV, kM1});
  EXPECT_EQ(matrix(kM1), (Matrix{0, -4096, 0, 4096, 0, 0, 0, 0, 4096}));
}

TEST_F(Geometry, SingleAxisRotationsOfAMatrix) {
  // Nine different small elements show which row went where and with which sign; a quarter turn
  // just swaps two rows and negates one.
  const Matrix m = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  set_matrix(kM1, m);
  call(k_RotMatrixX, {1024, kM1});  // rows 1, 2: (c·A - s·B, c·B + s·A) with s = 1
  EXPECT_EQ(matrix(kM1), (Matrix{1, 2, 3, -7, -8, -9, 4, 5, 6}));
  set_matrix(kM1, m);
  call(k_RotMatrixY, {1024, kM1});  // rows 0, 2 with s' = -s
  EXPECT_EQ(matrix(kM1), (Matrix{7, 8, 9, 4, 5, 6, -1, -2, -3}));
  set_matrix(kM1, m);
  // A negative angle flips the sine: with s = -1, row 0 becomes row 1 and row 1 becomes row 0
  // negated.
  call(k_RotMatrixZ, {std::uint32_t(-1024), kM1});
  EXPECT_EQ(matrix(kM1), (Matrix{4, 5, 6, -1, -2, -3, 7, 8, 9}));
  set_matrix(kM1, m);
  // Sine 0 and cosine 4096 make a turn by nothing, so the shared row step must give every element
  // back unchanged.
  call(k_rotate_rows, {kM1, 0, 4096, 0, 12});
  EXPECT_EQ(matrix(kM1), m);
}

TEST_F(Geometry, ProductsSaturateAndMayOverwriteAnOperand) {
  const Matrix big = {0x7FFF, 0, 0, 0, 0x7FFF, 0, 0, 0, 0x7FFF};
  set_matrix(kM1, big), set_matrix(kM2, big);
  // Each diagonal product is 0x7FFF · 0x7FFF >> 12 = 262128, far above 16 bits, and has to clamp
  // to 0x7FFF instead of wrapping.
  call(k_MulMatrix0, {kM1, kM2, kR});
  EXPECT_EQ(matrix(kR), big);
  EXPECT_TRUE(c(FLAG) & 1 << 22);  // the last column's flags remain
  const Matrix a = {4096, 2048, 0, -4096, 1024, 512, 0, 0, 8192};
  const Matrix b = {2048, 0, 4096, 0, 4096, 0, 1024, 2048, -4096};
  // Row 1, for example, is -1 times b's row 0 plus 1/4 of row 1 plus 1/8 of row 2: -2048 + 128 =
  // -1920, 1024 + 256 = 1280 and -4096 - 512 = -4608.
  const Matrix product = {2048, 2048, 4096, -1920, 1280, -4608, 2048, 4096, -8192};
  set_matrix(kM1, a), set_matrix(kM2, b);
  call(k_MulMatrix0, {kM1, kM2, kR});
  EXPECT_EQ(matrix(kR), product);
  EXPECT_EQ(c(R11R12), 0x08001000u);  // RT holds m1
  // The result goes over the first operand, so the routine must have loaded that matrix before it
  // stores any column. The calls below also store over an operand, which is why a and b are
  // written again between them.
  call(k_MulMatrix0, {kM1, kM2, kM1});
  EXPECT_EQ(matrix(kM1), product);
  set_matrix(kM1, a);
  call(k_MulMatrix2, {kM1, kM2});
  EXPECT_EQ(matrix(kM2), product);
  set_matrix(kM2, b);
  call(k_libgte_multiply_matrix_in_place, {kM1, kM2});
  EXPECT_EQ(matrix(kM1), product);
  EXPECT_EQ(half(kM1 + 18), -1);  // the pad takes m[2][2]'s sign
}

TEST_F(Geometry, CompositionAddsTheRotatedTranslation) {
  set_matrix(kM1, kIdentity, {1, 2, 3});
  set_matrix(kM2, kIdentity, {0x10000, 0, 0});  // used by its low 16 bits
  EXPECT_EQ(call(k_CompMatrix, {kM1, kM2, kR}), kR);
  EXPECT_EQ(translation(kR), (V3{1, 2, 3}));
  set_matrix(kM2, {0, 4096, 0, 4096, 0, 0, 0, 0, 4096}, {10, -20, 30});
  set_matrix(kM1, {8192, 0, 0, 0, 4096, 0, 0, 0, 0x7FFF}, {1, 2, 3});
  // The result is t1 plus m1 applied to t2: 2 · 10 + 1 = 21, -20 + 2 = -18 and (30 · 0x7FFF >> 12)
  // + 3 = 239 + 3 = 242. The output is also m1, so its old translation has to be used before it is
  // overwritten.
  call(k_CompMatrix, {kM1, kM2, kM1});
  EXPECT_EQ(translation(kM1), (V3{21, -18, 33 + (30 * 0x7FFF >> 12) - 30}));
}

TEST_F(Geometry, ScalingWrapsTo16Bits) {
  set_matrix(kM1, {0x4000, 1, 2, 0x4000, 3, 4, 0x4000, 5, -6});
  set_vector(kV, 8192, 4096, 4096);
  call(k_ScaleMatrix, {kM1, kV});
  // The vector's X scales column 0 by 2: 0x4000 becomes 0x8000, which reads back as -32768.
  // Scaling drops the high bits, while the matrix products above clamp.
  EXPECT_EQ(matrix(kM1), (Matrix{-32768, 1, 2, -32768, 3, 4, -32768, 5, -6}));
  EXPECT_EQ(half(kM1 + 18), -1);  // element 8 stored as a word
  set_matrix(kM1, {1, 1, 1, 2, 2, 2, 3, 3, 3});
  set_vector(kV, 4096, 8192, 12288);
  call(k_ScaleMatrixL, {kM1, kV});
  // The L variant scales by rows: factors 1, 2 and 3 turn rows of 1, 2 and 3 into 1, 4 and 9.
  EXPECT_EQ(matrix(kM1), (Matrix{1, 1, 1, 4, 4, 4, 9, 9, 9}));
  // Each table names the vector component for each of the nine elements. Element 8 lies in both
  // column 2 and row 2, so both tables end in 2.
  EXPECT_EQ(word(0x10000F94 + 32), 2u);  // the index tables stand in module data
  EXPECT_EQ(word(0x10000F70 + 32), 2u);
  EXPECT_EQ(word(0x10000F60 + 12), 0xFFFFFFFFu);
  set_matrix(kM1, {5, 6, 7, 8, 9, 10, 11, 12, 13});
  set_half(kM1 + 18, 0x5555);
  set_vector(kV, 4096, 4096, 4096);
  // The shared routine takes the index table as its third argument and answers with the matrix
  // address. Factors of 1.0 leave the elements alone, but the pad loses its 0x5555 because element
  // 8 is stored as a word.
  EXPECT_EQ(call(k_scale_matrix, {kM1, kV, 0x10000F94}), kM1);
  EXPECT_EQ(matrix(kM1), (Matrix{5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(half(kM1 + 18), 0);
}

TEST_F(Geometry, TranspositionInPlace) {
  set_matrix(kM1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {4, 5, 6});
  set_half(kM1 + 18, 0x1234);
  // Source and destination are the same matrix, so the off-diagonal pairs have to be read before
  // either one is stored. Here the pad survives, unlike after scaling.
  call(k_libgte_transpose_matrix, {kM1, kM1});
  EXPECT_EQ(matrix(kM1), (Matrix{1, 4, 7, 2, 5, 8, 3, 6, 9}));
  EXPECT_EQ(half(kM1 + 18), 0x1234);
  EXPECT_EQ(translation(kM1), (V3{4, 5, 6}));
}

TEST_F(Geometry, MatrixStackHoldsTwentyEntries) {
  // The depth lives in game memory and counts bytes, 32 per entry. The test starts it at 0 so that
  // twenty pushes end at 640.
  set_word(kStackDepth, 0);
  for (std::uint32_t k = 1; k <= 21; ++k) {
    set_c(TRX, k);
    set_c(R33, 0xFFFF8000);
    call(k_PushMatrix);
  }
  EXPECT_EQ(sword(kStackDepth), 640);
  set_c(TRX, 99);
  // Popping takes away 32 bytes and reloads the registers from the entry there: 20 from the last
  // push that was stored, not the 99 just loaded.
  call(k_PopMatrix);
  EXPECT_EQ(c(TRX), 20u);  // the twenty-first push was ignored
  EXPECT_EQ(c(R33), 0xFFFF8000u);
  EXPECT_EQ(sword(kStackDepth), 608);
  set_word(kStackDepth, 0);
  // A pop at depth 0 must change neither the registers nor the depth; otherwise the depth would go
  // negative and later pushes would write below the stack.
  call(k_PopMatrix);
  EXPECT_EQ(c(TRX), 20u);
  EXPECT_EQ(sword(kStackDepth), 0);
}

TEST_F(Geometry, TranslationMatrix) {
  set_vector(kV, -1, 2, 0x7FFFFFFF);
  call(k_TransMatrix, {kM1, kV});
  EXPECT_EQ(translation(kM1), (V3{-1, 2, 0x7FFFFFFF}));
}

TEST_F(Geometry, ProjectionWithTheDefaults) {
  call(k_InitGeom);
  EXPECT_EQ(c(ZSF3), 341u);
  EXPECT_EQ(c(ZSF4), 256u);
  EXPECT_EQ(c(H), 1000u);
  EXPECT_EQ(c(DQA), std::uint32_t(-4194));
  EXPECT_EQ(c(DQB), 0x1400000u);
  call(k_SetGeomOffset, {160, 120});
  set_matrix(kM1, kIdentity, {0, 0, 1000});
  call(k_qel_gte_SetRotMatrix, {kM1});
  call(k_qel_gte_SetTransMatrix, {kM1});
  set_svector(kW, 0, 0, 0);
  // Depth 1000 with H 1000 gives a ratio of 1, so the origin lands on the screen offset, and the
  // answer is the depth over 4, 250. The default cue line is below 0 at this depth: the cue clamps
  // to 0 and FLAG bit 12 (0x1000) records it.
  EXPECT_EQ(call(k_RotTransPers, {kW, kS, kCue, kFlag}), 250u);
  EXPECT_EQ(word(kS), 160u | 120u << 16);
  EXPECT_EQ(word(kCue), 0u);
  EXPECT_EQ(word(kFlag), 0x1000u);
  // A vertex at depth 0 overflows the division.
  set_svector(kW, 0, 0, -1000);
  EXPECT_EQ(call(k_RotTransPers, {kW, kS, kCue, kFlag}), 0u);
  // Bit 17 reports the division overflow and bit 31 is the error summary; the mask leaves out
  // other bits that this vertex may set.
  EXPECT_EQ(word(kFlag) & 0x80020000, 0x80020000u);
}

TEST_F(Geometry, ScreenSettings) {
  call(k_SetGeomOffset, {std::uint32_t(-5), 7});
  call(k_ReadGeomOffset, {kOut, kOut + 4});
  EXPECT_EQ(sword(kOut), -5);
  EXPECT_EQ(sword(kOut + 4), 7);
  call(k_SetGeomScreen, {0x18000});
  // H keeps 16 bits, so 0x18000 becomes 0x8000, and the register reads back with its sign extended
  // even though projection uses it unsigned.
  EXPECT_EQ(c(H), 0xFFFF8000u);
}

TEST_F(Geometry, NormalClipOfValues) {
  // Each argument packs X in the low half and Y in the high half. The points (0, 0), (10, 0) and
  // (0, 10) give 10 · 10 = 100, and swapping two of them negates it.
  EXPECT_EQ(call(k_NormalClip, {0, 10, 10u << 16}), 100u);
  EXPECT_EQ(call(k_NormalClip, {0, 10u << 16, 10}), std::uint32_t(-100));
}

TEST_F(Geometry, LongVectorsKeep32Bits) {
  set_matrix(kM1, kIdentity);
  set_vector(kV, 100000, -100000, 5);
  // These values do not fit the coprocessor's 16-bit vector inputs, so the routine splits each
  // into a high part in units of 32768 and a signed remainder.
  call(k_ApplyMatrixLV, {kM1, kV, kOut});
  EXPECT_EQ(vector(kOut), (V3{100000, -100000, 5}));
  set_vector(kV, -1, 0x40000, 0);
  // This routine takes no matrix: it works with the rotation that the call to ApplyMatrixLV just
  // loaded.
  call(k_rotate_long_vector, {kV, kOut});
  EXPECT_EQ(vector(kOut), (V3{-1, 0x40000, 0}));
  EXPECT_EQ(d(IR1), 0xFFFFFFFFu);  // the low part of -1 is -1, its high part 0
  EXPECT_EQ(d(IR2), 0u);           // 0x40000 splits into 8 and 0
  set_matrix(kM1, {2048, 0, 0, 0, -4096, 0, 0, 0, 4096});
  set_vector(kV, 0x3FFFFFFF, 77777, -123456789);
  call(k_ApplyMatrixLV, {kM1, kV, kOut});
  // For X, 0x3FFFFFFF splits into 0x7FFF and 0x7FFF. Halved, the high part gives 536854528 and the
  // low part 16383, which add up to 0x1FFFFFFF with no bit lost.
  EXPECT_EQ(vector(kOut), (V3{0x1FFFFFFF, -77777, -123456789}));
}

TEST_F(Geometry, RotationsOfShortVectors) {
  set_matrix(kM1, {0, -4096, 0, 4096, 0, 0, 0, 0, 4096}, {1, 2, 3});
  call(k_qel_gte_SetRotMatrix, {kM1});
  call(k_qel_gte_SetTransMatrix, {kM1});
  set_svector(kW, 10, 20, -5);
  call(k_RotTrans, {kW, kOut, kFlag});
  // The quarter turn sends (10, 20, -5) to (-20, 10, -5); adding the translation (1, 2, 3) gives
  // (-19, 12, -2).
  EXPECT_EQ(vector(kOut), (V3{-19, 12, -2}));
  EXPECT_EQ(word(kFlag), 0u);
  set_svector(kW, 0, 0, -8);
  // The output's last word is prefilled so that the check of its upper half proves a write: -8 + 3
  // = -5 is stored as a word, leaving -1 there.
  set_word(kOut + 4, 0x12345678);
  call(k_RotTransSV, {kW, kOut, kFlag});
  EXPECT_EQ(half(kOut + 4), -5);
  EXPECT_EQ(half(kOut + 6), -1);  // pad takes IR3's sign
  // This one rotates without translating, so Z stays -8 under the same registers that gave -5
  // above.
  call(k_libgte_rotate_svector, {kW, kOut});
  EXPECT_EQ(vector(kOut), (V3{0, 0, -8}));
  set_matrix(kM2, {4096, 0, 0, 0, 4096, 0, 0, 0, 2048});
  set_svector(kW, 3, 4, 10);
  call(k_ApplyMatrix, {kM2, kW, kOut});
  EXPECT_EQ(vector(kOut), (V3{3, 4, 5}));
  EXPECT_EQ(c(R33), 2048u);  // RT stays loaded with the matrix
}

// Fixture for the four-vertex routines. It loads the default projection and places the origin at
// depth 1000, where one unit of X or Y is one pixel. The screen outputs start as 0xAAAAAAAA, which
// exposes any result that was not written.
class Quads : public Geometry {
 public:
  void SetUp() override {
    Geometry::SetUp();
    call(k_InitGeom);
    set_matrix(kM1, kIdentity, {0, 0, 1000});
    call(k_qel_gte_SetRotMatrix, {kM1});
    call(k_qel_gte_SetTransMatrix, {kM1});
    for (unsigned i = 0; i < 4; ++i) set_word(kS + 4 * i, 0xAAAAAAAA);
  }
  // Four vertices of 8 bytes fill kV up to the start of kW, so the tests here keep kW free of
  // other operands.
  std::uint32_t vertex(unsigned i) { return kV + 8 * i; }
  // Passes the argument list that RotAverage4 and RotTransPers4 share: four vertices, four screen
  // outputs, the cue and the flag.
  std::uint32_t quad(Routine r) {
    return call(
        r, {vertex(0), vertex(1), vertex(2), vertex(3), kS, kS + 4, kS + 8, kS + 12, kCue, kFlag});
  }
};

TEST_F(Quads, AverageOfFourEqualDepths) {
  for (unsigned i = 0; i < 4; ++i) set_svector(vertex(i), std::int16_t(i), 0, 0);
  EXPECT_EQ(quad(k_RotAverage4), 250u);
  EXPECT_EQ(word(kS + 12), 3u);
  EXPECT_EQ(word(kFlag), 0x1000u);
  // With all four depths equal, the average and the last vertex's depth agree, so both routines
  // answer 1000 / 4 = 250.
  EXPECT_EQ(quad(k_RotTransPers4), 250u);
}

TEST_F(Quads, FlagIsTheUnionOfBothProjections) {
  set_svector(vertex(0), 0, 0, 0);
  set_svector(vertex(1), 0, 0, 0);
  set_svector(vertex(2), 0, 0, 0);
  set_svector(vertex(3), 0x7FFF, 0, 0);  // X far off the screen
  quad(k_RotTransPers4);
  // Vertex 3 is projected by itself after the first three. Its X clamps to 0x3FF and sets bit 14
  // (0x4000), which raises summary bit 31; 0x1000 is the clamped cue.
  EXPECT_EQ(word(kFlag), 0x80005000u);
  EXPECT_EQ(word(kS + 12) & 0xFFFF, 0x3FFu);
  set_svector(vertex(3), 0, 0, 0);
  // Now the overflow is in the first three vertices. The second projection resets FLAG, so bit 13
  // (0x2000) survives only because the routine keeps the first value and combines the two.
  set_svector(vertex(1), 0, 0x7FFF, 0);
  quad(k_RotTransPers4);
  EXPECT_EQ(word(kFlag), 0x80003000u);
}

TEST_F(Quads, ProjectQuadLinksEveryCoordinate) {
  // The words at 0x70000000 and 0x70300000 count up by one per stored coordinate, so both have to
  // start at 0 for the serials and record counts below to hold.
  set_word(0x70000018, 1);
  set_word(0x70000000, 0);
  set_word(0x70300000, 0);
  for (unsigned i = 0; i < 4; ++i) set_svector(vertex(i), std::int16_t(10 * i), 0, 0);
  const std::uint32_t flags = call(k_project_quad, {vertex(0), vertex(1), vertex(2), vertex(3), kS,
                                                    kS + 4, kS + 8, kS + 12, kCue});
  EXPECT_EQ(flags, 0x1000u);
  EXPECT_EQ(word(0x70000000), 4u);
  EXPECT_EQ(word(0x70300000), 4u);
  for (unsigned i = 0; i < 4; ++i) {
    // A record is 16 bytes: the low 24 bits of the coordinate's address, the coordinate, the
    // record count and the serial. The first three vertices are projected together, so their
    // stores already see a count of 3; the fourth sees 4.
    const std::uint32_t link = 0x70300010 + 16 * i;
    EXPECT_EQ(word(link), (kS + 4 * i) & 0xFFFFFF);
    EXPECT_EQ(word(link + 4), 10 * i);
    EXPECT_EQ(word(link + 8), i < 3 ? 3u : 4u);  // the record count at the store
    EXPECT_EQ(word(link + 12), i + 1);           // the serial of the stored coordinate
  }
}

TEST_F(Quads, FrontQuadStopsAtABackFace) {
  const std::uint32_t otz = 0x80040300;
  // These marks, with the 0xAAAAAAAA from the set-up, show that a rejected quad leaves depth, cue
  // and screen outputs alone.
  set_word(otz, 0x5555), set_word(kCue, 0x6666);
  // Counter-clockwise on screen: back-facing, winding below 0.
  set_svector(vertex(0), 0, 0, 0), set_svector(vertex(1), 0, 10, 0);
  set_svector(vertex(2), 10, 0, 0), set_svector(vertex(3), 10, 10, 0);
  auto front = [&] {
    return std::int32_t(
        call(k_libgte_project_front_quad, {vertex(0), vertex(1), vertex(2), vertex(3), kS, kS + 4,
                                           kS + 8, kS + 12, kCue, otz, kFlag}));
  };
  // The first three points are (0, 0), (0, 10) and (10, 0), so the winding is 0 · 0 - 10 · 10 =
  // -100. The flag is still written on this early return, since the check below finds it filled
  // in.
  EXPECT_EQ(front(), -100);
  EXPECT_EQ(word(kFlag), 0x1000u);
  EXPECT_EQ(word(kS), 0xAAAAAAAAu);
  EXPECT_EQ(word(otz), 0x5555u);
  EXPECT_EQ(word(kCue), 0x6666u);
  // Swapping vertices 1 and 2 reverses the winding, so the same quad now passes and all outputs
  // are written.
  set_svector(vertex(1), 10, 0, 0), set_svector(vertex(2), 0, 10, 0);
  EXPECT_EQ(front(), 100);
  EXPECT_EQ(word(kS + 4), 10u);
  EXPECT_EQ(word(kS + 12), 10u | 10u << 16);
  EXPECT_EQ(word(otz), 250u);
  EXPECT_EQ(word(kCue), 0u);
}

TEST_F(Geometry, ThreeVertexProjection) {
  call(k_InitGeom);
  set_matrix(kM1, kIdentity, {0, 0, 500});
  call(k_qel_gte_SetRotMatrix, {kM1});
  call(k_qel_gte_SetTransMatrix, {kM1});
  // The translation adds 500 to each Z, giving depths 1000, 2000 and 20000. At 2000 the point (3,
  // 4) comes to (1.5, 2), and the fraction is dropped.
  set_svector(kV, 1, 2, 500), set_svector(kV + 8, 3, 4, 1500), set_svector(kV + 16, 0, 0, 19500);
  const std::uint32_t r =
      call(k_RotTransPers3, {kV, kV + 8, kV + 16, kS, kS + 4, kS + 8, kCue, kFlag});
  EXPECT_EQ(r, 5000u);                     // the last vertex's depth 20000, / 4
  EXPECT_EQ(word(kS), 1u | 2u << 16);      // depth 1000: one pixel per unit
  EXPECT_EQ(word(kS + 4), 1u | 2u << 16);  // depth 2000: half
  EXPECT_EQ(word(kS + 8), 0u);
  // The cue comes from the last vertex alone: the same as projecting it by itself.
  const std::uint32_t cue = word(kCue);
  EXPECT_GT(cue, 0u);
  EXPECT_LT(cue, 4096u);
  set_word(kCue, 0);
  call(k_RotTransPers, {kV + 16, kS, kCue, kFlag});
  EXPECT_EQ(word(kCue), cue);
}

TEST_F(Geometry, FogLine) {
  set_c(DQA, 11), set_c(DQB, 22);
  // The range 550 - 500 = 50 is below the minimum of 100, so both registers must keep the markers
  // 11 and 22.
  call(k_SetFogNearFar, {500, 550, 1000});
  EXPECT_EQ(c(DQA), 11u);
  EXPECT_EQ(c(DQB), 22u);
  call(k_SetFogNearFar, {1000, 2000, 1000});
  // First d = -(1000 · 2000) / 1000 = -2000, then DQA = -2000 · 256 / 1000 = -512. DQB is 2000 ·
  // 4096 / 1000 = 8192, times 4096.
  EXPECT_EQ(c(DQA), std::uint32_t(-512));
  EXPECT_EQ(c(DQB), 0x2000000u);
  call(k_SetFogNearFar, {1000, 2000, 0});  // the console's division by zero
  // On the console, dividing a negative number by zero yields 1 and does not trap.
  EXPECT_EQ(c(DQA), 1u);
  call(k_SetFogNearFar, {1000, 1100, 1});  // d · 256 = -2816000 saturates DQA
  EXPECT_EQ(c(DQA), 0xFFFF8000u);
}

TEST_F(Geometry, FogLineCuesFromNearToFar) {
  call(k_SetFogNearFar, {1000, 2000, 1000});
  set_matrix(kM1, kIdentity, {0, 0, 0});
  call(k_qel_gte_SetRotMatrix, {kM1});
  call(k_qel_gte_SetTransMatrix, {kM1});
  // The fog line was computed for a screen distance of 1000, so H has to hold the same value for
  // the cue to reach its ends at near and far.
  set_c(H, 1000);
  set_svector(kW, 0, 0, 1000);
  call(k_RotTransPers, {kW, kS, kCue, kFlag});
  // At the near depth H over Z is 0x10000, and -512 · 0x10000 + 0x2000000 = 0. At the far depth
  // the ratio is 0x8000, which leaves 0x1000000, or 4096 after the shift by 12.
  EXPECT_EQ(word(kCue), 0u);
  set_svector(kW, 0, 0, 2000);
  call(k_RotTransPers, {kW, kS, kCue, kFlag});
  EXPECT_EQ(word(kCue), 4096u);
}

TEST_F(Geometry, NormalColours) {
  set_matrix(kM1, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  call(k_SetLightMatrix, {kM1});
  call(k_SetColorMatrix, {kM1});
  call(k_qel_gte_SetBackColor, {128, 128, 128});
  // The top byte of RGBC is the drawing command code and has to come through into the output
  // colour. With no light, 0x80 in each channel is the back colour alone.
  set_d(RGBC, 0x2C000000);
  set_svector(kW, 4096, 0, 0);
  call(k_NormalColor, {kW, kOut});
  EXPECT_EQ(word(kOut), 0x2C808080u);
  set_word(kV, 0x308000FF);  // base colour (255, 0, 128) with code 0x30
  call(k_NormalColorCol, {kW, kV, kOut});
  // Half brightness on (255, 0, 128) gives 127, 0 and 64, which packs to 0x40007F under the code
  // 0x30. This variant takes its code from the colour argument.
  EXPECT_EQ(word(kOut), 0x3040007Fu);
  // Three normals, lit by one light along x with a white light colour.
  set_matrix(kM1, {4096, 0, 0, 0, 0, 0, 0, 0, 0});
  call(k_SetLightMatrix, {kM1});
  // The light colour is 0.5 in each channel, so normals of 1.0, 0.5 and -1.0 along X give 128, 64
  // and a clamped 0.
  set_matrix(kM2, {2048, 0, 0, 2048, 0, 0, 2048, 0, 0});
  call(k_SetColorMatrix, {kM2});
  call(k_qel_gte_SetBackColor, {0, 0, 0});
  set_d(RGBC, 0);
  set_svector(kW, 4096, 0, 0), set_svector(kW + 8, 2048, 0, 0), set_svector(kW + 16, -4096, 0, 0);
  call(k_NormalColor3, {kW, kW + 8, kW + 16, kOut, kOut + 4, kOut + 8});
  EXPECT_EQ(word(kOut), 0x808080u);
  EXPECT_EQ(word(kOut + 4), 0x404040u);
  EXPECT_EQ(word(kOut + 8), 0u);  // lm clamps the negative light to 0
  set_word(kV, 0x10FF00FF);
  call(k_NormalColorCol3, {kW, kW + 8, kW + 16, kV, kOut, kOut + 4, kOut + 8});
  EXPECT_EQ(word(kOut), 0x107F007Fu);
  EXPECT_EQ(word(kOut + 4), 0x103F003Fu);
  EXPECT_EQ(word(kOut + 8), 0x10000000u);
  call(k_SetFarColor, {1, 2, 255});
  // The far colour registers hold 4 fraction bits, so 1 becomes 16 and 255 becomes 4080.
  EXPECT_EQ(c(RFC), 16u);
  EXPECT_EQ(c(BFC), 4080u);
}

TEST_F(Geometry, SquaresAndRoots) {
  set_vector(kV, 3, -4, 0x10005);
  call(k_Square0, {kV, kOut});
  // The inputs pass through 16-bit registers, so 0x10005 counts as 5 and squares to 25.
  EXPECT_EQ(vector(kOut), (V3{9, 16, 25}));
  EXPECT_EQ(call(k_SquareRoot0, {0}), 0u);
  EXPECT_EQ(d(LZCR), 32u);
  // The leading-bit counter counts ones for a negative value, so -1 also gives 32 and takes the
  // same path to 0 as the input zero.
  EXPECT_EQ(call(k_SquareRoot0, {0xFFFFFFFF}), 0u);
  EXPECT_EQ(d(LZCR), 32u);
  EXPECT_EQ(call(k_SquareRoot0, {65536}), 256u);
  EXPECT_EQ(d(LZCR), 15u);
  for (std::uint32_t square : {1u, 16u, 0x40000000u}) {  // the table's own entry 0
    EXPECT_EQ(call(k_SquareRoot0, {square}), std::uint32_t(std::sqrt(square)));
  }
  for (std::uint32_t root : {10u, 100u, 1000u, 40000u}) {
    // The table is indexed by the top bits of the square alone, so the error grows with the root
    // and the tolerance must too: 40000 may be off by about 157.
    EXPECT_NEAR(double(call(k_SquareRoot0, {root * root})), root, root / 256.0 + 1);
  }
}

TEST_F(Geometry, Normalisation) {
  set_vector(kV, 0, 0, 0);
  call(k_VectorNormal, {kV, kOut});
  EXPECT_EQ(vector(kOut), (V3{0, 0, 0}));
  EXPECT_EQ(d(LZCR), 32u);
  set_vector(kV, 4096, 0, 0);
  call(k_VectorNormal, {kV, kOut});
  EXPECT_EQ(vector(kOut), (V3{4096, 0, 0}));
  set_vector(kV, 300, -400, 0);
  call(k_VectorNormal, {kV, kOut});
  const V3 r = vector(kOut);
  // The length is 500, so the exact values are 0.6 · 4096 = 2457.6 and -0.8 · 4096 = -3276.8;
  // table rounding accounts for the margin of 8.
  EXPECT_NEAR(r[0], 2458, 8);
  EXPECT_NEAR(r[1], -3277, 8);
  // The fill marks the halfword after Z; the short form writes three halfwords and must stop
  // before it.
  set_word(kOut + 4, 0x77777777);
  call(k_VectorNormalS, {kV, kOut});
  EXPECT_EQ(half(kOut), std::int16_t(r[0]));
  EXPECT_EQ(half(kOut + 2), std::int16_t(r[1]));
  EXPECT_EQ(half(kOut + 6), 0x7777);  // pad untouched
  set_vector(kV, 300, -400, 0);
  // The in-place form has the vector as both input and output, so its components must all be read
  // before the results go back.
  call(k_normalize_vector, {kV});
  EXPECT_EQ(vector(kV), r);
}

TEST_F(Geometry, CrossProductsLeaveTheRotation) {
  set_matrix(kM1, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  call(k_qel_gte_SetRotMatrix, {kM1});
  set_vector(kV, 4096, 0, 0);
  set_vector(kW, 0, 4096, 0);
  call(k_OuterProduct0, {kV, kW, kOut});
  // The plain form keeps the full product 4096 · 4096; the 12 form shifts it right by 12, so two
  // unit vectors give a unit vector.
  EXPECT_EQ(vector(kOut), (V3{0, 0, 16777216}));
  call(k_OuterProduct12, {kV, kW, kOut});
  EXPECT_EQ(vector(kOut), (V3{0, 0, 4096}));
  // The coprocessor takes one operand of a cross product from the rotation's diagonal. The routine
  // therefore overwrites R11, R22 and R33 and has to put them back; these checks catch a missing
  // restore.
  EXPECT_EQ(c(R11R12), 0x00020001u);
  EXPECT_EQ(c(R22R23), 0x00060005u);
  EXPECT_EQ(c(R33), 9u);
  set_vector(kV, 2, 3, 4), set_vector(kW, 5, 6, 7);
  call(k_OuterProduct0, {kV, kW, kOut});
  EXPECT_EQ(vector(kOut), (V3{3 * 7 - 4 * 6, 4 * 5 - 2 * 7, 2 * 6 - 3 * 5}));
}

TEST_F(Geometry, Arctangent) {
  auto atan2 = [&](std::int32_t y, std::int32_t x) {
    return std::int32_t(call(k_ratan2, {std::uint32_t(y), std::uint32_t(x)}));
  };
  EXPECT_EQ(atan2(0, 0), 0);
  EXPECT_EQ(atan2(0, -5), 2048);
  EXPECT_EQ(atan2(5, 0), 1024);
  EXPECT_EQ(atan2(-5, 0), -1024);
  // Equal sides count as steep, so the answer comes from 1024 minus the table's entry 1024, at
  // byte 2048, and not from the entry itself.
  EXPECT_EQ(atan2(3, 3), 1024 - half(kArctangent + 2048));
  EXPECT_EQ(atan2(1, 0), 1024);
  EXPECT_EQ(atan2(0, -1), 2048);
  EXPECT_EQ(atan2(-1, 0), -1024);
  EXPECT_EQ(atan2(1000, 1732), half(kArctangent + 2 * (1000 * 1024 / 1732)));
  // From 2^21 on, shifting the smaller side left by 10 would overflow, so the larger is shifted
  // right instead: 3000000 / 4882 = 614. Negative X then mirrors the angle about 1024, and
  // negative Y negates it.
  EXPECT_EQ(atan2(-3000000, -5000000),
            -(2048 - half(kArctangent + 2 * (3000000 / (5000000 >> 10)))));
  // Out of the documented range: answers without stopping the game.
  EXPECT_TRUE(qel_testkit::call_test(module, kEntryCall, k_ratan2, kArguments));
  // The magnitude of 0x80000000 does not fit 32 signed bits, so no angle is compared here, just
  // that the call comes back.
  set_word(kArguments, 0x80000000), set_word(kArguments + 4, 0);
  EXPECT_TRUE(qel_testkit::call_test(module, kEntryCall, k_ratan2, kArguments));
}

TEST_F(Geometry, AbsoluteValue) {
  EXPECT_EQ(call(k_abs, {std::uint32_t(-5)}), 5u);
  // Negating the smallest 32-bit value wraps to itself, so this one input stays negative.
  EXPECT_EQ(call(k_abs, {0x80000000}), 0x80000000u);
  EXPECT_EQ(call(k_abs, {7}), 7u);
}

// Random inputs against the routines' formulas, with the coprocessor steps run on the host model.
using Rng = std::mt19937;
// Tests that run several routines per round use a quarter of this. Each test seeds its own
// generator with a fixed number, so a failing case comes back on every run.
constexpr int kCases = 100000;

// Draws a bit width first and then a number of at most that width, so small values come up as
// often as large ones; width 3 gives -7 to 7. With 32 bits the result may wrap, while 31 keeps the
// magnitude below 2^31, which callers that take std::abs need.
std::int32_t spread(Rng& rng, int bits) {
  const int width = int(rng() % unsigned(bits + 1));
  const std::int64_t magnitude = std::int64_t(rng() & ((std::uint64_t(1) << width) - 1));
  return std::int32_t((rng() & 1) ? -magnitude : magnitude);
}
std::int16_t spread16(Rng& rng) { return std::int16_t(spread(rng, 16)); }

Matrix random_matrix(Rng& rng) {
  Matrix m;
  for (auto& e : m) e = spread16(rng);
  return m;
}

struct SinCosPair {
  std::int32_t s, c;
};
// Mirrors the routines' table lookup: the magnitude picks the entry and a negative angle negates
// the sine. For example, -1024 reads entry 1024 and gives sine -4096, cosine 0. Negating as
// unsigned keeps the smallest integer defined, and the mask drops whole turns.
SinCosPair host_sin_cos(std::int32_t a) {
  const unsigned i = (a < 0 ? 0u - std::uint32_t(a) : std::uint32_t(a)) & 0xFFF;
  return {a < 0 ? -GteModule::sine(i) : GteModule::sine(i), GteModule::cosine(i)};
}

// The coprocessor's MVMVA on the host model: rotation m (packed), vector (x, y, z) in V0 or IR.
GteState model_with_rotation(const Matrix& m) {
  GteState st;
  for (unsigned i = 0; i < 4; ++i) {
    // Control registers follow the 32 data registers, and the first four hold two elements each,
    // the earlier one in the low half. The ninth has a register to itself, sign extended.
    st.regs[32 + i] = std::uint16_t(m[2 * i]) | std::uint32_t(std::uint16_t(m[2 * i + 1])) << 16;
  }
  st.regs[32 + 4] = std::uint32_t(std::int32_t(m[8]));
  return st;
}

TEST_F(Geometry, RotationBuildersFollowTheirFormulas) {
  Rng rng(1);
  for (int k = 0; k < kCases / 4; ++k) {
    const std::int16_t ax = spread16(rng), ay = spread16(rng), az = spread16(rng);
    set_angles(ax, ay, az);
    const auto [sx, cx] = host_sin_cos(ax);
    const auto [sy, cy] = host_sin_cos(ay);
    const auto [sz, cz] = host_sin_cos(az);
    call(k_RotMatrix, {kV, kM1});
    // Each product is cut to 12 fraction bits before it enters the next. The nesting of the shifts
    // is part of the expected result, and regrouping the factors would change low bits.
    const Matrix zyx = {std::int16_t((cz * cy) >> 12),
                        std::int16_t(((cz * ((sy * sx) >> 12)) >> 12) - ((cx * sz) >> 12)),
                        std::int16_t(((cz * ((cx * sy) >> 12)) >> 12) + ((sz * sx) >> 12)),
                        std::int16_t((cy * sz) >> 12),
                        std::int16_t(((cz * cx) >> 12) + ((((sy * sx) >> 12) * sz) >> 12)),
                        std::int16_t(((((cx * sy) >> 12) * sz) >> 12) - ((cz * sx) >> 12)),
                        std::int16_t(-sy),
                        std::int16_t((cy * sx) >> 12),
                        std::int16_t((cy * cx) >> 12)};
    ASSERT_EQ(matrix(kM1), zyx) << ax << " " << ay << " " << az;
    call(k_RotMatrixYXZ, {kV, kM1});
    const Matrix yxz = {std::int16_t(((cz * cy) >> 12) + ((sz * ((sx * sy) >> 12)) >> 12)),
                        std::int16_t(((((sx * sy) >> 12) * cz) >> 12) - ((sz * cy) >> 12)),
                        std::int16_t((cx * sy) >> 12),
                        std::int16_t((cx * sz) >> 12),
                        std::int16_t((cx * cz) >> 12),
                        std::int16_t(-sx),
                        std::int16_t(((((sx * cy) >> 12) * sz) >> 12) - ((cz * sy) >> 12)),
                        std::int16_t(((sz * sy) >> 12) + ((cz * ((sx * cy) >> 12)) >> 12)),
                        std::int16_t((cx * cy) >> 12)};
    ASSERT_EQ(matrix(kM1), yxz) << ax << " " << ay << " " << az;
    // One axis on a random matrix: rows A, B and the sine's sign per axis.
    const Matrix m = random_matrix(rng);
    const std::int32_t angle = spread(rng, 32);
    const auto [s, c] = host_sin_cos(angle);
    // One formula serves all three axes: the pair of rows it mixes and the sign of the sine are
    // what differ, with Y taking the sine negated.
    const struct {
      Routine routine;
      unsigned a, b;
      std::int32_t s;
    } axes[] = {{k_RotMatrixX, 1, 2, s}, {k_RotMatrixY, 0, 2, -s}, {k_RotMatrixZ, 0, 1, s}};
    for (const auto& axis : axes) {
      set_matrix(kM1, m);
      call(axis.routine, {std::uint32_t(angle), kM1});
      Matrix want = m;
      for (unsigned j = 0; j < 3; ++j) {
        const std::int32_t a = m[3 * axis.a + j], b = m[3 * axis.b + j];
        // Both products are summed before the single shift, so there is one truncation per
        // element, unlike in the builders above.
        want[3 * axis.a + j] = std::int16_t((c * a - axis.s * b) >> 12);
        want[3 * axis.b + j] = std::int16_t((c * b + axis.s * a) >> 12);
      }
      ASSERT_EQ(matrix(kM1), want) << angle;
    }
  }
}

TEST_F(Geometry, ProductsFollowTheCoprocessor) {
  Rng rng(2);
  for (int k = 0; k < kCases / 4; ++k) {
    const Matrix a = random_matrix(rng), b = random_matrix(rng);
    const std::array<std::int32_t, 3> ta = {spread(rng, 32), spread(rng, 32), spread(rng, 32)};
    const std::array<std::int32_t, 3> tb = {spread(rng, 32), spread(rng, 32), spread(rng, 32)};
    set_matrix(kM1, a, ta), set_matrix(kM2, b, tb);
    EXPECT_EQ(call(k_CompMatrix, {kM1, kM2, kR}), kR);
    GteState st = model_with_rotation(a);
    Matrix product;
    for (unsigned j = 0; j < 3; ++j) {
      // The model multiplies one column at a time: column j of b goes in as the vector, and the
      // clamped results become column j of the product.
      st.regs[VXY0] = std::uint16_t(b[j]) | std::uint32_t(std::uint16_t(b[3 + j])) << 16;
      st.regs[VZ0] = std::uint32_t(std::int32_t(b[6 + j]));
      reference_execute(st, 0x86012);  // MVMVA RT, V0, no translation, sf 1
      for (unsigned i = 0; i < 3; ++i) product[3 * i + j] = std::int16_t(st.regs[IR1 + i]);
    }
    ASSERT_EQ(matrix(kR), product);
    // The second translation enters by its low 16 bits, with the sign taken from bit 15, as in the
    // hand-worked case with 0x10000.
    st.regs[VXY0] = std::uint16_t(tb[0]) | std::uint32_t(std::uint16_t(tb[1])) << 16;
    st.regs[VZ0] = std::uint32_t(std::int32_t(std::int16_t(tb[2])));
    reference_execute(st, 0x86012);
    for (unsigned i = 0; i < 3; ++i) {
      // The first translation is added outside the coprocessor, so the sum wraps at 32 bits and
      // does not clamp.
      ASSERT_EQ(translation(kR)[i], std::int32_t(std::uint32_t(ta[i]) + st.regs[MAC1 + i]));
    }
    // Each command resets FLAG, so what remains belongs to the last one, the rotated translation;
    // the model has to run it last too.
    ASSERT_EQ(c(FLAG), st.regs[32 + FLAG]);
    // The long-vector rotation: the high parts unshifted, the low parts shifted, summed.
    const std::array<std::int32_t, 3> v = {spread(rng, 31), spread(rng, 31), spread(rng, 31)};
    set_vector(kV, v[0], v[1], v[2]);
    call(k_ApplyMatrixLV, {kM1, kV, kOut});
    GteState lv = model_with_rotation(a);
    std::int32_t hi[3], lo[3], high[3];
    for (unsigned i = 0; i < 3; ++i) {
      // Division rounds toward zero, so the remainder has the sign of v and fits 16 bits: -40000
      // splits into -1 and -7232.
      hi[i] = v[i] / 32768, lo[i] = v[i] - 32768 * hi[i];
      lv.regs[IR1 + i] = std::uint32_t(std::int32_t(std::int16_t(hi[i])));
    }
    reference_execute(lv, 0x1E012);  // MVMVA RT, IR, no translation, sf 0
    for (unsigned i = 0; i < 3; ++i) {
      high[i] = std::int32_t(lv.regs[MAC1 + i]);
      lv.regs[IR1 + i] = std::uint32_t(lo[i]);
    }
    reference_execute(lv, 0x9E012);
    for (unsigned i = 0; i < 3; ++i) {
      // A high part weighs 2^15, but its product was left unshifted and is already 2^12 too large.
      // The factor still owed is 2^3 = 8. Unsigned sums give the wrap at 32 bits.
      ASSERT_EQ(vector(kOut)[i], std::int32_t(lv.regs[MAC1 + i] + 8 * std::uint32_t(high[i])));
    }
  }
}

TEST_F(Geometry, ScalingFollowsItsFormula) {
  Rng rng(3);
  for (int k = 0; k < kCases / 4; ++k) {
    const Matrix m = random_matrix(rng);
    const std::array<std::int32_t, 3> v = {spread(rng, 32), spread(rng, 32), spread(rng, 32)};
    set_vector(kV, v[0], v[1], v[2]);
    for (const bool rows : {false, true}) {
      set_matrix(kM1, m);
      call(rows ? k_ScaleMatrixL : k_ScaleMatrix, {kM1, kV});
      Matrix want;
      for (unsigned e = 0; e < 9; ++e) {
        // Element 5 is in row 1 and column 2, so the row form takes v[1] for it and the column
        // form v[2].
        const std::int32_t factor = v[rows ? e / 3 : e % 3];
        // The product is kept to its low 32 bits before the shift, so large factors wrap.
        // Multiplying as unsigned has the same low bits without signed overflow.
        want[e] = std::int16_t(std::int32_t(std::uint32_t(factor) * std::uint32_t(m[e])) >> 12);
      }
      ASSERT_EQ(matrix(kM1), want);
    }
  }
}

TEST_F(Geometry, RootsNormalsAndAnglesFollowTheirFormulas) {
  Rng rng(4);
  auto leading = [](std::int32_t v) { return reference_leading_count(std::uint32_t(v)); };
  for (int k = 0; k < kCases; ++k) {
    const std::int32_t a = std::abs(spread(rng, 31));
    const std::uint32_t count = leading(a);
    std::uint32_t want = 0;
    if (count < 32) {
      // The count is rounded down to even so that the scaling is a power of four, whose root is a
      // whole shift. The scaled value lies between 64 and 255: 65536 has count 15, e = 14, and
      // becomes 65536 >> 10 = 64.
      const std::uint32_t e = count & ~1u;
      const std::int32_t m = count <= 23 ? a >> (24 - e) : a << (e - 24);
      // Undoes the scaling at half the exponent, then drops the table's 12 fraction bits. For
      // 65536 the entry is 4096, and 4096 << 8 >> 12 = 256.
      want = (std::uint32_t(std::int32_t(root(unsigned(m)))) << ((30 - e) / 2)) >> 12;
    }
    ASSERT_EQ(call(k_SquareRoot0, {std::uint32_t(a)}), want) << a;

    const std::int32_t y = spread(rng, 31), x = spread(rng, 31);
    std::int32_t angle = 0;
    if (x != 0 || y != 0) {
      const std::int32_t p = std::abs(y), q = std::abs(x);
      if (p < q) {
        // Shifting p left by 10 fits 32 bits only below 2^21. Above that q is larger still, so q
        // >> 10 cannot be zero as a divisor.
        angle = arctangent(unsigned(p < (1 << 21) ? (p << 10) / q : p / (q >> 10)));
      } else {
        angle = 1024 - arctangent(unsigned(q < (1 << 21) ? (q << 10) / p : q / (p >> 10)));
      }
      if (x < 0) angle = 2048 - angle;
      if (y < 0) angle = -angle;
    }
    ASSERT_EQ(std::int32_t(call(k_ratan2, {std::uint32_t(y), std::uint32_t(x)})), angle)
        << y << " " << x;

    // Normalisation of components small enough that the squared length stays below 2^31.
    const std::int32_t v[3] = {spread(rng, 14), spread(rng, 14), spread(rng, 14)};
    set_vector(kV, v[0], v[1], v[2]);
    call(k_VectorNormal, {kV, kOut});
    // With 14 bits each component is at most 16383, so the three squares sum to at most 805208067
    // and cannot overflow.
    const std::int32_t sum = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const std::uint32_t c2 = leading(sum), e2 = c2 & ~1u;
    const std::int32_t n =
        c2 <= 23 ? sum >> (24 - e2) : std::int32_t(std::uint32_t(sum) << ((e2 - 24) & 31));
    const std::int64_t scale = inverse_root(unsigned(n));
    // A zero vector has count 32, so the shift works out as -1 and is masked to 31; the components
    // are 0, so the result is 0 whatever the scale.
    const int shift = ((30 - std::int32_t(e2)) >> 1) & 31;
    for (unsigned i = 0; i < 3; ++i) {
      // The product is formed in 64 bits and cut to 32 before the shift, matching a multiply whose
      // high word is ignored.
      ASSERT_EQ(vector(kOut)[i], std::int32_t(scale * v[i]) >> shift)
          << v[0] << " " << v[1] << " " << v[2];
    }
  }
}

TEST_F(Geometry, FogLineFollowsItsFormula) {
  Rng rng(5);
  // Reproduces the console's division, which never traps: by zero it gives 1 or -1 against the
  // dividend's sign, and the smallest integer over -1 gives itself. C++ leaves both cases
  // undefined.
  auto div = [](std::int32_t a, std::int32_t b) {
    if (b == 0) return a < 0 ? 1 : -1;
    if (a == INT32_MIN && b == -1) return a;
    return a / b;
  };
  for (int k = 0; k < kCases; ++k) {
    const std::int32_t near = spread(rng, 17), far = near + spread(rng, 17), h = spread(rng, 16);
    set_c(DQA, 0x1234), set_c(DQB, 0x5678);
    call(k_SetFogNearFar, {std::uint32_t(near), std::uint32_t(far), std::uint32_t(h)});
    const std::int32_t span = std::int32_t(std::uint32_t(far) - std::uint32_t(near));
    // The far distance may come out nearer than the near one; such a negative range also counts as
    // too short and must leave the registers alone.
    if (span < 100) {
      ASSERT_EQ(c(DQA), 0x1234u);
      continue;
    }
    // The product of near and far can pass 32 bits with these ranges, so it is multiplied and
    // negated as unsigned to wrap as in the routine.
    const std::int32_t d = div(std::int32_t(0u - std::uint32_t(near) * std::uint32_t(far)), span);
    const std::int32_t dqa =
        std::clamp(div(std::int32_t(std::uint32_t(d) * 256), h), -0x8000, 0x7FFF);
    ASSERT_EQ(c(DQA), std::uint32_t(dqa)) << near << " " << far << " " << h;
    // DQB divides before it multiplies by 4096 again, so its low 12 bits are zero. Unlike DQA it
    // is not clamped.
    ASSERT_EQ(c(DQB), std::uint32_t(div(std::int32_t(std::uint32_t(far) * 4096), span)) * 4096);
  }
}

}  // namespace
}  // namespace gte_test
