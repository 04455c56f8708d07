#include "qel_testkit/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <utility>
#include <vector>

extern char** environ;

namespace qel_testkit {

namespace {

int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool wait_readable(int fd, std::chrono::milliseconds time_out) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, static_cast<int>(time_out.count())) > 0;
}

void end_process(pid_t pid, int pidfd) {
  ::kill(pid, SIGTERM);
  if (pidfd < 0 || !wait_readable(pidfd, std::chrono::seconds(1))) ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  if (pidfd >= 0) ::close(pidfd);
}

// Reads the display number Xvfb writes once it listens, up to its newline.
std::expected<std::string, std::string> read_display(int fd, std::chrono::milliseconds time_out) {
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + time_out;
  while (number.size() < 16) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !wait_readable(fd, left))
      return std::unexpected("Xvfb did not report its display in time");
    char c = 0;
    if (::read(fd, &c, 1) != 1) return std::unexpected("Xvfb ended before reporting its display");
    if (c == '\n') return number.empty() ? std::unexpected("Xvfb reported no display")
                                         : std::expected<std::string, std::string>(":" + number);
    if (c < '0' || c > '9') return std::unexpected("Xvfb reported a malformed display");
    number += c;
  }
  return std::unexpected("Xvfb reported a malformed display");
}

}  // namespace

std::expected<Xvfb, std::string> Xvfb::start(int width, int height,
                                             std::chrono::milliseconds time_out) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(std::strerror(errno));
  // Only the write end goes to the server, under a fixed number it is told.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", screen,
                                   "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return std::unexpected(std::string("Xvfb: ") + std::strerror(spawned));
  }
  const int pidfd = open_pidfd(pid);
  auto display = read_display(pipe_fds[0], time_out);
  ::close(pipe_fds[0]);
  if (!display) {
    end_process(pid, pidfd);
    return std::unexpected(display.error());
  }
  ::setenv("DISPLAY", display->c_str(), 1);
  return Xvfb(pid, pidfd, std::move(*display));
}

Xvfb::Xvfb(Xvfb&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      pidfd_(std::exchange(other.pidfd_, -1)),
      display_(std::move(other.display_)) {}

Xvfb::~Xvfb() {
  if (pid_ > 0) end_process(pid_, pidfd_);
}

}  // namespace qel_testkit
