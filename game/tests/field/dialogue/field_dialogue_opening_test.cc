// The opening of a message window call by call: the speaker's portrait read and uploaded over
// four calls, the portrait side with its texture origin and palette row, the kind-0 placement
// by the speaker's screen point, and the opening slide from where the window comes to its place.
#include <algorithm>

#include "dialogue/global_addresses.h"
#include "field_dialogue_fixture.h"
#include "qel_testkit/field/map_bundle.h"

namespace field_dialogue_test {
namespace field_dialogue_opening_test {
namespace {

constexpr u32 kPortraitFileRequests = game_globals::field_dialogue_portrait_file_requests;
constexpr u8 kCharacter = 3;
constexpr u32 kFiles[2] = {80, 81};  // 70 + the character's two table bytes
constexpr u32 kSlot = 1;             // the first slot taken after a reset
constexpr u32 kActorState = 0x12C;
constexpr u32 kPolyFt4Bytes = 40;

// Slot s's side k: image 2s + k at (704 + 32 k, 256 + 64 s), palette line 224 + 2s + k; the
// texture origins name the same images.
struct Place {
  u16 x, y, clut_y;
  u8 u, v;
};
Place place(u32 image) {
  return {static_cast<u16>(704 + 32 * (image % 2)), static_cast<u16>(256 + 64 * (image / 2)),
          static_cast<u16>(224 + image), static_cast<u8>(64 * (image % 2)),
          static_cast<u8>(64 * (image / 2))};
}

class Opening : public FieldDialogue {
 public:
  void SetUp() override {
    FieldDialogue::SetUp();
    if (HasFatalFailure()) return;
    set_byte(kPortraitFiles + 2 * kCharacter, static_cast<u8>(kFiles[0] - 70));
    set_byte(kPortraitFiles + 2 * kCharacter + 1, static_cast<u8>(kFiles[1] - 70));
    for (u32 i = 0; i < 8; i++) {
      const Place p = place(i);
      set_half(kPortraitPlaces + 8 * i, p.x);
      set_half(kPortraitPlaces + 8 * i + 2, p.y);
      set_half(kPortraitPlaces + 8 * i + 4, 0);
      set_half(kPortraitPlaces + 8 * i + 6, p.clut_y);
      set_half(kPortraitUvOrigins + 4 * i, p.u);
      set_half(kPortraitUvOrigins + 4 * i + 2, p.v);
    }
    for (const u32 f : kFiles) disc_file(f, qel_testkit::field::tim_bytes(image(f)));
    run(kStartScreen);
  }

  // A portrait file: 64 x 64 eight-bit pixels and a palette of 256 colours.
  static qel_testkit::field::TimImage image(u32 file) {
    qel_testkit::field::TimImage t;
    t.mode = 1;
    t.width = 32;
    t.height = 64;
    for (u32 i = 0; i < 32 * 64; i++) t.pixels.push_back(static_cast<u16>(file * 977 + 31 * i));
    qel_testkit::field::TimImage::Palette p;
    p.width = 256;
    p.height = 1;
    for (u32 i = 0; i < 256; i++) p.colors.push_back(static_cast<u16>(file * 131 + 7 * i));
    t.palette = std::move(p);
    return t;
  }

  // The message command at pc 0 of actor 0 with the character's portrait.
  void message(const char* routine, u8 style, u8 character = kCharacter) {
    ScriptAssembler a(field_suite::overlay());
    a.op(routine, {O::half(0), O::byte(style)});
    load(a);
    message_table({{20, 3, "Hello"}});
    make_current(0, 0);
    set_byte(actor(0) + kActorCharacter, character);
    set(kPassOpenCount, 0);  // a new script pass
  }
  // One call of the command; whether it opened the window.
  bool call() {
    set(L::kEventYieldRequested, 0);
    run(kStep);
    return pc(0) == 4;
  }
  s16 slot_state() { return shalf(kPortraitSlots + 6 * kSlot + 2); }
  u16 vram(u32 x, u32 y) { return hosted.gpu.vram()[1024 * y + x]; }
  void expect_image(u32 image_place, u32 file) {
    const Place p = place(image_place);
    const auto t = image(file);
    for (u32 y = 0; y < 64; y += 9) {
      for (u32 x = 0; x < 32; x += 7) {
        EXPECT_EQ(vram(p.x + x, p.y + y), t.pixels[32 * y + x])
            << image_place << " " << x << "," << y;
      }
    }
    for (u32 i = 0; i < 256; i += 15) EXPECT_EQ(vram(i, p.clut_y), t.palette->colors[i]);
  }
};

// Call 1 starts both reads into heap buffers; while they are pending the command only waits;
// then one call uploads both images with their palettes, the next frees the buffers, and the
// fourth opens the window.
TEST_F(Opening, APortraitIsReadAndUploadedOverFourCalls) {
  message("field_event_message_centred", 0x10);
  EXPECT_FALSE(call());
  EXPECT_EQ(shalf(kPortraitSlots + 6 * kSlot), kCharacter);
  EXPECT_EQ(slot_state(), 1);
  EXPECT_EQ(half(kPortraitSlots + 6 * kSlot + 4), 1) << "two files";
  EXPECT_EQ(word(kReadLog - 4), 2u);
  EXPECT_EQ(word(kReadLog), kFiles[0]);
  EXPECT_EQ(word(kReadLog + 4), kFiles[1]);
  EXPECT_EQ(word(kSelectedDirectory), 4u << 8);
  EXPECT_EQ((word(actor(0) + kActorState) >> 2) & 7, kSlot);
  const u32 first = word(kPortraitFileRequests + 4), second = word(kPortraitFileRequests + 12);
  EXPECT_NE(first, second);
  EXPECT_FALSE(call()) << "the reads are pending";
  EXPECT_EQ(slot_state(), 1);
  EXPECT_NE(vram(704, 320), image(kFiles[0]).pixels[0]);
  set(kPendingReads, 0);
  EXPECT_FALSE(call());
  EXPECT_EQ(slot_state(), 2);
  expect_image(2 * kSlot, kFiles[0]);
  expect_image(2 * kSlot + 1, kFiles[1]);
  EXPECT_FALSE(call());
  EXPECT_EQ(slot_state(), 0);
  EXPECT_EQ(shalf(win(0) + kBusy), -1);
  EXPECT_TRUE(call());
  EXPECT_EQ(shalf(win(0) + kBusy), 0);
  EXPECT_EQ(byte(win(0) + kPortraitShown), 1);
  EXPECT_EQ(byte(win(0) + kPortrait), kCharacter);
  // The next message of the same character finds its slot at once.
  run(kCloseWindow, {0});
  message("field_event_message_centred", 0x10);
  EXPECT_TRUE(call());
}

TEST_F(Opening, APortraitWithOneFileShowsItOnBothSides) {
  set_byte(kPortraitFiles + 2 * kCharacter + 1, static_cast<u8>(kFiles[0] - 70));
  message("field_event_message_centred", 0x10);
  EXPECT_FALSE(call());
  EXPECT_EQ(half(kPortraitSlots + 6 * kSlot + 4), 0) << "one file";
  EXPECT_EQ(word(kReadLog - 4), 1u);
  set(kPendingReads, 0);
  EXPECT_FALSE(call());
  expect_image(2 * kSlot, kFiles[0]);
  expect_image(2 * kSlot + 1, kFiles[0]);
  EXPECT_FALSE(call());
  EXPECT_TRUE(call());
}

// The side by the style's bits 0x0C: the right side mirrors the portrait at the frame's right
// edge and takes image 2s (the left image 2s + 1), its texture origin and palette line; the text
// starts past a left portrait.
struct SideCase {
  const char* name;
  u8 style;
  bool right;
};

void PrintTo(const SideCase& c, std::ostream* os) { *os << c.name; }

class Sides : public Opening, public ::testing::WithParamInterface<SideCase> {};

TEST_P(Sides, PickTheImageTheMirrorAndTheTextColumn) {
  const SideCase& c = GetParam();
  // The character's portrait is in slot 1 already.
  set_half(kPortraitSlots + 6 * kSlot, kCharacter);
  set_half(kPortraitSlots + 6 * kSlot + 2, 0);
  message("field_event_message_centred", c.style);
  ASSERT_TRUE(call());
  const Place p = place(2 * kSlot + (c.right ? 0 : 1));
  // Centred with a portrait: 4 lines, 20 + 17 units wide, at y 16 and x 160 - 82 - 8.
  const s16 rect[4] = {70, 8, 4 * 41 + 16, 4 * 14 + 16};
  s16 got[4];
  std::memcpy(got, memory + win(0) + kRect, 8);
  EXPECT_EQ(std::vector<s16>(got, got + 4), std::vector<s16>(rect, rect + 4));
  EXPECT_EQ((half(win(0) + kStyle) & 0x20) != 0, c.right);
  EXPECT_EQ(shalf(win(0) + kText + kWinScreenX), c.right ? 78 : 146);
  for (u32 b = 0; b < 2; b++) {
    const u32 q = win(0) + kIcon + kPolyFt4Bytes * b;
    EXPECT_EQ(byte(q + 12), p.u);
    EXPECT_EQ(byte(q + 13), p.v);
    EXPECT_EQ(byte(q + 20), p.u + 64);
    EXPECT_EQ(byte(q + 29), p.v + 64);
    EXPECT_EQ(half(q + 14), p.clut_y << 6) << "palette line " << p.clut_y;
  }
  // Drawn at the frame's left edge, or mirrored at its right edge.
  set_half(win(0) + kTimer, 0);
  run(kDrawFrame, {kFrameOt, 0, 0});
  const u32 q = win(0) + kIcon;
  const s16 x0 = shalf(q + 8), x1 = shalf(q + 16);
  if (c.right) {
    EXPECT_EQ(x1, 70 + 180 - 64 - 4);
    EXPECT_EQ(x0, x1 + 64);
  } else {
    EXPECT_EQ(x0, 70 + 3);
    EXPECT_EQ(x1, x0 + 64);
  }
}

INSTANTIATE_TEST_SUITE_P(Opening, Sides,
                         ::testing::Values(SideCase{"Left", 0x18, false},
                                           SideCase{"Right", 0x1C, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Kind 0 places the window by the speaker's screen point, here the origin: 42 + 36 above it,
// clamped to y 16, or 48 below it; centred on its x, clamped to x 12.
TEST_F(Opening, AKindZeroWindowIsPlacedByTheSpeakersScreenPoint) {
  run(kScreenPoint, {0});
  ASSERT_EQ(sword(kArguments), 0);
  ASSERT_EQ(sword(kArguments + 4), 0);
  struct Case {
    u8 style;
    s16 x, y;
    u16 window_style;
  };
  for (const Case& c : {Case{0x10, 12, 16 - 8, 0x01}, Case{0x20, 12, 48 - 8, 0x81}}) {
    run(kCloseWindow, {0});
    message("field_event_message", c.style, 255);
    ASSERT_TRUE(call()) << c.style;
    EXPECT_EQ(shalf(win(0) + kRect), c.x) << c.style;
    EXPECT_EQ(shalf(win(0) + kRect + 2), c.y) << c.style;
    EXPECT_EQ(shalf(win(0) + kRect + 4), 4 * 20 + 16);
    EXPECT_EQ(shalf(win(0) + kRect + 6), 14 * 3 + 16);
    EXPECT_EQ(half(win(0) + kStyle), c.window_style);
  }
}

// A box opens from x 160, 24 below its top, toward its centre: the slide starts at the
// difference and an eighth of it goes on each frame of the opening (the frame it opens has
// already counted the timer down once), and the open frame stands in its place.
TEST_F(Opening, TheOpeningSlidesFromWhereTheWindowComesToItsPlace) {
  message("field_event_message_box", 0x10, 255);
  ASSERT_TRUE(call());
  // 72 units by 4 lines at x 4, y 16: the centre (4 + 144 + 8, 16 + 28), the start (160, 40).
  EXPECT_EQ(sword(win(0) + kSlide), 4 << 16);
  EXPECT_EQ(sword(win(0) + kSlide + 4), -4 << 16);
  EXPECT_EQ(sword(win(0) + kSlideStep), -(4 << 16) / 8);
  EXPECT_EQ(sword(win(0) + kSlideStep + 4), (4 << 16) / 8);
  for (s32 f = 1; f <= 7; f++) {
    run(kDialogueFrame, {0});
    EXPECT_EQ(sword(win(0) + kSlide), (4 << 16) - f * (4 << 16) / 8) << f;
    EXPECT_EQ(sword(win(0) + kSlide + 4), -(4 << 16) + f * (4 << 16) / 8) << f;
  }
  run(kDialogueFrame, {0});
  EXPECT_EQ(shalf(win(0) + kTimer), 0);
  EXPECT_EQ(shalf(win(0) + kBorder + 8), 4 - 8) << "in place once open";
  EXPECT_EQ(shalf(win(0) + kBorder + 10), 8 - 7);
}

TEST_F(Opening, AnInstantWindowSlidesInOneStep) {
  message("field_event_message_box", 0x10, 255);
  set(actor(0) + kActorWindowStyle, 0x0100);
  ASSERT_TRUE(call());
  EXPECT_EQ(sword(win(0) + kSlideStep), -(4 << 16));
  EXPECT_EQ(shalf(win(0) + kTimer), 1);
}

}  // namespace
}  // namespace field_dialogue_opening_test
}  // namespace field_dialogue_test
