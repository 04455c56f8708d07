// Builds a battle's set-up data from its JSON description: the set-up archive, the enemy data
// and set files, the stage's scene file, and the whole synthetic battle disc: its file tables in
// the executable, the set-up's directories with the high overlays and the growth file, the
// effect modules, the kit's loads (member sprite and command files, the battle directory's
// files), the enemies drawn by the kit's sprite and the HUD's glyphs the kit's, the battle
// mode's packed overlay as resident file 8 and the executable's rows that name it and
// `mode_run_battle` as mode 2.
//
// With a field map (the field kit's JSON map description, as qel-field-bundle reads it), also the
// disc of that map whose encounter starts the battle, whole for the real programs: the slice's
// boot, party and modes, the new game on that map, slot 0 of its encounter set naming the
// battle's formation (the map's own set is replaced); a map of no actors of its own gets the
// party and a caller that asks for the battle. Its known-disc values (the image a test build
// knows as disc 1) go beside it, so that a test build given them plays it.
//
// usage: qel-battle-kit DESCRIPTION.json FOLDER [FIELD_MAP.json]
// writes FOLDER/"setup-archive.bin", "enemy-data.bin", "enemy-set.bin", "scene.bin",
// "battle.bin" (raw sectors) and "battle.cue"; with a field map also "field-battle.bin",
// "field-battle.cue" and "field-battle-values.txt".

#include <openssl/evp.h>

#include <cstdio>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "qel_testkit/battle/battle_description.h"
#include "qel_testkit/battle/battle_disc.h"
#include "qel_testkit/battle/field_battle.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/field/map_description.h"
#include "qel_testkit/files.h"
#include "qel_testkit/slice/slice_disc.h"

namespace {

namespace fs = std::filesystem;
namespace kit = qel_testkit::battle;

constexpr std::uintmax_t kMaxDescriptionBytes = 1u << 20;
constexpr std::uintmax_t kMaxMapBytes = 16u << 20;  // as qel-field-bundle reads a map
// The first file after the standard disc's resident ones.
constexpr std::uint32_t kOverlayFile = 8;
constexpr const char* kUsage = "usage: qel-battle-kit DESCRIPTION.json FOLDER [FIELD_MAP.json]";

int fail(const std::string& message) {
  std::fprintf(stderr, "qel-battle-kit: %s\n", message.c_str());
  return 1;
}

// The disc's raw sectors as NAME.bin and its cue sheet as NAME.cue.
std::expected<void, std::string> write_disc(const fs::path& folder, const std::string& name,
                                            const qel_testkit::disc::TessaluneDisc& disc) {
  if (!qel_testkit::write_file(folder / (name + ".bin"), disc.build()))
    return std::unexpected("cannot write " + name + ".bin");
  const std::string cue = qel_testkit::disc::cue_sheet({{name + ".bin", {{}}}});
  if (!qel_testkit::write_file(folder / (name + ".cue"),
                               std::vector<std::uint8_t>(cue.begin(), cue.end()))) {
    return std::unexpected("cannot write " + name + ".cue");
  }
  return {};
}

std::string hex_digest(const EVP_MD* kind, const qel_testkit::disc::Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &size, kind, nullptr);
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    text += kDigits[out[i] >> 4];
    text += kDigits[out[i] & 15];
  }
  return text;
}

// The disc as a test build's first further image, known as disc 1 (the values file's form).
std::string further_image_values(const qel_testkit::disc::TessaluneDisc& disc) {
  const qel_testkit::disc::Bytes image = disc.build();
  return "# The battle kit's field-battle disc as a further image of disc 1.\n"
         "image1.disc 1\nimage1.executable_sha256 " +
         hex_digest(EVP_sha256(), disc.executable()) + "\nimage1.track_sha1 " +
         hex_digest(EVP_sha1(), image) + "\nimage1.track_sectors " +
         std::to_string(image.size() / qel_testkit::disc::kSectorSize) + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return fail(kUsage);
  const fs::path description_path = argv[1], folder = argv[2];
  const auto text = qel_testkit::read_bounded_text(description_path, kMaxDescriptionBytes);
  if (!text) return fail(text.error());
  const auto battle = kit::read_battle_description(*text);
  if (!battle) return fail(battle.error());
  // The field map is read and its disc built before anything is written: a refusal writes
  // nothing.
  std::optional<qel_testkit::disc::TessaluneDisc> field_disc;
  if (argc == 4) {
    const auto map_text = qel_testkit::read_bounded_text(argv[3], kMaxMapBytes);
    if (!map_text) return fail(map_text.error());
    const auto map = qel_testkit::field::read_map_description(*map_text);
    if (!map) return fail(std::string(argv[3]) + ": " + map.error());
    kit::SetupBattle fought = *battle;
    auto d = qel_testkit::slice::called_battle_disc(*map, fought);
    if (!d) return fail(d.error());
    field_disc.emplace(std::move(*d));
  }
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
  if (auto written = write_disc(folder, "battle", disc); !written) return fail(written.error());
  if (field_disc) {
    if (auto written = write_disc(folder, "field-battle", *field_disc); !written)
      return fail(written.error());
    const std::string values = further_image_values(*field_disc);
    if (!qel_testkit::write_file(folder / "field-battle-values.txt",
                                 std::vector<std::uint8_t>(values.begin(), values.end()))) {
      return fail("cannot write field-battle-values.txt");
    }
  }
  return 0;
}
