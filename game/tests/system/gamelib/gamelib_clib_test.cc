// The game's C library inside the gamelib test module: copies, fills, strings, the generator
// and a table of formatter cases.
#include "gamelib_fixture.h"
#include "system/global_addresses.h"

namespace gamelib_test {
namespace gamelib_clib_test {
namespace {

// The areas are 0x100 or less apart, so the texts, arguments and output of a test have to stay
// short to keep clear of each other.
constexpr u32 kFormat = 0x80004000;
constexpr u32 kArgs = 0x80004100;
constexpr u32 kOut = 0x80004200;
constexpr u32 kAbc = 0x80004300;
constexpr u32 kAb = 0x80004310;
constexpr u32 kBytes = 0x80004400;
constexpr u32 kSeed = game_globals::system_rand_seed;

class Clib : public Gamelib {
 protected:
  std::vector<u8> bytes(u32 address, u32 count) {
    std::vector<u8> out;
    for (u32 i = 0; i < count; ++i) out.push_back(byte(address + i));
    return out;
  }
};

TEST_F(Clib, SprintfFormatsEachCaseAsTheGameExpects) {
  set_text(kAbc, "abc");
  set_text(kAb, "ab");
  struct Case {
    const char* format;
    std::vector<u32> args;
    const char* expected;
  };
  // Several rows differ from standard C. In "%08.3d" the zero flag still pads although a precision
  // is given. "%*2d" with 1 appends the digit to the width, 1 * 10 + 2 = 12. A negative width
  // argument is ignored instead of aligning left. The h in "%hd" does not narrow the value. An
  // unknown conversion loses its percent sign, prints the rest and takes no argument, so "%f%d"
  // with 9 gives "f9".
  const Case cases[] = {
      {"%5d", {42}, "   42"},
      {"%-5d|", {42}, "42   |"},
      {"%05d", {static_cast<u32>(-42)}, "-0042"},
      {"%+d", {7}, "+7"},
      {"% d", {7}, " 7"},
      {"% +d", {7}, "+7"},
      {"%.3d", {5}, "005"},
      {"%.0d", {0}, "0"},
      {"%5.3d", {7}, "  007"},
      {"%-6.3d|", {static_cast<u32>(-7)}, "-007  |"},
      {"%08.3d", {static_cast<u32>(-7)}, "-0000007"},
      {"%i", {0x80000000}, "-2147483648"},
      {"%u", {0xFFFFFFFF}, "4294967295"},
      {"%x", {255}, "ff"},
      {"%X", {255}, "FF"},
      {"%o", {8}, "10"},
      {"%p", {255}, "ff"},
      {"%+x", {255}, "ff"},
      {"%s", {0}, "(null)"},
      {"%.2s", {kAbc}, "ab"},
      {"%05s", {kAb}, "   ab"},
      {"%-5s|", {kAb}, "ab   |"},
      {"%*d", {4, 7}, "   7"},
      {"%*2d", {1, 7}, "           7"},
      {"%*d|", {static_cast<u32>(-3), 7}, "7|"},
      {"%ld %hd", {0x12345678, 0xFFFF0001}, "305419896 -65535"},
      {"100%%", {}, "100%"},
      {"%f%d", {9}, "f9"},
      {"%c", {0x141}, "A"},
      {"%3c|", {0x41}, "  A|"},
      {"%03c", {0x41}, "00A"},
      {"%#x", {}, "#x"},
      {"%.*d", {5}, "*d"},
      {"%j%k%E", {}, "jkE"},
      {"%02d:%02d:%02d", {1, 2, 30}, "01:02:30"},
      {"%dFPS", {60}, "60FPS"},
      {"", {}, ""},
      {"ab%", {}, "ab"},
      {"ab%-08", {}, "ab"},
  };
  for (const Case& c : cases) {
    set_text(kFormat, c.format);
    // The formatter gets the address of a list of 32-bit words, one for each argument, not the
    // arguments themselves.
    for (std::size_t i = 0; i < c.args.size(); ++i) set(kArgs + 4 * static_cast<u32>(i), c.args[i]);
    for (u32 i = 0; i < 64; ++i) set_byte(kOut + i, 0xAA);
    call(kSprintf, kOut, kFormat, kArgs);
    const std::string expected = c.expected;
    EXPECT_EQ(text(kOut), expected) << c.format;
    // The terminator sits at the expected length, and the byte after it must still hold the fill,
    // so the formatter wrote nothing further.
    EXPECT_EQ(byte(kOut + static_cast<u32>(expected.size()) + 1), 0xAAu) << c.format;
  }
}

TEST_F(Clib, SprintfReadsThroughTheFold) {
  set_text(kFormat, "%s!");
  set_text(kAbc, "abc");
  set(kArgs, 0xA0004300);
  // Addresses starting 0x0, 0x8 and 0xA name the same memory. The output, the argument list and
  // the string pointer inside the list each use a different form from the constants above.
  call(kSprintf, 0x00004200, 0x80004000, 0xA0004100);
  EXPECT_EQ(text(kOut), "abc!");
}

TEST_F(Clib, RandStartsFromZeroWithTheGamesSequence) {
  std::vector<u32> results;
  for (int i = 0; i < 4; ++i) results.push_back(call(kRand));
  // The seed is multiplied and increased first, and the result is bits 16 to 30 of the new seed.
  // From seed 0 that is 12345, whose upper bits are 0, hence the first result.
  EXPECT_EQ(results, (std::vector<u32>{0, 21468, 9988, 22117}));
  EXPECT_EQ(word(kSeed), 0xD6651C2Cu);
  set(kSeed, 0xFFFFFFFF);
  EXPECT_EQ(call(kRand), ((0xFFFFFFFFu * 1103515245u + 12345u) >> 16) & 0x7FFF);
}

TEST_F(Clib, MemcpyCopiesUpwardSoAnOverlapRepeatsTheLeadingBytes) {
  set_bytes(kBytes, {1, 2, 3, 4, 5, 6});
  // Each byte is read after the one before it was written, so the leading 1 travels through all
  // four places.
  EXPECT_EQ(call(kMemcpy, kBytes + 1, kBytes, 4), kBytes + 1);
  EXPECT_EQ(bytes(kBytes, 6), (std::vector<u8>{1, 1, 1, 1, 1, 6}));
  // The count is signed, so -1 copies nothing, just like 0. The source byte is a 6, which would be
  // visible at the start if anything were copied.
  call(kMemcpy, kBytes, kBytes + 5, static_cast<u32>(-1));
  call(kMemcpy, kBytes, kBytes + 5, 0);
  EXPECT_EQ(bytes(kBytes, 6), (std::vector<u8>{1, 1, 1, 1, 1, 6}));
  // Both sides go through the fold.
  call(kMemcpy, 0x00004500, 0xA0004400, 3);
  EXPECT_EQ(bytes(0x80004500, 4), (std::vector<u8>{1, 1, 1, 0}));
}

TEST_F(Clib, MemmoveCopiesInTheDirectionThatKeepsTheSource) {
  struct Case {
    u32 destination;
    u32 source;
    u32 count;
    std::vector<u8> expected;
  };
  // A destination above the source needs the copy to run from the end, one below it from the
  // start; the first two rows would repeat bytes if the direction were wrong.
  const Case cases[] = {
      {kBytes + 1, kBytes, 4, {1, 1, 2, 3, 4, 6}},
      {kBytes, kBytes + 1, 4, {2, 3, 4, 5, 5, 6}},
      {kBytes, kBytes, 6, {1, 2, 3, 4, 5, 6}},
      {kBytes, kBytes + 2, static_cast<u32>(-2), {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    set_bytes(kBytes, {1, 2, 3, 4, 5, 6});
    call(kMemmove, c.destination, c.source, c.count);
    EXPECT_EQ(bytes(kBytes, 6), c.expected);
  }
}

TEST_F(Clib, MemsetWritesZerosAndHasNoValueArgument) {
  set_bytes(kBytes, {1, 2, 3, 4, 5, 6});
  // The second argument is the count. A caller that passes a fill value there, as in standard C,
  // would clear that many bytes instead.
  call(kMemset, kBytes + 1, 3);
  EXPECT_EQ(bytes(kBytes, 6), (std::vector<u8>{1, 0, 0, 0, 5, 6}));
  call(kMemset, kBytes, static_cast<u32>(-4));
  EXPECT_EQ(bytes(kBytes, 6), (std::vector<u8>{1, 0, 0, 0, 5, 6}));
}

TEST_F(Clib, StringsCopyConcatenateAndMeasure) {
  set_text(kAbc, "abc");
  set_text(kAb, "de");
  for (u32 i = 0; i < 16; ++i) set_byte(kOut + i, 0xAA);
  call(kStrcpy, kOut, kAbc);
  EXPECT_EQ(bytes(kOut, 5), (std::vector<u8>{'a', 'b', 'c', 0, 0xAA}));
  call(kStrcat, kOut, kAb);
  // The first character added replaces the old terminator at offset 3, and a new one is written at
  // 5.
  EXPECT_EQ(bytes(kOut, 7), (std::vector<u8>{'a', 'b', 'c', 'd', 'e', 0, 0xAA}));
  EXPECT_EQ(call(kStrlen, kOut), 5u);
  EXPECT_EQ(call(kStrlen, kOut + 5), 0u);
}

}  // namespace
}  // namespace gamelib_clib_test
}  // namespace gamelib_test
