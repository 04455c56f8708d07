// A synthetic model group with a primitive group of every kind, relocated, built with lighting
// 0 to 3 and drawn for 60 frames under a turning transform, the two buffers alternating: each
// frame's ordering table against the host model of the loops' rules, and drawn through the real
// GPU device against the host model's own packets. Also the placement records of every call,
// the reveal pass of a rejected model, and forced yields.
#include <cmath>
#include <random>

#include "models_fixture.h"
#include "models_reference.h"
#include "qel_gpu/gpu.h"

namespace models_test {
namespace models_end_to_end_test {
namespace {

constexpr u32 kOtEntries = 0x4000;  // depth shift 2
constexpr u32 kOts[2] = {0x80100000, 0x80110000};
constexpr u32 kMatrix = kStaging + 0x100;
constexpr u32 kLightMatrix = kStaging + 0x140, kColourMatrix = kStaging + 0x160;
constexpr u32 kFrames = 60;
constexpr double kPi = 3.14159265358979323846;

// Twenty-five faces of every kind over 160 vertices spread round the origin; with the view's
// depth translation some lie behind the eye (depth 0), some off screen, about half face away.
kit::Model mesh() {
  std::mt19937 random(46);
  const auto between = [&](int a, int b) {
    return std::uniform_int_distribution<int>(a, b)(random);
  };
  kit::Model m;
  for (int i = 0; i < 160; ++i) {
    m.vertices.push_back({static_cast<s16>(between(-320, 320)),
                          static_cast<s16>(between(-240, 240)),
                          static_cast<s16>(between(-320, 320))});
    const double a = between(0, 4095) * 2 * kPi / 4096, b = between(-1024, 1024) * kPi / 4096;
    m.normals.push_back({static_cast<s16>(4096 * std::cos(b) * std::cos(a)),
                         static_cast<s16>(4096 * std::sin(b)),
                         static_cast<s16>(4096 * std::cos(b) * std::sin(a))});
  }
  for (u8 k = 0; k < kit::kKindCount; ++k) {
    const auto kind = static_cast<kit::Kind>(k);
    if (kind == kit::kFt3Envmap) continue;  // no depth-ordered loop draws it
    kit::Group g{kind, {}};
    for (int f = 0; f < 25; ++f) {
      kit::Primitive p;
      // A small face: a vertex and three of its neighbours in the list.
      const int base = between(0, 150);
      p.indices = {static_cast<u16>(base), static_cast<u16>(base + between(1, 3)),
                   static_cast<u16>(base + between(4, 6)), static_cast<u16>(base + between(7, 9))};
      for (u32 b = 0; b < kit::kind_info(kind).aux_bytes; ++b)
        p.aux.push_back(static_cast<u8>(between(0, 255)));
      p.aux[3] = kit::kind_info(kind).textured ? 0x24 : 0x20;  // opaque GPU codes of the kind
      if (kit::kind_info(kind).vertices == 4) p.aux[3] |= 0x08;
      if (kit::kind_info(kind).gouraud) p.aux[3] |= 0x10;
      if (f == 0 && kit::kind_info(kind).textured)
        p.commands = {0xC4000000u | (0x180 + k % 4), 0xC8000000u | (0x7800 + k)};
      g.primitives.push_back(p);
    }
    m.groups.push_back(g);
  }
  m.box_min = {-320, -240, -320};
  m.box_max = {320, 240, 320};
  return m;
}

// Words from one XY word to the next, by the packet's length and vertex count: one for the
// flat kinds, three for the Gouraud textured ones, two for the rest.
u32 xy_step(u32 length, u32 vertices) {
  if (length == 4 || length == 5) return 1;
  if (length == 12 || (length == 9 && vertices == 3)) return 3;
  return 2;
}

class EndToEnd : public ModelsTest {
 protected:
  void SetUp() override {
    ModelsTest::SetUp();
    capture_presents();
    model_data = mesh();
    const kit::Blob blob = kit::build_group(std::vector<kit::Model>{model_data});
    group = place(blob);
    model = group + 16;
    ASSERT_EQ(call(kRelocateGroup, {group}), 1u);
    call(kAllocPacketBuffers, {model, kStaging, kStaging + 4});
    buffers[0] = word(kStaging);
    buffers[1] = word(kStaging + 4);
    packet_bytes = word(model + off::kPacketSize);
    plain_view(256, 160, 120);
    call(kSetScreenBounds, {320, 240});
    set(kOtDepthShift, 2);
    set(kClutOverrideDisabled, 1);
    for (u32 r = 0; r < 3; ++r) {
      set_half(kLightMatrix + 6 * r + 2 * r, 4096);
      set_half(kColourMatrix + 8 * r, 3000);
    }
    call(kLoadLights, {kLightMatrix, kColourMatrix, 16, 16, 16});
  }
  void build(s32 lighting) {
    call(kBuildPackets, {model, buffers[0], static_cast<u32>(lighting)});
    put(buffers[1], bytes(buffers[0], packet_bytes));
  }
  // Frame f's transform: a turn about y, a tilt about x, in front of the eye.
  void load_transform(u32 f) {
    const double a = 2 * kPi * f / 45, t = 0.35;
    const double m[3][3] = {{std::cos(a), 0, std::sin(a)},
                            {std::sin(t) * std::sin(a), std::cos(t), -std::sin(t) * std::cos(a)},
                            {-std::cos(t) * std::sin(a), std::sin(t), std::cos(t) * std::cos(a)}};
    for (u32 r = 0; r < 3; ++r)
      for (u32 c = 0; c < 3; ++c)
        set_half(kMatrix + 6 * r + 2 * c, static_cast<u16>(std::lround(4096 * m[r][c])));
    set(kMatrix + 20, static_cast<u32>(static_cast<s32>(f % 7) * 10 - 30));
    set(kMatrix + 24, 20);
    set(kMatrix + 28, 420);
    call(kLoadTransform, {kMatrix});
  }
  void clear_ot(u32 b) {
    for (u32 i = 0; i < kOtEntries; ++i) set(kOts[b] + 4 * i, kTerminator);
  }
  ReferenceView view() const {
    ReferenceView v;
    for (u32 r = 0; r < 32; ++r) v.control[r] = word(kGteControl + 4 * r);
    v.x_limit = word(kScreenXLimit);
    v.y_limit = word(kScreenYLimit);
    v.depth_shift = 2;
    return v;
  }
  std::vector<u32> chain(u32 b, u32 index) const {
    std::vector<u32> out;
    for (u32 link = word(kOts[b] + 4 * index) & 0xFFFFFF; link != kTerminator && out.size() < 2000;
         link = word(0x80000000 | link) & 0xFFFFFF)
      out.push_back(0x80000000 | link);
    return out;
  }
  // Every packet of the table, entry by entry from the far end, in chain order: a packet's
  // words after its tag.
  template <class Words>
  static void send(qel_gpu::Gpu& gpu, const std::vector<std::pair<u32, u32>>& order,
                   Words&& words) {
    for (const auto& [packet, count] : order) gpu.write_gp0_words(words(packet, count));
  }
  static void prepare(qel_gpu::Gpu& gpu) {
    // Draw area over the whole of video memory, no offset; a texture pattern to sample.
    for (const u32 w : {0xE3000000u, 0xE407FFFFu, 0xE5000000u, 0xE6000000u}) gpu.write_gp0(w);
    gpu.write_gp0(0xA0000000);
    gpu.write_gp0(640);
    gpu.write_gp0(256u << 16 | 384);
    for (u32 i = 0; i < 384 * 256 / 2; ++i) gpu.write_gp0(((i * 2654435761u) >> 7) | 0x00010001);
  }

  // A fresh module set up as SetUp does.
  void restart() {
    module = qel_game::native::NativeModule::create();
    imports.clear();
    SetUp();
  }
  // Runs an entry whose polls yield at every nth call, resuming it after each; the yields.
  u32 call_yielding(u32 entry, std::initializer_list<u32> args, u32 n) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    u32 yields = 0;
    set(kPollCount, 0x10000 - n);
    auto result = qel_testkit::call_test_resumed(module, entry, 0, 0, 0, 100000, [&] {
      ++yields;
      set(kPollCount, 0x10000 - n);
    });
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return yields;
  }
  // A frame where the model lies far to the side: the box test rejects it.
  void load_rejecting_transform(u32 f) {
    load_transform(f);
    set(kMatrix + 20, 30000);
    call(kLoadTransform, {kMatrix});
  }
  void draw_table(qel_gpu::Gpu& gpu, u32 b) {
    for (u32 i = kOtEntries; i-- > 0;)
      for (const u32 p : chain(b, i)) {
        const u32* w = reinterpret_cast<const u32*>(memory + p + 4);
        gpu.write_gp0_words(std::vector<u32>(w, w + byte(p + 3)));
      }
  }
  // Console RAM, the scratchpad, the coprocessor's registers and the poll count.
  std::vector<u8> game_state() const {
    std::vector<u8> out(memory + 0x80000000u, memory + 0x80200000u);
    out.insert(out.end(), memory + 0x1F800000u, memory + 0x1F800400u);
    out.insert(out.end(), memory + kGteData, memory + kGteData + 256);
    out.insert(out.end(), memory + kPollCount, memory + kPollCount + 4);
    return out;
  }

  kit::Model model_data;
  u32 group = 0, model = 0, packet_bytes = 0;
  u32 buffers[2] = {};
};

TEST_F(EndToEnd, EveryFrameTheTablesHoldTheHostModelsFacesAndDrawTheSamePicture) {
  set(kTracking, 1);
  set(kBoxTestMode, 1);
  qel_gpu::Gpu module_gpu, host_gpu;
  prepare(module_gpu);
  prepare(host_gpu);
  u32 linked_total = 0, behind = 0;
  for (u32 f = 0; f < kFrames; ++f) {
    if (f % 15 == 0) build(static_cast<s32>(f / 15));
    const u32 b = f & 1, variant = f % 3;
    clear_ot(b);
    load_transform(f);
    const ReferenceView v = view();
    const ReferenceFrame want = reference_frame(model_data, buffers[b], v, variant);
    set(kDrawnCount, 0);
    set(kProjectionClass, 0x77);
    set(kProjectionSource, 0x88);
    presented.clear();
    call(kDrawSpriteModel, {model, buffers[b], kOts[b], variant});
    EXPECT_EQ(word(kDrawnCount), want.drawn) << "frame " << f;
    EXPECT_EQ(word(kProjectionClass), 0x77u);
    EXPECT_EQ(word(kProjectionSource), 0x88u);
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0].kind, 1u);
    EXPECT_EQ(presented[0].record.size(), 68u);
    std::vector<std::pair<u32, u32>> module_order, host_order;
    for (u32 i = kOtEntries; i-- > 0;) {
      const auto got = chain(b, i);
      const auto it = want.chains.find(i);
      ASSERT_EQ(got, it == want.chains.end() ? std::vector<u32>{} : it->second)
          << "frame " << f << " entry " << i;
      for (const u32 p : got) {
        module_order.push_back({p, byte(p + 3)});
        host_order.push_back({p, byte(p + 3)});
        const auto& xy = want.xy.at(p);
        const u32 stride = 4 * xy_step(byte(p + 3), static_cast<u32>(xy.size()));
        for (u32 k = 0; k < xy.size(); ++k)
          EXPECT_EQ(word(p + 8 + k * stride), xy[k]) << "frame " << f;
        ++linked_total;
      }
    }
    // The device draws the module's table, and the host model's packets: the module's
    // constant words with the host model's screen words, in the host model's order.
    send(module_gpu, module_order, [&](u32 p, u32 n) {
      return std::vector<u32>(reinterpret_cast<const u32*>(memory + p + 4),
                              reinterpret_cast<const u32*>(memory + p + 4) + n);
    });
    send(host_gpu, host_order, [&](u32 p, u32 n) {
      std::vector<u32> words(reinterpret_cast<const u32*>(memory + p + 4),
                             reinterpret_cast<const u32*>(memory + p + 4) + n);
      const auto& xy = want.xy.at(p);
      const u32 step = xy_step(n, static_cast<u32>(xy.size()));
      for (u32 k = 0; k < xy.size(); ++k) words[1 + k * step] = xy[k];
      return words;
    });
    behind += static_cast<u32>(want.drawn) - static_cast<u32>(want.xy.size());
  }
  const auto a = module_gpu.vram(), h = host_gpu.vram();
  EXPECT_TRUE(std::equal(a.begin(), a.end(), h.begin()));
  qel_gpu::Gpu blank;
  prepare(blank);
  const auto untouched = blank.vram();
  u32 changed = 0;
  for (u32 i = 0; i < 1024 * 240; ++i) changed += a[i] != untouched[i];
  EXPECT_GT(changed, 10000u);             // the frames drew over much of the first buffer's area
  EXPECT_GT(linked_total, kFrames * 30);  // most frames show many faces
  EXPECT_GT(behind, 0u);                  // and some were counted at depth 0
}

TEST_F(EndToEnd, EveryCallPresentsItsPlacementAlsoForARejectedModel) {
  set(kBoxTestMode, 1);
  build(0);
  for (u32 f = 0; f < 4; ++f) {
    clear_ot(f & 1);
    if (f % 2)
      load_rejecting_transform(f);
    else
      load_transform(f);
    set(kProjectionClass, 5 + f);
    set(kProjectionSource, 0x80001230 + f);
    const u32 drawn_before = word(kSubmittedCount);
    call(kDrawSpriteModel, {model, buffers[f & 1], kOts[f & 1], f % 3});
    EXPECT_EQ(word(kSubmittedCount) == drawn_before, f % 2 == 1) << f;
    ASSERT_EQ(presented.size(), f + 1);
    const auto& r = presented[f].record;
    ASSERT_EQ(r.size(), 68u);
    u32 fields[4];
    std::memcpy(fields, r.data(), 16);
    EXPECT_EQ(fields[0], model);
    EXPECT_EQ(fields[1], buffers[f & 1]);
    EXPECT_EQ(fields[2], kOts[f & 1]);
    EXPECT_EQ(fields[3], f % 3);
    EXPECT_EQ(word(kProjectionClass), 5 + f);
    EXPECT_EQ(word(kProjectionSource), 0x80001230 + f);
  }
}

// Frames of a model in view and rejected in turn; the game state and the pictures they leave.
struct Outcome {
  std::vector<u8> state;
  std::vector<std::uint16_t> vram;
};

TEST_F(EndToEnd, TheRevealPassOfARejectedModelLeavesTheGameAndThePictureAsWithoutIt) {
  std::vector<Outcome> runs;
  for (const u32 wide : {0u, 400u | 400u << 16}) {
    restart();
    set(kTracking, 1);
    set(kBoxTestMode, 1);
    set(kWideViewSwitch, wide);
    build(2);
    qel_gpu::Gpu gpu;
    prepare(gpu);
    for (u32 f = 0; f < 12; ++f) {
      const u32 b = f & 1;
      clear_ot(b);
      load_transform(f);
      // Every third frame the model's box lies far to the side: rejected, faces in view.
      const s16 side = f % 3 == 1 ? 3000 : 0;
      set_svector(model + off::kBoxMin, static_cast<s16>(side - 320), -240, -320);
      set_svector(model + off::kBoxMax, static_cast<s16>(side + 320), 240, 320);
      call(kDrawSpriteModel, {model, buffers[b], kOts[b], f % 3});
      draw_table(gpu, b);
    }
    if (wide) {
      // The four rejected frames went through the pass, which replayed the model's faces.
      ASSERT_EQ(calls_tagged(kCallModel), 4u);
      for (const Call& c : calls())
        if (c.tag == kCallModel) {
          EXPECT_GT(c.args[5], 0u);
        }
    } else {
      EXPECT_EQ(calls_tagged(kCallModel), 0u);
    }
    const auto v = gpu.vram();
    runs.push_back({game_state(), {v.begin(), v.end()}});
  }
  EXPECT_TRUE(runs[0].state == runs[1].state);
  EXPECT_TRUE(runs[0].vram == runs[1].vram);
}

TEST_F(EndToEnd, ForcedYieldsChangeNoPacketAndNoTable) {
  std::vector<std::vector<u8>> runs;
  for (const u32 n : {0u, 7u}) {
    restart();
    std::vector<u8> seen;
    u32 yields = 0;
    const auto run = [&](u32 entry, std::initializer_list<u32> args) {
      if (n == 0) {
        call(entry, args);
      } else {
        yields += call_yielding(entry, args, n);
      }
    };
    run(kBuildPackets, {model, buffers[0], 1});
    put(buffers[1], bytes(buffers[0], packet_bytes));
    for (u32 f = 0; f < 6; ++f) {
      const u32 b = f & 1;
      clear_ot(b);
      load_transform(f);
      run(kDrawSpriteModel, {model, buffers[b], kOts[b], f % 3});
      const auto table = bytes(kOts[b], 4 * kOtEntries);
      const auto packets = bytes(buffers[b], packet_bytes);
      seen.insert(seen.end(), table.begin(), table.end());
      seen.insert(seen.end(), packets.begin(), packets.end());
    }
    if (n != 0) {
      EXPECT_GT(yields, 300u / n);  // a yield every seventh poll of the build alone
    }
    runs.push_back(seen);
  }
  EXPECT_TRUE(runs[0] == runs[1]);
}

}  // namespace
}  // namespace models_end_to_end_test
}  // namespace models_test
