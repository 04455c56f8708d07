// The records the CPU fills and the draw shader reads agree: the vertex record's fields, the
// `Pass` uniform's offsets and the group-0 bindings, read from the compiled modules themselves.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "draw_fs_mark.h"
#include "draw_fs_opaque.h"
#include "draw_fs_opaque_nearer.h"
#include "draw_fs_opaque_texels.h"
#include "draw_fs_rect.h"
#include "draw_fs_semi.h"
#include "draw_fs_shadow.h"
#include "draw_fs_tint.h"
#include "draw_vs_main.h"
#include "draw_vs_rect.h"
#include "draw_vs_world.h"
#include "qel_render/enhanced/pass.h"
#include "qel_render/enhanced/pipelines.h"
#include "qel_render/enhanced/vertex.h"
#include "spirv.h"

namespace qel_render::enhanced {
namespace {

// Compares the C++ records with the compiled shader modules, so a change made on one side only
// fails here. `spirv::read` turns a stage's words into its inputs, uniform block offsets and
// resources, and the tests hold these against `vertex_layout()`, `offsetof` values and literal
// tables. The stage lists drive the loops, so a stage that is not listed goes unchecked. A final
// test covers how `pass_options` turns a `Fidelity` into option bits.
struct Named {
  const char* name;
  std::span<const std::uint32_t> words;
};

const Named kVertexStages[] = {
    {"vs_main", draw_vs_main}, {"vs_world", draw_vs_world}, {"vs_rect", draw_vs_rect}};
const Named kFragmentStages[] = {{"fs_opaque", draw_fs_opaque},
                                 {"fs_opaque_nearer", draw_fs_opaque_nearer},
                                 {"fs_opaque_texels", draw_fs_opaque_texels},
                                 {"fs_semi", draw_fs_semi},
                                 {"fs_mark", draw_fs_mark},
                                 {"fs_tint", draw_fs_tint},
                                 {"fs_rect", draw_fs_rect},
                                 {"fs_shadow", draw_fs_shadow}};

// Translates a buffer format into the form the module reader reports, a component type letter and
// a count, so that Float32x3 becomes {'f', 3} and the two sides can be compared directly.
spirv::Input input_of(qel_gfx::VertexFormat format) {
  using qel_gfx::VertexFormat;
  switch (format) {
    case VertexFormat::Float32:
      return {'f', 1};
    case VertexFormat::Float32x2:
      return {'f', 2};
    case VertexFormat::Float32x3:
      return {'f', 3};
    case VertexFormat::Float32x4:
      return {'f', 4};
    case VertexFormat::Uint32:
      return {'u', 1};
    case VertexFormat::Uint32x2:
      return {'u', 2};
    case VertexFormat::Uint32x3:
      return {'u', 3};
    case VertexFormat::Uint32x4:
      return {'u', 4};
  }
  // Formats outside the switch arrive here; without this return the function would run off its
  // end, which is undefined.
  return {};
}

TEST(RecordLayout, VertexFieldsSitWhereTheShaderReadsThem) {
  struct Field {
    std::uint32_t location;
    std::size_t offset;  // as the vertex record's table gives it
    std::size_t in_record;
    spirv::Input input;
  };
  // The record is packed without gaps: each offset is the previous one plus the previous field's
  // size in 4-byte components, for example 40 + 4 * 4 = 56 for `limits`, and 56 + 4 gives the
  // stride of 60.
  const Field fields[] = {
      {0, 0, offsetof(Vertex, position), {'f', 2}}, {1, 8, offsetof(Vertex, depth), {'f', 1}},
      {2, 12, offsetof(Vertex, w), {'f', 1}},       {3, 16, offsetof(Vertex, color), {'f', 4}},
      {4, 32, offsetof(Vertex, uv), {'f', 2}},      {5, 40, offsetof(Vertex, mode), {'u', 4}},
      {6, 56, offsetof(Vertex, limits), {'u', 1}},
  };
  const qel_gfx::VertexBufferLayout layout = vertex_layout();
  EXPECT_EQ(layout.stride, 60u);
  EXPECT_EQ(sizeof(Vertex), 60u);
  // Fatal because the loop below indexes the attributes by location; a shorter table would be read
  // past its end.
  ASSERT_EQ(layout.attributes.size(), std::size(fields));
  for (const Named& stage : kVertexStages) {
    SCOPED_TRACE(stage.name);
    const spirv::Module module = spirv::read(stage.words);
    for (const Field& f : fields) {
      SCOPED_TRACE(f.location);
      // Uses the location as an index, which requires the table to be in location order; the next
      // check confirms it.
      const qel_gfx::VertexAttribute& attribute = layout.attributes[f.location];
      EXPECT_EQ(attribute.location, f.location);
      EXPECT_EQ(attribute.offset, f.offset);
      EXPECT_EQ(f.in_record, f.offset);
      EXPECT_EQ(input_of(attribute.format), f.input);
      // Every vertex stage declares the whole record, as the one buffer layout feeds it.
      ASSERT_TRUE(module.inputs.contains(f.location));
      // Compares type as well as width: an integer field read as float would have the right size
      // but the wrong bits.
      EXPECT_EQ(module.inputs.at(f.location), f.input);
    }
  }
}

TEST(RecordLayout, PassUniformOffsetsAreTheShadersInEveryModule) {
  // Byte offsets the shaders must report. The three matrices take 64 bytes each, so 48 leads to
  // 112, 176 and 240, and the fields after them are 16 bytes apart. A new uniform field has to be
  // entered in this table and in the one below.
  const std::map<std::string, std::uint32_t> offsets = {
      {"origin", 0},          {"extent", 8},           {"scale", 16},       {"options", 20},
      {"capture_scale", 24},  {"capture_side", 28},    {"capture", 32},     {"world_to_clip", 48},
      {"table_to_clip", 112}, {"world_to_table", 176}, {"volume_min", 240}, {"volume_max", 256},
      {"eye", 272},           {"billboard", 288}};
  const std::map<std::string, std::size_t> record = {
      {"origin", offsetof(PassUniform, origin)},
      {"extent", offsetof(PassUniform, extent)},
      {"scale", offsetof(PassUniform, scale)},
      {"options", offsetof(PassUniform, options)},
      {"capture_scale", offsetof(PassUniform, capture_scale)},
      {"capture_side", offsetof(PassUniform, capture_side)},
      {"capture", offsetof(PassUniform, capture)},
      {"world_to_clip", offsetof(PassUniform, world_to_clip)},
      {"table_to_clip", offsetof(PassUniform, table_to_clip)},
      {"world_to_table", offsetof(PassUniform, world_to_table)},
      {"volume_min", offsetof(PassUniform, volume_min)},
      {"volume_max", offsetof(PassUniform, volume_max)},
      {"eye", offsetof(PassUniform, eye)},
      {"billboard", offsetof(PassUniform, billboard)}};
  // The last field starts at 288 and takes 16 bytes. Checking the size also catches members added
  // at the end, which would leave the earlier offsets as they are.
  EXPECT_EQ(sizeof(PassUniform), 304u);
  // A name missing from `record` throws here, while a name found only in `record` would go
  // unnoticed.
  for (const auto& [name, offset] : offsets) EXPECT_EQ(record.at(name), offset) << name;
  // Spans let one loop walk both arrays, which have different lengths and so different types.
  for (const std::span<const Named> stages :
       {std::span<const Named>(kVertexStages), std::span<const Named>(kFragmentStages)})
    for (const Named& stage : stages) {
      SCOPED_TRACE(stage.name);
      // Compares whole maps, so a member that is extra, missing or renamed in a shader fails just
      // as a moved one does.
      EXPECT_EQ(spirv::read(stage.words).block, offsets);
    }
}

// Each fragment stage reads its resources as the "trace pass" layout binds them.
TEST(RecordLayout, FragmentResourcesMatchTheBindGroupLayout) {
  // Keyed by binding number within the group.
  const std::map<std::uint32_t, std::string> kinds = {
      {0, "uniform"}, {1, "utexture"}, {2, "texture"}, {3, "sampler"},
      {4, "texture"}, {5, "texture"},  {6, "texture"}};
  for (const Named& stage : kFragmentStages) {
    SCOPED_TRACE(stage.name);
    const spirv::Module module = spirv::read(stage.words);
    // Equality is exact, so a fragment stage must declare all seven bindings, even ones its own
    // output might not need.
    EXPECT_EQ(module.resources, kinds);
  }
  // Vertex stages may see the uniform and nothing else; a texture declared there would fail.
  for (const Named& stage : kVertexStages) {
    SCOPED_TRACE(stage.name);
    EXPECT_EQ(spirv::read(stage.words).resources,
              (std::map<std::uint32_t, std::string>{{0, "uniform"}}));
  }
}

TEST(PassOptions, ComeFromTheConsolesLimits) {
  struct Case {
    Fidelity fidelity;
    std::uint32_t options;
  };
  // The initialisers are positional, so reordering the fields of `Fidelity` changes what these
  // rows mean. Options do not simply mirror the flags: with all six set, perspective and depth
  // order are off, and with all six clear they are the two that are on. The default gives
  // perspective without depth order, so its flags are not all clear. The last row separates the
  // fifteen-bit option from dithering, which the second row sets together.
  const Case cases[] = {
      {Fidelity{}, PASS_PERSPECTIVE},
      {Fidelity{true, true, true, true, true, true}, PASS_FIFTEEN_BIT | PASS_DITHER},
      {Fidelity{false, false, false, false, false, false}, PASS_PERSPECTIVE | PASS_DEPTH_ORDER},
      {Fidelity{true, false, true, false, false, true}, PASS_FIFTEEN_BIT},
  };
  for (const Case& c : cases) EXPECT_EQ(pass_options(c.fidelity), c.options);
}

}  // namespace
}  // namespace qel_render::enhanced
