// The draw trace end to end: a translated module with the geometry, graphics and movie decoder
// libraries, hosted by the runtime's import services with the real GPU and movie decoder
// devices. Projected vertices reach the traced primitives with the reference model's view
// positions and depths, marker records come out as scene records, sprite alternatives that the
// game presents reach the sprite parts they stand for, and decoded macroblocks uploaded by the
// game come out as movie pictures, which the enhanced renderer's movie path rebuilds.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "field/global_addresses.h"
#include "gte/gte.h"
#include "models/global_addresses.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/devices/mdec.h"
#include "qel_core/runtime/services.h"
#include "qel_game/native.h"
#include "qel_render/enhanced/movie/renderer.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/pictures.h"
#include "qel_render_testkit/vram.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/test_entry.h"
#include "system/global_addresses.h"
#include "tests/gte/gte/gte_reference.h"
#include "trace_ids.h"

namespace trace_test {
namespace {

using u32 = std::uint32_t;
using qel_gpu::trace::Class;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;

constexpr u32 kSuspensionLimit = 10'000;
constexpr u32 kRecords = 0x70000000;  // the projection ring: count, kind word, owner word
constexpr u32 kGte = gte::kData;      // the coprocessor's 64 registers
constexpr u32 kOtEnd = game_globals::gpu_ot_end;  // the library's terminating packet
constexpr u32 kMaxWidth =
    game_globals::gpu_max_width;  // the transfer limits the GPU reset leaves, s16 each
constexpr u32 kOt = 0x80010000;
constexpr u32 kOtEntries = 4;
constexpr u32 kMatrix = 0x80011000;
constexpr u32 kVectors = 0x80011100;
constexpr u32 kPackets = 0x80011200;
constexpr u32 kMdecInput = 0x80020000;
constexpr u32 kPicture = 0x80030000;
constexpr u32 kRect = 0x80011800;

// The module with the runtime's services answering its imports: every suspension is one wait,
// in which the clock moves to the devices' next event (or a frame on) and the due work runs,
// the movie decoder's hand-over to the GPU's trace included.
class TraceHost {
 public:
  TraceHost() {
    services_.devices.gpu = std::make_unique<qel_core::devices::gpu::Gpu>();
    services_.devices.mdec = std::make_unique<qel_core::devices::mdec::Mdec>();
    module_.set_handler(&services_);
  }

  qel_core::devices::gpu::Gpu& gpu() {
    return static_cast<qel_core::devices::gpu::Gpu&>(*services_.devices.gpu);
  }

  u32 run(u32 entry, std::initializer_list<u32> args = {}) {
    u32 at = kArgs;
    for (u32 a : args) set(std::exchange(at, at + 4), a);
    const auto result = qel_testkit::call_test_resumed(module_, entry, 0, 0, 0, kSuspensionLimit,
                                                       [this] { step(); });
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    EXPECT_FALSE(services_.pending_error.has_value()) << services_.pending_error.value_or("");
    return result.value_or(0xDEADDEAD);
  }

  void step() {
    auto memory = module_.memory();
    const auto next = services_.next_device_event();
    auto& clock = services_.clock;
    clock.cycles =
        next ? std::max(clock.cycles, *next) : clock.cycles + qel_core::clock::kFrameCycles;
    services_.each_device(memory);
    services_.run_device_events(memory);
    services_.pending.reset();
    // The module's interrupt entry does nothing: the libraries here poll instead.
    services_.pending_interrupts.clear();
  }

  u32 word(u32 address) { return console_memory::word(module_.memory(), address); }
  void set(u32 address, u32 value) { ASSERT_TRUE(module_.memory().write_u32(address, value)); }
  void set_halves(u32 address, std::initializer_list<int> values) {
    for (int v : values) {
      const u32 aligned = address & ~3u;
      const u32 shift = (address & 2) * 8;
      set(aligned, (word(aligned) & ~(0xFFFFu << shift)) | (static_cast<u32>(v) & 0xFFFF) << shift);
      address += 2;
    }
  }

  // A marker record as the game's hooks write it: the next record of the projection ring.
  void marker(std::uint8_t kind, u32 owner, std::uint16_t sz, std::array<std::int32_t, 3> view) {
    const u32 count = word(kRecords);
    const u32 at = kRecords + 32 + (count & 0xFFFF) * 40;
    for (u32 offset = 0; offset < 40; offset += 4) set(at + offset, 0);
    set(at + 4, sz | u32{kind} << 16);
    set(at + 24, owner);
    for (u32 i = 0; i < 3; ++i) set(at + 28 + 4 * i, static_cast<u32>(view[i]));
    set(kRecords, count + 1);
  }

  std::array<u32, 64> gte_registers() {
    std::array<u32, 64> regs;
    for (u32 i = 0; i < 64; ++i) regs[i] = word(kGte + 4 * i);
    return regs;
  }

 private:
  qel_game::native::NativeModule module_ = qel_game::native::NativeModule::create();
  qel_core::runtime::Services services_;
};

std::vector<Primitive> primitives(const std::vector<TraceOp>& ops) {
  std::vector<Primitive> out;
  for (const TraceOp& op : ops) {
    if (const auto* p = std::get_if<Primitive>(&op)) out.push_back(*p);
  }
  return out;
}

template <class T>
std::ptrdiff_t first_index(const std::vector<TraceOp>& ops) {
  const auto found = std::find_if(ops.begin(), ops.end(),
                                  [](const TraceOp& op) { return std::holds_alternative<T>(op); });
  return found == ops.end() ? -1 : found - ops.begin();
}

// A tracing host past its first hand-off, with the projection offset and distance set and one
// empty list drawn, so that the game records its projections.
void start_tracing(TraceHost& host) {
  host.set(kOtEnd, 0x00FFFFFF);
  host.set_halves(kMaxWidth, {1024, 512});
  host.gpu().set_trace(true);
  (void)host.gpu().take_trace(true);
  host.run(kSetGeometry, {160, 120, 256});
  host.run(kClearOt, {kOt, kOtEntries});
  host.run(kDraw, {kOt + 4 * (kOtEntries - 1)});
  ASSERT_EQ(host.word(kRecords + 24), 1u) << "the device asks for projection records";
}

using Vector = std::array<std::int16_t, 3>;

struct Triangle {
  std::array<std::int16_t, 9> rotation;
  std::array<std::int32_t, 3> translation;
  std::array<Vector, 3> vertices;
};

// The geometry library projects the triangle into a flat triangle packet linked at the entry.
void project(TraceHost& host, const Triangle& t, u32 packet, u32 entry) {
  for (u32 i = 0; i < 9; ++i) host.set_halves(kMatrix + 2 * i, {t.rotation[i]});
  for (u32 i = 0; i < 3; ++i) host.set(kMatrix + 20 + 4 * i, static_cast<u32>(t.translation[i]));
  for (u32 k = 0; k < 3; ++k) {
    host.set_halves(kVectors + 8 * k, {t.vertices[k][0], t.vertices[k][1], t.vertices[k][2], 0});
  }
  host.set(packet, 4u << 24);
  host.set(packet + 4, 0x20406080);
  host.run(kProjectTriangle, {kMatrix, kVectors, kVectors + 8, kVectors + 16, packet, entry});
}

// What the reference model gives for each vertex: view position and screen depth.
std::array<std::pair<std::array<float, 3>, float>, 3> reference(TraceHost& host,
                                                                const Triangle& t) {
  gte_test::GteState state;
  state.regs = host.gte_registers();
  std::array<std::pair<std::array<float, 3>, float>, 3> out;
  for (std::size_t k = 0; k < 3; ++k) {
    const auto& v = t.vertices[k];
    state.regs[0] =
        static_cast<std::uint16_t>(v[0]) | static_cast<u32>(static_cast<std::uint16_t>(v[1])) << 16;
    state.regs[1] = static_cast<u32>(static_cast<std::int32_t>(v[2]));
    gte_test::reference_execute(state, 0x00080001);  // RTPS
    const auto mac = [&](int i) {
      return static_cast<float>(static_cast<std::int32_t>(state.regs[25 + i]));
    };
    const auto sz = static_cast<float>(state.regs[19] & 0xFFFF);
    out[k] = {{mac(0), mac(1), mac(2)}, sz == 0 ? 1.0f : sz};
  }
  return out;
}

TEST(TraceEndToEnd, ProjectedVerticesCarryTheirViewPositionsAndDepths) {
  TraceHost host;
  start_tracing(host);
  constexpr u32 kModel = 0x80123450;
  // A field camera, as the hooks mark it: three rotation columns, the translation, the commit.
  for (u32 column = 0; column < 3; ++column) {
    host.marker(6, column, 0,
                {column == 0 ? 4096 : 0, column == 1 ? 4096 : 0, column == 2 ? 4096 : 0});
  }
  host.marker(6, 3, 0, {0, 0, -500});
  host.marker(8, 1, 300, {0, 0, 1000});
  const Triangle scene{{4096, 0, 0, 0, 4096, 0, 0, 0, 4096},
                       {0, 0, 1000},
                       {{{-100, -100, 0}, {100, -100, 0}, {-100, 100, 200}}}};
  project(host, scene, kPackets, kOt + 4 * 3);
  const auto scene_want = reference(host, scene);

  // A model placed by the hooks, whose vertices the game projects with its owner word set.
  for (std::uint16_t column = 0; column < 3; ++column) host.marker(11, 0, column, {1, 2, 3});
  host.marker(11, kModel, 3, {10, 20, 30});
  host.set(kRecords + 4, 1);
  host.set(kRecords + 8, kModel);
  const Triangle model{{0, 0, 4096, 0, 4096, 0, -4096, 0, 0},
                       {50, -20, 1500},
                       {{{0, 0, 0}, {60, 0, 0}, {0, 60, 30}}}};
  project(host, model, kPackets + 0x40, kOt);
  const auto model_want = reference(host, model);
  host.set(kRecords + 4, 0);
  host.set(kRecords + 8, 0);

  host.run(kDraw, {kOt + 4 * (kOtEntries - 1)});
  const std::vector<TraceOp> ops = host.gpu().take_trace(true).ops;
  const std::vector<Primitive> drawn = primitives(ops);
  ASSERT_EQ(drawn.size(), 2u);
  const struct {
    const Primitive& p;
    const std::array<std::pair<std::array<float, 3>, float>, 3>& want;
    Class class_of;
    u32 packet;
  } cases[] = {{drawn[0], scene_want, Class::kScene, kPackets},
               {drawn[1], model_want, Class::kModel, kPackets + 0x40}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.p.class_of, c.class_of);
    EXPECT_EQ(c.p.order, (c.packet & 0xFFFFFF) << 8);
    for (std::size_t k = 0; k < 3; ++k) {
      ASSERT_TRUE(c.p.vertices[k].view.has_value()) << k;
      EXPECT_EQ(*c.p.vertices[k].view, c.want[k].first) << k;
      EXPECT_EQ(c.p.vertices[k].depth, c.want[k].second) << k;
    }
  }
  EXPECT_EQ(drawn[1].owner, kModel);
  EXPECT_EQ(drawn[1].source, 1u) << "the model's placement";

  const auto camera = first_index<qel_gpu::trace::Camera>(ops);
  const auto placement = first_index<qel_gpu::trace::Placement>(ops);
  const auto primitive = first_index<Primitive>(ops);
  ASSERT_GE(camera, 0);
  ASSERT_GE(placement, 0);
  EXPECT_LT(camera, placement);
  EXPECT_LT(placement, primitive);
  const auto& c = std::get<qel_gpu::trace::Camera>(ops[static_cast<std::size_t>(camera)]);
  EXPECT_EQ(c.mode, 0);
  EXPECT_EQ(c.translation, (std::array<float, 3>{0, 0, -500}));
  EXPECT_EQ(c.focus_depth, 300.0f);
  const auto& p = std::get<qel_gpu::trace::Placement>(ops[static_cast<std::size_t>(placement)]);
  EXPECT_EQ(p.key, kModel);
  EXPECT_EQ(p.translation, (std::array<float, 3>{10, 20, 30}));
}

// The ring's record of projection number n.
std::array<u32, 10> projection_record(TraceHost& host, u32 n) {
  std::array<u32, 10> words;
  for (u32 i = 0; i < 10; ++i) words[i] = host.word(kRecords + 32 + (n & 0xFFFF) * 40 + 4 * i);
  return words;
}

TEST(TraceEndToEnd, SpritePartsCarryTheAlternativesPresentedForTheirProjections) {
  TraceHost host;
  start_tracing(host);
  constexpr u32 kTexels = 0x80031000;
  constexpr u32 kUploadEntry = 0x80011900;
  // What video memory holds where the alternative's texture goes, and what the game uploads.
  const std::vector<std::uint16_t> in_vram = {0x0101, 0x0202, 0x0303, 0x0404};
  for (u32 i = 0; i < 4; ++i) host.set_halves(kPicture + 2 * i, {in_vram[i]});
  host.set_halves(kRect, {640, 300, 2, 2});
  host.run(kUpload, {kRect, kPicture});
  for (u32 i = 0; i < 4; ++i) host.set_halves(kTexels + 2 * i, {static_cast<int>(0x7C00 + i)});
  host.set(kUploadEntry, kTexels);
  host.set(kUploadEntry + 4, 640 | 300u << 16);
  host.set(kUploadEntry + 8, 2 | 2u << 16);

  // Two sprite parts: the alternative stands for the first one's three projections only.
  const Triangle part{{4096, 0, 0, 0, 4096, 0, 0, 0, 4096},
                      {0, 0, 800},
                      {{{-20, -40, 0}, {20, -40, 0}, {-20, 40, 0}}}};
  const u32 first = host.word(kRecords);
  host.set(kRecords + 4, 2);
  project(host, part, kPackets, kOt + 4 * 2);
  project(host, part, kPackets + 0x40, kOt + 4 * 1);
  host.set(kRecords + 4, 0);
  const std::array<u32, 10> vertex0 = projection_record(host, first);
  host.run(kPresentAlternative, {4, first, first + 3, kPackets, 1, kUploadEntry});
  host.run(kPresentAlternative, {5, first, first + 3, kPackets, 0, 0});
  host.run(kDraw, {kOt + 4 * (kOtEntries - 1)});

  const std::vector<Primitive> drawn = primitives(host.gpu().take_trace(true).ops);
  ASSERT_EQ(drawn.size(), 2u);
  const Primitive& inside = drawn[0].order >> 8 == (kPackets & 0xFFFFFF) ? drawn[0] : drawn[1];
  const Primitive& outside = &inside == &drawn[0] ? drawn[1] : drawn[0];
  EXPECT_EQ(inside.class_of, Class::kSpritePiece);
  EXPECT_EQ(outside.class_of, Class::kSpritePiece);
  EXPECT_EQ(outside.facing, nullptr);
  EXPECT_EQ(outside.full_size, nullptr);

  ASSERT_NE(inside.facing, nullptr);
  const qel_gpu::trace::SpriteFacing& facing = *inside.facing;
  ASSERT_EQ(facing.parts.size(), 1u);
  EXPECT_EQ(facing.parts[0].packet[0], 0x20406080u);
  EXPECT_EQ(static_cast<u32>(facing.parts[0].corners[0].xy), host.word(kPackets + 8));
  EXPECT_EQ(facing.parts[0].corners[0].kind, 2);
  EXPECT_EQ(facing.parts[0].corners[0].view,
            (std::array<std::int32_t, 3>{static_cast<std::int32_t>(vertex0[7]),
                                         static_cast<std::int32_t>(vertex0[8]),
                                         static_cast<std::int32_t>(vertex0[9])}));
  const qel_gpu::trace::VramRect rect{640, 300, 2, 2};
  ASSERT_EQ(facing.textures.size(), 1u);
  EXPECT_EQ(facing.textures[0].first, rect);
  EXPECT_EQ(*facing.textures[0].second,
            (std::vector<std::uint16_t>{0x7C00, 0x7C01, 0x7C02, 0x7C03}));
  ASSERT_EQ(facing.pictures.size(), 1u) << "filled from video memory";
  EXPECT_EQ(facing.pictures[0].first, rect);
  EXPECT_EQ(*facing.pictures[0].second, in_vram);

  ASSERT_NE(inside.full_size, nullptr);
  EXPECT_EQ(inside.full_size->parts.size(), 1u);
  EXPECT_TRUE(inside.full_size->textures.empty());
}

// Fifteen macroblocks for 15-bit output, each of flat blocks whose brightness differs from the
// others': a decode command and its parameter words, padded to whole transfer units.
std::vector<u32> macroblocks() {
  constexpr u32 kEndOfBlock = 0xFE00u << 16;
  std::vector<u32> words = {0x38000000 | 90};
  for (int m = 0; m < 15; ++m) {
    const u32 luma = static_cast<u32>(-490 + 70 * m) & 0x3FF;
    for (int block = 0; block < 6; ++block) {
      words.push_back(1u << 10 | (block < 2 ? 0 : luma) | kEndOfBlock);  // Cr, Cb, then Y1-Y4
    }
  }
  words.resize(1 + 96, 0);
  return words;
}

std::uint32_t uv(int u, int v) { return static_cast<u32>(u | v << 8); }
std::uint32_t xy(int x, int y) { return static_cast<u32>(x & 0xFFFF) | static_cast<u32>(y) << 16; }

// A textured quad on the 15-bit page at column 512 sampling texels 0..u_max, 0..v_max.
void textured_quad(TraceHost& host, u32 packet, int u_max, int v_max) {
  const u32 page = 8 | 2 << 7;
  const std::array<u32, 10> words = {
      9u << 24,  0x2C808080,   xy(0, 0),   uv(0, 0),        xy(16, 0), page << 16 | uv(u_max, 0),
      xy(0, 16), uv(0, v_max), xy(16, 16), uv(u_max, v_max)};
  for (u32 i = 0; i < words.size(); ++i) host.set(packet + 4 * i, words[i]);
}

TEST(TraceEndToEnd, DecodedMacroblocksUploadedByTheGameAreMoviePictures) {
  TraceHost host;
  start_tracing(host);
  host.step();  // the runtime tells the decoder to keep its blocks while tracing
  const std::vector<u32> input = macroblocks();
  for (u32 i = 0; i < input.size(); ++i) host.set(kMdecInput + 4 * i, input[i]);
  host.run(kDecode, {kMdecInput, 96, kPicture, 15 * 128});
  const qel_gpu::trace::Recorder& r = *host.gpu().core().trace;
  ASSERT_EQ(r.macroblocks.size(), 15u) << "handed over by the runtime";

  host.set_halves(kRect, {512, 0, 16, 240});
  host.run(kUpload, {kRect, kPicture});
  EXPECT_EQ(r.movie_rects.size(), 15u);
  EXPECT_EQ(r.movie_area, (qel_gpu::trace::VramRect{512, 0, 16, 240}));

  textured_quad(host, kPackets, 15, 239);
  textured_quad(host, kPackets + 0x40, 16, 239);
  host.run(kClearOt, {kOt, kOtEntries});
  host.run(kAddPrim, {kOt + 4, kPackets});
  host.run(kAddPrim, {kOt, kPackets + 0x40});
  host.run(kDraw, {kOt + 4 * (kOtEntries - 1)});

  const std::vector<TraceOp> ops = host.gpu().take_trace(true).ops;
  std::vector<qel_gpu::trace::MovieBlockAt> blocks;
  for (const TraceOp& op : ops) {
    if (const auto* b = std::get_if<qel_gpu::trace::MovieBlockAt>(&op)) blocks.push_back(*b);
  }
  ASSERT_EQ(blocks.size(), 15u);
  for (std::size_t j = 0; j < blocks.size(); ++j) {
    EXPECT_EQ(blocks[j].x, 512);
    EXPECT_EQ(blocks[j].y, 16 * j);
    EXPECT_FALSE(blocks[j].block->depth24);
  }
  const std::vector<Primitive> drawn = primitives(ops);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_TRUE(drawn[0].movie) << "its texels lie on the decoded blocks";
  EXPECT_FALSE(drawn[1].movie) << "one texel column beyond them";
}

// Fifteen flat DC-only macroblocks (scale 0) for 24-bit output, three columns of five: the
// luminance of any two touching blocks (diagonals too) differs by some 64 steps, so that no
// colour bleeds across their seams, and Cb and Cr differ from block to block; `negated` turns
// every luminance about 0.
std::vector<u32> true_colour_macroblocks(bool negated) {
  constexpr u32 kEndOfBlock = 0xFE00u << 16;
  std::vector<u32> words = {0x30000000 | 90};
  for (int m = 0; m < 15; ++m) {
    const int column = m / 5, row = m % 5;
    constexpr int kLevels[4] = {-400, -140, 120, 380};
    const int level = kLevels[column % 2 * 2 + row % 2] + 2 * m;
    const int luma = negated ? -level : level;
    const int levels[6] = {400 - 55 * m, -450 + 64 * m, luma, luma, luma, luma};  // Cr, Cb, Y1-Y4
    for (const int level : levels) words.push_back((static_cast<u32>(level) & 0x3FF) | kEndOfBlock);
  }
  words.resize(1 + 96, 0);
  return words;
}

constexpr u32 kMovieX = 512;  // the picture's place in video memory, 16-bit units
constexpr u32 kMovieWidth = 48, kMovieHeight = 80;

// Decodes the macroblocks and uploads them column by column as a movie player does.
void decode_and_upload(TraceHost& host, const std::vector<u32>& input) {
  for (u32 i = 0; i < input.size(); ++i) host.set(kMdecInput + 4 * i, input[i]);
  host.run(kDecode, {kMdecInput, 96, kPicture, 15 * 192});
  for (u32 column = 0; column < 3; ++column) {
    host.set_halves(kRect, {static_cast<int>(kMovieX + 24 * column), 0, 24, kMovieHeight});
    host.run(kUpload, {kRect, kPicture + column * 5 * 768});
  }
}

// The decoder's 24-bit pixel (x, y) as the console shows it from video memory.
std::array<std::uint8_t, 3> shown_pixel(const std::vector<std::uint16_t>& vram, u32 x, u32 y) {
  std::array<std::uint8_t, 3> rgb{};
  for (u32 k = 0; k < 3; ++k) {
    const u32 byte = 2 * kMovieX + 3 * x + k;
    rgb[k] = static_cast<std::uint8_t>(vram[y * 1024 + byte / 2] >> (byte % 2 * 8));
  }
  return rgb;
}

class TraceMovieTest : public qel_render_testkit::LavapipeTest {
 protected:
  qel_gfx::Texture upload_vram(const std::vector<std::uint16_t>& words) {
    return qel_render_testkit::vram_texture(device(), queue(), words);
  }

  std::optional<qel_render_testkit::Picture> present(
      qel_render::enhanced::movie::MovieRenderer& renderer, const qel_gfx::Texture& vram) {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    const auto shown = renderer.present(device(), queue(), encoder, display(), kMovieWidth,
                                        kMovieHeight, false, vram);
    queue().submit(encoder.finish());
    if (!shown) return std::nullopt;
    return qel_render_testkit::read_picture(gpu(), *renderer.output());
  }

  static qel_gpu::DisplayInfo display() {
    return {.width = kMovieWidth,
            .height = kMovieHeight,
            .x = kMovieX,
            .enabled = true,
            .depth24 = true};
  }
};

// The decoder's own macroblocks, kept while tracing, uploaded by the game's graphics library
// and traced, rebuilt on the software path at the display's own size: the decoder's pixels
// within 1. With 7 frames left 8/15 of the picture is the decoder's from video memory (here a
// later frame already uploaded over it); with none left nothing is shown.
TEST_F(TraceMovieTest, TracedMacroblocksRebuildTheDecodersPicture) {
  TraceHost host;
  start_tracing(host);
  host.step();  // the runtime tells the decoder to keep its blocks while tracing
  decode_and_upload(host, true_colour_macroblocks(false));
  const std::vector<TraceOp> ops = host.gpu().take_trace(true).ops;
  const auto vram = host.gpu().vram();
  const std::vector<std::uint16_t> first(vram.begin(), vram.end());
  decode_and_upload(host, true_colour_macroblocks(true));
  const auto later_vram = host.gpu().vram();
  const std::vector<std::uint16_t> later(later_vram.begin(), later_vram.end());
  ASSERT_NE(shown_pixel(first, 0, 0), shown_pixel(later, 0, 0));

  qel_render::enhanced::movie::MovieRenderer renderer(true);
  renderer.observe(ops);
  ASSERT_TRUE(renderer.shows(display())) << "15 traced 24-bit blocks cover the display";
  const auto rebuilt = present(renderer, upload_vram(first));
  ASSERT_TRUE(rebuilt.has_value());
  ASSERT_EQ(rebuilt->width, kMovieWidth);
  for (u32 y = 0; y < kMovieHeight; ++y)
    for (u32 x = 0; x < kMovieWidth; ++x)
      for (u32 k = 0; k < 3; ++k)
        ASSERT_NEAR(rebuilt->at(x, y)[k], shown_pixel(first, x, y)[k], 1)
            << "pixel " << x << ", " << y << " channel " << k;

  const std::vector<TraceOp> seven = {qel_gpu::trace::MovieFramesLeft{7}};
  renderer.observe(seven);
  const auto blended = present(renderer, upload_vram(later));
  ASSERT_TRUE(blended.has_value());
  for (u32 y = 0; y < kMovieHeight; ++y)
    for (u32 x = 0; x < kMovieWidth; ++x)
      for (u32 k = 0; k < 3; ++k)
        ASSERT_NEAR(blended->at(x, y)[k],
                    rebuilt->at(x, y)[k] * 7.0 / 15 + shown_pixel(later, x, y)[k] * 8.0 / 15, 1.01)
            << "pixel " << x << ", " << y << " channel " << k;

  const std::vector<TraceOp> none = {qel_gpu::trace::MovieFramesLeft{0}};
  renderer.observe(none);
  EXPECT_FALSE(renderer.shows(display()));
  EXPECT_FALSE(present(renderer, upload_vram(later)).has_value());
}

// A model the box test rejects, lying beside the picture, drawn as the console would: the
// drawer answers 0 and, with the wide view on, the game's replay reveals it. The console's
// triangle before it sits in a slot drawn earlier.
struct CulledModelRun {
  std::vector<TraceOp> ops;
  std::vector<std::uint16_t> vram;
  u32 reveals = 0;
};

CulledModelRun draw_culled_model(u32 reach) {
  constexpr u32 kModel = 0x80060000, kFaces = 0x80060100, kModelPackets = 0x80060400;
  constexpr u32 kModelVertices = 0x80060800, kWork = 0x80061000, kSavedGte = 0x80062000;
  constexpr u32 kBoxTestMode = game_globals::model_box_test_mode, kModelOt = game_globals::model_ot,
                kDepthShift = game_globals::field_model_ot_depth_shift;
  TraceHost host;
  start_tracing(host);
  if (reach != 0) host.gpu().set_reveals(qel_gpu::trace::Reveals{.reach = reach});
  host.run(kClearOt, {kOt, kOtEntries});
  host.run(kDraw, {kOt + 4 * (kOtEntries - 1)});
  EXPECT_EQ(host.word(0x70500004), reach) << "the device tells the game its reach";
  (void)host.gpu().take_trace(true);

  host.run(kClearOt, {kOt, kOtEntries});
  const Triangle console{{4096, 0, 0, 0, 4096, 0, 0, 0, 4096},
                         {0, 0, 1000},
                         {{{-100, -100, 0}, {100, -100, 0}, {-100, 100, 0}}}};
  project(host, console, kPackets, kOt + 4 * 2);
  const std::array<std::array<int, 3>, 3> beside = {{{700, 0, 0}, {800, 0, 0}, {700, 100, 0}}};
  host.set(kModel, 1);  // one triangle, its packet, rejected by the box test, 16 work bytes
  host.set(kModel + 4, kFaces);
  host.set(kModel + 8, 1);
  host.set(kModel + 12, kModelPackets);
  host.set(kModel + 52, 16);
  host.set(kFaces, 0);
  for (u32 k = 0; k < 3; ++k) {
    host.set_halves(kModelVertices + 8 * k, {beside[k][0], beside[k][1], beside[k][2], 0});
    host.set(kFaces + 4 + 4 * k, kModelVertices + 8 * k);
  }
  host.set(kBoxTestMode, 1);
  host.set(kModelOt, kOt);
  host.set(kDepthShift, 8);  // depth 249: slot 0
  const auto registers = host.gte_registers();
  for (u32 i = 0; i < 64; ++i) host.set(kSavedGte + 4 * i, registers[i]);
  EXPECT_EQ(host.run(kDrawModel, {kModel, kWork, 0, 0}), 0u);
  if (reach != 0) host.run(kRevealModel, {kModel, kWork, 0, 0, kSavedGte});
  host.run(kDraw, {kOt + 4 * (kOtEntries - 1)});
  const auto vram = host.gpu().vram();
  return {host.gpu().take_trace(true).ops, {vram.begin(), vram.end()}, host.word(0x70500000)};
}

TEST(TraceEndToEnd, AModelCulledBesideThePictureIsRevealedWhereItsSlotIsDrawn) {
  const CulledModelRun wide = draw_culled_model(64);
  const CulledModelRun console = draw_culled_model(0);
  EXPECT_EQ(wide.reveals, 1u);
  EXPECT_EQ(console.reveals, 0u);
  EXPECT_EQ(wide.vram, console.vram) << "the console picture is as without the wide view";
  const std::vector<Primitive> drawn = primitives(wide.ops);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_FALSE(drawn[0].revealed);
  EXPECT_TRUE(drawn[1].revealed) << "slot 0 is drawn after slot 2";
  EXPECT_EQ(drawn[1].vertices[0].x, 160 + 700 * 256 / 1000);
  EXPECT_EQ(drawn[1].vertices[1].x, 160 + 800 * 256 / 1000);
  EXPECT_EQ(drawn[1].class_of, Class::kModel);
  EXPECT_EQ(primitives(console.ops).size(), 1u);
}

}  // namespace
}  // namespace trace_test
