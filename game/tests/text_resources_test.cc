// The game's LZSS unpacker on hand-made streams and on the test kit's packer's output, and the
// decoding of character codes.
#include <random>

#include "mode_fixture.h"

namespace mode_test {
namespace {

// Tests two routines, an unpacker and a character-code decoder, by placing input in the module's
// memory, calling the routine by its address and reading the output back. Streams come from
// stream(), which lets a test declare a size that disagrees with the body, or from the test kit's
// packer. Output areas are often filled with 0xEE first, so a byte written past the expected end
// shows up.
constexpr u32 kSource = 0x80100000;
constexpr u32 kDestination = 0x80140000;
constexpr u32 kSystemResources = 0x80059360;

using TextResources = ModeModule;

// Puts the unpacked size in front of the body as four bytes, lowest first. The size is not checked
// against the body, which the broken-stream test relies on.
Bytes stream(u32 size, std::initializer_list<std::uint8_t> body) {
  Bytes out{static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
            static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)};
  out.insert(out.end(), body);
  return out;
}

// A flag byte governs the next eight items, lowest bit first: clear means a literal, set a
// two-byte reference. The reference's second byte holds the distance's top four bits in its low
// half and the length less 3 in its high half, so 01 F0 is distance 1, length 18.
TEST_F(TextResources, TheUnpackerFollowsTheFormat) {
  struct Case {
    const char* name;
    Bytes packed;
    Bytes expected;
  };
  // One literal 0x41 and a copy of 18 at distance 1 make 19. The copy reads bytes it has just
  // written, so it must go byte by byte.
  Bytes run19(19, 0x41);
  run19.insert(run19.end(), {0x42, 0x43, 0x44, 0x45, 0x46, 0x47});
  const Case cases[] = {
      {"eight literals",
       stream(8, {0x00, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48}),
       {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48}},
      {"a run of distance 1",
       stream(25, {0x02, 0x41, 0x01, 0xF0, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47}), run19},
      // 00 01: distance 256, length 3, from the output's own start.
      {"distance 256",
       [] {
         Bytes b = stream(256 + 3 + 7, {});
         for (int g = 0; g < 32; g++) {
           b.push_back(0x00);
           for (int k = 0; k < 8; k++) b.push_back(static_cast<std::uint8_t>(8 * g + k));
         }
         b.insert(b.end(), {0x01, 0x00, 0x01, 1, 2, 3, 4, 5, 6, 7});
         return b;
       }(),
       [] {
         Bytes e;
         for (int i = 0; i < 256; i++) e.push_back(static_cast<std::uint8_t>(i));
         e.insert(e.end(), {0, 1, 2, 1, 2, 3, 4, 5, 6, 7});
         return e;
       }()},
  };
  for (const Case& c : cases) {
    write(kSource, c.packed);
    write(kDestination, Bytes(c.expected.size() + 8, 0xEE));
    call(kUnpackLzss, kSource, kDestination);
    EXPECT_EQ(bytes(kDestination, c.expected.size()), c.expected) << c.name;
    EXPECT_EQ(bytes(kDestination + c.expected.size(), 8), Bytes(8, 0xEE)) << c.name;
  }
}

TEST_F(TextResources, TheLongestDistanceReachesBack4095Bytes) {
  // 4,096 literals, then FF 1F (distance 4095, length 4) and seven literals.
  Bytes expected;
  // Adding i / 256 makes each 256-byte page differ: index 1 gives 5 but index 257 gives 6, so
  // losing the distance's high bits would be noticed.
  for (u32 i = 0; i < 4096; i++) expected.push_back(static_cast<std::uint8_t>(i * 5 + i / 256));
  Bytes packed = stream(4096 + 4 + 7, {});
  for (u32 i = 0; i < 4096; i++) {
    if (i % 8 == 0) packed.push_back(0x00);
    packed.push_back(expected[i]);
  }
  packed.insert(packed.end(), {0x01, 0xFF, 0x1F, 1, 2, 3, 4, 5, 6, 7});
  // The reference starts at output index 4096, and 4096 - 4095 = 1, so it copies indices 1 to 4.
  const Bytes reached(expected.begin() + 1, expected.begin() + 5);
  expected.insert(expected.end(), reached.begin(), reached.end());
  expected.insert(expected.end(), {1, 2, 3, 4, 5, 6, 7});
  write(kSource, packed);
  call(kUnpackLzss, kSource, kDestination);
  EXPECT_EQ(bytes(kDestination, expected.size()), expected);
}

TEST_F(TextResources, AnEmptyBlockAndABrokenStreamWriteNothingPastTheirSize) {
  write(kDestination, Bytes(32, 0xEE));
  write(kSource, stream(0, {0x00, 1, 2, 3, 4, 5, 6, 7, 8}));
  call(kUnpackLzss, kSource, kDestination);
  EXPECT_EQ(bytes(kDestination, 32), Bytes(32, 0xEE));
  // Eight literals and a reference of 18 for a size of 5, then 12: the output stops at it.
  for (u32 size : {5u, 12u}) {
    write(kSource, stream(size, {0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x01, 0x01, 0xF0}));
    call(kUnpackLzss, kSource, kDestination);
    EXPECT_EQ(bytes(kDestination + size, 32 - size), Bytes(32 - size, 0xEE)) << size;
  }
  EXPECT_EQ(bytes(kDestination, 12), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 8}));
}

TEST_F(TextResources, NoOutputGoesBeyondTheSizeOfConsoleRam) {
  // From outside RAM, so the output cannot overwrite its own stream: 8 bytes more than RAM
  // holds, the last 8 marked. The output wraps round RAM once and stops there.
  constexpr u32 kOutsideRam = 0x70D00000;
  constexpr u32 kRam = 0x200000;
  Bytes packed = stream(kRam + 8, {});
  for (u32 k = 0; k < kRam + 8; k++) {
    if (k % 8 == 0) packed.push_back(0x00);
    // The mask keeps ordinary bytes below 0x80, so a marked 0xFF landing on the start of the
    // output could not be mistaken for one.
    packed.push_back(k < kRam ? static_cast<std::uint8_t>(k & 0x7F) : 0xFF);
  }
  write(kOutsideRam, packed);
  call(kUnpackLzss, kOutsideRam, kDestination);
  EXPECT_EQ(bytes(kDestination, 8), (Bytes{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(TextResources, PackedStreamsUnpackToTheirData) {
  std::mt19937 random(7);
  auto noise = [&](std::size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(random());
    return b;
  };
  Bytes text;
  for (int i = 0; i < 300; i++) {
    // The lines repeat every 37, about 841 bytes, well inside the window, hence the quarter-size
    // bound at the end.
    const std::string line = "line " + std::to_string(i % 37) + " of the overlay\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  Bytes far = noise(6000);
  far.insert(far.end(), far.begin(), far.begin() + 3000);  // repeats beyond the window
  const Bytes inputs[] = {{}, {7}, noise(7), Bytes(1000, 0x33), noise(5000), text, far};
  for (const Bytes& data : inputs) {
    const Bytes packed = qel_testkit::lzss::pack(data);
    write(kSource, packed);
    call(kUnpackLzss, kSource, kDestination);
    const u32 size =
        static_cast<u32>(packed[0] | packed[1] << 8 | packed[2] << 16 | packed[3] << 24);
    // Stops the test before size - data.size() below could wrap round to a huge count.
    ASSERT_GE(size, data.size());
    EXPECT_EQ(bytes(kDestination, data.size()), data) << data.size();
    // Only data with nothing to split gets zero bytes after it.
    EXPECT_EQ(bytes(kDestination + data.size(), size - data.size()), Bytes(size - data.size(), 0));
    if (data.size() >= 1000) EXPECT_EQ(size, data.size());
  }
  EXPECT_LT(qel_testkit::lzss::pack(text).size(), text.size() / 4);
}

TEST_F(TextResources, CodesBecomeOneOrTwoBytesAndATerminator) {
  // Two bytes for each code: code 0 has a zero first byte, which is dropped to leave 0x30 alone,
  // while code 1 gives both 0x81 and 0x40.
  const u32 pairs = stage(Bytes{0x00, 0x30, 0x81, 0x40});
  Bytes resources(28 * 4, 0);
  // Entry 27 of the resource table holds the address of the pairs, stored lowest byte first.
  for (int i = 0; i < 4; i++) resources[27 * 4 + i] = static_cast<std::uint8_t>(pairs >> (8 * i));
  set(kSystemResources, stage(resources));
  struct Case {
    Bytes codes;
    Bytes expected;
  };
  const Case cases[] = {
      {{}, {0}},
      {{0, 0}, {0x30, 0}},
      {{1, 0}, {0x81, 0x40, 0}},
      {{0, 0, 1, 0}, {0x30, 0x81, 0x40, 0}},
  };
  for (const Case& c : cases) {
    // With no codes the count passed is 0, so the FF FF placed here must not be decoded and only
    // the terminator is written.
    const u32 codes = stage(c.codes.empty() ? Bytes{0xFF, 0xFF} : c.codes);
    write(kDestination, Bytes(8, 0xEE));
    call(kDecodeCodes, codes, kDestination, static_cast<u32>(c.codes.size() / 2));
    EXPECT_EQ(bytes(kDestination, c.expected.size()), c.expected);
    EXPECT_EQ(byte(kDestination + c.expected.size()), 0xEEu);
  }
}

}  // namespace
}  // namespace mode_test
