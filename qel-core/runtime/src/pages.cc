// A saved image written back over game memory in runs of changed pages.
#include "qel_core/runtime/pages.h"

#include <algorithm>

namespace qel_core::runtime {

namespace {

// A page past the end of memory counts as differing: its write then reports the bounds.
bool page_differs(memory::GameMemory& memory, std::uint32_t address,
                  std::span<const std::uint8_t> saved) {
  const auto current = memory.bytes(address, saved.size());
  return !current || !std::equal(saved.begin(), saved.end(), current->begin());
}

}  // namespace

std::expected<std::size_t, memory::OutOfBounds> write_changed_pages(
    memory::GameMemory& memory, std::uint32_t base, std::span<const std::uint8_t> saved) {
  std::size_t writes = 0;
  std::size_t run_start = 0;
  bool in_run = false;
  const auto flush = [&](std::size_t end) -> std::expected<void, memory::OutOfBounds> {
    if (!in_run) return {};
    in_run = false;
    writes += 1;
    return memory.write(base + static_cast<std::uint32_t>(run_start),
                        saved.subspan(run_start, end - run_start));
  };
  for (std::size_t offset = 0; offset < saved.size(); offset += kPageSize) {
    const auto page = saved.subspan(offset, std::min(kPageSize, saved.size() - offset));
    if (page_differs(memory, base + static_cast<std::uint32_t>(offset), page)) {
      if (!in_run) run_start = offset;
      in_run = true;
    } else if (auto written = flush(offset); !written) {
      return std::unexpected(written.error());
    }
  }
  if (auto written = flush(saved.size()); !written) return std::unexpected(written.error());
  return writes;
}

}  // namespace qel_core::runtime
