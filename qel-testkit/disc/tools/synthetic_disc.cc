// Writes the test kit's synthetic Tessalune disc (the game's first playable slice: the opening
// movie, the field with its two maps, the party, the menu and the world map) into a folder as a
// raw image, a cue sheet over it and a CHD (made by chdman when it is installed), with the
// digests a known-disc table needs to accept it, as text and as a header for a test build.
//
// usage: qel-synthetic-disc FOLDER [HEADER]

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/disc/tessalune_disc.h"
#include "qel_testkit/slice/slice_disc.h"

namespace {

namespace fs = std::filesystem;
namespace kit = qel_testkit::disc;

constexpr std::size_t kChdRawSha1Offset = 64;

std::string hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

std::string digest(const EVP_MD* kind, const kit::Bytes& bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &size, kind, nullptr);
  return hex(out, size);
}

// The raw SHA-1 the CHD header records; none when it is not there.
std::optional<std::string> chd_raw_sha1(const fs::path& chd) {
  std::ifstream in(chd, std::ios::binary);
  std::array<char, kChdRawSha1Offset + 20> header{};
  if (!in.read(header.data(), header.size())) return std::nullopt;
  return hex(reinterpret_cast<const unsigned char*>(header.data()) + kChdRawSha1Offset, 20);
}

struct Digests {
  std::string executable_sha256;
  std::string track_sha1;
  std::string chd_raw_sha1;  // empty without chdman
  std::size_t track_sectors = 0;
};

std::string digests_text(const Digests& d) {
  return "executable_sha256 " + d.executable_sha256 + "\ntrack_sha1 " + d.track_sha1 +
         "\ntrack_sectors " + std::to_string(d.track_sectors) + "\nchd_raw_sha1 " + d.chd_raw_sha1 +
         "\n";
}

// The known-disc values file a build is given (QEL_KNOWN_DISCS): this disc as disc 1.
std::string values_text(const Digests& d) {
  std::string text =
      "# The synthetic disc as disc 1, written by qel-synthetic-disc.\n"
      "disc1.executable_sha256 " +
      d.executable_sha256 + "\ndisc1.track_sha1 " + d.track_sha1 + "\ndisc1.track_sectors " +
      std::to_string(d.track_sectors) + "\n";
  if (!d.chd_raw_sha1.empty()) text += "disc1.chd_raw_sha1 " + d.chd_raw_sha1 + "\n";
  return text;
}

std::string header_text(const Digests& d) {
  return "// Written by qel-synthetic-disc: the digests of the synthetic disc it wrote.\n"
         "#pragma once\n\n"
         "namespace qel_testkit::disc::synthetic {\n\n"
         "inline constexpr char kExecutableSha256[] = \"" +
         d.executable_sha256 +
         "\";\n"
         "inline constexpr char kTrackSha1[] = \"" +
         d.track_sha1 +
         "\";\n"
         "inline constexpr char kChdRawSha1[] = \"" +
         d.chd_raw_sha1 +
         "\";\n"
         "inline constexpr unsigned kTrackSectors = " +
         std::to_string(d.track_sectors) +
         ";\n\n"
         "}  // namespace qel_testkit::disc::synthetic\n";
}

}  // namespace

int main(int argc, char** argv) {
  static constexpr char kUsage[] = "usage: qel-synthetic-disc FOLDER [HEADER]\n";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // The tool takes no options; a folder that looks like one is a mistake, not a name.
    if (arg.starts_with('-')) {
      std::fprintf(stderr, "qel-synthetic-disc: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    }
  }
  if (argc < 2 || argc > 3) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  const fs::path folder = argv[1];
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "qel-synthetic-disc: %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  const auto made = qel_testkit::slice::slice_disc();
  if (!made) {
    std::fprintf(stderr, "qel-synthetic-disc: %s\n", made.error().c_str());
    return 1;
  }
  const kit::TessaluneDisc& disc = *made;
  const kit::Bytes image = disc.build();
  kit::write_file(folder / "tessalune.bin", image);
  kit::write_text(folder / "tessalune.cue", kit::cue_sheet({{"tessalune.bin", {{.number = 1}}}}));

  Digests digests{.executable_sha256 = digest(EVP_sha256(), disc.executable()),
                  .track_sha1 = digest(EVP_sha1(), image),
                  .track_sectors = image.size() / kit::kSectorSize};
  const fs::path chd = folder / "tessalune.chd";
  fs::remove(chd, error);
  if (kit::chdman_available()) {
    if (auto failed = kit::chdman_createcd(folder / "tessalune.cue", chd)) {
      std::fprintf(stderr, "qel-synthetic-disc: %s\n", failed->c_str());
      return 1;
    }
    fs::remove(chd.string() + ".log", error);
    digests.chd_raw_sha1 = chd_raw_sha1(chd).value_or("");
  }
  kit::write_text(folder / "digests.txt", digests_text(digests));
  kit::write_text(folder / "known-discs.txt", values_text(digests));
  if (argc == 3) kit::write_text(argv[2], header_text(digests));
  return 0;
}
