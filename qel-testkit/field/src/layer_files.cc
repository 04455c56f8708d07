/*
 * Returns a zero-filled module of kLayerModuleBytes, then a script file and a model file per
 * model, so models[1] has its script at files[3].
 */
#include "qel_testkit/field/layer_files.h"

namespace qel_testkit::field {

std::vector<std::vector<std::uint8_t>> layer_files(const std::vector<LayerModel>& models) {
  std::vector<std::vector<std::uint8_t>> files;
  files.emplace_back(kLayerModuleBytes, 0);
  for (const LayerModel& m : models) {
    files.push_back(gear_model::build_script_file(m.script).bytes);
    files.push_back(gear_model::build_model_file(m.model).bytes);
  }
  return files;
}

}  // namespace qel_testkit::field
