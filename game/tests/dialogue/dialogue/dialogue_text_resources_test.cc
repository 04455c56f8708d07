// The game's LZSS unpacker on hand-made streams, on the test kit's packer's output and on
// broken streams; unpacking into a heap block; offset tables; the system text's tables and their
// getters; the decoding of character codes; and the text palettes.
#include <random>

#include "dialogue_fixture.h"

namespace dialogue_test {
namespace {

// Hand-made or packed streams are placed at kSource, the game's unpacker is called on them, and
// the output is read back from kDestination, 0x40000 bytes higher. Many of the tests first fill
// the destination with 0xEE, so a byte that was not written, or one written too far, shows up in
// the comparison. The tests of the getters and of the code decoder need a system text in place
// before their calls, because those entries find their tables through it. The palette test reads
// the emulated GPU's video memory instead of RAM.
constexpr u32 kSource = 0x80100000;
constexpr u32 kDestination = 0x80140000;

using TextResources = DialogueModule;

// Puts the unpacked size in front as four little-endian bytes: 25 becomes 19 00 00 00. The size is
// not compared with the body, so a test can state one that the body does not match.
Bytes stream(u32 size, std::initializer_list<std::uint8_t> body) {
  Bytes out{static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
            static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)};
  out.insert(out.end(), body);
  return out;
}

// A flag byte covers eight items, lowest bit first: 0 is a literal byte, 1 a two-byte reference.
// The reference's first byte and the low nibble of its second give the distance, the high nibble
// plus 3 the length. Flags 02 with 41 and 01 F0 therefore mean one literal, then distance 1 and
// length 15 + 3 = 18.
TEST_F(TextResources, TheUnpackerFollowsTheFormat) {
  struct Case {
    const char* name;
    Bytes packed;
    Bytes expected;
  };
  // One literal and 18 copies of it make the 19 bytes. Six literals use up the remaining flag
  // bits, for 25 bytes in all.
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
         // 32 groups of a zero flag byte and eight literals give the bytes 0 to 255 in order, so a
         // copied byte's value tells where it came from.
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
    put(kSource, c.packed);
    // Eight marked bytes beyond the expected output reveal a copy that runs on too far.
    put(kDestination, Bytes(c.expected.size() + 8, 0xEE));
    call(kUnpackLzss, {kSource, kDestination});
    EXPECT_EQ(bytes(kDestination, c.expected.size()), c.expected) << c.name;
    EXPECT_EQ(bytes(kDestination + c.expected.size(), 8), Bytes(8, 0xEE)) << c.name;
  }
}

TEST_F(TextResources, TheLongestDistanceReachesBack4095Bytes) {
  // 4,096 literals, then FF 1F (distance 4095, length 4) and seven literals.
  Bytes expected;
  // Adding i / 256 makes the 256-byte stretches differ. If the distance lost its high nibble, 255
  // instead of 4095, the copy would start at index 3841 and read 0x14, where index 1 holds 0x05.
  for (u32 i = 0; i < 4096; i++) expected.push_back(static_cast<std::uint8_t>(i * 5 + i / 256));
  Bytes packed = stream(4096 + 4 + 7, {});
  for (u32 i = 0; i < 4096; i++) {
    if (i % 8 == 0) packed.push_back(0x00);
    packed.push_back(expected[i]);
  }
  packed.insert(packed.end(), {0x01, 0xFF, 0x1F, 1, 2, 3, 4, 5, 6, 7});
  // With 4096 bytes written, a distance of 4095 leads back to index 4096 - 4095 = 1, and the
  // length of 4 takes indices 1 to 4.
  const Bytes reached(expected.begin() + 1, expected.begin() + 5);
  expected.insert(expected.end(), reached.begin(), reached.end());
  expected.insert(expected.end(), {1, 2, 3, 4, 5, 6, 7});
  put(kSource, packed);
  call(kUnpackLzss, {kSource, kDestination});
  EXPECT_EQ(bytes(kDestination, expected.size()), expected);
}

TEST_F(TextResources, AnEmptyBlockAndABrokenStreamWriteNothingPastTheirSize) {
  put(kDestination, Bytes(32, 0xEE));
  // The body holds eight literals, but a size of 0 must end the work before the first of them is
  // written.
  put(kSource, stream(0, {0x00, 1, 2, 3, 4, 5, 6, 7, 8}));
  call(kUnpackLzss, {kSource, kDestination});
  EXPECT_EQ(bytes(kDestination, 32), Bytes(32, 0xEE));
  // Eight literals and a reference of 18 for a size of 5, then 12: the output stops at it.
  for (u32 size : {5u, 12u}) {
    put(kSource, stream(size, {0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x01, 0x01, 0xF0}));
    call(kUnpackLzss, {kSource, kDestination});
    EXPECT_EQ(bytes(kDestination + size, 32 - size), Bytes(32 - size, 0xEE)) << size;
  }
  // This is the output for size 12: eight literals, then 4 of the 18 copies of the last byte at
  // distance 1.
  EXPECT_EQ(bytes(kDestination, 12), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 8}));
}

TEST_F(TextResources, NoOutputGoesBeyondTheSizeOfConsoleRam) {
  // From outside RAM, so the output cannot overwrite its own stream: 8 bytes more than RAM
  // holds, the last 8 marked. The output wraps round RAM once and stops there.
  constexpr u32 kOutsideRam = 0x70D00000;
  // 2 MiB, the size of the console's main RAM.
  constexpr u32 kRam = 0x200000;
  Bytes packed = stream(kRam + 8, {});
  for (u32 k = 0; k < kRam + 8; k++) {
    if (k % 8 == 0) packed.push_back(0x00);
    // The first 2 MiB hold values up to 0x7F, so 0xFF can come only from the eight bytes too many.
    // Those would land on kDestination again after a full turn and replace 0 to 7 there.
    packed.push_back(k < kRam ? static_cast<std::uint8_t>(k & 0x7F) : 0xFF);
  }
  put(kOutsideRam, packed);
  call(kUnpackLzss, {kOutsideRam, kDestination});
  EXPECT_EQ(bytes(kDestination, 8), (Bytes{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(TextResources, PackedStreamsUnpackToTheirData) {
  // A fixed seed gives the same noise in every run, so a failure can be repeated.
  std::mt19937 random(7);
  auto noise = [&](std::size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(random());
    return b;
  };
  Bytes text;
  for (int i = 0; i < 300; i++) {
    const std::string line = "line " + std::to_string(i % 37) + " of the overlay\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  Bytes far = noise(6000);
  far.insert(far.end(), far.begin(), far.begin() + 3000);  // repeats beyond the window
  // The set runs from no data and a single byte, through noise that hardly compresses, to long
  // runs and repeated text.
  const Bytes inputs[] = {{}, {7}, noise(7), Bytes(1000, 0x33), noise(5000), text, far};
  for (const Bytes& data : inputs) {
    const Bytes packed = qel_testkit::lzss::pack(data);
    put(kSource, packed);
    call(kUnpackLzss, {kSource, kDestination});
    const u32 size =
        static_cast<u32>(packed[0] | packed[1] << 8 | packed[2] << 16 | packed[3] << 24);
    // The size word may exceed the data's length for short inputs, so the comparison is split into
    // the data and the zeros that follow it.
    ASSERT_GE(size, data.size());
    EXPECT_EQ(bytes(kDestination, data.size()), data) << data.size();
    // Only data with nothing to split gets zero bytes after it.
    EXPECT_EQ(bytes(kDestination + data.size(), size - data.size()), Bytes(size - data.size(), 0));
    if (data.size() >= 1000) {
      EXPECT_EQ(size, data.size());
    }
  }
  // The lines repeat after 37 of them, which is 10 * 22 + 27 * 23 = 841 bytes. That lies well
  // within the reach of 4095, so later lines can be stored as references.
  EXPECT_LT(qel_testkit::lzss::pack(text).size(), text.size() / 4);
}

TEST_F(TextResources, CodesBecomeOneOrTwoBytesAndATerminator) {
  // Two bytes for each code: code 0 has a zero first byte and yields just 0x30, code 1 yields both
  // 0x81 and 0x40.
  const u32 pairs = stage(Bytes{0x00, 0x30, 0x81, 0x40});
  Bytes resources(28 * 4, 0);
  // Entry 27 of the resource pointers is where the decoder looks for the pairs, so their address
  // is written there in little-endian order.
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
    // The empty case still needs an address to pass. Its count is 0, so the FF FF staged there
    // must not be decoded.
    const u32 codes = stage(c.codes.empty() ? Bytes{0xFF, 0xFF} : c.codes);
    put(kDestination, Bytes(8, 0xEE));
    // The count is in 16-bit codes, hence half the number of bytes.
    call(kDecodeCodes, {codes, kDestination, static_cast<u32>(c.codes.size() / 2)});
    EXPECT_EQ(bytes(kDestination, c.expected.size()), c.expected);
    EXPECT_EQ(byte(kDestination + c.expected.size()), 0xEEu);
  }
}

// Streams of random bytes behind small size words: the output never leaves its destination.
TEST_F(TextResources, BrokenStreamsNeverWriteOutsideTheirDestination) {
  std::mt19937 random(44);
  constexpr u32 kGuard = 64;
  for (int round = 0; round < 300; round++) {
    const u32 size = random() % 300;
    Bytes packed = stream(size, {});
    // The body has 0 to 399 bytes whatever the size says, so streams both too short and too long
    // occur. References may also reach back before the start of the output.
    for (u32 i = random() % 400; i > 0; i--) packed.push_back(static_cast<std::uint8_t>(random()));
    put(kSource, packed);
    // The fill covers 64 bytes on either side of the output and is renewed each round, because the
    // size changes.
    put(kDestination - kGuard, Bytes(size + 2 * kGuard, 0xEE));
    call(kUnpackLzss, {kSource, kDestination});
    EXPECT_EQ(bytes(kDestination - kGuard, kGuard), Bytes(kGuard, 0xEE)) << round;
    EXPECT_EQ(bytes(kDestination + size, kGuard), Bytes(kGuard, 0xEE)) << round;
  }
}

TEST_F(TextResources, UnpackingIntoABlockTakesTheClassSetBeforeAndLeavesTheSource) {
  Bytes data;
  for (int i = 0; i < 700; i++) data.push_back(static_cast<std::uint8_t>(i % 23 + i / 100));
  const Bytes packed = qel_testkit::lzss::pack(data);
  const u32 source = stage(packed);
  // The class has to be set before the unpacking call, as the block is allocated inside it.
  call(kSetNextClass, {49});
  const u32 block = call(kUnpackLzssAlloc, {source, 1});
  ASSERT_NE(block, 0u);
  EXPECT_EQ(bytes(block, data.size()), data);
  EXPECT_EQ(block_class(block), 49u);
  EXPECT_GE(block_size(block), data.size());
  EXPECT_GT(block, 0x80100000u) << "placement 1 takes the top of the heap";
  EXPECT_EQ(bytes(source, packed.size()), packed);
  EXPECT_EQ(half(kHeapNextClass), 32) << "the class applies to that allocation only";
}

TEST_F(TextResources, AQuietHeapWithoutRoomGivesNoBlockAndUnpacksNothing) {
  call(kSetQuietFailures, {1});
  // 0x1F0000 is 2,031,616 bytes, nearly the whole RAM, so the heap cannot provide the block.
  const u32 source = stage(stream(0x1F0000, {0x00, 1, 2, 3, 4, 5, 6, 7, 8}));
  // 0x80000000 is physical address 0 seen through the cached segment, where output would land if
  // the failed allocation's 0 were used as a destination.
  put(0x80000000, Bytes(8, 0xEE));
  EXPECT_EQ(call(kUnpackLzssAlloc, {source, 0}), 0u);
  EXPECT_TRUE(used_blocks().empty());
  EXPECT_EQ(bytes(0x80000000, 8), Bytes(8, 0xEE)) << "nothing unpacked to address 0";
}

TEST_F(TextResources, RelocationAddsTheBlockToEachOffsetAndKeepsTheCount) {
  // Count 0 changes nothing; count 2 changes words 1 and 2 only.
  const std::vector<u32> blocks[] = {{0, 8, 12}, {2, 12, 20, 7}};
  for (const auto& words : blocks) {
    Bytes raw;
    for (u32 w : words) {
      for (int i = 0; i < 4; i++) raw.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    }
    const u32 block = stage(raw);
    call(kRelocateOffsetTable, {block});
    for (u32 i = 0; i < words.size(); i++) {
      // For {2, 12, 20, 7} words 1 and 2 gain the block's address, while the count and the 7
      // behind the table stay as they are.
      const bool relocated = i >= 1 && i <= words[0];
      EXPECT_EQ(word(block + 4 * i), words[i] + (relocated ? block : 0)) << i;
    }
  }
}

// A count larger than RAM could hold stops at the end of RAM instead of wrapping round it.
TEST_F(TextResources, ACorruptCountStopsAtTheEndOfRam) {
  // 256 bytes before the end of RAM, which leaves room for the count and 63 entries.
  constexpr u32 kBlock = 0x801FFF00;
  set(kBlock, 0xFFFFFFFF);
  // Zero entries become exactly kBlock once relocated, which makes the first and the last one easy
  // to check.
  for (u32 a = kBlock + 4; a < 0x80200000; a += 4) set(a, 0);
  set(0x80000000, 0x12345678);
  call(kRelocateOffsetTable, {kBlock});
  EXPECT_EQ(word(kBlock), 0xFFFFFFFFu);
  EXPECT_EQ(word(kBlock + 4), kBlock);
  EXPECT_EQ(word(0x801FFFFC), kBlock);
  EXPECT_EQ(word(0x80000000), 0x12345678u);
}

// Entry n of table k; each named getter reads its own table.
TEST_F(TextResources, TheGettersReadTheirTablesOfTheSystemText) {
  const std::pair<u32, u32> getters[] = {{0, 17}, {1, 18}, {2, 20}, {3, 22}, {4, 23},
                                         {5, 48}, {6, 50}, {7, 51}, {8, 52}};
  std::map<u32, Bytes> tables;
  for (const auto& [getter, k] : getters) {
    // The three entries take 2, 3 and 2 bytes with their terminators. The last holds the getter's
    // own digit, so the tables differ.
    tables[k] = text_kit::resource_table(
        static_cast<u16>(k), {{'a', 0}, {'b', 'c', 0}, {static_cast<u8>('0' + getter), 0}});
  }
  install_system_text(tables);
  for (const auto& [getter, k] : getters) {
    const u32 table = system_table(k);
    // Entry 2 follows the 4-byte header, three 2-byte offsets and the entries of 2 and 3 bytes: 4
    // + 6 + 2 + 3 = 15 bytes into the table.
    EXPECT_EQ(call(kNamedGetter, {getter, 2}), table + 4 + 2 * 3 + 2 + 3) << k;
    EXPECT_EQ(text_at(call(kNamedGetter, {getter, 1})), (Bytes{'b', 'c'})) << k;
    EXPECT_EQ(call(kSystemResourceEntry, {k, 0}), table + 10) << k;
  }
}

TEST_F(TextResources, AnEntryWithATranslationGivesTheTranslatedText) {
  const Bytes rope{'R', 'o', 'p', 'e', 0};
  install_system_text({{22, text_kit::resource_table(0x1622, {{'A', 0}, rope})}});
  // The translation's key includes the offset stored for entry 1, so the table must be installed
  // before the key can be built.
  const u32 offset = half(system_table(22) + 4 + 2);
  locale::Language language;
  language.by_place.push_back(
      {locale::place_key(rope, 1, static_cast<u16>(offset), 0x1622), locale::game_text("Seil")});
  install({.active = 1, .built_in = {language}});
  EXPECT_EQ(text_at(call(kNamedGetter, {3, 1})), (Bytes{'S', 'e', 'i', 'l'}));
  // Entry 0 has no translation and still gives its place in the table, after the header and two
  // offsets: 4 + 2 * 2 = 8.
  EXPECT_EQ(call(kNamedGetter, {3, 0}), system_table(22) + 8);
}

TEST_F(TextResources, ThePaletteGoesToItsRowAndBothCLUTsAreRecorded) {
  Bytes palette;
  for (u32 i = 0; i < 32; i++) {
    // Low and high byte both change with i, so a shifted or byte-swapped colour is noticed: colour
    // 31 is 0x1FDA.
    palette.push_back(static_cast<u8>(i * 7 + 1));
    palette.push_back(static_cast<u8>(i));
  }
  put(kTextPalette, palette);
  call(kLoadPalette, {0, 465});
  // A CLUT number is the row shifted left by 6 plus the column divided by 16. The second plane's
  // 16 colours start 16 columns on, so its number is one higher.
  EXPECT_EQ(half(kPlane0Clut), 465 << 6);
  EXPECT_EQ(half(kPlane1Clut), 465 << 6 | 1);
  const auto vram = gpu.vram();
  for (u32 i = 0; i < 32; i++) {
    EXPECT_EQ(vram[465 * 1024 + i], palette[2 * i] | palette[2 * i + 1] << 8) << i;
  }
  // Exactly 32 colours are copied; the next halfword of the row stays 0.
  EXPECT_EQ(vram[465 * 1024 + 32], 0);
  call(kLoadPalette, {256, 240});
  EXPECT_EQ(half(kPlane0Clut), 240 << 6 | 16);
  EXPECT_EQ(half(kPlane1Clut), 240 << 6 | 17);
}

}  // namespace
}  // namespace dialogue_test
