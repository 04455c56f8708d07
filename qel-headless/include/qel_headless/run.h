#pragma once

// qel-headless's run: boot the named disc, set up the CD trace and binaural audio, then answer
// requests in control mode or run a number of frames with an optional input route and
// checkpoints and print the report.

#include <cstdint>
#include <cstdio>
#include <expected>
#include <span>
#include <string>

#include "qel_game/boot.h"
#include "qel_headless/input_route.h"
#include "qel_headless/options.h"

namespace qel_headless {

// Where the program prints: reports on `out`, the disc line and progress on `err`; control
// mode reads its requests from `in`.
struct Streams {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  std::FILE* in = stdin;
};

// The whole program after its name: the exit code.
int main(std::span<const std::string> arguments, Streams streams = {});

std::expected<void, std::string> run(const Options& options, Streams streams = {});

// What a run hands the boot sequence: the cards folder, the BIOS image, no imported BIOS, the
// stub list, and sound output kept exactly when audio is captured.
qel_game::boot::BootOptions boot_options(const Options& options);

// The steps of a run after boot, for a game booted by the caller.
std::expected<void, std::string> set_up(qel_game::boot::Booted& booted, const Options& options,
                                        Streams streams);
std::expected<void, std::string> frames_mode(qel_game::boot::Booted& booted, const Options& options,
                                             Streams streams);
// Frames mode once the route is read: the frames, their checkpoints and the report.
std::expected<void, std::string> run_frames(qel_game::boot::Booted& booted, const Options& options,
                                            const InputRoute& route, Streams streams);

// "frame-" and the frame number, at least six digits.
std::string checkpoint_name(std::uint64_t frame);

// One line on a terminal saying how many frames have run, rewritten in place and cleared
// before the report; nothing when not shown.
class Progress {
 public:
  Progress(std::FILE* to, std::uint64_t total, bool shown);
  void update(std::uint64_t done);
  void clear();

 private:
  std::FILE* to_;
  std::uint64_t total_;
  std::uint64_t step_;
  std::size_t width_ = 0;  // of the line now shown
  bool shown_;
};

}  // namespace qel_headless
