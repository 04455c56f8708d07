#pragma once

// The JSON layer's value types, for headers that only name them (see json.h).

#include <nlohmann/json_fwd.hpp>

namespace qel_core::json {

// A generic value; its objects keep their keys in ascending byte order at every depth, and the
// later of two equal keys wins.
using Value = nlohmann::json;
// A value whose objects keep their keys in the order they were inserted (the settings file,
// records whose keys follow their declaration).
using OrderedValue = nlohmann::ordered_json;

}  // namespace qel_core::json
