#pragma once

// Fixtures of qel-headless's tests: the synthetic disc made known for the test module's game,
// streams captured in memory, files and outside tools (pngcheck, ffmpeg, ffprobe).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "known_disc.h"
#include "qel_headless/run.h"
#include "qel_testkit/files.h"

namespace qel_headless::testing {

using qel_testkit::lines_of;
using qel_testkit::read_file;
using qel_testkit::read_text;

// Standard output and standard error as strings.
class Captured {
 public:
  Captured()
      : out_(open_memstream(&out_text_, &out_size_)),
        err_(open_memstream(&err_text_, &err_size_)) {}
  ~Captured() {
    std::fclose(out_);
    std::fclose(err_);
    std::free(out_text_);
    std::free(err_text_);
  }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;

  Streams streams() const { return {out_, err_}; }
  std::string out() {
    std::fflush(out_);
    return std::string(out_text_, out_size_);
  }
  std::string err() {
    std::fflush(err_);
    return std::string(err_text_, err_size_);
  }

 private:
  char* out_text_ = nullptr;
  std::size_t out_size_ = 0;
  char* err_text_ = nullptr;
  std::size_t err_size_ = 0;
  std::FILE* out_;
  std::FILE* err_;
};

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

inline Ran shell(const std::string& command, const fs::path& scratch) {
  const fs::path out = scratch / "shell.out";
  const fs::path err = scratch / "shell.err";
  const int status =
      std::system((command + " >" + quoted(out.string()) + " 2>" + quoted(err.string())).c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out), read_text(err)};
}

inline bool tool_available(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The pixels ffmpeg decodes from a picture file, as RGBA bytes.
inline std::optional<std::vector<std::uint8_t>> ffmpeg_rgba(const fs::path& picture,
                                                            const fs::path& scratch) {
  const fs::path raw = scratch / "decoded.rgba";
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

}  // namespace qel_headless::testing
