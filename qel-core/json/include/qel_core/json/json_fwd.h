#pragma once

// The JSON layer's value types, for headers that only name them (see value.h).

#include <cstdint>

namespace qel_core::json {

// How an object keeps its keys: in ascending byte order at every depth, or in the order they
// were inserted.
enum class Keys : std::uint8_t { Sorted, Inserted };
template <Keys K>
class BasicValue;
// A generic value (backup files, the command layer's replies).
using Value = BasicValue<Keys::Sorted>;
// A value whose objects keep their keys in insertion order (the settings file, records whose keys
// follow their declaration).
using OrderedValue = BasicValue<Keys::Inserted>;

}  // namespace qel_core::json
