// The token's protection: AES-256-GCM under the user's own random key, made on first use.
#include "qel_achievements/protect.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace qel_achievements::protect {

namespace {

namespace fs = std::filesystem;
using Key = std::array<std::uint8_t, kKeySize>;
using Bytes = std::vector<std::uint8_t>;

// The array also holds a terminating zero at index 64, which sextet has to keep out.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Turns three bytes into four characters and pads the last group. The single byte 0x41 makes the
// group 0x410000, whose upper two sextets are both 16, so the result is "QQ==".
std::string base64(const Bytes& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t left = bytes.size() - at;
    std::uint32_t group = std::uint32_t{bytes[at]} << 16;
    // Bytes past the end stay zero bits in the group; the padding below tells the reader not to
    // count them.
    if (left > 1) group |= std::uint32_t{bytes[at + 1]} << 8;
    if (left > 2) group |= bytes[at + 2];
    out += kAlphabet[group >> 18 & 63];
    out += kAlphabet[group >> 12 & 63];
    out += left > 1 ? kAlphabet[group >> 6 & 63] : '=';
    out += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return out;
}

int sextet(char c) {
  // strchr also finds the terminating zero, so without this test a zero character would count as
  // the value 64. The padding sign is not in the alphabet and gives -1, which makes unbase64
  // refuse it anywhere but at the end.
  const char* found = c != '\0' ? std::strchr(kAlphabet, c) : nullptr;
  return found != nullptr ? static_cast<int>(found - kAlphabet) : -1;
}

// Padded base64 only; anything else is no value.
std::optional<Bytes> unbase64(std::string_view text) {
  // An empty text passes and gives no bytes; open_sealed then refuses that as too short.
  if (text.size() % 4 != 0) return std::nullopt;
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    const std::size_t padding = last ? (text[at + 3] == '=') + (text[at + 2] == '=') : 0;
    // A single padding sign has to be the fourth character: "QQ=A" counts one but has it third,
    // and is refused.
    if (padding == 1 && text[at + 2] == '=') return std::nullopt;
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 4 - padding; i++) {
      const int value = sextet(text[at + i]);
      if (value < 0) return std::nullopt;
      // The four characters land at shifts 18, 12, 6 and 0. For "QQ==" only the first two are set,
      // giving 0x410000 and so the one byte 0x41.
      group |= static_cast<std::uint32_t>(value) << (18 - 6 * i);
    }
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    if (padding < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
    if (padding < 1) out.push_back(static_cast<std::uint8_t>(group));
  }
  return out;
}

// The error number is passed in, so a caller must take it from errno before another call can
// change it.
std::string system_error(const fs::path& file, int error) {
  return file.string() + ": " + std::strerror(error);
}

// Tells an absent key from an unusable one. Only for an absent key does protect make a new one;
// replacing an existing key would leave everything sealed with it unopenable.
struct NoKey {
  bool missing = false;
  std::string text;
};

// The key, read only from a regular file of exactly its size that this user owns and nobody
// else may read or write.
std::expected<Key, NoKey> read_key(const fs::path& file) {
  // O_NOFOLLOW refuses a symbolic link in the key's place, and O_NONBLOCK keeps the open from
  // waiting on a pipe that has no writer. The checks below go through the descriptor, so they
  // concern the very file that is read.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    return std::unexpected(NoKey{error == ENOENT, system_error(file, error)});
  }
  Key key{};
  struct stat info {};
  std::string problem;
  if (::fstat(fd, &info) != 0) {
    problem = system_error(file, errno);
  } else if (!S_ISREG(info.st_mode) || info.st_size != static_cast<off_t>(kKeySize)) {
    problem = file.string() + ": not a key of " + std::to_string(kKeySize) + " bytes";
  } else if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
    problem = file.string() + ": the key is not private to this user";
  } else if (::read(fd, key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
    problem = file.string() + ": the key could not be read";
  }
  ::close(fd);
  if (!problem.empty()) return std::unexpected(NoKey{false, problem});
  return key;
}

// The key's folder, this user's alone.
std::optional<std::string> private_folder(const fs::path& folder) {
  // Returns the problem, so an empty result means success. Parents are made with the usual
  // permissions, and an error there is not looked at, since mkdir below then fails and reports it.
  std::error_code error;
  if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), error);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return system_error(folder, errno);
  struct stat info {};
  // An existing folder gets past mkdir, so it is checked here. lstat does not follow a link, so a
  // link to a folder is refused as well.
  if (::lstat(folder.c_str(), &info) != 0) return system_error(folder, errno);
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    return folder.string() + ": not a folder of this user";
  }
  // A folder of this user that is open to others is narrowed rather than refused.
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return system_error(folder, errno);
  }
  return std::nullopt;
}

// A new key, written whole beside the place and linked there, so that a key made at the same
// time by another run wins and is read instead.
std::expected<Key, std::string> make_key(const fs::path& file) {
  if (auto refused = private_folder(file.parent_path())) return std::unexpected(*refused);
  Key key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
    return std::unexpected(std::string("no random bytes for the token's key"));
  }
  // The partial file sits in the key's own folder because a hard link cannot cross file systems,
  // and the process number keeps two runs apart: process 41 writes ".achievements.key.41.partial"
  // for "achievements.key". A leftover of that name is removed first, as O_EXCL would fail on it.
  const fs::path partial = file.parent_path() / ("." + file.filename().string() + "." +
                                                 std::to_string(::getpid()) + ".partial");
  ::unlink(partial.c_str());
  const int fd =
      ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(system_error(partial, errno));
  // The bytes are flushed to disk before the key gets its real name, so that name does not come to
  // stand for a key half written.
  const bool written =
      ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
  // Saved at once, because close may change errno.
  const int write_error = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(partial.c_str());
    return std::unexpected(system_error(partial, written ? errno : write_error));
  }
  // link fails when the name exists, where a rename would replace the file and lose a key that
  // another run may already have sealed with.
  const bool linked = ::link(partial.c_str(), file.c_str()) == 0;
  const int link_error = errno;
  ::unlink(partial.c_str());
  if (linked) return key;
  if (link_error != EEXIST) return std::unexpected(system_error(file, link_error));
  // The other run's key passes the same checks as any stored one; if it fails them, there is no
  // key.
  auto theirs = read_key(file);
  if (!theirs) return std::unexpected(theirs.error().text);
  return *theirs;
}

// Lets the unique_ptr free the context on every way out of seal and open_sealed.
struct CipherContext {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, CipherContext>;

// The result is laid out as nonce, encrypted text, tag. GCM does not lengthen the text, so the
// whole size is known beforehand; open_sealed relies on the same layout.
std::optional<Bytes> seal(const Key& key, std::string_view text) {
  Bytes out(kNonceSize + text.size() + kTagSize);
  // Each call draws a new nonce, since GCM loses its protection when a nonce repeats under one
  // key. The same token therefore seals to a different text each time.
  if (RAND_bytes(out.data(), static_cast<int>(kNonceSize)) != 1) return std::nullopt;
  const Context context(EVP_CIPHER_CTX_new());
  int length = 0;
  int final_length = 0;
  // The order matters: the cipher is chosen first, then the nonce length, and only then are key
  // and nonce given. The tag can be fetched only after the final step.
  if (!context ||
      EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
      EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), out.data()) != 1 ||
      EVP_EncryptUpdate(context.get(), out.data() + kNonceSize, &length,
                        reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), out.data() + kNonceSize + length, &final_length) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                          out.data() + kNonceSize + text.size()) != 1) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> open_sealed(const Key& key, const Bytes& sealed) {
  // Anything shorter would make the subtraction below wrap round to a huge size. Exactly this
  // length is an empty text.
  if (sealed.size() < kNonceSize + kTagSize) return std::nullopt;
  const std::size_t size = sealed.size() - kNonceSize - kTagSize;
  std::string text(size, '\0');
  // A copy, because the control call takes a pointer that is not const.
  Bytes tag(sealed.end() - kTagSize, sealed.end());
  const Context context(EVP_CIPHER_CTX_new());
  int length = 0;
  int final_length = 0;
  // The tag is set before the final step, which compares it. The decrypted text is returned only
  // once that succeeds, so a wrong key or a changed byte gives no value, not garbage.
  if (!context ||
      EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
      EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), sealed.data()) != 1 ||
      EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(text.data()), &length,
                        sealed.data() + kNonceSize, static_cast<int>(size)) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(text.data()) + length,
                          &final_length) != 1) {
    return std::nullopt;
  }
  return text;
}

}  // namespace

// Only works out the path and touches no file. With XDG_CONFIG_HOME unset or relative and HOME as
// /home/ann, it gives /home/ann/.config/qel/achievements.key.
std::optional<fs::path> default_key_file() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  fs::path folder;
  // The base directory rules take only an absolute path.
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    folder = fs::path(home) / ".config";
  } else {
    return std::nullopt;
  }
  return folder / "qel" / "achievements.key";
}

std::expected<std::string, std::string> protect(std::string_view token,
                                                const std::optional<fs::path>& key_file) {
  if (!key_file) return std::unexpected(std::string("no configuration folder for the token's key"));
  // Starts as an error only because the type needs a value; each branch below replaces it.
  std::expected<Key, std::string> key = std::unexpected(std::string());
  if (auto kept = read_key(*key_file)) {
    key = *kept;
  } else if (kept.error().missing) {
    key = make_key(*key_file);
  } else {
    key = std::unexpected(kept.error().text);
  }
  if (!key) return std::unexpected(key.error());
  const auto sealed = seal(*key, token);
  if (!sealed) return std::unexpected(std::string("the token could not be protected"));
  // The mark in front is how unprotect tells a sealed text from a plain one.
  return std::string(kMark) + base64(*sealed);
}

// Never makes a key, as a new one could not open what an older one sealed. A missing key, bad
// base64 and a failed tag all give the same empty result.
std::optional<std::string> unprotect(std::string_view stored,
                                     const std::optional<fs::path>& key_file) {
  // Text without the mark comes back unchanged, even with no key file.
  if (!stored.starts_with(kMark)) return std::string(stored);
  if (!key_file) return std::nullopt;
  const auto sealed = unbase64(stored.substr(kMark.size()));
  const auto key = read_key(*key_file);
  if (!sealed || !key) return std::nullopt;
  return open_sealed(*key, *sealed);
}

}  // namespace qel_achievements::protect
