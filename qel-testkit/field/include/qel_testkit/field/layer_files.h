#pragma once

// A map's layer model files of directory 4 as the field mode reads them (files 1721 on): the
// layer module, then per layer model n its script file (1722 + 2n) and model file (1723 + 2n),
// made by the gear model kit; they go in a MapDescription's `layer_files` in that order.

#include <cstdint>
#include <vector>

#include "qel_testkit/gear_model/gear_files.h"

namespace qel_testkit::field {

struct LayerModel {
  gear_model::ScriptFile script;
  gear_model::ModelFile model;
};

// The module's size; its bytes are the kit's own (zero).
inline constexpr std::uint32_t kLayerModuleBytes = 2048;

std::vector<std::vector<std::uint8_t>> layer_files(const std::vector<LayerModel>& models);

}  // namespace qel_testkit::field
