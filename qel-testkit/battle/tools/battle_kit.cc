// Builds a battle's set-up data from its JSON description: the set-up archive, the enemy data
// and set files, the stage's scene file, and the whole synthetic battle disc: its file tables in
// the executable, the set-up's directories with the high overlays and the growth file, the
// effect modules, the kit's loads (member sprite and command files, the battle directory's
// files), the enemies drawn by the kit's sprite and the HUD's glyphs the kit's, the battle
// mode's packed overlay as resident file 8 and the executable's rows that name it and
// `mode_run_battle` as mode 2.
//
// usage: qel-battle-kit DESCRIPTION.json FOLDER
// writes FOLDER/"setup-archive.bin", "enemy-data.bin", "enemy-set.bin", "scene.bin",
// "battle.bin" (raw sectors) and "battle.cue".

#include <cstdio>
#include <filesystem>
#include <string>

#include "qel_testkit/battle/battle_description.h"
#include "qel_testkit/battle/battle_disc.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/files.h"

namespace {

namespace fs = std::filesystem;
namespace kit = qel_testkit::battle;

constexpr std::uintmax_t kMaxDescriptionBytes = 1u << 20;
// The first file after the standard disc's resident ones.
constexpr std::uint32_t kOverlayFile = 8;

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
  kit::SetupBattle drawn = *battle;
  const auto whole = kit::kit_battle_disc(drawn);
  if (!whole) return fail(whole.error());
  using Disc = qel_testkit::disc::TessaluneDisc;
  Disc disc = Disc::standard(Disc::Tables::kInExecutable);
  if (auto added = kit::add_battle(disc, *whole, kOverlayFile); !added) return fail(added.error());
  if (!qel_testkit::write_file(folder / "battle.bin", disc.build()))
    return fail("cannot write battle.bin");
  const std::string cue = qel_testkit::disc::cue_sheet({{"battle.bin", {{}}}});
  if (!qel_testkit::write_file(folder / "battle.cue",
                               std::vector<std::uint8_t>(cue.begin(), cue.end()))) {
    return fail("cannot write battle.cue");
  }
  return 0;
}
