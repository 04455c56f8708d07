// A field run scene of a test file's own that brings model groups: the standard scripts on the
// test's map, the models as its one geometry group, and the primitive types their packets are
// built and drawn by, which the player's executable carries.
#pragma once

#include <string>
#include <vector>

#include "qel_testkit/models/model_builder.h"
#include "tests/field/run/field_run_host.h"

namespace field_run {

OwnScene models_scene(std::string map, std::vector<qel_testkit::models::Model> models);

}  // namespace field_run
