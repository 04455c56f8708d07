// Card files of any bytes imported into a card slot under a few file names: a refusal leaves the
// slot as it was, and an accepted file leaves a whole card image there whose listing holds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qel_core/devices/card.h"

namespace card = qel_core::devices::card;
namespace card_file = qel_core::devices::card_file;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The kinds a name decides among: extensions other tools write and a raw save's own name.
  constexpr std::array<std::string_view, 4> kNames{"card.mcr", "save.mcs", "BASLUS-273010",
                                                   "other.bin"};
  if (size == 0) return 0;
  const std::string_view name = kNames[data[0] % kNames.size()];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  card::Card device;
  const card::Image before = card::formatted();
  if (!device.change(0, before, 0)) __builtin_trap();
  const auto imported = device.import_file(0, name, bytes, 0);
  const auto& image = device.image(0);
  if (!image || image->size() != card::kImageSize) __builtin_trap();
  if (!imported) {
    if (*image != before) __builtin_trap();
    return 0;
  }
  if (!card_file::list(*image).problems.empty()) __builtin_trap();
  return 0;
}
