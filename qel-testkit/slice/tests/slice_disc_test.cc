// The slice's disc as the game reads it: mode 1's entries in the executable name the field
// overlay's file, the overlay's image holds the tables at their places and the made-up code at
// every checked row, and the field directory holds both maps' bundles.
#include "qel_testkit/slice/slice_disc.h"

#include <gtest/gtest.h>

#include "../src/field_overlay.h"
#include "qel_testkit/field/map_description.h"
#include "qel_testkit/field/overlay.h"

namespace qel_testkit::slice {
namespace {

std::uint32_t le(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

const field::FieldOverlay& overlay() {
  static const field::FieldOverlay o = field::FieldOverlay::load().value_or(field::FieldOverlay{});
  return o;
}

TEST(SliceDisc, TheExecutableNamesTheFieldOverlayAndTheDirectoriesHoldTheMaps) {
  const auto made = slice_disc();
  ASSERT_TRUE(made) << made.error();
  const Bytes exe = made->executable();
  const std::uint8_t* text = exe.data() + 2048;  // from 0x80010000
  const auto at = [&](std::uint32_t address) { return le(text + (address - 0x80010000)); };
  EXPECT_EQ(at(0x80010000), 0xFFFFFFFFu) << "the tables in the executable, no monitor";
  EXPECT_EQ(at(0x8001808C + 16 * kFieldMode), kFieldEntry);
  EXPECT_EQ(at(0x8001808C + 16 * kFieldMode + 8), kFieldAreaEnd);
  EXPECT_EQ(at(0x8001808C + 16 * kFieldMode + 12), 1u) << "loaded from its file";
  EXPECT_EQ(at(0x8004EAA0 + 4 * kFieldMode), kFieldOverlayFile);
  EXPECT_NE(made->sector_of(1, kFieldOverlayFile), 0u);
  for (const std::uint32_t map : {kFirstMap, kSecondMap}) {
    EXPECT_NE(made->sector_of(field::kFieldDirectory, field::bundle_file(map)), 0u) << map;
    EXPECT_NE(made->sector_of(field::kFieldDirectory, field::map_image_file(map)), 0u) << map;
  }
}

TEST(SliceDisc, TheOverlayImageHoldsItsTablesAndTheCodeOfEveryRowItReaches) {
  const Bytes table = {1, 2, 3, 4};
  auto image = field_overlay_image(overlay(), {{0x800AF000 - 8, table}});
  ASSERT_TRUE(image) << image.error();
  ASSERT_EQ(image->size(), kOverlayImageEnd - kOverlayArea);
  const auto byte_at = [&](std::uint32_t address) { return (*image)[address - kOverlayArea]; };
  EXPECT_EQ(le(&(*image)[field::FieldOverlay::kPrimaryTable - kOverlayArea]),
            overlay().primary_handler(0));
  EXPECT_EQ(byte_at(0x800AF000 - 8 + 2), 3);
  std::size_t reached = 0;
  for (const auto& code : overlay().checked_code()) {
    if (code.address + code.bytes.size() > kOverlayImageEnd) continue;
    ++reached;
    EXPECT_TRUE(std::equal(code.bytes.begin(), code.bytes.end(),
                           image->begin() + (code.address - kOverlayArea)))
        << std::hex << code.address;
  }
  EXPECT_GT(reached, 300u);
  EXPECT_FALSE(field_overlay_image(overlay(), {{kFieldEntry + 8, table}})) << "a table over code";
  EXPECT_FALSE(field_overlay_image(overlay(), {{kOverlayImageEnd - 2, table}})) << "past the image";
}

}  // namespace
}  // namespace qel_testkit::slice
