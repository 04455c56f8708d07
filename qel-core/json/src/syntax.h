#pragma once

// The system's own account of why a text is not JSON: the first fault in reading order, with
// one of the reasons of its list and how many bytes were read through the faulting one.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qel_core::json::syntax {

struct Fault {
  std::string_view reason;
  std::uint64_t through = 0;
};

// None when the text is one JSON value with only white space around it, nested at most
// `max_depth` deep.
std::optional<Fault> find_fault(std::string_view text, std::size_t max_depth);

}  // namespace qel_core::json::syntax
