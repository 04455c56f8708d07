// Packed sprite files of any bytes, unpacked with the runtime's limit: either nothing, or
// exactly the size the file declares, never above the limit. The input buffer is exactly the
// input's size, so the address sanitizer stops any read past it.
#include <cstddef>
#include <cstdint>

#include "qel_core/runtime/presentation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kLimit = 81'920;
  const auto unpacked = qel_core::presentation::unpack_lzss({data, size}, kLimit);
  if (!unpacked) return 0;
  if (size < 4) __builtin_trap();
  const std::size_t declared = std::size_t{data[0]} | std::size_t{data[1]} << 8 |
                               std::size_t{data[2]} << 16 | std::size_t{data[3]} << 24;
  if (declared > kLimit || unpacked->size() != declared) __builtin_trap();
  return 0;
}
