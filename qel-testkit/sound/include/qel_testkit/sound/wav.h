#pragma once

// Captured audio written out as a WAV file (16-bit stereo at 44,100 frames a second, the
// headless program's own capture format), so that outside tools can read what a test heard.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace qel_testkit::sound {

// Left and right interleaved; a failure to write says which file.
std::expected<void, std::string> write_wav_file(const std::filesystem::path& path,
                                                std::span<const std::int16_t> samples);

}  // namespace qel_testkit::sound
