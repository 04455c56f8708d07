// The sprite alternative parser over records in RAM: the header's keys and limits, each part's
// packet and corners, the uploads' rectangles and pixels, and the memory errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qel_core/runtime/presentation.h"
#include "qel_testkit/sprite_alternative.h"
#include "qel_testkit/window_memory.h"

namespace qel_core::presentation {
namespace {

namespace alt = qel_testkit::sprite_alternative;
using qel_gpu::trace::VramRect;

// The areas lie far enough apart for the largest valid record: 63 parts of 196 bytes take 12,348
// bytes and end at 0x8000503C, well before the uploads.
constexpr std::uint32_t kHeader = 0x80001000;
constexpr std::uint32_t kParts = 0x80002000;
constexpr std::uint32_t kUploads = 0x80010000;
constexpr std::uint32_t kPixels = 0x80020000;
// Lies past the end of RAM, so a read from here would give a memory error instead of the record's
// own message.
constexpr std::uint32_t kOutside = 0xFFFFFF00;

class SpriteFacingRecord : public ::testing::Test {
 protected:
  // Writes the seven header words; the three fixed ones are the mask-like first word and the
  // values the parser returns as `first` and `end`. A failed assertion leaves only this helper,
  // not the calling test.
  void header(std::uint32_t parts, std::uint32_t uploads, std::uint32_t parts_at = kParts,
              std::uint32_t uploads_at = kUploads) {
    ASSERT_TRUE(alt::put_header(memory, kHeader,
                                {0xFFFFFFFF, 100, 130, parts, parts_at, uploads, uploads_at}));
  }
  void upload(std::uint32_t index, const alt::Upload& u) {
    ASSERT_TRUE(alt::put_upload(memory, kUploads + alt::kUploadSize * index, u));
  }
  // Turns success into the text "<parsed>", so one string comparison covers both outcomes.
  std::string error() {
    const auto parsed = sprite_facing(memory, kHeader);
    return parsed ? "<parsed>" : parsed.error();
  }

  qel_testkit::WindowMemory memory{memory::kRamBase, memory::kRamSize};
};

TEST_F(SpriteFacingRecord, PartsCarryTheirPacketAndTheirCornersProjections) {
  // A part is 9 packet words and 4 corners of 10 words: 36 + 160 = 196 bytes, the stride used
  // below.
  alt::Part part;
  for (std::uint32_t i = 0; i < 9; ++i) part.packet[i] = 0x2C000000 + i;
  for (std::uint32_t k = 0; k < 4; ++k) {
    // xy, SZ and kind, x and y in 16.16, offset, H with other bits above it, owner, view.
    part.corners[k] = {
        0xFFF00010 + k, 0x0002'1234 + k, 0xFFFB0000, 0x00030000 + k, 0x00780000, 0xABCD'FF00 + k,
        0x80123450,     0xFFFFFFF6,      20,         3000 + k};
  }
  header(63, 0);
  // 63 parts is the largest count the parser accepts. Checking the last one shows that the stride
  // holds over the whole list.
  for (std::uint32_t i = 0; i < 63; ++i) ASSERT_TRUE(alt::put_part(memory, kParts + 196 * i, part));

  const auto parsed = sprite_facing(memory, kHeader);
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->first, 100u);
  EXPECT_EQ(parsed->end, 130u);
  ASSERT_EQ(parsed->facing.parts.size(), 63u);
  EXPECT_TRUE(parsed->facing.textures.empty());
  EXPECT_TRUE(parsed->facing.pictures.empty());
  const qel_gpu::trace::SpriteFacingPart& last = parsed->facing.parts[62];
  EXPECT_EQ(last.packet, part.packet);
  for (std::uint32_t k = 0; k < 4; ++k) {
    const qel_gpu::trace::SpriteFacingCorner& c = last.corners[k];
    EXPECT_EQ(c.xy, static_cast<std::int32_t>(0xFFF00010 + k));
    // One word carries two fields: 0x00021234 splits into the low half 0x1234 for `sz` and the
    // high half 2 for `kind`.
    EXPECT_EQ(c.sz, 0x1234 + k);
    EXPECT_EQ(c.kind, 2);
    // 0xFFFB0000 read as a signed 16.16 number is -5.0.
    EXPECT_EQ(c.screen_x, -5 * 65536);
    EXPECT_EQ(c.screen_y, static_cast<std::int32_t>(0x00030000 + k));
    EXPECT_EQ(c.offset, 0x00780000u);
    // Only the low 16 bits count, and they are signed: 0xABCDFF00 gives -256.
    EXPECT_EQ(c.h, static_cast<std::int16_t>(0xFF00 + k));
    EXPECT_EQ(c.owner, 0x80123450u);
    EXPECT_EQ(c.view, (std::array<std::int32_t, 3>{-10, 20, static_cast<std::int32_t>(3000 + k)}));
  }
}

TEST_F(SpriteFacingRecord, CountsAreCheckedBeforeAnythingIsRead) {
  // The limits are 63 parts and 65 uploads. The counts near 2^31 would slip through a check on a
  // 32-bit byte size: 0x80000001 parts times 196 wraps to 196, the size of a single part.
  const struct {
    std::uint32_t parts;
    std::uint32_t uploads;
    bool valid;
  } cases[] = {{0, 0, true},          {63, 65, true},         {64, 0, false},
               {0, 66, false},        {0xFFFFFFFF, 0, false}, {0, 0x80000000, false},
               {0x80000001, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.parts) + " parts, " + std::to_string(c.uploads) + " uploads");
    if (c.valid) {
      header(c.parts, c.uploads);
      const auto parsed = sprite_facing(memory, kHeader);
      ASSERT_TRUE(parsed) << parsed.error();
      EXPECT_EQ(parsed->facing.parts.size(), c.parts);
      EXPECT_EQ(parsed->facing.textures.size(), c.uploads);
    } else {
      // Both lists point outside RAM, so getting the record error shows that the counts were
      // refused before either list was read.
      header(c.parts, c.uploads, kOutside, kOutside);
      EXPECT_EQ(error(), "invalid sprite facing record");
    }
  }
}

TEST_F(SpriteFacingRecord, UploadsMustLieInsideVideoMemory) {
  // Video memory is 1024 by 512 here: 1000 + 24 just fits and 1000 + 25 does not. At 0xFFFF,
  // adding 1 in 16 bits would wrap to 0 and seem to fit. An empty rectangle may sit on the far
  // corner, but one with a side too long is refused even without pixels.
  const struct {
    alt::Upload upload;
    bool inside;
  } cases[] = {{{0, 1000, 0, 24, 2}, true},   {{0, 1000, 0, 25, 2}, false},
               {{0, 0, 511, 1024, 1}, true},  {{0, 0, 500, 1, 13}, false},
               {{0, 0xFFFF, 0, 1, 1}, false}, {{0, 0, 0xFFFF, 1, 1}, false},
               {{0, 1024, 512, 0, 0}, true},  {{0, 0, 0, 0xFFFF, 0}, false}};
  for (const auto& c : cases) {
    const alt::Upload& u = c.upload;
    SCOPED_TRACE(std::to_string(u.x) + "," + std::to_string(u.y) + " " + std::to_string(u.w) + "x" +
                 std::to_string(u.h));
    header(0, 1);
    upload(0, u);
    EXPECT_EQ(error(), c.inside ? "<parsed>" : "sprite facing texture outside VRAM");
  }
}

TEST_F(SpriteFacingRecord, UploadsComeOutLastFirstWithTheirPixels) {
  const std::vector<std::uint8_t> pixels = {0x01, 0x80, 0x02, 0x00, 0xFF, 0x7F};
  memory.put(kPixels, pixels);
  header(0, 2);
  upload(0, {kPixels, 10, 20, 3, 1});  // A
  upload(1, {0, 30, 40, 2, 2});        // B, without a source
  const auto parsed = sprite_facing(memory, kHeader);
  ASSERT_TRUE(parsed) << parsed.error();
  const auto& textures = parsed->facing.textures;
  ASSERT_EQ(textures.size(), 2u);
  // The list is reversed, so B comes first. Its source address 0 means no pixels to read, and it
  // gets zeros for its 2 by 2 area.
  EXPECT_EQ(textures[0].first, (VramRect{30, 40, 2, 2}));
  EXPECT_EQ(*textures[0].second, (std::vector<std::uint16_t>{0, 0, 0, 0}));
  EXPECT_EQ(textures[1].first, (VramRect{10, 20, 3, 1}));
  // Pixels are little-endian halfwords: the bytes 0x01, 0x80 become 0x8001.
  EXPECT_EQ(*textures[1].second, (std::vector<std::uint16_t>{0x8001, 0x0002, 0x7FFF}));
}

TEST_F(SpriteFacingRecord, ReadsOutsideMemoryFailWithTheMemoryText) {
  constexpr std::uint32_t kEnd = memory::kRamBase + memory::kRamSize;
  // Builds the expected text from the same error type, so each case below states only the address
  // and length of the failing read.
  const auto from = [](std::uint32_t address, std::uint64_t length) {
    return memory::OutOfBounds{address, length}.message();
  };
  EXPECT_EQ(sprite_facing(memory, kEnd - 24).error(), from(kEnd - 24, 28));
  // Pins the wording itself once, since the other expectations are built with the same formatter.
  EXPECT_EQ(from(kEnd - 24, 28), "game memory access 0x801fffe8+0x1c is out of bounds");

  // The first part would fit exactly before the end of RAM; the error still covers 392 bytes.
  header(2, 0, kEnd - 196);
  EXPECT_EQ(error(), from(kEnd - 196, 2 * 196)) << "all parts in one read";
  // Three uploads of 12 bytes need 36, and 24 remain. The upload list is also fetched as a single
  // range.
  header(0, 3, kParts, kEnd - 24);
  EXPECT_EQ(error(), from(kEnd - 24, 36));
  header(0, 1);
  // The pixels are 2 by 2 by 2 bytes, so 8 are needed where 6 remain.
  upload(0, {kEnd - 6, 0, 0, 2, 2});
  EXPECT_EQ(error(), from(kEnd - 6, 8));
}

}  // namespace
}  // namespace qel_core::presentation
