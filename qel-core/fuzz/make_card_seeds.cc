// Writes seed files for the card import fuzzer into a folder: each a name choice byte, then a
// card or save of each kind the import detects, made by the card suites' fixtures.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "card/tests/card_images.h"

namespace testing = qel_core::devices::card::testing;
using testing::Bytes;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  const Bytes card = testing::raw_card();
  const Bytes save = testing::game_save(2);
  Bytes psv = testing::header(132, std::string_view("\0VSP", 4), 100, "BASLUS-273010");
  psv[60] = 1;
  // The first byte picks the file's name: 0 "card.mcr", 1 "save.mcs", 2 a raw save's own name.
  const struct {
    const char* name;
    std::uint8_t file_name;
    Bytes bytes;
  } seeds[] = {
      {"raw", 0, card},
      {"dexdrive", 0, testing::join(testing::header(0xF40, "123-456-STD"), card)},
      {"vgs", 0, testing::join(testing::header(0x40, "VgsM"), card)},
      {"psp", 0, testing::join(testing::header(0x80, std::string_view("\0PMV", 4)), card)},
      {"mcs", 1, testing::join(testing::header(128, "Q", 10, "BASLUS-273010"), save)},
      {"psv", 1, testing::join(psv, save)},
      {"psx", 1, testing::join(testing::header(54, "BASLUS-273010"), save)},
      {"raw-save", 2, save},
  };
  for (const auto& seed : seeds) {
    std::ofstream file(out / seed.name, std::ios::binary);
    file.put(static_cast<char>(seed.file_name));
    file.write(reinterpret_cast<const char*>(seed.bytes.data()),
               static_cast<std::streamsize>(seed.bytes.size()));
    if (!file) return 1;
  }
  return 0;
}
