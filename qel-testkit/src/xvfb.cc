/*
 * Runs an Xvfb server for tests and captures its root window with xwd. Both programs start through
 * spawn_piped(), which returns the read end of a pipe on one of the child's descriptors. start()
 * waits for the display number on that pipe, sets DISPLAY and returns an Xvfb that owns the server
 * until its destructor ends it. capture_root() gathers xwd's output under a deadline, and
 * parse_xwd() turns it into RGBA.
 */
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

// Gives -1 when the call fails; end_process() accepts that.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool wait_readable(int fd, std::chrono::milliseconds time_out) {
  pollfd entry{fd, POLLIN, 0};
  // A hang-up also counts as ready, so the caller's next read sees the end of the stream. A pidfd
  // becomes ready when its process exits.
  return ::poll(&entry, 1, static_cast<int>(time_out.count())) > 0;
}

void end_process(pid_t pid, int pidfd) {
  ::kill(pid, SIGTERM);
  // The process gets one second to leave after SIGTERM. Without a pidfd there is nothing to wait
  // on, so SIGKILL follows at once; either way the waitpid() below can finish and reap the child.
  if (pidfd < 0 || !wait_readable(pidfd, std::chrono::seconds(1))) ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  if (pidfd >= 0) ::close(pidfd);
}

// A started program whose file descriptor `target` is the write end of a pipe (the other
// standard outputs silenced); the caller reads `output` and ends the program.
struct Spawned {
  pid_t pid;
  int pidfd;
  int output;
};

std::expected<Spawned, std::string> spawn_piped(std::vector<std::string> args, int target) {
  int pipe_fds[2];
  // Both ends close on exec, so the child keeps only the copy made on `target`.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], target);
  for (const int silenced : {1, 2}) {
    if (silenced != target)
      posix_spawn_file_actions_addopen(&actions, silenced, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char*> argv;
  // The pointers lead into `args`, which must stay unchanged until the spawn returns.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp() returns the error number itself, so the message below uses `spawned` and not
  // errno.
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  // The parent's write end is closed by now in either case; while it stayed open, a reader would
  // never see end of file after the child exits.
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return std::unexpected(args[0] + ": " + std::strerror(spawned));
  }
  return Spawned{pid, open_pidfd(pid), pipe_fds[0]};
}

// Reads the display number Xvfb writes once it listens, up to its newline.
std::expected<std::string, std::string> read_display(int fd, std::chrono::milliseconds time_out) {
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + time_out;
  while (number.size() < 16) {
    // The remaining time is recomputed for each byte, so the limit covers the whole number and
    // slow output cannot stretch it.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !wait_readable(fd, left))
      return std::unexpected("Xvfb did not report its display in time");
    char c = 0;
    if (::read(fd, &c, 1) != 1) return std::unexpected("Xvfb ended before reporting its display");
    // The digits "99" and a newline give ":99".
    if (c == '\n')
      return number.empty() ? std::unexpected("Xvfb reported no display")
                            : std::expected<std::string, std::string>(":" + number);
    if (c < '0' || c > '9') return std::unexpected("Xvfb reported a malformed display");
    number += c;
  }
  return std::unexpected("Xvfb reported a malformed display");
}

std::uint32_t big_endian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The channel a mask selects, scaled to 8 bits.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
  // A zero mask has no set bit, and the shift loop below would never find one.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) shift++;
  const std::uint32_t max = mask >> shift;
  // For mask 0xF800 the shift is 11 and the maximum 31, so a field of 16 becomes 16 * 255 / 31 =
  // 131.
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

// XWD: a big-endian header of 25 words, the window name, the colour map, then the pixels.
std::expected<RootCapture, std::string> parse_xwd(const std::vector<std::uint8_t>& file) {
  constexpr std::size_t kHeaderWords = 25;
  if (file.size() < kHeaderWords * 4) return std::unexpected("the capture is too short");
  std::uint32_t h[kHeaderWords];
  for (std::size_t i = 0; i < kHeaderWords; i++) h[i] = big_endian(&file[i * 4]);
  const std::uint32_t header_size = h[0], width = h[4], height = h[5], byte_order = h[7];
  const std::uint32_t bits_per_pixel = h[11], bytes_per_line = h[12];
  const std::uint32_t red = h[14], green = h[15], blue = h[16], colours = h[19];
  // A capture over a window of a deeper visual reports 24 bits a pixel in 32-bit units.
  const bool four_bytes = bits_per_pixel == 32 || bits_per_pixel == 24;
  // The width limit is tested before `width * 4`, so that product cannot overflow.
  if (!four_bytes || width > 16384 || height > 16384 || bytes_per_line < width * 4)
    return std::unexpected("the capture is not a 32-bit true-colour picture");
  // Sizes from the header are summed in 64 bits, so large values cannot wrap past the length
  // check. Each colour map entry takes 12 bytes: 256 colours add 3072.
  const std::uint64_t start = std::uint64_t{header_size} + std::uint64_t{colours} * 12;
  if (start + std::uint64_t{bytes_per_line} * height > file.size())
    return std::unexpected("the capture is truncated");
  RootCapture capture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::uint32_t y = 0; y < height; y++) {
    for (std::uint32_t x = 0; x < width; x++) {
      // Rows advance by `bytes_per_line`, which may exceed width * 4, so padding at a row's end is
      // skipped.
      const std::uint8_t* p = &file[start + std::uint64_t{y} * bytes_per_line + x * 4];
      const std::uint32_t pixel = byte_order == 0
                                      ? std::uint32_t{p[3]} << 24 | p[2] << 16 | p[1] << 8 | p[0]
                                      : big_endian(p);
      std::uint8_t* out = &capture.rgba[(std::size_t{y} * width + x) * 4];
      out[0] = channel(pixel, red);
      out[1] = channel(pixel, green);
      out[2] = channel(pixel, blue);
      out[3] = 255;
    }
  }
  return capture;
}

}  // namespace

std::expected<RootCapture, std::string> Xvfb::capture_root(
    std::chrono::milliseconds time_out) const {
  auto xwd = spawn_piped({"xwd", "-root", "-silent", "-display", display_}, 1);
  if (!xwd) return std::unexpected(xwd.error());
  std::vector<std::uint8_t> file;
  const auto deadline = std::chrono::steady_clock::now() + time_out;
  std::uint8_t chunk[65536];
  bool timed_out = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !wait_readable(xwd->output, left)) {
      timed_out = true;
      break;
    }
    const ssize_t got = ::read(xwd->output, chunk, sizeof chunk);
    // A zero-length read means xwd has closed its output, the normal way out of the loop.
    if (got <= 0) break;
    file.insert(file.end(), chunk, chunk + got);
    // Collection stops once the file exceeds 256 MiB, and what was gathered still goes to
    // parse_xwd().
    if (file.size() > (256u << 20)) break;
  }
  ::close(xwd->output);
  // The child is ended and reaped on each way out of the loop, including a timeout.
  end_process(xwd->pid, xwd->pidfd);
  if (timed_out) return std::unexpected("xwd did not finish in time");
  return parse_xwd(file);
}

std::expected<Xvfb, std::string> Xvfb::start(int width, int height,
                                             std::chrono::milliseconds time_out) {
  // Xvfb writes its display number to the descriptor it is told, once it listens.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // The "3" after -displayfd must equal the target descriptor passed last. With -noreset the
  // server does not reset when its last client, such as xwd, disconnects.
  auto server = spawn_piped(
      {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, 3);
  if (!server) return std::unexpected(server.error());
  const pid_t pid = server->pid;
  const int pidfd = server->pidfd;
  auto display = read_display(server->output, time_out);
  ::close(server->output);
  if (!display) {
    // No Xvfb object owns the server yet, so a failed start has to end it here.
    end_process(pid, pidfd);
    return std::unexpected(display.error());
  }
  ::setenv("DISPLAY", display->c_str(), 1);
  // DISPLAY is now set for the whole process, and a later start() replaces it; capture_root()
  // passes its own `display_` and is unaffected.
  return Xvfb(pid, pidfd, std::move(*display));
}

// The source is left with pid 0, so its destructor does not end the server that moved.
Xvfb::Xvfb(Xvfb&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      pidfd_(std::exchange(other.pidfd_, -1)),
      display_(std::move(other.display_)) {}

Xvfb::~Xvfb() {
  if (pid_ > 0) end_process(pid_, pidfd_);
}

}  // namespace qel_testkit
