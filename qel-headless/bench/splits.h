#pragma once

// What the full-frame benchmarks keep for each split of a run: wall and processor time (every
// thread's), frames and the worst frame, and their counters as ratios to the console's 60
// frames a second. A frame is timed from the caller's side with everything it waits for inside
// the clock: the game's frame and the hand-over of its sound at the frame's end.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace qel_headless::bench {

inline constexpr double kConsoleRate = 60;

inline double seconds(const timespec& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Instant {
  double wall = 0;
  double processor = 0;  // the whole process's: every thread's, the workers' with the game's

  static Instant now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return {wall, seconds(t)};
  }
};

using Counters = std::map<std::string, double>;

class Splits {
 public:
  explicit Splits(std::size_t count) : splits_(count) {}

  // The frame since `from` in `split`, and again in `whole` when it is another split; or,
  // not a frame, time its frames waited for (the last sound of a run, say).
  void add(std::size_t split, const Instant& from, std::size_t whole, bool frame = true) {
    const Instant to = Instant::now();
    count(split, from, to, frame);
    if (whole != split) count(whole, from, to, frame);
  }

  // `name`_fps, _x (wall) and _cpu_ms, _cpu_x (processor time a frame), with the frame count
  // and the worst frame when `detailed`; none for a split without frames.
  Counters counters(const std::string& name, std::size_t split, bool detailed = false) const {
    Counters out;
    const Split& s = splits_[split];
    if (s.frames == 0 || s.wall <= 0) return out;
    const double rate = static_cast<double>(s.frames) / s.wall;
    out[name + "_fps"] = rate;
    out[name + "_x"] = rate / kConsoleRate;
    if (detailed) {
      out[name + "_frames"] = static_cast<double>(s.frames);
      out[name + "_worst_ms"] = s.worst * 1e3;
      out[name + "_worst_of_budget"] = s.worst * kConsoleRate;
    }
    if (s.processor <= 0) return out;
    const double per_frame = s.processor / static_cast<double>(s.frames);
    out[name + "_cpu_ms"] = per_frame * 1e3;
    out[name + "_cpu_x"] = 1 / (per_frame * kConsoleRate);
    return out;
  }

  template <class State>
  void report(State& state, const std::string& name, std::size_t split,
              bool detailed = false) const {
    for (const auto& [key, value] : counters(name, split, detailed)) state.counters[key] = value;
  }

  std::uint64_t frames(std::size_t split) const { return splits_[split].frames; }

 private:
  struct Split {
    double wall = 0;
    double processor = 0;
    double worst = 0;
    std::uint64_t frames = 0;
  };

  void count(std::size_t split, const Instant& from, const Instant& to, bool frame) {
    Split& s = splits_[split];
    s.wall += to.wall - from.wall;
    s.processor += to.processor - from.processor;
    if (frame) {
      s.worst = std::max(s.worst, to.wall - from.wall);
      s.frames += 1;
    }
  }

  std::vector<Split> splits_;
};

// A whole run of another program: its wall time from start to its end, and the processor time
// of every thread it had (its own account, read when it is waited for).
struct ProcessRun {
  double wall = 0;
  double processor = 0;
  int status = -1;  // as waitpid gives it

  // `frames` console frames in this run as counters `name`_x (wall) and _cpu_x.
  Counters counters(const std::string& name, std::uint64_t frames) const {
    Counters out;
    if (wall <= 0 || frames == 0) return out;
    const double console = static_cast<double>(frames) / kConsoleRate;
    out[name + "_s"] = wall;
    out[name + "_x"] = console / wall;
    if (processor > 0) out[name + "_cpu_x"] = console / processor;
    return out;
  }

  bool exited_well() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

  // Waits for the child `pid`, started at wall time `started` (Instant::now().wall).
  static ProcessRun waited_for(pid_t pid, double started) {
    ProcessRun run;
    rusage used{};
    while (::wait4(pid, &run.status, 0, &used) < 0) {
      if (errno != EINTR) return run;
    }
    run.wall = Instant::now().wall - started;
    run.processor = static_cast<double>(used.ru_utime.tv_sec) + used.ru_utime.tv_usec * 1e-6 +
                    static_cast<double>(used.ru_stime.tv_sec) + used.ru_stime.tv_usec * 1e-6;
    return run;
  }

  // The program with its arguments, its output thrown away, from its start to its end.
  static ProcessRun of(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double started = Instant::now().wall;
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {};
    return waited_for(pid, started);
  }
};

}  // namespace qel_headless::bench
