// Cue sheets of any bytes: parsing never fails other than with a message.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qel_disc/cue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto cue = qel_disc::cue::parse_cue(text);
  if (cue && cue->end && *cue->end < cue->start) __builtin_trap();
  if (!cue && !cue.error().starts_with("cue: ")) __builtin_trap();
  (void)qel_disc::cue::files(text);
  return 0;
}
