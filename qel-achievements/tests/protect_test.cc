// The token's protection: the key made once and kept private, protected tokens that open only
// under their key, plain tokens as they are, and the key's place.

#include "qel_achievements/protect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "qel_testkit/temp_dir.h"

namespace qel_achievements::protect {
namespace {

namespace fs = std::filesystem;

// Has characters with a meaning in base64 or in form data, all of which must come back unchanged.
constexpr char kToken[] = "tok+en/1&t=2";

// Uses lstat, so a link is judged itself and not its target. A missing path gives 0, which fails a
// comparison with 0600 or 0700 instead of passing unnoticed.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

class Protect : public ::testing::Test {
 protected:
  qel_testkit::TempDir root;
  // Built from root, which must therefore be declared first. Neither folder below root exists yet,
  // so protect has to make both.
  fs::path key = root.path() / "config" / "qel" / "achievements.key";
};

TEST_F(Protect, AProtectedTokenOpensUnderItsKeyMadeOnceAndPrivate) {
  const auto first = protect(kToken, key);
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(first->starts_with(kMark)) << *first;
  EXPECT_EQ(first->find(kToken), std::string::npos);
  EXPECT_EQ(mode_of(key), 0600u);
  EXPECT_EQ(mode_of(key.parent_path()), 0700u);
  EXPECT_EQ(fs::file_size(key), kKeySize);
  // The stored text does not contain the token, so getting it back takes the key file that the
  // first call made.
  EXPECT_EQ(unprotect(*first, key), kToken);

  const auto second = protect(kToken, key);
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *first) << "a nonce of its own";
  EXPECT_EQ(unprotect(*second, key), kToken);
  EXPECT_EQ(unprotect(*first, key), kToken) << "the key was kept, not made again";
  // Without the mark a text is returned as it stands, and no key is needed for that.
  EXPECT_EQ(unprotect(kToken, std::nullopt), kToken) << "a plain token as it is";
  EXPECT_EQ(unprotect("", key), "");
}

TEST_F(Protect, AnExistingFolderIsMadePrivate) {
  fs::create_directories(key.parent_path());
  // Set explicitly, because the mode that create_directories gives depends on the umask.
  fs::permissions(key.parent_path(), fs::perms(0755));
  ASSERT_TRUE(protect(kToken, key));
  EXPECT_EQ(mode_of(key.parent_path()), 0700u);
}

TEST_F(Protect, TextsThatDoNotOpenAreNoToken) {
  const auto sealed = protect(kToken, key);
  ASSERT_TRUE(sealed);
  std::string flipped = *sealed;
  // Swaps one character for another of the base64 alphabet. The text still decodes, so this row
  // tests the opening under the key and not the decoding, which the "not base64" row covers.
  flipped[kMark.size() + 20] = flipped[kMark.size() + 20] == 'A' ? 'B' : 'A';
  qel_testkit::TempDir other;
  const fs::path other_key = other.path() / "qel" / "achievements.key";
  // Called for its side effect: it makes a second valid key, so the first row fails because the
  // key differs and not because it is missing.
  ASSERT_TRUE(protect("another", other_key));
  struct Case {
    const char* name;
    std::string stored;
    std::optional<fs::path> key_file;
  };
  const Case cases[] = {
      {"another key", *sealed, other_key},
      {"no key file", *sealed, root.path() / "none" / "achievements.key"},
      {"no key place", *sealed, std::nullopt},
      {"a changed byte", flipped, key},
      {"not base64", std::string(kMark) + "not base64!", key},
      {"base64 without its padding", sealed->substr(0, sealed->size() - 1), key},
      {"shorter than a nonce and a tag", std::string(kMark) + "AAAAAAAAAAAAAAAAAAAAAAAAAAAA", key},
      {"the mark alone", std::string(kMark), key},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unprotect(c.stored, c.key_file), std::nullopt) << c.name;
  }
}

TEST_F(Protect, AKeyThatIsNotPrivateOrNotAKeyIsRefused) {
  ASSERT_TRUE(protect(kToken, key));
  const auto sealed = protect(kToken, key);
  ASSERT_TRUE(sealed);
  struct Case {
    const char* name;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    void (*spoil)(const fs::path& key);
    std::string error_end;
  };
  // Every row starts from a valid private key and breaks one property. Appending "x" makes 33
  // bytes out of 32. The link leads to a key that would be accepted by itself, so being a link is
  // the only reason to refuse it.
  const Case cases[] = {
      {"readable by others", [](const fs::path& k) { fs::permissions(k, fs::perms(0644)); },
       ": the key is not private to this user"},
      {"readable by others but not its group",
       [](const fs::path& k) { fs::permissions(k, fs::perms(0604)); },
       ": the key is not private to this user"},
      {"readable by its group alone",
       [](const fs::path& k) { fs::permissions(k, fs::perms(0640)); },
       ": the key is not private to this user"},
      {"of another size", [](const fs::path& k) { std::ofstream(k, std::ios::app) << "x"; },
       ": not a key of 32 bytes"},
      {"a link",
       [](const fs::path& k) {
         fs::rename(k, k.string() + ".real");
         fs::create_symlink(k.string() + ".real", k);
       },
       ": Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qel_testkit::TempDir folder;
    const fs::path spoilt = folder.path() / "achievements.key";
    fs::copy_file(key, spoilt);
    // Puts the copy into an acceptable state first, so that a refusal can come only from the
    // spoiling.
    fs::permissions(spoilt, fs::perms(0600));
    c.spoil(spoilt);
    const auto refused = protect(kToken, spoilt);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().ends_with(c.error_end)) << refused.error();
    // The bytes of the key may still be the right ones, as after a mere change of mode, yet
    // opening must refuse it just as protecting does.
    EXPECT_EQ(unprotect(*sealed, spoilt), std::nullopt);
  }
  EXPECT_EQ(protect(kToken, std::nullopt),
            std::unexpected(std::string("no configuration folder for the token's key")));
}

TEST(DefaultKeyFile, LiesInTheUsersConfigurationFolder) {
  const char* saved_config = std::getenv("XDG_CONFIG_HOME");
  const char* saved_home = std::getenv("HOME");
  // Copied into a string, since the pointer from getenv may no longer be valid once the loop
  // changes the environment.
  const std::optional<std::string> config =
      saved_config ? std::optional<std::string>(saved_config) : std::nullopt;
  const std::optional<std::string> home =
      saved_home ? std::optional<std::string>(saved_home) : std::nullopt;
  struct Case {
    const char* config;
    const char* home;
    std::optional<fs::path> file;
  };
  // A relative XDG_CONFIG_HOME is ignored as if unset, and the path falls back to .config below
  // HOME. With neither variable there is no place for a key.
  const Case cases[] = {
      {"/x/config", "/home/ada", "/x/config/qel/achievements.key"},
      {"relative", "/home/ada", "/home/ada/.config/qel/achievements.key"},
      {nullptr, "/home/ada", "/home/ada/.config/qel/achievements.key"},
      {nullptr, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    c.config ? ::setenv("XDG_CONFIG_HOME", c.config, 1) : ::unsetenv("XDG_CONFIG_HOME");
    c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    // EXPECT does not leave the function on a mismatch, so the environment is still restored
    // below.
    EXPECT_EQ(default_key_file(), c.file) << (c.config ? c.config : "(unset)");
  }
  // The environment belongs to the whole process, so later tests would otherwise see the last
  // row's values. A variable that was unset before is unset again, not set to an empty text.
  config ? ::setenv("XDG_CONFIG_HOME", config->c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
  home ? ::setenv("HOME", home->c_str(), 1) : ::unsetenv("HOME");
}

}  // namespace
}  // namespace qel_achievements::protect
