#pragma once

// The files of some folders opened for writing, counted by name as the system tells of each one
// closed, whichever process wrote them: for suites that check a program opens each output
// once. A second open counts twice even when it writes nothing (a FIFO there would hold the
// program for good once nobody reads it). The opens are watched too, so that the system never
// folds two closes of one file that follow each other into one.

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <vector>

namespace qel_testkit {

class WriteOpens {
 public:
  explicit WriteOpens(const std::vector<std::filesystem::path>& folders)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const std::filesystem::path& folder : folders) {
      const int watch =
          fd_ < 0 ? -1 : ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE_WRITE);
      if (watch >= 0) folders_[watch] = folder;
    }
  }
  ~WriteOpens() {
    if (fd_ >= 0) ::close(fd_);
  }
  WriteOpens(const WriteOpens&) = delete;
  WriteOpens& operator=(const WriteOpens&) = delete;
  bool watching(std::size_t folders) const { return folders_.size() == folders; }
  // The opens closed since the last call, by path.
  std::map<std::filesystem::path, int> take() {
    std::map<std::filesystem::path, int> counts;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && (event->mask & IN_CLOSE_WRITE) != 0)
          ++counts[folders_[event->wd] / event->name];
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return counts;
  }

 private:
  int fd_;
  std::map<int, std::filesystem::path> folders_;
};

}  // namespace qel_testkit
