#pragma once

// jq reading a file and writing it back as one compact line ("jq -c ."), timed per run, for the
// benchmarks that set the JSON layer beside it.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern char** environ;

namespace qel_core::bench {

inline void time_jq_compact(benchmark::State& state, std::string path, std::size_t bytes) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string program = "jq", filter = "-c", dot = ".";
  char* argv[] = {program.data(), filter.data(), dot.data(), path.data(), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "jq", &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("jq is not installed");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("jq failed");
  }
  posix_spawn_file_actions_destroy(&actions);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace qel_core::bench
