/*
 * Encodes samples as a WAV image and writes it to a path, replacing any earlier contents.
 */
#include "qel_testkit/sound/wav.h"

#include <fstream>

#include "qel_formats/wav.h"

namespace qel_testkit::sound {

std::expected<void, std::string> write_wav_file(const std::filesystem::path& path,
                                                std::span<const std::int16_t> samples) {
  const std::vector<std::uint8_t> bytes = qel_formats::wav(samples);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so this test covers both opening and
  // writing.
  if (!out) return std::unexpected("could not write " + path.string());
  return {};
}

}  // namespace qel_testkit::sound
