/*
 * Puts field records in their reset state, stores them in a small window of console RAM and reads
 * them back at fixed offsets, so that a member that moves or changes width shows up as a wrong
 * value at a known address. The actor and view tests store a single record with write_record,
 * while the last test has FieldActors lay out a linked group and follows its pointers.
 */
#include "qel_testkit/field/records.h"

#include <gtest/gtest.h>

#include "qel_testkit/field/layout.h"
#include "qel_testkit/window_memory.h"

namespace qel_testkit::field {
namespace records_test {
namespace {

constexpr std::uint32_t kBase = 0x80000000;

TEST(Records, ActorsAfterResetReadAtTheGameOffsets) {
  WindowMemory ram(kBase, 0x10000);
  ActorRecord a = ActorRecord::after_reset();
  // The y given here appears twice below, as the whole y at 0x026 and as the ground at 0x072.
  a.place(-3, 100, 7);
  ASSERT_TRUE(write_record(ram, kBase + 0x100, a));
  const auto at = [&](std::uint32_t offset) {
    return ram.read_u16(kBase + 0x100 + offset).value();
  };
  EXPECT_EQ(at(0x000), 0xB0u);
  EXPECT_EQ(at(0x004), 0x800u);
  EXPECT_EQ(at(0x01A), 96u);
  EXPECT_EQ(at(0x022), 0xFFFDu);  // whole x
  EXPECT_EQ(at(0x026), 100u);
  EXPECT_EQ(at(0x072), 100u);  // ground
  EXPECT_EQ(at(0x076), 256u);
  EXPECT_EQ(at(0x08C), 0xFFFFu);  // slot 0's resume pc
  EXPECT_EQ(at(0x0EA), 255u);
  EXPECT_EQ(at(0x104), 0x8000u);
  EXPECT_EQ(at(0x11E), 512u);
  const auto back = read_record<ActorRecord>(ram, kBase + 0x100);
  ASSERT_TRUE(back);
  // The stored 0xFFFD must come back signed, as -3 and not 65533.
  EXPECT_EQ(back->whole(0), -3);
  EXPECT_EQ(back->slots[7].word, 0x3CFFFFu);
}

TEST(Records, TheViewAfterMapLoadReadsAtTheGameOffsets) {
  WindowMemory ram(kBase, 0x1000);
  ViewRecord v = ViewRecord::after_map_load();
  // Point 3 is point B. Its z fills a 32-bit word, so -5 is stored as 0xFFFFFFFB.
  v.point(3).z = -5;
  ASSERT_TRUE(write_record(ram, kBase, v));
  EXPECT_EQ(ram.read_u32(kBase + 0x02C).value(), 0u);
  EXPECT_EQ(ram.read_u32(kBase + 0x024).value(), 0x10000000u);  // up
  EXPECT_EQ(ram.read_u32(kBase + 0x0A8).value(), 0xFFFFFFFBu);  // point B's z
  EXPECT_EQ(ram.read_u16(kBase + 0x0BA).value(), 4096u);
  EXPECT_EQ(ram.read_u32(kBase + 0x104).value(), 8u);
  EXPECT_EQ(ram.read_u16(kBase + 0x110).value(), 4096u);  // identity view
  EXPECT_EQ(ram.read_u16(kBase + 0x15C).value(), 1u);
  EXPECT_EQ(ram.read_u16(kBase + 0x166).value(), 2048u);
  EXPECT_EQ(ram.read_u32(kBase + 0x16C).value(), 0x400000u);
  EXPECT_EQ(ram.read_u32(kBase + 0x170).value(), 0x8000000u);
  EXPECT_EQ(ram.read_u32(kBase + 0x178).value(), 512u);
  EXPECT_EQ(ram.read_u16(kBase + 0x17C).value(), 30u);
  EXPECT_EQ(ram.read_u16(kBase + 0x17E).value(), 4096u);
  EXPECT_EQ(ram.read_u32(kBase + 0x18C).value(), 2048u);
  EXPECT_EQ(ram.read_u32(kBase + 0x244).value(), 0x3000u);
}

TEST(Records, FieldActorsLinkEachDescriptorToItsActorAndSprite) {
  WindowMemory ram(kBase, 0x200000);
  const FieldActors field(0x80010000, 3);
  ASSERT_TRUE(field.place(ram));
  EXPECT_EQ(ram.read_u32(layout::kViewDescriptors).value(), field.descriptor(0));
  EXPECT_EQ(ram.read_u32(layout::kEventActorCount).value(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    const auto d = read_record<DescriptorRecord>(ram, field.descriptor(i)).value();
    EXPECT_EQ(d.actor, field.actor(i));
    EXPECT_EQ(d.model, field.sprite(i));
    // Bits 7 to 11 of the flags hold 4, which is 0x200 in place.
    EXPECT_EQ((d.flags >> 7) & 0x1F, 4);
    EXPECT_EQ(read_record<SpriteRecord>(ram, field.sprite(i)).value().gravity, 0x10000);
  }
  // The last sprite takes 180 bytes, and end() is the first address after it.
  EXPECT_EQ(field.sprite(2) + 180, field.end());
}

}  // namespace
}  // namespace records_test
}  // namespace qel_testkit::field
