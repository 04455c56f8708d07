// The game's rings in the trace: projections and their window, vertex links, revealed faces in
// the drawing order, the scene records (camera, stage, view points, placements) and dialogue
// ranges.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "qel_gpu/gpu.h"
#include "rings.h"
#include "words.h"

namespace qel_gpu {
namespace trace_scene_test {
namespace {

using rings::Record;
using rings::Rings;
using trace::Class;
using trace::Primitive;

// A packet's data without its header: command 0x20 (a flat triangle) with colour 0x808080, then
// three corners, so kTriangle[k + 1] is corner k. The link tests rely on these exact words,
// because a link counts only while its word matches the projected one.
constexpr std::array<std::uint32_t, 4> kTriangle = {0x20808080, xy(10, 10), xy(40, 10), xy(10, 40)};

// Projects the triangle's vertices and links them at the packet at 0x1000 (words at 0x1008 on).
void project_triangle(Rings& rings, std::uint8_t kind = 0, std::uint32_t owner = 0) {
  // The corners get depths 100, 101 and 102, so a test can tell them apart.
  for (std::uint32_t k = 0; k < 3; ++k) {
    const std::uint32_t n =
        rings.vertex(kTriangle[k + 1], static_cast<std::uint16_t>(100 + k), kind, owner);
    // The link stores the projection's number plus one, leaving zero for "no projection". In fresh
    // rings the corners are numbers 0, 1 and 2, stored as 1, 2 and 3 at 0x1008, 0x100C and 0x1010.
    rings.link(0x1008 + 4 * k, kTriangle[k + 1], n + 1);
  }
}

// Writes the packet that project_triangle linked and returns the primitive it recorded. The
// reference points into ops, so finish with it before anything more is recorded.
const Primitive& draw_triangle(Gpu& gpu) {
  gpu.write_node(0x1000, kTriangle);
  return std::get<Primitive>(gpu.trace->ops.back());
}

TEST(TraceLinks, AnotherWordClearsThePageEntry) {
  // Each case breaks one half of a link: the first keeps a projection number but stores a word
  // that projection did not produce, the second keeps the right word but stores zero for the
  // number.
  const struct {
    const char* what;
    std::uint32_t word;
    bool numbered;
  } cases[] = {{"another word", xy(11, 10), true}, {"no projection", kTriangle[1], false}};
  for (const auto& c : cases) {
    Gpu gpu = traced(true);
    Rings rings;
    project_triangle(rings);
    rings.hand_over(gpu);
    EXPECT_EQ(draw_triangle(gpu).class_of, Class::kScene) << c.what;
    rings.link(0x1008, c.word, c.numbered ? 1 : 0);
    rings.hand_over(gpu);
    // A page spans 1 KiB, or 256 words: 0x1008 >> 10 is page 4, and (0x1008 >> 2) & 255 is entry 2
    // within it.
    const trace::PageEntry& entry = (*gpu.trace->pages[0x1008 >> 10])[(0x1008 >> 2) & 255];
    EXPECT_EQ(entry.number, 0u) << c.what;
    EXPECT_EQ(entry.word, 0u) << c.what;
    const Primitive& p = draw_triangle(gpu);
    // One corner without its view is enough to take the whole triangle out of the scene class,
    // though the other two corners keep theirs.
    EXPECT_EQ(p.class_of, Class::kFlat) << c.what;
    EXPECT_FALSE(p.vertices[0].view.has_value()) << c.what;
    EXPECT_TRUE(p.vertices[1].view.has_value()) << c.what;
  }
}

TEST(TraceLinks, StoresBeyondTheFirstTwoMegabytesAreIgnored) {
  Gpu gpu = traced(true);
  Rings rings;
  const std::uint32_t n = rings.vertex(kTriangle[1], 5);
  // This is eight bytes past 2 MiB: it would need page 2048, or land at address 8 in page 0 if it
  // wrapped. The checks rule out both, since the table keeps its size and no page is allocated.
  rings.link(0x200008, kTriangle[1], n + 1);
  rings.hand_over(gpu);
  EXPECT_EQ(gpu.trace->pages.size(), trace::Recorder::kPages);
  EXPECT_TRUE(std::none_of(gpu.trace->pages.begin(), gpu.trace->pages.end(),
                           [](const auto& page) { return page != nullptr; }));
}

TEST(TraceWindow, AFullWindowHoldsExactlyTheLatestNumbers) {
  Gpu gpu = traced(true);
  Rings rings;
  for (std::uint32_t i = 0; i < trace::Recorder::kProjections; ++i) rings.vertex(xy(1, 1), 1);
  rings.hand_over(gpu);
  // The second hand-over pushes five numbers out of a full window. With 65,536 kept, next is
  // 65,541, and exactly the numbers 5 to 65,540 remain valid.
  for (int i = 0; i < 5; ++i) rings.vertex(xy(1, 1), 1);
  rings.hand_over(gpu);
  const trace::Recorder& r = *gpu.trace;
  const std::uint32_t next = rings.next();
  // The checks below count back from next, so they mean nothing unless the recorder and the rings
  // agree on it.
  ASSERT_EQ(r.next_projection, next);
  EXPECT_EQ(r.window, trace::Recorder::kProjections);
  EXPECT_TRUE(r.valid(next - 65'536)) << "its slot is the next to be overwritten";
  EXPECT_FALSE(r.valid(next - 65'537));
  EXPECT_TRUE(r.valid(next - 1));
  EXPECT_FALSE(r.valid(next));
  EXPECT_FALSE(r.valid(next + 1));
}

TEST(TraceWindow, AGapInTheNumbersForgetsEveryEarlierOne) {
  Gpu gpu = traced(true);
  Rings rings;
  rings.vertex(xy(1, 1), 1);
  rings.vertex(xy(1, 1), 1);
  rings.hand_over(gpu);
  EXPECT_TRUE(gpu.trace->valid(0));
  // The next vertex becomes number 1,000 although 2 was due. Number 1 is still within 65,536 of
  // it, so distance alone would not rule it out; the window must restart at a length of one.
  rings.renumber(1'000);
  rings.vertex(xy(1, 1), 1);
  rings.hand_over(gpu);
  EXPECT_EQ(gpu.trace->window, 1u);
  EXPECT_TRUE(gpu.trace->valid(1'000));
  EXPECT_FALSE(gpu.trace->valid(1));
}

// A face for the packet at 0x2000; the face's own vertices are projected first.
constexpr std::uint32_t kPosition = 0x2000;

// Draws the faces waiting at a position, as reaching that packet would, and counts the revealed
// primitives this added to ops. Counting uses the faces up: a second call for the same position
// finds none. The source is set back to zero before returning.
std::size_t revealed_at(Gpu& gpu, std::uint32_t position) {
  const std::size_t before = gpu.trace->ops.size();
  gpu.trace_source(position);
  gpu.trace_source(0);
  std::size_t count = 0;
  for (std::size_t i = before; i < gpu.trace->ops.size(); ++i) {
    const auto* p = std::get_if<Primitive>(&gpu.trace->ops[i]);
    count += p != nullptr && p->revealed ? 1 : 0;
  }
  return count;
}

TEST(TraceReveals, OnlyWholePolygonsOfTheirCommandsLengthAreKept) {
  const std::uint32_t tex = 0x00000000, col = 0x00808080;
  // The length follows from the command: one command word that also holds the first colour, four
  // corners, four texture words and three more colours make 12.
  const std::vector<std::uint32_t> gouraud_textured_quad = {
      0x3C808080, xy(0, 0), tex, col, xy(8, 0), tex, col, xy(0, 8), tex, col, xy(8, 8), tex};
  const std::vector<std::uint32_t> triangle(kTriangle.begin(), kTriangle.end());
  const struct {
    const char* what;
    std::vector<std::uint32_t> words;
    std::uint32_t vertices;
    // Set where the reported length should disagree with the words supplied, as 11 and 13 do with
    // the quad's twelve.
    std::optional<std::uint32_t> count;
    bool kept;
  } cases[] = {
      {"a textured Gouraud quad of 12 words", gouraud_textured_quad, 4, {}, true},
      {"the same in 11 words", gouraud_textured_quad, 4, 11, false},
      {"a screen-space triangle without projected vertices", triangle, 0, {}, true},
      {"five vertices", triangle, 5, {}, false},
      {"a rectangle", {0x60808080, xy(0, 0), 8 | 8 << 16}, 0, {}, false},
      {"thirteen words", gouraud_textured_quad, 4, 13, false},
      {"no words", {}, 0, {}, false},
  };
  for (const auto& c : cases) {
    Gpu gpu = traced(true);
    Rings rings;
    rings.reveal(kPosition, c.words, c.vertices, 0, c.count);
    rings.hand_over(gpu);
    EXPECT_EQ(revealed_at(gpu, kPosition), c.kept ? 1u : 0u) << c.what;
    // A rejected face still marks the frame as having scene data, so this holds for the kept and
    // the dropped cases alike.
    EXPECT_TRUE(gpu.trace->scene_data) << c.what;
  }
}

// Two triangles with projected corners, linked into the drawing order at one position.
void reveal_two(Rings& rings) {
  // Each face follows its own three projections, because its corners are looked up among the
  // latest ones. The colours show which face was revealed first.
  for (const std::uint32_t colour : {0x111111u, 0x222222u}) {
    for (std::uint32_t k = 0; k < 3; ++k) rings.vertex(kTriangle[k + 1], 50);
    const std::array<std::uint32_t, 4> face = {0x20000000 | colour, kTriangle[1], kTriangle[2],
                                               kTriangle[3]};
    rings.reveal(kPosition, face, 3);
  }
}

// Keeps the low 21 bits of the address, so that one with segment bits lands in the same 2 MiB:
// 0x80002010 becomes 0x2010.
void put_word(std::vector<std::uint8_t>& ram, std::uint32_t address, std::uint32_t value) {
  rings::put(ram, address & 0x1FFFFF, value);
}

TEST(TraceReveals, FacesOfOnePositionComeNewestFirstWhenTheListReachesIt) {
  Gpu gpu = traced(true);
  Rings rings;
  reveal_two(rings);
  rings.hand_over(gpu);
  std::vector<std::uint8_t> ram(dma::kRamBytes, 0);
  put_word(ram, kPosition, 0x00002010);  // an empty ordering-table slot, then a rectangle
  // The header's top byte says three words follow, and the low 24 bits, all ones, end the list.
  put_word(ram, 0x2010, 0x03FFFFFF);
  put_word(ram, 0x2014, 0x60333333);
  put_word(ram, 0x2018, xy(0, 0));
  put_word(ram, 0x201C, 4 | 4 << 16);
  dma::Ram memory(ram);
  ASSERT_TRUE(gpu.dma_linked_list(memory, kPosition, 1'000).has_value());
  const std::vector<Primitive> drawn = all_of<Primitive>(gpu.trace->ops);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_TRUE(drawn[0].revealed);
  // 0x222222 was revealed second and is drawn first, so faces at one position come out in the
  // reverse of the order they were revealed in.
  EXPECT_EQ(drawn[0].vertices[0].colour, 0x222222u);
  EXPECT_EQ(drawn[1].vertices[0].colour, 0x111111u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(drawn[k].class_of, Class::kScene) << "linked through their slots";
    EXPECT_EQ(drawn[k].vertices[2].depth, 50.0f);
    EXPECT_EQ(drawn[k].order, 0u);
  }
  EXPECT_FALSE(drawn[2].revealed);
  // A listed packet takes its order from its node's address, 0x2010 << 8 = 0x201000, while the
  // revealed faces above have order zero.
  EXPECT_EQ(drawn[2].order, 0x2010u << 8);
  EXPECT_EQ(gpu.trace->link_mode, trace::LinkMode::kAddress);
  EXPECT_EQ(revealed_at(gpu, kPosition), 0u) << "each face is drawn once";
  // Both drawn faces have given their entries back for reuse.
  EXPECT_EQ(gpu.trace->free_faces.size(), 2u);
}

TEST(TraceReveals, SlotsNeedTheProjectionThatMadeTheirCorner) {
  Gpu gpu = traced(true);
  Rings rings;
  rings.vertex(kTriangle[1], 7);
  rings.vertex(xy(99, 99), 7);  // not the face's second corner
  rings.vertex(kTriangle[3], 7);
  // Without explicit distances the corners are taken as the last three projections, here 0, 1 and
  // 2. Number 1 holds (99, 99) instead of (40, 10), so that slot stays empty while the other two
  // are filled.
  rings.reveal(kPosition, kTriangle, 3);
  rings.vertex(kTriangle[1], 9);
  rings.vertex(kTriangle[2], 9);
  rings.vertex(xy(99, 99), 9);
  // Its corners were projected 3, 2 and 4 projections before the face.
  rings.reveal(kPosition + 4, kTriangle, 3, 3 | 2 << 8 | 4 << 16);
  rings.hand_over(gpu);
  // The deferred map leads from a position to the index of the newest face waiting there.
  const trace::Revealed& latest = gpu.trace->faces[gpu.trace->deferred.at(kPosition)];
  EXPECT_EQ(latest.slots, (std::array<std::optional<std::uint32_t>, 4>{0, {}, 2, {}}));
  const trace::Revealed& counted = gpu.trace->faces[gpu.trace->deferred.at(kPosition + 4)];
  // Each byte is a distance back from the next number, 6: 6 - 3 = 3, 6 - 2 = 4 and 6 - 4 = 2.
  // Those projections hold the face's three corners in order, so all three slots are filled; the
  // fourth is empty for a triangle.
  EXPECT_EQ(counted.slots, (std::array<std::optional<std::uint32_t>, 4>{3, 4, 2, {}}));
}

TEST(TraceReveals, AFaceNotReachedForThreeCountedFramesIsDropped) {
  // A vblank ages the waiting faces only if scene data arrived since the one before. So three
  // counted frames drop them, while one counted frame and five uncounted ones do not.
  const struct {
    int counted, uncounted;
    bool kept;
  } cases[] = {{2, 0, true}, {3, 0, false}, {1, 5, true}};
  for (const auto& c : cases) {
    Gpu gpu = traced(true);
    Rings rings;
    reveal_two(rings);
    rings.hand_over(gpu);
    for (int frame = 0; frame < c.counted; ++frame) {
      // The first frame needs no extra vertex, because handing over the two faces already brought
      // scene data.
      if (frame > 0) {
        rings.vertex(xy(1, 1), 1);  // the frame brings scene data
        rings.hand_over(gpu);
      }
      gpu.trace_vblank();
    }
    for (int frame = 0; frame < c.uncounted; ++frame) gpu.trace_vblank();
    EXPECT_EQ(revealed_at(gpu, kPosition), c.kept ? 2u : 0u) << c.counted << " " << c.uncounted;
    // Nothing waits in either case: kept faces were used up by the count just made, and the others
    // had been dropped.
    EXPECT_TRUE(gpu.trace->deferred.empty());
  }
}

TEST(TraceReveals, PruningCutsAChainBeforeItsOldFaces) {
  Gpu gpu = traced(true);
  Rings rings;
  reveal_two(rings);
  rings.hand_over(gpu);
  for (int frame = 0; frame < 2; ++frame) {
    rings.vertex(xy(1, 1), 1);
    rings.hand_over(gpu);
    gpu.trace_vblank();
  }
  for (std::uint32_t k = 0; k < 3; ++k) rings.vertex(kTriangle[k + 1], 50);
  rings.reveal(kPosition, kTriangle, 3);  // a newer face on the old ones
  rings.hand_over(gpu);
  // This is the third counted frame for the two old faces and the first for the new one. The new
  // face heads the chain, so the cut comes right behind it: two entries are freed and one face is
  // left to draw.
  gpu.trace_vblank();
  EXPECT_EQ(gpu.trace->free_faces.size(), 2u);
  EXPECT_EQ(revealed_at(gpu, kPosition), 1u);
}

std::vector<trace::Camera> cameras(const Gpu& gpu) { return all_of<trace::Camera>(gpu.trace->ops); }

TEST(TraceScene, ABattleCameraCarriesTheStageBuiltBeforeIt) {
  Gpu gpu = traced(true);
  Rings rings;
  // In kind 9 records the owner picks the field: 16 is point_a, with sz as flag_a, 17 is point_b,
  // and 3 fills combatants[3] with sz as its first value. They gather until a kind 8 record emits
  // the camera.
  rings.project({.sz = 1, .kind = 9, .owner = 16, .view = {1, 2, 3}});
  rings.project({.sz = 40, .kind = 9, .owner = 3, .view = {4, 5, 6}});
  rings.project({.kind = 9, .owner = 17, .view = {7, 8, 9}});
  rings.project({.kind = 9, .owner = 18, .view = {0, 11, 0}});
  // Kind 6 owners 0 to 2 each supply three consecutive rotation values, so column 1 with {13, 0,
  // 0} fills entries 3 to 5. Owner 3 is the translation.
  for (std::uint32_t column = 0; column < 3; ++column) {
    rings.project({.kind = 6, .owner = column, .view = {10 + 3 * static_cast<int>(column), 0, 0}});
  }
  rings.project({.kind = 6, .owner = 3, .view = {-1, -2, -3}});
  // The owner's low byte, 2, selects mode 1, and the next byte, 1, becomes around.
  rings.project({.sz = 500, .kind = 8, .owner = 0x0102, .view = {20, 21, 22}});
  rings.project({.kind = 8, .owner = 2});
  rings.hand_over(gpu);
  const std::vector<trace::Camera> taken = cameras(gpu);
  ASSERT_EQ(taken.size(), 2u);
  const trace::Camera& c = taken[0];
  EXPECT_EQ(c.mode, 1);
  EXPECT_EQ(c.around, 1);
  ASSERT_TRUE(c.stage.has_value());
  EXPECT_TRUE(c.stage->flag_a);
  EXPECT_EQ(c.stage->point_a, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(c.stage->point_b, (std::array<float, 3>{7, 8, 9}));
  ASSERT_TRUE(c.stage->combatants[3].has_value());
  EXPECT_EQ(*c.stage->combatants[3], (trace::Combatant{40.0f, {4, 5, 6}}));
  EXPECT_FALSE(c.stage->combatants[0].has_value());
  EXPECT_FALSE(c.value18.has_value()) << "only world-map cameras carry it";
  EXPECT_FALSE(c.point19.has_value());
  EXPECT_EQ(c.rotation, (std::array<float, 9>{10, 0, 0, 13, 0, 0, 16, 0, 0}));
  EXPECT_EQ(c.translation, (std::array<float, 3>{-1, -2, -3}));
  EXPECT_EQ(c.focus, (std::array<float, 3>{20, 21, 22}));
  EXPECT_EQ(c.focus_depth, 500.0f);
  EXPECT_FALSE(taken[1].stage.has_value()) << "the stage went with the first camera";
}

TEST(TraceScene, CamerasByTheOwnersLowByte) {
  // Low bytes 1 to 3 give modes 0 to 2, and others record no camera. 0x0203 shows that the upper
  // byte does not disturb this: its low byte 3 still gives mode 2, with around 2.
  const struct {
    std::uint32_t owner;
    std::optional<std::uint8_t> mode;
  } cases[] = {{1, 0}, {2, 1}, {3, 2}, {0x0203, 2}, {0, {}}, {4, {}}};
  for (const auto& c : cases) {
    Gpu gpu = traced(true);
    Rings rings;
    rings.project({.kind = 9, .owner = 18, .view = {0, 7, 0}});
    rings.project({.kind = 9, .owner = 19, .view = {1, 2, 3}});
    rings.project({.kind = 9, .owner = 5, .view = {1, 1, 1}});
    rings.project({.kind = 8, .owner = c.owner});
    // The same camera again, with no new records between, shows what the first one used up.
    rings.project({.kind = 8, .owner = c.owner});
    rings.hand_over(gpu);
    const std::vector<trace::Camera> taken = cameras(gpu);
    ASSERT_EQ(taken.size(), c.mode ? 2u : 0u) << c.owner;
    if (!c.mode) continue;
    EXPECT_EQ(taken[0].mode, *c.mode);
    EXPECT_EQ(taken[0].around, c.owner >> 8);
    EXPECT_EQ(taken[0].stage.has_value(), *c.mode == 1);
    const bool world = *c.mode == 2;
    EXPECT_EQ(taken[0].value18, world ? std::optional<float>(7.0f) : std::nullopt);
    EXPECT_EQ(taken[0].point19,
              world ? std::optional(std::array<float, 3>{1, 2, 3}) : std::nullopt);
    // The second world-map camera still has the field, now reset to zero; it does not become
    // empty.
    EXPECT_EQ(taken[1].value18, world ? std::optional<float>(0.0f) : std::nullopt)
        << "zeros once taken";
    EXPECT_EQ(taken[1].point19, world ? std::optional(std::array<float, 3>{}) : std::nullopt);
  }
}

TEST(TraceScene, ViewPointsTakeTheCameraColumnsInForce) {
  Gpu gpu = traced(true);
  Rings rings;
  // Only column 1 is ever sent, so 4096 lands at entry 4 and the columns not received read as
  // zero.
  rings.project({.kind = 6, .owner = 1, .view = {0, 4096, 0}});
  rings.project({.kind = 7, .owner = 0xBEEF, .view = {5, -6, 7}});
  rings.hand_over(gpu);
  const auto points = all_of<trace::ViewPoint>(gpu.trace->ops);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].position, (std::array<float, 3>{5, -6, 7}));
  EXPECT_EQ(points[0].rotation, (std::array<float, 9>{0, 0, 0, 0, 4096, 0, 0, 0, 0}));
  EXPECT_EQ(points[0].key, 0xBEEFu);
}

TEST(TraceScene, PlacementsNumberTheirOwnersModelVertices) {
  Gpu gpu = traced(true);
  Rings rings;
  constexpr std::uint32_t kModel = 0x80123450;
  for (std::uint16_t column = 0; column < 3; ++column) {
    // In kind 11 records sz is the part number: 0 to 2 are rotation columns, and 3 brings the
    // translation, the owner and the two extra words and completes the placement.
    rings.project({.sz = column, .kind = 11, .view = {column + 1, 0, 0}});
  }
  rings.project(
      {.sz = 3, .kind = 11, .owner = kModel, .view = {100, 200, 300}, .word8 = 5, .word12 = 6});
  project_triangle(rings, 1, kModel);
  rings.hand_over(gpu);
  const auto placed = all_of<trace::Placement>(gpu.trace->ops);
  ASSERT_EQ(placed.size(), 1u);
  // Placements count from one, leaving source 0 to mean that the owner has no placement.
  EXPECT_EQ(placed[0].number, 1u);
  EXPECT_EQ(placed[0].key, kModel);
  EXPECT_EQ(placed[0].first, 5u);
  EXPECT_EQ(placed[0].second, 6u);
  EXPECT_EQ(placed[0].rotation, (std::array<float, 9>{1, 0, 0, 2, 0, 0, 3, 0, 0}));
  EXPECT_EQ(placed[0].translation, (std::array<float, 3>{100, 200, 300}));
  const Primitive& model = draw_triangle(gpu);
  EXPECT_EQ(model.class_of, Class::kModel);
  EXPECT_EQ(model.source, 1u);
  EXPECT_EQ(model.owner, kModel);

  rings.project({.sz = 3, .kind = 11, .owner = kModel});
  project_triangle(rings, 1, kModel);
  rings.hand_over(gpu);
  EXPECT_EQ(draw_triangle(gpu).source, 2u) << "the latest placement of the owner";
  project_triangle(rings, 2, 0x80999990);
  rings.hand_over(gpu);
  EXPECT_EQ(draw_triangle(gpu).source, 0u) << "an owner never placed";
}

TEST(TraceScene, PlacementsFarBehindAreForgottenOnceTheMapIsFull) {
  Gpu gpu = traced(true);
  Rings rings;
  // Owner n gets placement number n. With 4,096 kept, the newest is 4,097, so owner 1 is 4,096
  // behind and goes, while owner 2 is 4,095 behind and stays.
  for (std::uint32_t owner = 1; owner <= trace::Recorder::kKeptPlacements + 1; ++owner) {
    rings.project({.sz = 3, .kind = 11, .owner = owner});
  }
  rings.hand_over(gpu);
  const auto& placements = gpu.trace->placements;
  EXPECT_EQ(placements.size(), trace::Recorder::kKeptPlacements);
  EXPECT_FALSE(placements.contains(1)) << "4,096 placements behind";
  EXPECT_TRUE(placements.contains(2));
}

TEST(TraceScene, AnchorsAndTheBackdropDepth) {
  Gpu gpu = traced(true);
  Rings rings;
  rings.project({.sz = 0x1234, .kind = 4});
  const std::uint32_t anchor = rings.project({.sz = 80, .kind = 3, .owner = 0x80001000});
  rings.hand_over(gpu);
  // An anchor maps its owner to the plain projection number, without the one that links add.
  EXPECT_EQ(gpu.trace->anchors.at(0x80001000), anchor);
  EXPECT_EQ(gpu.take(true).backdrop_depth, 0x1234);
}

TEST(TraceDialogue, PacketsFromTheFirstToTheEndOfARangeAreDialogue) {
  Gpu gpu = traced(true);
  gpu.trace_dialogue(0x80003000, 0x80003020);
  const std::array<std::uint32_t, 3> box = {0x600000FF, xy(0, 0), 2 | 2 << 16};
  std::vector<bool> dialogue;
  // The packets run from 0x2FF0 to 0x3030 in steps of 0x10. The range matches them despite its
  // 0x80 top byte, and its end is inclusive: 0x3020 is still dialogue and 0x3030 is not.
  for (std::uint32_t packet = 0x2FF0; packet <= 0x3030; packet += 0x10) {
    gpu.trace_source(packet);
    gpu.write_node(packet, box);
    gpu.trace_source(0);
    dialogue.push_back(std::get<Primitive>(gpu.trace->ops.back()).dialogue);
  }
  EXPECT_EQ(dialogue, (std::vector<bool>{false, true, true, true, false}));
  EXPECT_TRUE(gpu.trace->dialogues.empty()) << "a range is used once";
  // This flag outlasts the range itself, which is gone by now.
  EXPECT_TRUE(gpu.trace->dialogue_met);
}

}  // namespace
}  // namespace trace_scene_test
}  // namespace qel_gpu
