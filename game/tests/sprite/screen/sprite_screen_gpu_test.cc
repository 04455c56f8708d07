// Sprites end to end through the real GPU device: frames of both kinds built from tables written
// by hand, their uploads run, the sprites drawn (groups moved and turned, both flips, a blend
// mode, a hidden group, a cut, shadows) into the ordering table the device draws. Every quad's
// words are checked against the drawing rules with the projections of the host's GTE model, the
// checkerboard against video memory pixel for pixel with its shadow black at its ground; a
// run of 600 frames of sprites made and freed leaves the heap as it found it; and a field
// sprite that the host's free viewer sees mirrored carries its facing alternative into the draw
// trace, leaving video memory and game memory as a run without reveals leaves them.
#include <sys/mman.h>
#include <unistd.h>

#include "field/global_addresses.h"
#include "hooks/global_addresses.h"
#include "qel_core/runtime/presentation.h"
#include "sprite_screen_fixture.h"
#include "tests/gte/gte/gte_reference.h"

namespace sprite_screen_test {
namespace sprite_screen_gpu_test {
namespace {

constexpr s32 kCentreX = 160, kCentreY = 120, kDistance = 256;
constexpr u32 kPalette = 0x80037000, kBackground = 0x80100000;
constexpr u16 kBackgroundColour = 0x1084;
constexpr u16 kColours[3] = {0x0000, 0x001F, 0x7C00};
constexpr u32 kCheckerTable = kTables, kDirectoryTable = kTables + 0x400;

// The checkerboard of 4 x 4 squares: palette entries 1 and 2.
u32 checker(u32 x, u32 y) { return ((x / 4 + y / 4) & 1) != 0 ? 1 : 2; }

class Screen : public SpriteScreenTest {
 protected:
  void SetUp() override {
    SpriteScreenTest::SetUp();
    start_queues(20480);
    call(kGpuStart, {kCentreX, kCentreY, kDistance});
    paint_background();
    // The view looks down a little: world z moves the ground down the screen.
    call(kSetViewMatrix, {view({4096, 0, 0, 0, 4096, 4096, 0, 0, 4096}, 0, 0, kDistance)});
    for (u32 i = 0; i < 4; ++i) {
      set_half(kQuadCorners + 8 * i + 4, 0);  // their z, game data
      set_half(kShadowCorners + 8 * i + 2, 0);
    }
    lay_out_tables();
    clear_ot();
  }
  void paint_background() {
    for (u32 i = 0; i < 320 * 240; ++i) set_half(kBackground + 2 * i, kBackgroundColour);
    call(kUpload, {kBackground, 0, 0, 320, 240});
    call(kRunUploads);
    call(kSync);
  }
  // A pixel-cell table of one frame, the 16 x 16 checkerboard cell; and a cell-directory table
  // whose frame draws the same texels (now in video memory) in three parts: group 4, group 1
  // (moved by (3, -2) and turned by a quarter) and group 3.
  void lay_out_tables() {
    set_half(kPalette, 1);
    for (u32 i = 0; i < 16; ++i) set_half(kPalette + 4 + 2 * i, i < 3 ? kColours[i] : 0x03E0);
    std::vector<u8> t = {0x01, 8 << 1, 4, 0, 1, 16, 0, 16, 4, 16};  // head, frame 1 at 4
    t.insert(t.end(), {0, 0, 0, 0});  // the cell reference, filled below
    t.insert(t.end(), {0x00, 0xF8, 0xF0, 0, 0});
    const u32 cell = 24;
    t[10] = static_cast<u8>(cell / 4);
    t.resize(cell);
    t.insert(t.end(), {16, 16, 0, 0});
    for (u32 y = 0; y < 16; ++y) {
      for (u32 x = 0; x < 16; x += 4) {
        const u32 h = checker(x, y) | checker(x + 1, y) << 4 | checker(x + 2, y) << 8 |
                      checker(x + 3, y) << 12;
        t.push_back(static_cast<u8>(h));
        t.push_back(static_cast<u8>(h >> 8));
      }
    }
    put(kCheckerTable, t);
    std::vector<u8> d = {0x01, 0x80 | 8 << 1,
                         4,    0,  // head, frame 1 at 4
                         3,    0,
                         0,    16,
                         0,    0,
                         0,    0,
                         0,    0,  // 3 parts, cells below
                         0x00, 0xF8,
                         0xF0,  // part 0, group 4
                         0xF1, 3,
                         0xFE, 64,
                         0x00, 0x00,
                         0xF0,  // group 1, turned 1024
                         0xC3, 0x00,
                         8,    0xF0};  // group 3
    const u32 dcell = static_cast<u32>(d.size());
    d.insert(d.end(), {0x00, 0, 0, 16, 16});
    for (u32 k = 0; k < 3; ++k) d[8 + 2 * k] = static_cast<u8>(dcell);
    put(kDirectoryTable, d);
  }
  u32 checker_sprite(s32 x, s32 z, u32 slot) {
    const u32 s = make_sprite(8, slot);
    set(image(s) + off::kCells, kCheckerTable);
    set(image(s) + off::kPalettes, kPalette);
    set_position(s, x, 0, z);
    return s;
  }
  u32 directory_sprite(s32 x, u32 slot) {
    const u32 s = checker_sprite(x, 0, slot);
    set(image(s) + off::kCells, kDirectoryTable);
    return s;
  }
  void finish_frame() {
    call(kRunUploads);
    call(kDrawOt, {entry(kOtEntries - 1)});
    call(kSync);
  }
  u16 pixel(u32 x, u32 y) { return hosted.gpu.vram()[y * 1024 + x]; }

  // The screen position of a corner under a loaded rotation and translation, from the GTE model.
  u32 project(const std::vector<s16>& rotation, const s32 (&t)[3], s16 x, s16 y, s16 z) const {
    gte_test::GteState st;
    for (u32 i = 0; i < 64; ++i) st.regs[i] = word(kGte + 4 * i);
    const auto pair = [&](u32 a, u32 b) {
      return static_cast<u32>(static_cast<u16>(rotation[a])) |
             static_cast<u32>(static_cast<u16>(rotation[b])) << 16;
    };
    st.regs[32 + 0] = pair(0, 1);
    st.regs[32 + 1] = pair(2, 3);
    st.regs[32 + 2] = pair(4, 5);
    st.regs[32 + 3] = pair(6, 7);
    st.regs[32 + 4] = static_cast<u32>(rotation[8]);
    for (u32 i = 0; i < 3; ++i) st.regs[32 + 5 + i] = static_cast<u32>(t[i]);
    st.regs[0] = static_cast<u16>(x) | static_cast<u32>(static_cast<u16>(y)) << 16;
    st.regs[1] = static_cast<u32>(static_cast<u16>(z));
    gte_test::reference_execute(st, 0x00180001);
    return st.regs[14];
  }
  // The quad the drawing rules give for part k of a sprite under `rotation` and `t`.
  std::vector<u32> expected_quad(u32 sprite, u32 k, const std::vector<s16>& rotation,
                                 const s32 (&t)[3], u32 link) const {
    const Part p = part(sprite, k);
    const u32 render = word(sprite + off::kRender);
    s32 l = p.x, w = p.w + p.extra_w, top = p.y, h = p.h + p.extra_h;
    if (render & (1u << 3)) l = -l, w = -w;
    if (render & (1u << 4)) top = -top, h = -h;
    s32 xs[4] = {l, l + w, l + w, l}, ys[4] = {top, top, top + h, top + h};
    if (p.flags & (1u << 4)) std::swap(xs[0], xs[1]), std::swap(xs[2], xs[3]);
    if (p.flags & (1u << 5)) std::swap(ys[0], ys[2]), std::swap(ys[1], ys[3]);
    u32 sxy[4];
    for (u32 i = 0; i < 4; ++i) {
      sxy[i] = project(rotation, t, static_cast<s16>(xs[i]), static_cast<s16>(ys[i]), 0);
    }
    const u32 v0 = sxy[0], v1 = sxy[1], v2 = sxy[3], v3 = sxy[2];
    u32 left = p.u, right = p.u + p.w - 1u;
    if (static_cast<s16>(v3) < static_cast<s16>(v0)) {
      left = p.u > 0 ? p.u - 1u : 0;
      right = p.u > 0 ? p.u + p.w - 2u : p.w - 2u;
    }
    const u32 top_row = p.v, bottom_row = (p.v + p.h - 1u) & 0xFF;
    left &= 0xFF;
    right &= 0xFF;
    return {9u << 24 | link,
            p.colour,
            v0,
            left | top_row << 8 | static_cast<u32>(p.clut) << 16,
            v1,
            right | top_row << 8 | static_cast<u32>(p.tpage) << 16,
            v2,
            left | bottom_row << 8,
            v3,
            right | bottom_row << 8};
  }
  std::vector<u32> quad_words(u32 q) const {
    std::vector<u32> out;
    for (u32 w = 0; w < 10; ++w) out.push_back(word(q + 4 * w));
    out[7] &= 0xFFFF;  // the pads are not written
    out[9] &= 0xFFFF;
    return out;
  }
  std::vector<s16> renderer_rotation(u32 sprite) const {
    std::vector<s16> out;
    for (u32 i = 0; i < 9; ++i) out.push_back(shalf(renderer(sprite) + off::kMatrix + 2 * i));
    return out;
  }
  void renderer_translation(u32 sprite, s32 (&t)[3]) const {
    for (u32 i = 0; i < 3; ++i) t[i] = sword(renderer(sprite) + off::kTranslation + 4 * i);
  }
};

TEST_F(Screen, ACheckerboardSpriteFacingTheCameraShowsPixelForPixelWithItsShadow) {
  const u32 s = checker_sprite(0, 0, 0);
  set_render_bits(s, 1u << 2, true);  // the shadow
  set_half(s + off::kGround, 16);
  call(kRequestFrame, {s, 1});
  call(kBuildPending);
  imports.clear();
  // Cut above its top, the whole sprite is kept, its texture ranges u..u+w and v..v+h.
  call(kDrawCutAbove, {s, entry(100), u(-100)});
  EXPECT_EQ(present_kinds(), (std::vector<std::string>{"2", "3"}));
  finish_frame();
  // The cell went to (512, 0) over its black fill, the palette to (0, 480).
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(pixel(i, 480), kColours[i]);
  EXPECT_EQ(pixel(512, 0),
            checker(0, 0) | checker(1, 0) << 4 | checker(2, 0) << 8 | checker(3, 0) << 12);
  // Picture: x 152..167, y 104..119, one texel a pixel.
  for (u32 y = 0; y < 16; ++y) {
    for (u32 x = 0; x < 16; ++x) {
      ASSERT_EQ(pixel(152 + x, 104 + y), kColours[checker(x, y)]) << x << "," << y;
    }
  }
  EXPECT_EQ(pixel(151, 110), kBackgroundColour);
  EXPECT_EQ(pixel(168, 110), kBackgroundColour);
  EXPECT_EQ(pixel(160, 120), kBackgroundColour) << "between the picture and its shadow";
  // Shadow: on the ground 16 below, its depth extent halved onto y 128..135.
  for (u32 y = 128; y < 136; ++y) {
    for (u32 x = 152; x < 168; ++x) ASSERT_EQ(pixel(x, y) & 0x7FFF, 0) << x << "," << y;
  }
  EXPECT_EQ(pixel(160, 136), kBackgroundColour);
}

TEST_F(Screen, ThePlainDrawerSpreadsTexelsZeroToFifteenLessOneOverTheQuad) {
  const u32 s = checker_sprite(0, 0, 0);
  call(kRequestFrame, {s, 1});
  call(kBuildPending);
  call(kDraw, {s, entry(100)});
  finish_frame();
  // Columns and rows u..u+w-1 over 16 pixels: the device shows texel k * 15 / 16 at pixel k.
  for (u32 y = 0; y < 16; ++y) {
    for (u32 x = 0; x < 16; ++x) {
      ASSERT_EQ(pixel(152 + x, 104 + y), kColours[checker(x * 15 / 16, y * 15 / 16)])
          << x << "," << y;
    }
  }
  EXPECT_EQ(pixel(168, 110), kBackgroundColour);
}

TEST_F(Screen, EveryQuadOfAFrameFollowsTheDrawingRules) {
  const u32 a = checker_sprite(-60, 0, 0);
  const u32 b = directory_sprite(40, 1);
  const u32 c = checker_sprite(80, 0, 2);
  set_render_bits(b, 1u << 3 | 1u << 4, true);                             // both flips
  set_render_bits(b, 1u << (8 + 3), true);                                 // group 3 hidden
  set(b + off::kRender, (word(b + off::kRender) & ~(7u << 5)) | 1u << 5);  // blend 1
  for (const u32 s : {a, b, c}) call(kRequestFrame, {s, 1});
  call(kBuildPending);
  ASSERT_EQ(part_count(b), 3u);
  EXPECT_EQ(part(b, 0).tpage & 0x60, 0) << "blend 1 is rate 0";
  EXPECT_NE(part(b, 0).flags & (1u << 25), 0u);
  imports.clear();
  const u32 qa = next_free();
  call(kDraw, {a, entry(200)});
  const u32 qb = next_free();
  call(kDraw, {b, entry(300)});
  const u32 qc = next_free();
  call(kDrawCutBelow, {c, entry(400), u(-8)});
  EXPECT_EQ(present_kinds().size(), 6u) << "two records a sprite";
  s32 t[3];
  renderer_translation(a, t);
  EXPECT_EQ(std::vector<s32>(t, t + 3), (std::vector<s32>{-60, 0, kDistance}));
  const std::vector<s16> identity = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  ASSERT_EQ(renderer_rotation(a), identity);
  const u32 end_link = entry(199) & 0xFFFFFF;
  EXPECT_EQ(quad_words(qa), expected_quad(a, 0, identity, t, end_link));
  // Sprite b: part 0 under the plain draw matrix, part 1 turned (flipped: by -1024) and moved
  // by (-3, -2); part 2's group hidden.
  renderer_translation(b, t);
  ASSERT_EQ(chain(entry(300)), (std::vector<u32>{qb + 40, qb}));
  EXPECT_EQ(quad_words(qb), expected_quad(b, 0, identity, t, entry(299) & 0xFFFFFF));
  const s32 moved[3] = {t[0] - 3, t[1] - 2, t[2]};
  EXPECT_EQ(quad_words(qb + 40),
            expected_quad(b, 1, {0, 4096, 0, -4096, 0, 0, 0, 0, 4096}, moved, qb & 0xFFFFFF));
  // Sprite c, cut below 8 above its anchor: rows 0..8 of 16 kept, one texel longer ranges.
  const auto cut = quad_words(qc);
  renderer_translation(c, t);
  EXPECT_EQ(cut[2], project(identity, t, -8, -16, 0));
  EXPECT_EQ(cut[8], project(identity, t, 8, -8, 0));
  EXPECT_EQ(cut[3] & 0xFFFF, 0u);
  EXPECT_EQ(cut[9] & 0xFFFF, 16u | 8u << 8);
  finish_frame();
  // The cut sprite's kept rows and no more.
  EXPECT_EQ(pixel(240 - 8 + 1, 120 - 12), kColours[checker(1, 4)]);
  EXPECT_EQ(pixel(240 - 8 + 1, 120 - 4), kBackgroundColour);
}

TEST_F(Screen, ASpriteThatDoesNotFitTheQueueDrawsNothing) {
  const u32 s = checker_sprite(0, 0, 0);
  call(kRequestFrame, {s, 1});
  call(kBuildPending);
  call(kRunUploads);
  set(kNextFree, word(kBlockEnd) - 40);
  imports.clear();
  call(kDraw, {s, entry(100)});
  EXPECT_EQ(present_kinds(), (std::vector<std::string>{"2", "3"})) << "reported all the same";
  EXPECT_TRUE(chain(entry(100)).empty());
  EXPECT_EQ(room(), 40u);
  finish_frame();
  EXPECT_EQ(pixel(160, 110), kBackgroundColour);
}

constexpr u32 kEventActorCount = game_globals::field_event_actor_count,
              kDescriptorList = game_globals::hooks_descriptors;
constexpr u32 kDescriptor = 0x80041800, kActor = 0x80041900;
constexpr u32 kDescriptorInUse = 1u << 6;
// The host's reveal settings of kind 1: a free viewer 100 units along z from the sprite, which
// sees it from behind (mirrored), with a reach that makes the settings count.
const qel_gpu::trace::Reveals kViewerBehind{
    .kind = 1, .viewpoint = {0, 100}, .reach = 0x00200020, .around = 2};

// A scene of its own, so that two runs can be compared.
class FieldSpriteScene : public Screen {
 public:
  FieldSpriteScene() { SetUp(); }

  // One field sprite drawn with the draw trace on and the `present` import answered as the
  // runtime answers it, under the given reveal settings; the frame's trace.
  qel_gpu::trace::Trace draw(const std::optional<qel_gpu::trace::Reveals>& reveals) {
    auto& gpu = hosted.gpu;
    imports.on("present", [this](const auto& call, auto& memory) {
      if (call.args.size() < 3) return qel_core::module::ImportResult::trap();
      const auto done = qel_core::presentation::present(store_, &hosted.gpu, memory, call.args[0],
                                                        call.args[1], call.args[2]);
      return done ? qel_core::module::ImportResult::done() : qel_core::module::ImportResult::trap();
    });
    gpu.set_trace(true);
    gpu.set_reveals(reveals);
    (void)gpu.take_trace(true);
    finish_frame();  // the device hands the game its recording flag and settings
    const u32 s = checker_sprite(0, 0, 0);
    set_render_bits(s, 3, false);
    set_render_bits(s, 1, true);  // one side
    set(kEventActorCount, 1);
    set(kDescriptorList, kDescriptor);
    set(kDescriptor + 4, s);
    set(kDescriptor + 76, kActor);
    set_half(kDescriptor + 88, kDescriptorInUse);
    call(kRequestFrame, {s, 1});
    call(kBuildPending);
    clear_ot();
    call(kDraw, {s, entry(100)});
    finish_frame();
    return gpu.take_trace(true);
  }
  u16 vram_at(u32 x, u32 y) { return pixel(x, y); }

 private:
  void TestBody() override {}
  qel_core::presentation::Presentation store_;
};

std::vector<qel_gpu::trace::Primitive> traced_primitives(const qel_gpu::trace::Trace& trace) {
  std::vector<qel_gpu::trace::Primitive> out;
  for (const auto& op : trace.ops) {
    if (const auto* p = std::get_if<qel_gpu::trace::Primitive>(&op)) out.push_back(*p);
  }
  return out;
}

// Which host pages under a module's memory [from, to) the process ever touched; the memory
// need not start on a page.
class TouchedPages {
 public:
  TouchedPages(const u8* memory, u32 from, u32 to) : page_(sysconf(_SC_PAGESIZE)) {
    const auto first = reinterpret_cast<std::uintptr_t>(memory + from) & ~(page_ - 1);
    const auto last = reinterpret_cast<std::uintptr_t>(memory + to);
    first_ = first;
    resident_.resize((last - first + page_ - 1) / page_);
    ok_ = mincore(reinterpret_cast<void*>(first), last - first, resident_.data()) == 0;
  }
  bool any(const u8* begin, std::size_t length) const {
    if (!ok_) return true;
    const std::uintptr_t lo = (reinterpret_cast<std::uintptr_t>(begin) - first_) / page_;
    const std::uintptr_t hi =
        (reinterpret_cast<std::uintptr_t>(begin) + length - 1 - first_) / page_;
    for (std::uintptr_t k = lo; k <= hi; ++k) {
      if ((resident_[k] & 1) != 0) return true;
    }
    return false;
  }

 private:
  std::uintptr_t page_;
  std::uintptr_t first_ = 0;
  std::vector<unsigned char> resident_;
  bool ok_ = false;
};

// Where two modules' memories first differ in [from, to), or `to`. Stretches on pages that the
// process never touched in either memory hold zeros in both and are passed over.
u32 first_difference(const u8* a, const u8* b, u32 from, u32 to) {
  const TouchedPages touched_a(a, from, to), touched_b(b, from, to);
  constexpr u32 kStep = 4096;
  for (u32 lo = from; lo < to;) {
    const u32 hi = std::min(to, (lo & ~(kStep - 1)) + kStep);
    if ((touched_a.any(a + lo, hi - lo) || touched_b.any(b + lo, hi - lo)) &&
        std::memcmp(a + lo, b + lo, hi - lo) != 0) {
      for (u32 i = lo;; ++i) {
        if (a[i] != b[i]) return i;
      }
    }
    lo = hi;
  }
  return to;
}

// The host's viewer of kind 1 sees the field sprite mirrored: the sprite's facing alternative
// reaches the draw trace and its traced quad carries it, with the copy's quad, its corners'
// projections and the texels its frame uploads, while video memory and the game's memory
// below the host's areas end as they do without reveals.
TEST(FieldSprites, OneSeenByTheHostsViewerCarriesItsFacingAlternativeIntoTheTrace) {
  FieldSpriteScene scene;
  FieldSpriteScene plain;
  const qel_gpu::trace::Trace seen = scene.draw(kViewerBehind);
  const qel_gpu::trace::Trace unseen = plain.draw(std::nullopt);

  const auto drawn = traced_primitives(seen);
  const auto carrying =
      std::find_if(drawn.begin(), drawn.end(), [](const auto& p) { return p.facing != nullptr; });
  ASSERT_NE(carrying, drawn.end());
  EXPECT_EQ(
      std::count_if(drawn.begin(), drawn.end(), [](const auto& p) { return p.facing != nullptr; }),
      1);
  const qel_gpu::trace::SpriteFacing& facing = *carrying->facing;
  ASSERT_EQ(facing.parts.size(), 1u) << "the checkerboard frame's one part";
  const qel_gpu::trace::SpriteFacingPart& part = facing.parts[0];
  const u32 sprite_quad = carrying->order >> 8 | 0x80000000;
  // The copy is the same part drawn mirrored: its first corner is the sprite's second.
  EXPECT_EQ(static_cast<u32>(part.corners[0].xy), scene.word(sprite_quad + 16));
  EXPECT_EQ(static_cast<u32>(part.corners[1].xy), scene.word(sprite_quad + 8));
  for (const auto& corner : part.corners) EXPECT_EQ(corner.kind, 2) << "a part's projection";
  EXPECT_EQ(part.packet[0], scene.word(sprite_quad + 4)) << "colour and command";
  // The copy's frame uploads as the sprite's did: the cell's black fill, then its texels.
  const qel_gpu::trace::VramRect cell{512, 0, 4, 16};
  ASSERT_EQ(facing.textures.size(), 2u);
  EXPECT_EQ(facing.textures[0].first, cell);
  EXPECT_EQ(*facing.textures[0].second, std::vector<std::uint16_t>(4 * 16, 0));
  EXPECT_EQ(facing.textures[1].first, cell);
  std::vector<std::uint16_t> in_vram;
  for (u32 y = 0; y < 16; ++y) {
    for (u32 x = 0; x < 4; ++x) in_vram.push_back(scene.vram_at(512 + x, y));
  }
  EXPECT_EQ(*facing.textures[1].second, in_vram);

  ASSERT_EQ(traced_primitives(unseen).size(), drawn.size());
  for (const auto& p : traced_primitives(unseen)) EXPECT_EQ(p.facing, nullptr);
  EXPECT_TRUE(std::ranges::equal(scene.hosted.gpu.vram(), plain.hosted.gpu.vram()));
  // Below the game's main stack pointer, back at its start between calls, lies only what calls
  // left there, and the alternative's calls go deeper.
  constexpr u32 kStackTop = qel_core::memory::kInitialStackPointer;
  constexpr u32 kStackFloor = kStackTop - 0x10000;
  ASSERT_EQ(scene.module.stack_pointer(), kStackTop);
  ASSERT_EQ(plain.module.stack_pointer(), kStackTop);
  EXPECT_EQ(first_difference(scene.memory, plain.memory, 0, kStackFloor), kStackFloor);
  EXPECT_EQ(first_difference(scene.memory, plain.memory, kStackTop, 0x70000000), 0x70000000u);
  EXPECT_EQ(first_difference(scene.memory, plain.memory, 0x80000000, 0x80200000), 0x80200000u);
}

// The heap's blocks, as (address, tag word) pairs, from its first block to its sentinel.
std::vector<std::pair<u32, u32>> heap_layout(const SpriteScreenTest& t) {
  std::vector<std::pair<u32, u32>> out;
  for (u32 b = t.word(kHeapFirstBlock); out.size() < 4096; b = t.word(b - 8)) {
    out.push_back({b, t.word(b - 4) & 0x03E00000});
    if (((t.word(b - 4) >> 21) & 0xF) == 1) break;
  }
  return out;
}

TEST_F(Screen, SixHundredFramesOfSpritesMadeAndFreedLeaveTheHeapAsItWas) {
  call(kStartFill, {0});
  call(kStartFill, {1});
  call(kHeapCoalesce);
  const auto before = heap_layout(*this);
  for (u32 f = 0; f < 600; ++f) {
    call(kStartFill, {f & 1});
    const u32 s = checker_sprite(static_cast<s32>(f % 50), 0, f % 3);
    call(kRequestFrame, {s, 1});
    call(kBuildPending);
    clear_ot();
    call(kDraw, {s, entry(100 + f % 7)});
    // A block the frame's primitives might still use is freed a frame late.
    call(kFreeLater, {call(kHeapAlloc, {64 + 8 * (f % 5)})});
    call(kDestroy, {s});
    call(kRunUploads);
    if (f % 100 == 0) finish_frame();
  }
  call(kStartFill, {0});
  call(kStartFill, {1});
  call(kHeapCoalesce);
  EXPECT_EQ(heap_layout(*this), before);
}

}  // namespace
}  // namespace sprite_screen_gpu_test
}  // namespace sprite_screen_test
