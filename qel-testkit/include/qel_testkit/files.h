#pragma once

// Whole files and the lines of a text, as tests read what a program wrote; and the kits' data
// tools' reading of a description and writing of what they build.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace qel_testkit {

inline std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A text file of at most `limit` bytes; the error says why it was not read.
inline std::expected<std::string, std::string> read_bounded_text(const std::filesystem::path& path,
                                                                 std::uintmax_t limit) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return std::unexpected("cannot read " + path.string() + ": " + error.message());
  if (size > limit)
    return std::unexpected(path.string() + " is larger than " + std::to_string(limit) + " bytes");
  std::ifstream in(path, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in && !in.eof()) return std::unexpected("cannot read " + path.string());
  return text;
}

// Writes the bytes as the whole file; false when they were not all written.
inline bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The lines of a text without their line feeds; a last line without one counts too.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    out.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// A trace against its golden file: nothing when they agree; otherwise the trace is written to
// `out` and the message says where the two first part, or that the golden file is unreadable.
inline std::optional<std::string> golden_difference(const std::string& trace,
                                                    const std::filesystem::path& golden,
                                                    const std::filesystem::path& out) {
  std::ifstream in(golden, std::ios::binary);
  if (!in) return "cannot read " + golden.string();
  const std::string expected(std::istreambuf_iterator<char>(in), {});
  if (trace == expected) return std::nullopt;
  std::ofstream(out, std::ios::binary) << trace;
  const auto got = lines_of(trace), want = lines_of(expected);
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  const auto line = [](const std::vector<std::string>& v, std::size_t k) {
    return k < v.size() ? v[k] : std::string();
  };
  return "the trace leaves the golden one at\n  golden: " + line(want, i) +
         "\n  actual: " + line(got, i) + "\n(the whole trace is in " + out.string() + ")";
}

}  // namespace qel_testkit
