/*
 * Checks the disc hash against two independent readings: rcheevos's own hash of the image file,
 * and an MD5 model written out here from the hashing rules. The small parts come first, the sector
 * reader and the step that turns a result code and two text buffers into a hash or an error. Built
 * discs then go through raw, cue and CHD images, and each form has to give the model's digest.
 * Wrapping sources and readers record read-ahead runs or raise messages in the middle of a hash,
 * so the tests can see what happens during a run as well as its result.
 */
#include "qel_achievements/disc_hash.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <rcheevos/rc_consoles.h>
#include <rcheevos/rc_hash.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hash_outcome.h"
#include "qel_disc/identify.h"
#include "qel_disc/source.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/disc/disc_builder.h"
#include "qel_testkit/temp_dir.h"
#include "rc_disc_hash.h"

namespace disc_hash_test {
namespace {

namespace kit = qel_testkit::disc;
using qel_achievements::disc_hash;
using qel_achievements::read_sector;
using qel_disc::source::Error;
using qel_disc::source::kSectorSize;
using qel_disc::source::Result;
using qel_disc::source::SectorSource;

// Raw sectors whose every byte tells its place: byte k of sector lba is (lba * 31 + k) mod 251.
class NumberedSectors final : public SectorSource {
 public:
  explicit NumberedSectors(std::uint32_t count) : count_(count) {}
  // Sector 5's byte 24 is (155 + 24) mod 251 = 179 and sector 6's is 210, so a read from the wrong
  // sector or offset shows up as wrong bytes. Static, so that a test can work out the expected
  // byte without a disc.
  static std::uint8_t byte(std::uint32_t lba, std::size_t k) {
    return static_cast<std::uint8_t>((lba * 31 + k) % 251);
  }
  std::uint32_t sector_count() const override { return count_; }
  Result read_sector(std::uint32_t lba, std::span<std::uint8_t, kSectorSize> buffer) override {
    // The bounds check comes before any write, so a failed read leaves the caller's buffer as it
    // was. The cases past the image's end rely on this error turning into 0 bytes delivered.
    if (lba >= count_) return std::unexpected(Error::out_of_range(lba, 1, count_));
    for (std::size_t k = 0; k < buffer.size(); k++) buffer[k] = byte(lba, k);
    return {};
  }

 private:
  std::uint32_t count_;
};

TEST(ReadSector, DeliversTheUserDataOfTheRawSector) {
  struct Case {
    const char* name;
    std::uint32_t lba;
    std::size_t asked;
    std::size_t delivered;
  };
  const Case cases[] = {
      {"100 bytes are raw bytes 24 to 123", 5, 100, 100},
      {"a whole sector's user data", 0, 2048, 2048},
      {"4096 bytes give the 2048 there are", 9, 4096, 2048},
      {"nothing asked, nothing given", 3, 0, 0},
      {"the last sector", 9, 10, 10},
      {"past the image's end", 10, 100, 0},
      {"far past it", 0xFFFFFFFF, 100, 0},
  };
  NumberedSectors disc(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 16 bytes beyond the asked count are guards: a write past the request would replace their
    // 0xEE. They also keep the buffer non-empty when nothing is asked.
    std::vector<std::uint8_t> buffer(c.asked + 16, 0xEE);
    EXPECT_EQ(read_sector(&disc, c.lba, buffer.data(), c.asked), c.delivered);
    for (std::size_t k = 0; k < buffer.size(); k++) {
      // User data starts 24 bytes into a raw Mode 2 sector, after 12 bytes of sync, 4 of header
      // and 8 of subheader. Everything from the delivered count on must still be 0xEE, so the
      // 4096-byte case also checks that bytes 2048 to 4111 were left alone.
      const std::uint8_t expected = k < c.delivered ? NumberedSectors::byte(c.lba, 24 + k) : 0xEE;
      ASSERT_EQ(buffer[k], expected) << "byte " << k;
    }
  }
}

TEST(HashOutcome, TellsTheHashOrWhyThereIsNone) {
  struct Case {
    const char* name;
    int result;
    std::string hash;
    std::string error;
    std::expected<std::string, std::string> outcome;
  };
  const std::string hash = "4f4aea14df27dbd47d2e25bcb527bd19";
  // The result code decides, not the message: with 1 the hash stands even if an error text was
  // left behind. In the last case 0xC3 opens a two-byte UTF-8 character whose second byte is gone,
  // and the outcome carries U+FFFD (EF BF BD) in its place.
  const Case cases[] = {
      {"a hash", 1, hash, "", hash},
      {"a hash despite a message", 1, hash, "Could not open track", hash},
      {"rcheevos's message", 0, "", "Could not locate primary executable",
       std::unexpected("Could not locate primary executable")},
      {"no message", 0, "", "", std::unexpected("not a PlayStation disc")},
      {"a message cut inside a character", 0, "", "caf\xC3", std::unexpected("caf\xEF\xBF\xBD")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Zeroed first, because the copies below leave out the terminating NUL and the texts are read
    // as C strings.
    std::array<char, QEL_HASH_TEXT_SIZE> hash_buffer{};
    std::array<char, QEL_HASH_ERROR_SIZE> error_buffer{};
    std::memcpy(hash_buffer.data(), c.hash.data(), c.hash.size());
    std::memcpy(error_buffer.data(), c.error.data(), c.error.size());
    EXPECT_EQ(qel_achievements::hash_outcome(c.result, hash_buffer.data(), error_buffer.data()),
              c.outcome);
  }
}

// A small disc of the builder's own: SYSTEM.CNF, and a boot executable with bytes after its
// text, which the hash leaves out.
struct BuiltDisc {
  std::string boot_name;
  // The whole file as stored on the disc, trailing bytes included; digest_model works out how much
  // of it counts.
  kit::Bytes executable;
  kit::Bytes image;
};

// The text of SYSTEM.CNF and the file's name are separate arguments, so a test can make a disc
// whose SYSTEM.CNF names a file that is not there.
BuiltDisc built_disc(std::string system_cnf, std::string boot_name, std::uint32_t seed = 7,
                     std::size_t text_bytes = 70'000) {
  BuiltDisc disc{.boot_name = boot_name,
                 .executable = kit::ps_x_exe(kit::pattern(text_bytes, seed))};
  // Appended before the image is built, so the file on the disc has these bytes too. A hash over
  // the whole file instead of header and text would then differ from the model.
  const kit::Bytes trailer = kit::pattern(3000, 9);
  disc.executable.insert(disc.executable.end(), trailer.begin(), trailer.end());
  disc.image = kit::DiscBuilder()
                   .system_cnf(std::move(system_cnf))
                   .file(boot_name, disc.executable)
                   .file("DATA/OTHER.BIN", kit::pattern(5000, 3))
                   // chdman makes CHDs it cannot read itself of discs of 64 sectors or fewer.
                   .min_sectors(200)
                   .build();
  return disc;
}

// The rules, independently of rcheevos: MD5 over the boot file's name and the executable's
// first 2048 + text-size bytes.
std::string digest_model(const std::string& name, std::span<const std::uint8_t> executable) {
  // The text size is a little-endian word at offset 0x1C of the header: 70,000 is 0x00011170,
  // stored as 70 11 01 00. The top byte is cast before its shift because a promoted int has no
  // room for a value of 0x80 or more shifted by 24. The executable must hold at least 32 bytes.
  const std::uint32_t text_size = executable[0x1C] | executable[0x1D] << 8 |
                                  executable[0x1E] << 16 |
                                  static_cast<std::uint32_t>(executable[0x1F]) << 24;
  // A header that claims more text than the file has is capped at the file's end, which keeps the
  // digest update inside the span.
  const std::size_t hashed = std::min<std::size_t>(executable.size(), 2048 + text_size);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, EVP_md5(), nullptr);
  // The name goes in first and without a NUL, so the same executable under another name has
  // another digest.
  EVP_DigestUpdate(context, name.data(), name.size());
  EVP_DigestUpdate(context, executable.data(), hashed);
  EVP_DigestFinal_ex(context, digest.data(), &length);
  EVP_MD_CTX_free(context);
  std::string hex;
  for (unsigned int i = 0; i < length; i++) {
    // Two hex digits and the NUL; MD5's 16 bytes make 32 characters in all.
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

// rcheevos's own reading of an image file.
std::string rcheevos_hash(const std::filesystem::path& path) {
  std::array<char, 33> hash{};
  // The file-based call below reads the disc through rcheevos's registered CD reader, so one has
  // to be registered first.
  rc_hash_init_default_cdreader();
  if (rc_hash_generate_from_file(hash.data(), RC_CONSOLE_PLAYSTATION, path.c_str()) == 0) {
    // A failure comes back as text that cannot equal a digest, so the caller's comparison fails
    // and prints the path.
    return "rcheevos made no hash of " + path.string();
  }
  return hash.data();
}

// The hash, or the failure's text after "failed: ".
std::string hash_of(const std::filesystem::path& path) {
  auto source = qel_disc::source::open_path(path);
  if (!source) return "failed: cannot open " + path.string() + ": " + source.error().message();
  auto hash = disc_hash(**source);
  return hash ? *hash : "failed: " + hash.error();
}

// The image as a raw file, a cue sheet over it and a CHD that chdman made.
void write_images(const std::filesystem::path& folder, std::span<const std::uint8_t> image,
                  const std::string& codecs = "") {
  // The order matters: the cue sheet refers to disc.bin by name, and chdman reads both to make the
  // CHD.
  kit::write_file(folder / "disc.bin", image);
  kit::write_text(folder / "disc.cue", kit::cue_sheet({{"disc.bin", {{}}}}));
  const auto failed = kit::chdman_createcd(folder / "disc.cue", folder / "disc.chd", codecs);
  // A value means chdman failed. The streamed *failed is evaluated only when the assertion fails,
  // so an empty optional is not dereferenced.
  ASSERT_EQ(failed, std::nullopt) << *failed;
}

TEST(DiscHash, AgreesWithRcheevosAndTheRulesOnEveryImageForm) {
  ASSERT_TRUE(kit::chdman_available());
  struct Case {
    const char* name;
    std::string system_cnf;
    std::string boot_name;
  };
  const Case cases[] = {
      {"a boot path as discs write it", "BOOT = cdrom:\\SLUS_000.01;1\r\nTCB = 4\r\n",
       "SLUS_000.01"},
      {"one without the backslash and spaces", "BOOT=cdrom:SCES_123.45;1\n", "SCES_123.45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BuiltDisc disc = built_disc(c.system_cnf, c.boot_name);
    qel_testkit::TempDir folder;
    write_images(folder.path(), disc.image);
    const std::string expected = digest_model(c.boot_name, disc.executable);
    // Checking rcheevos against the model first tells a wrong model apart from a wrong hash in the
    // loop below.
    EXPECT_EQ(rcheevos_hash(folder / "disc.cue"), expected);
    for (const char* image : {"disc.bin", "disc.cue", "disc.chd"}) {
      EXPECT_EQ(hash_of(folder / image), expected) << image;
    }
  }
}

// A CHD's hunks come from worker threads while the hash reads the executable: the hash is the
// same whichever codec stored them.
TEST(DiscHash, AgreesThroughTheChdsReadAheadOnEveryCodecAndSeed) {
  ASSERT_TRUE(kit::chdman_available());
  for (const std::string codecs : {"", "cdzl", "cdlz", "cdfl", "zlib", "lzma", "flac"}) {
    for (std::uint32_t seed : {11u, 12u, 13u}) {
      SCOPED_TRACE("codecs '" + codecs + "' seed " + std::to_string(seed));
      // 300,000 bytes of text fill 147 sectors, a far longer run than the default 70,000 gives,
      // and the seed changes the bytes the codecs have to store.
      const BuiltDisc disc =
          built_disc("BOOT = cdrom:\\SLUS_000.01;1\r\n", "SLUS_000.01", seed, 300'000);
      qel_testkit::TempDir folder;
      write_images(folder.path(), disc.image, codecs);
      const std::string expected = digest_model(disc.boot_name, disc.executable);
      EXPECT_EQ(rcheevos_hash(folder / "disc.cue"), expected);
      EXPECT_EQ(hash_of(folder / "disc.chd"), expected);
    }
  }
}

// Passes every read to a disc and keeps the runs it is told will be read.
class RecordingRuns final : public SectorSource {
 public:
  explicit RecordingRuns(SectorSource& disc) : disc_(disc) {}
  std::uint32_t sector_count() const override { return disc_.sector_count(); }
  Result read_sector(std::uint32_t lba, std::span<std::uint8_t, kSectorSize> buffer) override {
    return disc_.read_sector(lba, buffer);
  }
  void read_ahead(std::uint32_t lba, std::uint32_t count) override {
    // Noted in call order and then passed on, so the wrapped disc still reads ahead as it would
    // without the recorder.
    runs.emplace_back(lba, count);
    disc_.read_ahead(lba, count);
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;

 private:
  // Not owned: the wrapped disc must outlive the recorder.
  SectorSource& disc_;
};

TEST(DiscHash, ReadsTheBootExecutableAheadAndStopsWithTheHash) {
  using Runs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  const BuiltDisc disc = built_disc("BOOT = cdrom:\\SLUS_000.01;1\r\n", "SLUS_000.01");
  qel_testkit::TempDir folder;
  write_images(folder.path(), disc.image);
  auto chd = qel_disc::source::open_path(folder / "disc.chd");
  ASSERT_TRUE(chd.has_value());
  const auto executable = qel_disc::identify::iso_find(**chd, "SLUS_000.01");
  ASSERT_TRUE(executable.has_value() && executable->has_value());
  // Rounds up to whole sectors: 4096 bytes take 2, 4097 take 3.
  const std::uint32_t sectors = ((*executable)->size + 2047) / 2048;
  // The size on the disc includes the trailing bytes, so the expected run covers the whole file,
  // beyond the part that is hashed.
  ASSERT_EQ((*executable)->size, disc.executable.size());

  RecordingRuns recording(**chd);
  EXPECT_EQ(disc_hash(recording), digest_model(disc.boot_name, disc.executable));
  // Exactly two calls are expected: the executable's run, then a run of zero sectors that ends the
  // read-ahead. The failing disc further down must still make the second call.
  EXPECT_EQ(recording.runs, (Runs{{(*executable)->lba, sectors}, {0, 0}}));
  // Without a boot executable there is nothing to read ahead, and the hash fails as before.
  NumberedSectors not_iso(30);
  RecordingRuns unknown(not_iso);
  const std::expected<std::string, std::string> missing =
      std::unexpected("Could not locate primary executable");
  EXPECT_EQ(disc_hash(unknown), missing);
  EXPECT_EQ(unknown.runs, (Runs{{0, 0}}));
}

TEST(DiscHash, AgreesOnTheBuildsSyntheticDisc) {
  const std::filesystem::path folder = QEL_SYNTHETIC_DISC_DIR;
  auto source = qel_disc::source::open_path(folder / "tessalune.bin");
  ASSERT_TRUE(source.has_value());
  // The model's name and executable as SYSTEM.CNF and the file system give them.
  const auto cnf = qel_disc::identify::iso_find(**source, "SYSTEM.CNF");
  ASSERT_TRUE(cnf.has_value() && cnf->has_value());
  const auto cnf_bytes = qel_disc::read_data(**source, (*cnf)->lba, (*cnf)->size);
  ASSERT_TRUE(cnf_bytes.has_value());
  const auto boot =
      qel_disc::identify::boot_path(std::string(cnf_bytes->begin(), cnf_bytes->end()));
  ASSERT_TRUE(boot.has_value());
  // Cuts "cdrom:\SLUS_000.01;1" down to "SLUS_000.01": first everything up to the last colon or
  // backslash, then the version suffix. Where either is absent, npos makes that step keep the
  // whole string.
  std::string name = boot->substr(boot->find_last_of(":\\") + 1);
  name = name.substr(0, name.rfind(";1"));
  const auto exe = qel_disc::identify::iso_find(**source, name);
  ASSERT_TRUE(exe.has_value() && exe->has_value());
  const auto executable = qel_disc::read_data(**source, (*exe)->lba, (*exe)->size);
  ASSERT_TRUE(executable.has_value());

  const std::string expected = digest_model(name, *executable);
  EXPECT_EQ(rcheevos_hash(folder / "tessalune.cue"), expected);
  for (const char* image : {"tessalune.bin", "tessalune.cue", "tessalune.chd"}) {
    EXPECT_EQ(hash_of(folder / image), expected) << image;
  }
}

TEST(DiscHash, FailsWithRcheevosMessageWithoutABootExecutable) {
  const std::expected<std::string, std::string> missing =
      std::unexpected("Could not locate primary executable");
  // Three ways to have no boot executable, all with the same message: sectors without a file
  // system, a disc without SYSTEM.CNF, and one whose SYSTEM.CNF names SLUS_999.99 while the disc
  // holds SLUS_000.01.
  NumberedSectors not_iso(30);
  EXPECT_EQ(disc_hash(not_iso), missing);
  qel_testkit::TempDir folder;
  kit::write_file(folder / "disc.bin",
                  kit::DiscBuilder().file("DATA/OTHER.BIN", kit::pattern(5000, 3)).build());
  EXPECT_EQ(hash_of(folder / "disc.bin"), "failed: " + missing.error());
  const BuiltDisc lost = built_disc("BOOT = cdrom:\\SLUS_999.99;1\r\n", "SLUS_000.01");
  kit::write_file(folder / "lost.bin", lost.image);
  EXPECT_EQ(hash_of(folder / "lost.bin"), "failed: " + missing.error());
}

// A reader that reports messages through the error callback on its first read, as rcheevos's
// own errors arrive during a run, then reads the disc.
struct Chatty {
  SectorSource* disc;
  std::vector<std::string> messages;
  // Set after the first read, so that the later reads of the same run do not raise the messages
  // again.
  bool said = false;
};

// The source pointer is the Chatty handed to qel_rc_disc_hash, passed back untyped. Raising the
// messages from inside a read puts them within the run, when there is a record to receive them.
std::size_t chatty_read(void* source, std::uint32_t lba, void* buffer, std::size_t count) {
  auto& chatty = *static_cast<Chatty*>(source);
  if (!chatty.said) {
    for (const std::string& message : chatty.messages) qel_hash_error(message.c_str());
    chatty.said = true;
  }
  return read_sector(chatty.disc, lba, buffer, count);
}

TEST(RcDiscHash, KeepsTheLastMessageCutToItsBuffer) {
  struct Case {
    const char* name;
    std::vector<std::string> messages;
    std::string kept;
  };
  std::string long_message;
  // The letters repeat every 26, so the kept text must start at 'a' and end at index 158, a 'c';
  // keeping the tail instead of the head would not match.
  for (int i = 0; i < 300; i++) long_message += static_cast<char>('a' + i % 26);
  const Case cases[] = {
      {"300 characters keep their first 159", {long_message}, long_message.substr(0, 159)},
      {"159 fit", {long_message.substr(0, 159)}, long_message.substr(0, 159)},
      {"160 do not", {long_message.substr(0, 160)}, long_message.substr(0, 159)},
      {"a later message replaces an earlier one", {"first trouble", "second"}, "second"},
      {"no message", {}, ""},
  };
  auto source =
      qel_disc::source::open_path(std::filesystem::path(QEL_SYNTHETIC_DISC_DIR) / "tessalune.bin");
  ASSERT_TRUE(source.has_value());
  // The hash with no messages raised, which every case below must reproduce: a message alone does
  // not change or fail a run.
  const auto plain = disc_hash(**source);
  ASSERT_TRUE(plain.has_value());
  // Outside a run the callback has no record to write to.
  qel_hash_error("nobody listens");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chatty chatty{source->get(), c.messages};
    std::array<char, QEL_HASH_TEXT_SIZE> hash{};
    std::array<char, QEL_HASH_ERROR_SIZE> error;
    // Filled with a non-zero byte so that the run has to write the terminator itself, even in the
    // case without a message, where the text must come out empty.
    error.fill('?');
    EXPECT_NE(qel_rc_disc_hash(hash.data(), &chatty, chatty_read, error.data()), 0);
    EXPECT_EQ(std::string(hash.data()), *plain);
    // Checked before the buffer is read as a C string, since without a NUL that read would run
    // past the array.
    ASSERT_NE(std::memchr(error.data(), 0, error.size()), nullptr) << "the message lost its NUL";
    EXPECT_EQ(std::string(error.data()), c.kept);
  }
}

}  // namespace
}  // namespace disc_hash_test
