// The host side of a test module's call log: its doubles write a count, then for each call a
// tag and a fixed number of argument words; read back in order, or only the calls of some tags.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <type_traits>
#include <vector>

#include "qel_testkit/console_memory.h"

namespace call_log {

struct Call {
  std::uint32_t tag;
  std::vector<std::uint32_t> args;
  bool operator==(const Call&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Call& c) {
  o << "{" << c.tag;
  for (const std::uint32_t a : c.args) o << ", " << a;
  return o << "}";
}

// The log at `base`: `words` words per call (the tag first), at most `capacity` calls kept.
struct Log {
  std::uint32_t base;
  std::uint32_t words;
  std::uint32_t capacity;

  std::vector<Call> read(const std::uint8_t* memory) const {
    const auto word = [memory](std::uint32_t a) { return console_memory::word(memory, a); };
    std::vector<Call> out;
    const std::uint32_t n = std::min(word(base), capacity);
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t entry = base + 4 + 4 * words * k;
      Call c{word(entry), {}};
      for (std::uint32_t a = 1; a < words; ++a) c.args.push_back(word(entry + 4 * a));
      out.push_back(c);
    }
    return out;
  }
  std::vector<Call> read(const std::uint8_t* memory,
                         std::initializer_list<std::uint32_t> tags) const {
    std::vector<Call> out;
    for (const Call& c : read(memory)) {
      if (std::find(tags.begin(), tags.end(), c.tag) != tags.end()) out.push_back(c);
    }
    return out;
  }
  // A call as logged: its tag and its first arguments (the rest are 0).
  Call logged(std::uint32_t tag, std::initializer_list<std::uint32_t> args) const {
    Call c{tag, std::vector<std::uint32_t>(words - 1, 0)};
    std::copy(args.begin(), args.end(), c.args.begin());
    return c;
  }
};

// The log at `base` read into a suite's own record of one call, which holds the call's words as
// the doubles write them (the tag, then the arguments); at most `capacity` calls kept.
template <class Record>
std::vector<Record> read_records(const std::uint8_t* memory, std::uint32_t base,
                                 std::uint32_t capacity) {
  static_assert(std::is_trivially_copyable_v<Record> && sizeof(Record) % 4 == 0);
  std::vector<Record> out(std::min(console_memory::word(memory, base), capacity));
  for (std::uint32_t k = 0; k < out.size(); ++k) {
    std::memcpy(&out[k], memory + base + 4 + sizeof(Record) * k, sizeof(Record));
  }
  return out;
}

}  // namespace call_log
