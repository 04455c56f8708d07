// Byte ranges read from an open image file, and the system's errors as the reader's kinds.
#include "qel_disc/read_at.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qel_disc::read_at {

IoError system_error(int error_number) {
  const IoKind kind = (error_number == EAGAIN || error_number == EWOULDBLOCK) ? IoKind::kWouldBlock
                                                                              : IoKind::kOther;
  return IoError{kind, std::strerror(error_number)};
}

namespace {

// The failure to open names the file: a cue sheet's track file is not the path the user gave.
IoError open_error(const std::filesystem::path& path, int error_number) {
  IoError error = system_error(error_number);
  error.text = path.string() + ": " + error.text;
  return error;
}

}  // namespace

// Opened without waiting, so that a FIFO or a device named as an image cannot hold the caller;
// only a regular file has a length to serve sectors from.
std::expected<std::unique_ptr<FileReadAt>, IoError> FileReadAt::open(
    const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return std::unexpected(open_error(path, errno));
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error_number = errno;
    ::close(fd);
    return std::unexpected(open_error(path, error_number));
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    return std::unexpected(open_error(path, EISDIR));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::unexpected(IoError{IoKind::kOther, path.string() + ": not a regular file"});
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::unique_ptr<FileReadAt>(
      new FileReadAt(fd, static_cast<std::uint64_t>(info.st_size), path));
}

FileReadAt::~FileReadAt() { ::close(fd_); }

std::expected<void, IoError> FileReadAt::read_at(std::uint64_t offset,
                                                 std::span<std::uint8_t> buffer) {
  const std::uint64_t size = buffer.size();
  if (offset > UINT64_MAX - size || offset + size > length_) {
    char text[128];
    std::snprintf(text, sizeof text, "read of %llu bytes at %llu past the end (%llu)",
                  static_cast<unsigned long long>(size), static_cast<unsigned long long>(offset),
                  static_cast<unsigned long long>(length_));
    return std::unexpected(IoError{IoKind::kUnexpectedEof, text});
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n =
        ::pread(fd_, buffer.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::unexpected(system_error(errno));
    }
    if (n == 0) {
      return std::unexpected(IoError{IoKind::kUnexpectedEof, "failed to fill whole buffer"});
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace qel_disc::read_at
