// Writes seed inputs for the fuzzers into a folder: cue sheets, the file system of a synthetic
// disc as the ISO fuzzer reads it, and a raw image with its cue sheet for chdman. With
// --chains, derives CHD seeds with a looping and a long metadata chain from a CHD that chdman
// made.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "qel_testkit/disc/chd_chain.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/disc/disc_builder.h"

namespace kit = qel_testkit::disc;
namespace fs = std::filesystem;

namespace {

int chain_seeds(const fs::path& chd, const fs::path& out) {
  std::ifstream in(chd, std::ios::binary);
  const kit::Bytes bytes(std::istreambuf_iterator<char>(in), {});
  if (bytes.empty()) return 1;
  kit::write_file(out / "loop.chd", kit::looping_metadata(bytes, 96));
  kit::write_file(out / "long.chd", kit::long_metadata(bytes, 96, 64));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--chains") return chain_seeds(argv[2], argv[3]);
  if (argc != 2) return 2;
  const fs::path out = argv[1];
  fs::create_directories(out / "cue");
  fs::create_directories(out / "iso");
  fs::create_directories(out / "image");
  kit::write_text(out / "cue" / "one.cue", kit::cue_sheet({{"disc one.bin", {{.number = 1}}}}));
  kit::write_text(
      out / "cue" / "two.cue",
      kit::cue_sheet(
          {{"d.bin",
            {{.number = 1}, {.number = 2, .mode = "AUDIO", .index00 = 900, .index01 = 1050}}}},
          {.crlf = true, .comments = true}));
  kit::write_text(
      out / "cue" / "files.cue",
      kit::cue_sheet({{"a.bin", {{.number = 1}}}, {"b.bin", {{.number = 2, .mode = "AUDIO"}}}},
                     {.lower_case = true}));

  kit::DiscBuilder disc;
  disc.boot("SLUS_273.01", kit::ps_x_exe(kit::pattern(3000, 1)))
      .file("DATA/SUB/FILE.BIN", kit::pattern(100, 2))
      .xa_audio(60, 8, 1, 0)
      .min_sectors(200);
  const kit::Bytes raw = disc.build();
  const std::uint32_t sectors = static_cast<std::uint32_t>(raw.size() / kit::kSectorSize);
  kit::Bytes user(4);
  std::memcpy(user.data(), &sectors, 4);
  for (std::uint32_t lba = 16; lba < 40; ++lba) {
    const auto* data = raw.data() + std::size_t{lba} * kit::kSectorSize + 24;
    user.insert(user.end(), data, data + kit::kForm1Data);
  }
  kit::write_file(out / "iso" / "disc", user);

  auto both = raw;
  const auto audio = kit::audio_sectors(40, 3);
  both.insert(both.end(), audio.begin(), audio.end());
  kit::write_file(out / "image" / "disc.bin", both);
  kit::write_text(
      out / "image" / "disc.cue",
      kit::cue_sheet(
          {{"disc.bin", {{.number = 1}, {.number = 2, .mode = "AUDIO", .index01 = sectors}}}}));
  return 0;
}
