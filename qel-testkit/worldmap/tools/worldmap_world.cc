// Builds a synthetic world from its JSON description: each area's two terrain block files, and
// a synthetic disc whose directory 36 holds every area's files.
//
// usage: qel-worldmap-world DESCRIPTION.json FOLDER
// writes FOLDER/"area-<k>-rows.bin" and FOLDER/"area-<k>-columns.bin" for each area k (from 0),
// FOLDER/"worldmap.bin" (raw sectors) and FOLDER/"worldmap.cue".

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/worldmap/world.h"

namespace {

namespace fs = std::filesystem;
namespace kit = qel_testkit::worldmap;

constexpr std::uintmax_t kMaxDescriptionBytes = 16u << 20;

bool write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

int fail(const std::string& message) {
  std::fprintf(stderr, "qel-worldmap-world: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: qel-worldmap-world DESCRIPTION.json FOLDER");
  const fs::path description_path = argv[1], folder = argv[2];
  std::error_code error;
  const auto size = fs::file_size(description_path, error);
  if (error) return fail("cannot read " + description_path.string() + ": " + error.message());
  if (size > kMaxDescriptionBytes) return fail("the description is larger than 16 MiB");
  std::ifstream in(description_path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in && !in.eof()) return fail("cannot read " + description_path.string());

  const auto world = kit::read_world(text);
  if (!world) return fail(world.error());

  fs::create_directories(folder, error);
  if (error) return fail("cannot make " + folder.string() + ": " + error.message());
  for (std::size_t k = 0; k < world->areas.size(); ++k) {
    const kit::Terrain& terrain = world->areas[k].terrain;
    const std::string stem = "area-" + std::to_string(k);
    if (!write(folder / (stem + "-rows.bin"), terrain.row_file())) return fail("cannot write " + stem + "-rows.bin");
    if (!write(folder / (stem + "-columns.bin"), terrain.column_file())) {
      return fail("cannot write " + stem + "-columns.bin");
    }
  }
  if (!write(folder / "worldmap.bin", kit::world_disc(*world).build())) return fail("cannot write worldmap.bin");
  const std::string cue = qel_testkit::disc::cue_sheet({{"worldmap.bin", {{}}}});
  if (!write(folder / "worldmap.cue", std::vector<std::uint8_t>(cue.begin(), cue.end()))) {
    return fail("cannot write worldmap.cue");
  }
  return 0;
}
