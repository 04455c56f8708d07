// The JSON forms of field points, picks, reach answers, the draw state and actor entries.
#include "qel_core/json/json.h"

#include "field_fixture.h"

namespace qel_core::field {
namespace {

// Tests compare the written text, so key order and number format count as well as the values.
std::string compact(const json::OrderedValue& v) { return json::write_compact(v); }

TEST(FieldJson, WritesEachShapeWithItsKeysInOrder) {
  // Whole numbers keep a decimal part, and 0.1f is written as 0.1, not with the extra digits it
  // would show as a double.
  EXPECT_EQ(compact(to_json(V3{1.5f, -2, 0.1f})), R"({"x":1.5,"y":-2.0,"z":0.1})");
  EXPECT_EQ(compact(to_json(Reach::Walk)), R"("walk")");
  EXPECT_EQ(compact(to_json(Reach::Jump)), R"("jump")");
  EXPECT_EQ(compact(to_json(Reach::Invalid)), R"("invalid")");
  EXPECT_EQ(
      compact(to_json(Hit{.triangle = 7, .layer = 1, .point = {1, 2, 3}, .reach = Reach::Jump})),
      R"({"point":{"x":1.0,"y":2.0,"z":3.0},"triangle":7,"layer":1,"reach":"jump"})");
  EXPECT_EQ(compact(to_json(
                RandomDraw{.map = 12, .period = 300, .count = -3, .window = 9, .steps = {4, 5}})),
            R"({"map":12,"period":300,"count":-3,"window":9,"steps":[4,5]})");
  // An empty list of steps is written as [] and not left out.
  EXPECT_EQ(compact(to_json(RandomDraw{})),
            R"({"map":0,"period":0,"count":0,"window":0,"steps":[]})");
}

TEST(FieldJson, AnActorEntryStandsOnTheScreenUnlessBehindTheCamera) {
  Camera camera;
  // With no turn and a shift of 100 along z, depth is z + 100. The first case has depth 200: 256 *
  // 10 / 200 = 12.8 and 256 * -20 / 200 = -25.6, added to a centre of (160, 112), give 172.8 and
  // 86.4. Depths of 0.5 and exactly 1 give null.
  camera.rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  camera.translation = {0, 0, 100};
  camera.projection = 256;
  const struct {
    V3 position;
    std::string_view text;
  } cases[] = {
      {{10, -20, 100},
       R"({"index":3,"position":{"x":10.0,"y":-20.0,"z":100.0},"radius":-5,)"
       R"("screen":[172.8,86.4]})"},
      {{0, 0, -99.5f},
       R"({"index":3,"position":{"x":0.0,"y":0.0,"z":-99.5},"radius":-5,"screen":null})"},
      {{0, 0, -99},
       R"({"index":3,"position":{"x":0.0,"y":0.0,"z":-99.0},"radius":-5,"screen":null})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Actor a{.index = 3, .position = c.position, .radius = -5};
    EXPECT_EQ(json::write_compact(actor_entry(3, a, camera)), c.text);
  }
}

json::Result<V3> v3_of(std::string_view text) {
  auto document = json::parse(text);
  // A parse error and a read error reach the caller through the same result.
  if (!document) return std::unexpected(document.error());
  return read_v3(document->root());
}

TEST(FieldJson, ReadsAV3FromAnObjectOrAThreeArray) {
  EXPECT_EQ(v3_of(R"({"z":3,"y":-2.5,"x":1})"), (V3{1, -2.5f, 3}));
  // Unknown keys are passed over, whatever their type.
  EXPECT_EQ(v3_of(R"({"x":1,"y":2,"z":3,"w":9,"label":"a"})"), (V3{1, 2, 3}));
  EXPECT_EQ(v3_of("[1, 2.5, -3]"), (V3{1, 2.5f, -3}));
  const struct {
    const char* text;
    const char* message;
  } refused[] = {
      {R"({"x":1,"y":2})", "missing field `z` at line 1 column 13"},
      {"[1, 2]", "invalid length 2, expected 3 elements at line 1 column 6"},
      {"[1, 2, 3, 4]", "invalid length 4, expected fewer elements in array at line 1 column 12"},
      {R"({"x":1,"y":"2","z":3})", "invalid type: string \"2\", expected f32 at line 1 column 14"},
      {"7", "invalid type: integer `7`, expected struct V3 at line 1 column 1"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.text);
    const auto v = v3_of(r.text);
    // Must stop the test here, as error() may not be called on a result that holds a value.
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error().message(), r.message);
  }
}

TEST(FieldJson, ReadsAReachByName) {
  auto document = json::parse(R"(["walk","jump","invalid","run"])");
  ASSERT_TRUE(document);
  std::vector<json::Result<Reach>> read;
  // Failures are stored too, so each index matches its place in the array.
  for (const auto member : document->root().children()) read.push_back(read_reach(member.value));
  EXPECT_EQ(read[0], Reach::Walk);
  EXPECT_EQ(read[1], Reach::Jump);
  EXPECT_EQ(read[2], Reach::Invalid);
  EXPECT_FALSE(read[3]);
}

}  // namespace
}  // namespace qel_core::field
