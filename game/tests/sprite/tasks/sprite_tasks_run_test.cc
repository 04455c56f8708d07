// Sprite tasks end to end in the task lists for 300 frames: two parents get children of every
// kind through sprite_create_child; each frame the main and draw lists run every handler
// through its dispatch row; scripts end their tasks at their own frames; one parent's end clears
// its surviving children's parent, the other's destroys its children first. The table of one
// frame is drawn by the real GPU device; afterwards the lists are empty and the heap is back to
// its starting layout, and every block handed out during the run was given back exactly once.
#include <algorithm>
#include <map>

#include "heap_ledger.h"
#include "sprite_tasks_fixture.h"

namespace sprite_tasks_test {
namespace sprite_tasks_run_test {
namespace {

constexpr s32 kDistance = 256;
constexpr u32 kFrames = 300;
constexpr u32 kTexture = 0x80062000;  // the parts' 8 x 8 texels, as an image list
constexpr u16 kTexel = 0x03E0, kPointColour = 0x001F, kSquareColour = 0x7C00;
constexpr u32 kModel = 0x80063000, kTmd = 0x80063100;

struct Child {
  u32 kind;   // the header's kind
  u32 pause;  // frames of its script's pause
  s32 x, y;   // its place on screen, from the centre
  u32 sprite = 0;
};

class Run : public SpriteTasksTest {
 protected:
  void SetUp() override {
    SpriteTasksTest::SetUp();
    call(kGpuStart, {160, 120, kDistance});
    call(kSetViewMatrix, {identity_view(0, 0, kDistance)});
    upload_texture();
    // The shared image records (game data) draw from frame tables of one part.
    set(kSharedSource, image_record(2, 1) + 0x20);
    set(kEffectSource, image_record(3, 1) + 0x20);
    source = image_record(4, 1);
  }
  void upload_texture() {
    set(kTexture, 1);
    set(kTexture + 4, 8);
    set_half(kTexture + 8, 8);
    set_half(kTexture + 10, 8);
    for (u32 i = 0; i < 64; ++i) set_half(kTexture + 12 + 2 * i, kTexel);
    call(kUploadSideBySide, {kTexture, 640, 0});
    call(kSync);
  }
  // An animation header whose script shows frame 0, pauses and ends in frame `pause`; the
  // renderer is rebuilt. A pause command waits n + 2 frames, n below 128.
  u32 script_header(u32 slot, u32 kind, u32 pause) {
    const u32 entry = kTables + 0x2000 + 0x40 * slot;
    set_half(entry, static_cast<u16>((kind & 7) << 8 | (kind & 8) << 11));
    set_half(entry + 2, 14);
    set_half(entry + 4, 4);
    std::vector<u8> script = {0xBE, 0x00, 0x00};
    for (u32 left = pause - 2; left > 0;) {
      const u32 ticks = left > 129 ? 100 : left;
      script.insert(script.end(), {0xA7, static_cast<u8>(ticks - 2)});
      left -= ticks;
    }
    script.push_back(0x8E);
    set_bytes(entry + 16, script);
    return entry;
  }
  // A parts sprite: one 8 x 8 part of the 15-bit texture, centred on its position.
  void give_part(u32 s) {
    set(s + off::kFlags, (word(s + off::kFlags) & ~0xFCu) | 1u << 2);
    const u32 part = word(word(s + off::kRenderer) + off::kParts + 4);
    set_bytes(part, {0xFC, 0xFF, 0xFC, 0xFF, 0, 0, 8, 8, 0, 0});
    set_half(part + 10, 2 << 7 | 640 >> 6);
    set_half(part + 12, 0);
    set(part + 16, 0x2D808080);  // raw texels: no dithering
    set(part + 20, 0);
    set_half(word(s + off::kRenderer) + 60, 0);
  }
  u32 parent_task(u32 slot, u32 pause, bool owns) {
    const u32 task = standalone(0, image_record(slot, 1));
    const u32 s = sprite(task);
    set(s + off::kScript, script_header(30 + slot, 0, pause) + 16);
    set_half(s + off::kCountdown, 1);
    set_bits(s + off::kRender, 1u << 26, true);
    set_bits(s + off::kMotion, 1u << 5, owns);
    set_position(s, 0, 60, 0);
    set(s + off::kSpeedX, 0), set(s + off::kSpeedY, 0), set(s + off::kSpeedZ, 0);
    set(s + 28, 0);  // no gravity
    give_part(s);
    for (u32 i = 0; i < 3; ++i) set_half(renderer(task) + off::kScales + 2 * i, 4096);
    for (u32 i = 0; i < 3; ++i) set_half(renderer(task) + off::kAngles + 2 * i, 0);
    for (u32 i = 0; i < 9; ++i) set_half(renderer(task) + off::kMatrix + 2 * i, i % 4 ? 0 : 4096);
    call(kInitByKind, {task});
    return task;
  }
  void frame(u32 f) { call(kListsFrame, {f & 1}); }
  u32 source = 0;
};

TEST_F(Run, ChildrenOfEveryKindLiveTheirScriptsAndLeaveTheHeapAsItWas) {
  set(heap_ledger::kOn, 1);
  const u32 keeper = parent_task(0, 150, false);
  const u32 owner = parent_task(1, 100, true);
  std::vector<Child> kept = {{3, 40, -60, -40},  {5, 200, -40, -40}, {6, 250, -20, -40},
                             {8, 280, -60, 20},  {9, 220, 40, 20},   {12, 30, 0, -40},
                             {13, 170, 20, -40}, {2, 190, 0, 0},     {7, 260, 0, 0},
                             {15, 120, 0, 0}};
  std::vector<Child> owned = {{8, 290, 60, 40}, {0, 295, 60, -40}};
  u32 slot = 0;
  for (auto* children : {&kept, &owned}) {
    const u32 parent = sprite(children == &kept ? keeper : owner);
    for (Child& c : *children) {
      c.sprite = call(kCreateChild, {parent, script_header(slot++, c.kind, c.pause), source});
      const u32 task = c.sprite - off::kSprite;
      EXPECT_EQ(word(task + off::kOwner), parent - off::kSprite);
      EXPECT_EQ(word(c.sprite + off::kParent), parent);
      set_position(c.sprite, c.x, c.y, 0);
      const u32 k = kind(task);
      if (word(c.sprite + off::kRender) % 4 == 1) give_part(c.sprite);
      if (k == 8) set(c.sprite + off::kRed, 0x680000F8);
      if (k == 9) set(c.sprite + off::kRed, 0x60F80000);
      if (k == 2 || k == 7 || k == 15) {
        set(renderer(task) + off::kEntries, k == 2 ? kModel : kTmd);
        set_bits(c.sprite + off::kFlags, 1u << 18, k == 2);
      }
    }
  }
  EXPECT_EQ(kind(kept[0].sprite - off::kSprite), 0u) << "kind 3 took the parent's";
  EXPECT_EQ(word(kept[1].sprite + off::kImage), kSharedSource);
  EXPECT_EQ(word(kept[2].sprite + off::kImage), kEffectSource);
  EXPECT_EQ(kind(kept[5].sprite - off::kSprite), 10u);
  EXPECT_EQ(kind(kept[6].sprite - off::kSprite), 11u);
  EXPECT_EQ(calls_of(kCallRegister).size(), 2u);

  std::map<u32, u32> ended;  // sprite, the frame its task left the main list
  bool drawn = false;
  for (u32 f = 1; f <= kFrames; ++f) {
    clear_calls();
    frame(f);
    const auto tasks = list(kMainList);
    const auto alive = [&](u32 s) {
      return std::find(tasks.begin(), tasks.end(), s - off::kSprite) != tasks.end();
    };
    for (auto* children : {&kept, &owned}) {
      for (const Child& c : *children) {
        if (!alive(c.sprite) && ended.count(c.sprite) == 0) ended[c.sprite] = f;
      }
    }
    if (alive(sprite(keeper))) {
      for (const Child& c : kept) {
        if (alive(c.sprite)) {
          EXPECT_EQ(word(c.sprite + off::kParent), sprite(keeper));
        }
      }
    } else {
      for (const Child& c : kept) {
        if (alive(c.sprite)) {
          EXPECT_EQ(word(c.sprite + off::kParent), 0u) << "frame " << f;
        }
      }
    }
    if (f == 10) {
      EXPECT_EQ(calls_of(kCallModel).size(), 1u);
      EXPECT_EQ(calls_of(kCallTmd).size(), 2u);
      call(kDrawOt, {entry(4095)});
      call(kSync);
      EXPECT_EQ(pixel(160 - 60, 120 + 20), kPointColour) << "the point";
      for (s32 dy = -1; dy <= 1; ++dy) {
        for (s32 dx = -1; dx <= 1; ++dx) EXPECT_EQ(pixel(200 + dx, 140 + dy), kSquareColour);
      }
      EXPECT_NE(pixel(198, 140), kSquareColour);
      EXPECT_EQ(pixel(100, 80), kTexel) << "the kind-3 parts child";
      EXPECT_EQ(pixel(120, 80), kTexel) << "kind 5";
      EXPECT_EQ(pixel(140, 80), kTexel) << "kind 6";
      EXPECT_EQ(pixel(160, 80), kTexel) << "the eye marker";
      EXPECT_EQ(pixel(180, 80), kTexel) << "the look-at marker";
      EXPECT_EQ(pixel(220, 80), kTexel) << "the owned parts child";
      EXPECT_EQ(pixel(160, 180), kTexel) << "the parents";
      drawn = true;
    }
  }
  EXPECT_TRUE(drawn);
  EXPECT_TRUE(list(kMainList).empty());
  EXPECT_TRUE(list(kDrawList).empty());
  for (const Child& c : kept) {
    EXPECT_EQ(ended[c.sprite], c.pause) << "kind " << c.kind << " ends with its script";
  }
  for (const Child& c : owned) EXPECT_EQ(ended[c.sprite], 100u) << "with their owner";
  EXPECT_EQ(heap_layout(), heap_start);
  set(heap_ledger::kOn, 0);
  EXPECT_EQ(word(heap_ledger::kFaults), 0u) << "a block freed twice or never handed out: 0x"
                                            << std::hex << word(heap_ledger::kFirstFault);
  const u32 blocks = word(heap_ledger::kCount);
  EXPECT_GE(blocks, 14u) << "the parents and children at least";
  for (u32 i = 0; i < blocks; ++i) {
    EXPECT_EQ(word(heap_ledger::kEntries + 8 * i + 4), 0u)
        << "block 0x" << std::hex << word(heap_ledger::kEntries + 8 * i) << " was never freed";
  }
}

}  // namespace
}  // namespace sprite_tasks_run_test
}  // namespace sprite_tasks_test
