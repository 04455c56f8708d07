// Builds a field map from its JSON description: the map's bundle, as the mode kernel reads it
// ahead, and a synthetic disc whose directory 4 holds the bundle and its companion files.
//
// usage: qel-field-bundle DESCRIPTION.json FOLDER
// writes FOLDER/"map-<n>.bundle", FOLDER/"field.bin" (raw sectors) and FOLDER/"field.cue".

#include <cstdio>
#include <filesystem>
#include <string>

#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/field/map_description.h"
#include "qel_testkit/files.h"

namespace {

namespace fs = std::filesystem;
namespace kit = qel_testkit::field;

constexpr std::uintmax_t kMaxDescriptionBytes = 16u << 20;

int fail(const std::string& message) {
  std::fprintf(stderr, "qel-field-bundle: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: qel-field-bundle DESCRIPTION.json FOLDER");
  const fs::path description_path = argv[1], folder = argv[2];
  const auto text = qel_testkit::read_bounded_text(description_path, kMaxDescriptionBytes);
  if (!text) return fail(text.error());

  const auto description = kit::read_map_description(*text);
  if (!description) return fail(description.error());
  const auto bundle = kit::map_bundle(description->contents);
  if (!bundle) return fail(bundle.error());
  const auto disc = kit::field_disc(*description);
  if (!disc) return fail(disc.error());

  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("cannot make " + folder.string() + ": " + error.message());
  const std::string bundle_name = "map-" + std::to_string(description->map) + ".bundle";
  if (!qel_testkit::write_file(folder / bundle_name, *bundle))
    return fail("cannot write " + bundle_name);
  if (!qel_testkit::write_file(folder / "field.bin", disc->build()))
    return fail("cannot write field.bin");
  const std::string cue = qel_testkit::disc::cue_sheet({{"field.bin", {{}}}});
  if (!qel_testkit::write_file(folder / "field.cue",
                               std::vector<std::uint8_t>(cue.begin(), cue.end()))) {
    return fail("cannot write field.cue");
  }
  return 0;
}
