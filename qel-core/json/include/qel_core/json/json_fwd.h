#pragma once

// The JSON layer's value types, for headers that only name them (see json.h).

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "qel_core/json/json_allocator.h"

namespace qel_core::json {

// A generic value; its objects keep their keys in ascending byte order at every depth, and the
// later of two equal keys wins. Its nodes come from the pooled allocator.
using Value = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                   std::uint64_t, double, PooledAllocator>;
// A value whose objects keep their keys in the order they were inserted (the settings file,
// records whose keys follow their declaration).
using OrderedValue = nlohmann::ordered_json;

}  // namespace qel_core::json
