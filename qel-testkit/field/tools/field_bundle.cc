// Builds a field map from its JSON description: the map's bundle, as the mode kernel reads it
// ahead, and a synthetic disc whose directory 4 holds the bundle and its companion files.
//
// usage: qel-field-bundle DESCRIPTION.json FOLDER
// writes FOLDER/"map-<n>.bundle", FOLDER/"field.bin" (raw sectors) and FOLDER/"field.cue".

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/field/map_description.h"

namespace {

namespace fs = std::filesystem;
namespace kit = qel_testkit::field;

constexpr std::uintmax_t kMaxDescriptionBytes = 16u << 20;

bool write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

int fail(const std::string& message) {
  std::fprintf(stderr, "qel-field-bundle: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: qel-field-bundle DESCRIPTION.json FOLDER");
  const fs::path description_path = argv[1], folder = argv[2];
  std::error_code error;
  const auto size = fs::file_size(description_path, error);
  if (error) return fail("cannot read " + description_path.string() + ": " + error.message());
  if (size > kMaxDescriptionBytes) return fail("the description is larger than 16 MiB");
  std::ifstream in(description_path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in && !in.eof()) return fail("cannot read " + description_path.string());

  const auto description = kit::read_map_description(text);
  if (!description) return fail(description.error());
  const auto bundle = kit::map_bundle(description->contents);
  if (!bundle) return fail(bundle.error());
  const auto disc = kit::field_disc(*description);
  if (!disc) return fail(disc.error());

  fs::create_directories(folder, error);
  if (error) return fail("cannot make " + folder.string() + ": " + error.message());
  const std::string bundle_name = "map-" + std::to_string(description->map) + ".bundle";
  if (!write(folder / bundle_name, *bundle)) return fail("cannot write " + bundle_name);
  if (!write(folder / "field.bin", disc->build())) return fail("cannot write field.bin");
  const std::string cue = qel_testkit::disc::cue_sheet({{"field.bin", {{}}}});
  if (!write(folder / "field.cue", std::vector<std::uint8_t>(cue.begin(), cue.end()))) {
    return fail("cannot write field.cue");
  }
  return 0;
}
