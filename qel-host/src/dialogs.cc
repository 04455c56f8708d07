// Open and save file dialogs through zenity, their callback run once with the chosen paths.
#include "qel_host/dialogs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace qel_host::sdl {

namespace {

// A chosen path is short; anything past this is not a path.
constexpr std::size_t kMaxAnswer = 64 * 1024;
// zenity's exit status when the player cancels or closes the dialog.
constexpr int kCancelled = 1;

std::vector<std::string> arguments(const std::string& program, bool save,
                                   const std::vector<DialogFilter>& filters,
                                   const std::string& default_location) {
  std::vector<std::string> args = {program, "--file-selection"};
  if (save) {
    args.push_back("--save");
    args.push_back("--confirm-overwrite");
  }
  if (!default_location.empty()) args.push_back("--filename=" + default_location);
  for (const DialogFilter& filter : filters) {
    std::string globs;
    std::size_t from = 0;
    // Splits the pattern at semicolons: "bin;cue" becomes "*.bin *.cue". Empty pieces are skipped.
    // At the last piece `end` is the size, so `from` moves one past it and the loop ends.
    while (from <= filter.pattern.size()) {
      const std::size_t end = std::min(filter.pattern.find(';', from), filter.pattern.size());
      if (end > from)
        globs += (globs.empty() ? "*." : " *.") + filter.pattern.substr(from, end - from);
      from = end + 1;
    }
    args.push_back("--file-filter=" + filter.name + " | " + globs);
  }
  return args;
}

// Blocks until the dialog closes, so it belongs on a thread of its own. A choice gives one path, a
// cancel an empty list, and everything else an error text.
DialogPaths run(std::vector<std::string> args) {
  int pipe_fds[2];
  // Close-on-exec keeps both pipe ends out of the child; the copy made onto its stdout below does
  // not inherit the flag and stays open.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  // The child gets an empty stdin, so it cannot take input meant for the host.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  // These pointers lead into the strings of `args`, which must not change until the spawn has
  // returned.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned =
      ::posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return std::unexpected(args[0] + ": " + std::strerror(spawned));
  }
  std::string answer;
  char chunk[4096];
  // Reads until the child's stdout closes. The parent's own write end had to be closed first, or
  // read would wait forever instead of returning 0.
  for (ssize_t got; (got = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0;) {
    if (answer.size() + static_cast<std::size_t>(got) > kMaxAnswer) break;
    answer.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return std::unexpected(args[0] + " did not finish");
  // An empty list, not an error, so that the callback can tell a cancel from a failure.
  if (WEXITSTATUS(status) == kCancelled) return std::vector<std::string>{};
  if (WEXITSTATUS(status) != 0)
    return std::unexpected(args[0] + " failed with status " + std::to_string(WEXITSTATUS(status)));
  if (answer.size() >= kMaxAnswer) return std::unexpected(args[0] + " answered too much");
  while (!answer.empty() && answer.back() == '\n') answer.pop_back();
  if (answer.empty() || answer.find('\0') != std::string::npos)
    return std::unexpected(args[0] + " answered no path");
  return std::vector<std::string>{answer};
}

}  // namespace

void FileDialogs::show(bool save, DialogCallback done, std::vector<DialogFilter> filters,
                       std::string default_location) const {
  // The callback runs on the detached thread, not the caller's, and may run long after this
  // returns, so what it uses must live that long and allow access from there. The arguments are
  // built before the thread starts and moved into it, so it never touches this object.
  std::thread([args = arguments(program_, save, filters, default_location),
               done = std::move(done)]() mutable {
    done(run(std::move(args)));
  }).detach();
}

void FileDialogs::show_open(DialogCallback done, std::vector<DialogFilter> filters,
                            std::string default_location) const {
  show(false, std::move(done), std::move(filters), std::move(default_location));
}

void FileDialogs::show_save(DialogCallback done, std::vector<DialogFilter> filters,
                            std::string default_location) const {
  show(true, std::move(done), std::move(filters), std::move(default_location));
}

}  // namespace qel_host::sdl
