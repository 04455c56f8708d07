/*
 * Checks the order of the files made for a list of layer models: one zero-filled module, then a
 * script and a model file for each, so two models give five files.
 */
#include "qel_testkit/field/layer_files.h"

#include <gtest/gtest.h>

namespace qel_testkit::field {
namespace {

TEST(LayerFiles, TheModuleThenEachModelsScriptAndModelFile) {
  LayerModel a;
  a.script.entries = {{0x01, 0x00}};
  LayerModel b;
  b.model.header.scale = 2048;
  const auto files = layer_files({a, b});
  ASSERT_EQ(files.size(), 5u);
  EXPECT_EQ(files[0], std::vector<std::uint8_t>(kLayerModuleBytes, 0));
  EXPECT_EQ(files[1], gear_model::build_script_file(a.script).bytes);
  EXPECT_EQ(files[2], gear_model::build_model_file(a.model).bytes);
  EXPECT_EQ(files[3], gear_model::build_script_file(b.script).bytes);
  EXPECT_EQ(files[4], gear_model::build_model_file(b.model).bytes);
  // The changed scale makes the two model files differ, so a swapped order would show.
  EXPECT_NE(files[2], files[4]);
}

}  // namespace
}  // namespace qel_testkit::field
