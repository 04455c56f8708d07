// Builds a synthetic world from its JSON description: each area's two terrain block files, and
// a synthetic disc whose directory 36 holds every area's files.
//
// usage: qel-worldmap-world DESCRIPTION.json FOLDER
// writes FOLDER/"area-<k>-rows.bin" and FOLDER/"area-<k>-columns.bin" for each area k (from 0),
// FOLDER/"worldmap.bin" (raw sectors) and FOLDER/"worldmap.cue".

#include "qel_testkit/worldmap/world.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/files.h"

namespace {

namespace fs = std::filesystem;
namespace kit = qel_testkit::worldmap;

constexpr std::uintmax_t kMaxDescriptionBytes = 16u << 20;

int fail(const std::string& message) {
  std::fprintf(stderr, "qel-worldmap-world: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: qel-worldmap-world DESCRIPTION.json FOLDER");
  const fs::path description_path = argv[1], folder = argv[2];
  const auto text = qel_testkit::read_bounded_text(description_path, kMaxDescriptionBytes);
  if (!text) return fail(text.error());

  const auto world = kit::read_world(*text);
  if (!world) return fail(world.error());

  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("cannot make " + folder.string() + ": " + error.message());
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  for (std::size_t k = 0; k < world->areas.size(); ++k) {
    const kit::Terrain& terrain = world->areas[k].terrain;
    const std::string stem = "area-" + std::to_string(k);
    files.emplace_back(stem + "-rows.bin", terrain.row_file());
    files.emplace_back(stem + "-columns.bin", terrain.column_file());
  }
  files.emplace_back("worldmap.bin", kit::world_disc(*world).build());
  const std::string cue = qel_testkit::disc::cue_sheet({{"worldmap.bin", {{}}}});
  files.emplace_back("worldmap.cue", std::vector<std::uint8_t>(cue.begin(), cue.end()));
  for (const auto& [name, bytes] : files) {
    if (!qel_testkit::write_file(folder / name, bytes)) return fail("cannot write " + name);
  }
  return 0;
}
