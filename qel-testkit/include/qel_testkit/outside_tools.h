#pragma once

// Outside tools as tests run them (a shell, pngcheck, ffmpeg, ffprobe), and the chunks of a PNG
// file as a test reads them.

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "qel_testkit/files.h"

namespace qel_testkit {

// A shell command's exit code, standard output and standard error.
struct Ran {
  int code = -1;
  std::string out;
  std::string err;
};

inline std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline Ran shell(const std::string& command, const std::filesystem::path& scratch) {
  const std::filesystem::path out = scratch / "shell.out";
  const std::filesystem::path err = scratch / "shell.err";
  const int status =
      std::system((command + " >" + quoted(out.string()) + " 2>" + quoted(err.string())).c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out), read_text(err)};
}

inline bool tool_available(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The pixels ffmpeg decodes from a picture file, as RGBA bytes.
inline std::optional<std::vector<std::uint8_t>> ffmpeg_rgba(const std::filesystem::path& picture,
                                                            const std::filesystem::path& scratch) {
  const std::filesystem::path raw = scratch / "decoded.rgba";
  const Ran ran = shell("ffmpeg -v error -y -i " + quoted(picture.string()) +
                            " -f rawvideo -pix_fmt rgba " + quoted(raw.string()),
                        scratch);
  if (ran.code != 0) return std::nullopt;
  return read_file(raw);
}

// The chunk types of a PNG file in order; empty when it is no PNG.
inline std::vector<std::string> png_chunks(const std::vector<std::uint8_t>& file) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (file.size() < 8 || !std::equal(kSignature, kSignature + 8, file.begin())) return {};
  std::vector<std::string> chunks;
  std::size_t at = 8;
  while (at + 12 <= file.size()) {
    const std::size_t length = std::size_t{file[at]} << 24 | std::size_t{file[at + 1]} << 16 |
                               std::size_t{file[at + 2]} << 8 | file[at + 3];
    chunks.emplace_back(file.begin() + at + 4, file.begin() + at + 8);
    at += 12 + length;
  }
  return chunks;
}

// The header, then image data (in one chunk or several), then the end, and nothing else.
inline bool header_data_end(const std::vector<std::string>& chunks) {
  if (chunks.size() < 3 || chunks.front() != "IHDR" || chunks.back() != "IEND") return false;
  return std::all_of(chunks.begin() + 1, chunks.end() - 1,
                     [](const std::string& c) { return c == "IDAT"; });
}

}  // namespace qel_testkit
