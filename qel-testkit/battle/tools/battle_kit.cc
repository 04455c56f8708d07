// Builds a battle's set-up data from its JSON description: the set-up archive, the enemy data
// and set files, the stage's scene file, and a synthetic disc whose directories (12, 0), (12, 1)
// and (12, 3) hold them.
//
// usage: qel-battle-kit DESCRIPTION.json FOLDER
// writes FOLDER/"setup-archive.bin", "enemy-data.bin", "enemy-set.bin", "scene.bin",
// "battle.bin" (raw sectors) and "battle.cue".

#include <cstdio>
#include <filesystem>
#include <string>

#include "qel_testkit/battle/battle_description.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/files.h"

namespace {

namespace fs = std::filesystem;
namespace kit = qel_testkit::battle;

constexpr std::uintmax_t kMaxDescriptionBytes = 1u << 20;

int fail(const std::string& message) {
  std::fprintf(stderr, "qel-battle-kit: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: qel-battle-kit DESCRIPTION.json FOLDER");
  const fs::path description_path = argv[1], folder = argv[2];
  const auto text = qel_testkit::read_bounded_text(description_path, kMaxDescriptionBytes);
  if (!text) return fail(text.error());
  const auto battle = kit::read_battle_description(*text);
  if (!battle) return fail(battle.error());
  const auto files = battle->files();
  if (!files) return fail(files.error());

  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("cannot make " + folder.string() + ": " + error.message());
  const kit::EnemyFiles& enemy = files->battles.begin()->second;
  const std::pair<const char*, const kit::Bytes*> outputs[] = {
      {"setup-archive.bin", &files->archive},
      {"enemy-data.bin", &enemy.data},
      {"enemy-set.bin", &enemy.set},
      {"scene.bin", &files->stage_files.back()}};
  for (const auto& [name, bytes] : outputs) {
    if (!qel_testkit::write_file(folder / name, *bytes))
      return fail(std::string("cannot write ") + name);
  }
  qel_testkit::disc::TessaluneDisc disc = qel_testkit::disc::TessaluneDisc::standard();
  files->add_to(disc);
  if (!qel_testkit::write_file(folder / "battle.bin", disc.build()))
    return fail("cannot write battle.bin");
  const std::string cue = qel_testkit::disc::cue_sheet({{"battle.bin", {{}}}});
  if (!qel_testkit::write_file(folder / "battle.cue",
                               std::vector<std::uint8_t>(cue.begin(), cue.end()))) {
    return fail("cannot write battle.cue");
  }
  return 0;
}
