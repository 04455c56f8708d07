// Writes seed files for the unpacker's fuzzer into a folder: the test kit's packing of text,
// of runs, of noise and of a whole 80 KB sheet, and the format's smallest cases.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qel_testkit/lzss.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void write(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

Bytes filled(std::size_t size, std::uint8_t (*at)(std::size_t)) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = at(i);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  const std::string text = "the game's LZSS variant, packed by the test kit, packed by the kit";
  const Bytes plain(text.begin(), text.end());
  write(out / "text", qel_testkit::lzss::pack(plain));
  write(out / "runs", qel_testkit::lzss::pack(filled(
                          3'000, [](std::size_t i) { return static_cast<std::uint8_t>(i / 7); })));
  write(out / "noise", qel_testkit::lzss::pack(filled(700, [](std::size_t i) {
          return static_cast<std::uint8_t>((i * 2654435761u) >> 13);
        })));
  write(out / "sheet", qel_testkit::lzss::pack(filled(81'920, [](std::size_t i) {
          return static_cast<std::uint8_t>((i / 5) % 16 | (i / 640) << 4);
        })));
  write(out / "empty", Bytes{0, 0, 0, 0});
  write(out / "overshoot", Bytes{2, 0, 0, 0, 0x02, 0x41, 0x01, 0x00, 1, 2, 3, 4, 5, 6});
  return 0;
}
