#pragma once

// Byte ranges of an image file, read at an offset, and the kinds of failure callers tell apart.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace qel_disc::read_at {

// The kinds of input/output failure that callers tell apart.
enum class IoKind : std::uint8_t {
  kWouldBlock,     // the bytes are not available yet
  kUnexpectedEof,  // a read past the end of the file
  kInvalidInput,   // a bad argument, such as a seek before the start
  kInvalidData,    // bytes that are not what the reader expects (text that is not UTF-8)
  kOther,          // any system failure, with the system's text
};

struct IoError {
  IoKind kind = IoKind::kOther;
  std::string text;
};

// A reader of byte ranges of an image file.
class ReadAt {
 public:
  virtual ~ReadAt() = default;
  virtual std::uint64_t length() const = 0;
  // Fills the whole buffer from the byte offset, or fails.
  virtual std::expected<void, IoError> read_at(std::uint64_t offset,
                                               std::span<std::uint8_t> buffer) = 0;
  // The file's name, for messages that must say which image failed; none for bytes in memory.
  virtual std::string name() const { return {}; }
};

// ReadAt over an open file; its length is taken once, when it is opened.
class FileReadAt final : public ReadAt {
 public:
  static std::expected<std::unique_ptr<FileReadAt>, IoError> open(
      const std::filesystem::path& path);
  ~FileReadAt() override;
  FileReadAt(const FileReadAt&) = delete;
  FileReadAt& operator=(const FileReadAt&) = delete;

  std::uint64_t length() const override { return length_; }
  std::expected<void, IoError> read_at(std::uint64_t offset,
                                       std::span<std::uint8_t> buffer) override;
  std::string name() const override { return path_.string(); }

 private:
  FileReadAt(int fd, std::uint64_t length, std::filesystem::path path)
      : fd_(fd), length_(length), path_(std::move(path)) {}
  int fd_;
  std::uint64_t length_;
  std::filesystem::path path_;
};

// The system's error for an errno value.
IoError system_error(int error_number);

}  // namespace qel_disc::read_at
