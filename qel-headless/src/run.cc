// qel-headless's run: the boot, the CD trace and binaural audio set up, then control mode or the
// frames with their route, checkpoints and report.
#include "qel_headless/run.h"

#include <unistd.h>

#include <cinttypes>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "pictures.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/json/json.h"
#include "qel_disc/index.h"
#include "qel_formats/wav.h"
#include "qel_headless/cd_trace.h"
#include "qel_headless/control.h"

namespace qel_headless {
namespace {

namespace fs = std::filesystem;
using qel_game::boot::Booted;
using qel_game::boot::GameRuntime;
using qel_game::boot::GameSession;

using Done = std::expected<void, std::string>;

// Boots the disc, prepares the session and then hands over either to control mode or to the frame
// loop. The loop sets the pad from the route, runs a frame, moves its sound into the WAV file, and
// only then looks at the frame's result and writes a due checkpoint. After the loop the remaining
// sound is taken before the report, because the report closes the WAV file. Errors travel up as
// text; a game that stops is part of the report, and fails the run only when the disc image is
// damaged.
constexpr std::string_view kProductCodes[] = {"SLUS-27301", "SLUS-27302"};
constexpr std::uint32_t kFieldMode = 1;
constexpr std::uint32_t kFieldMapId = 0x8004F34C;  // the mode kernel's map of the field

Done fail(std::string message) { return std::unexpected(std::move(message)); }

Done write_checkpoint(GameRuntime& runtime, const fs::path& folder, std::uint64_t frame) {
  const std::string name = checkpoint_name(frame);
  // The picture goes first, so a failure there leaves this frame without a RAM file.
  if (auto picture = write_displayed(runtime, folder / (name + ".png")); !picture) {
    return fail(picture.error());
  }
  // Written from game memory in place: a copy would double the checkpoint's cost.
  using qel_core::memory::kRamBase;
  using qel_core::memory::kRamSize;
  const auto ram = runtime.memory().bytes(kRamBase, kRamSize);
  if (!ram) return fail(qel_core::memory::OutOfBounds{kRamBase, kRamSize}.message());
  return write_file(folder / (name + ".ram"), *ram);
}

Done print_cd_trace(Booted& booted, const Options& options, std::FILE* out) {
  GameRuntime& runtime = booted.game.runtime();
  auto& cd = runtime.services().devices.cd;
  // Without a CD device or a trace the report still runs, over an empty list of sectors.
  const auto records = cd ? cd->take_trace() : std::nullopt;
  const auto index = qel_disc::index::game_index(booted.identification.executable);
  if (!index) return fail(index.error());
  auto disc = qel_disc::source::open_path(options.disc);
  if (!disc) return fail(disc.error().message());
  cd_trace::report(records ? *records : std::vector<cd_trace::DeliveredSector>{}, *index, **disc,
                   runtime.memory(), out);
  std::fprintf(out, "cd: %" PRIu64 " XA audio sectors played\n", cd ? cd->xa_sectors_played() : 0);
  return {};
}

// Where the game stands when the frames end: its mode (and the field's map), the frames run,
// and why it stopped when it did.
void print_standing(Booted& booted, std::uint64_t frames, const std::optional<std::string>& stop,
                    std::FILE* out) {
  GameSession& session = *booted.game.session;
  const qel_core::json::Value ready = session.execute({{"cmd", "readiness"}});
  const auto name = qel_core::json::string_argument(ready, "mode_name");
  std::string where = name ? std::string(*name) : "no mode yet";
  const auto mode = session.runtime().services().game_mode();
  if (mode) where += " (mode " + std::to_string(*mode) + ")";
  // An unknown mode compares unequal, so the map's address is read only while the game is in this
  // mode.
  if (mode == kFieldMode) {
    const auto map = session.runtime().memory().read_u32(kFieldMapId);
    // Shown as signed: 0xFFFFFFFF prints as -1.
    if (map) where += ", map " + std::to_string(static_cast<std::int32_t>(*map));
  }
  if (stop) {
    std::fprintf(out, "game: stopped in %s at frame %" PRIu64 ": %s\n", where.c_str(), frames,
                 stop->c_str());
  } else {
    std::fprintf(out, "game: %s after %" PRIu64 " frames\n", where.c_str(), frames);
  }
}

Done print_report(Booted& booted, const Options& options, qel_formats::WavWriter* audio,
                  std::FILE* out) {
  GameRuntime& runtime = booted.game.runtime();
  qel_core::runtime::Services& services = runtime.services();
  if (options.cd_trace) {
    // The report stops at its first error, and the lines that would follow are not printed.
    if (auto printed = print_cd_trace(booted, options, out); !printed) return printed;
  }
  for (const std::string& line : services.debug_log) std::fprintf(out, "log: %s\n", line.c_str());
  std::fprintf(out, "clock: %" PRIu64 " cycles, %" PRIu64 " vblanks\n", services.clock.cycles,
               services.clock.vblanks);
  if (services.devices.card) {
    for (const std::string& message : services.devices.card->messages()) {
      std::fprintf(out, "card: %s\n", message.c_str());
    }
  }
  if (audio) {
    // Finishing comes before the line is printed, so the audio line stands for a file that was
    // completed.
    if (auto written = audio->finish(); !written) return written;
    // A writer is passed only when --wav was given, which is what makes the dereference of
    // `options.wav` valid. The writer's sample count is halved for the line.
    std::fprintf(out, "audio: %" PRIu64 " samples, peak %" PRIu32 ", %s\n", audio->samples() / 2,
                 audio->peak(), options.wav->string().c_str());
  }
  if (options.screenshot) {
    const auto picture = write_displayed(runtime, *options.screenshot);
    if (!picture) return fail(picture.error());
    std::fprintf(out, "screenshot: %" PRIu32 "x%" PRIu32 " %s\n", picture->width, picture->height,
                 options.screenshot->string().c_str());
  }
  if (options.binaural) {
    const auto reply = booted.game.session->execute({{"cmd", "binaural"}});
    std::fprintf(out, "binaural: %s\n", qel_core::json::write_compact(reply).c_str());
  }
  return {};
}

bool is_terminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

}  // namespace

qel_game::boot::BootOptions boot_options(const Options& options) {
  return {.card_folder = options.cards,
          .bios_image = options.bios,
          .imported_bios = std::nullopt,
          .stub_list = options.stubs,
          .sound_output = options.wav.has_value()};
}

std::string checkpoint_name(std::uint64_t frame) {
  char name[32];
  // Frame 42 gives "frame-000042" and frame 1234567 gives "frame-1234567". The longest 64-bit
  // number has 20 digits and needs 27 bytes with the closing zero.
  std::snprintf(name, sizeof name, "frame-%06" PRIu64, frame);
  return name;
}

// About 500 updates over a run: 10000 frames redraw at multiples of 20. Below 500 frames the
// division gives 0, and the minimum of 1 keeps the remainder in update defined.
Progress::Progress(std::FILE* to, std::uint64_t total, bool shown)
    : to_(to), total_(total), step_(std::max<std::uint64_t>(1, total / 500)), shown_(shown) {}

void Progress::update(std::uint64_t done) {
  // The last frame is drawn even when it isn't a multiple of the step.
  if (!shown_ || (done % step_ != 0 && done != total_)) return;
  char line[64];
  const int n = std::snprintf(line, sizeof line, "frames: %" PRIu64 " of %" PRIu64, done, total_);
  std::fprintf(to_, "\r%s", line);
  // Kept for clear, which must blank this many columns. Rewriting needs no blanking as long as the
  // count rises, since the line then doesn't get shorter.
  width_ = static_cast<std::size_t>(n);
  std::fflush(to_);
}

void Progress::clear() {
  if (!shown_ || width_ == 0) return;
  std::fprintf(to_, "\r%*s\r", static_cast<int>(width_), "");
  std::fflush(to_);
  // Makes a second call do nothing; the frame loop clears when a frame fails and again after the
  // loop.
  width_ = 0;
}

Done run(const Options& options, Streams streams) {
  auto booted = qel_game::boot::boot(options.disc, boot_options(options));
  if (!booted) return fail(booted.error());
  if (auto ready = set_up(*booted, options, streams); !ready) return ready;
  // Control mode takes the place of the frame loop, so the route, the checkpoints and the report
  // don't come into play there.
  if (options.control) return control_mode(*booted, options, streams);
  return frames_mode(*booted, options, streams);
}

Done set_up(Booted& booted, const Options& options, Streams streams) {
  const auto& id = booted.identification;
  // The text must stay exactly this: the program's entry compares the error with it to decide
  // whether to add its notice.
  if (!id.disc) return fail(std::string(qel_disc::identify::kUnknownDisc));
  // The disc's value is an index into the product codes, so a further disc needs its entry there
  // as well.
  std::fprintf(streams.err, "disc %u (%s), %s\n", id.disc->number(),
               std::string(kProductCodes[id.disc->value]).c_str(), id.boot_path.c_str());
  GameSession& session = *booted.game.session;
  qel_core::runtime::Services& services = session.runtime().services();
  // The trace starts before the first frame runs, so the reads of the frames themselves are
  // recorded.
  if (options.cd_trace && services.devices.cd) services.devices.cd->start_trace();
  if (options.binaural) {
    // A replay or a sound mode already chosen is left alone. A refusal ends the run before
    // binaural audio is set.
    if (!session.replaying() && !services.chosen_sound_mode) {
      if (auto refused = session.apply_sound_mode(1, false)) return fail(*refused);
    }
    // Without an output kept for a host (no --wav) nothing presents, and the reply says why.
    session.set_binaural(*options.binaural);
  }
  return {};
}

Done frames_mode(Booted& booted, const Options& options, Streams streams) {
  InputRoute route;
  if (options.inputs) {
    // Read before anything is created on disk, so a bad route leaves no folder and no WAV file
    // behind.
    auto read = read_input_route(*options.inputs);
    if (!read) return fail(read.error());
    route = std::move(*read);
  }
  return run_frames(booted, options, route, streams);
}

Done run_frames(Booted& booted, const Options& options, const InputRoute& route, Streams streams) {
  if (options.checkpoint_dir) {
    std::error_code error;
    fs::create_directories(*options.checkpoint_dir, error);
    // A folder that already exists is no error, so an earlier run's checkpoint folder can be used
    // again.
    if (error) return fail(options.checkpoint_dir->string() + ": " + error.message());
  }
  // The test for 0 also protects the remainder in the loop from a division by zero.
  const bool checkpoints = options.checkpoint_dir && options.checkpoint_every > 0;

  // The capture goes to its file frame by frame: a run of any length holds only a frame's sound.
  std::optional<qel_formats::WavWriter> wav;
  if (options.wav) {
    auto opened = qel_formats::WavWriter::open(*options.wav);
    if (!opened) return fail(opened.error());
    wav.emplace(std::move(*opened));
  }
  GameSession& session = *booted.game.session;
  GameRuntime& runtime = session.runtime();
  auto& spu = runtime.services().devices.spu;
  std::vector<std::int16_t> audio;
  const auto capture = [&](bool all) -> Done {
    // Nothing to take counts as success, so the loop can call this whether or not sound is kept.
    if (!spu || !spu->output_kept()) return {};
    audio.clear();
    if (all) {
      spu->take_output(audio);
    } else {
      spu->take_ready_output(audio);
    }
    return wav ? wav->append(audio) : Done{};
  };
  Progress progress(streams.err, options.frames, is_terminal(streams.err));
  std::uint64_t ran_frames = 0;
  std::optional<std::string> stop;
  for (std::uint64_t k = 0; k < options.frames; ++k) {
    // Set in each frame, also when no entry applies: the mask of 0 releases buttons whose range
    // has ended. With an empty route the pad isn't touched.
    if (!route.empty()) session.set_pad(0, buttons_at(route, k));
    const qel_core::control::FrameResult ran = session.frame();
    // The sound thread renders on into the next frame: what it has not done yet comes at the
    // next take, and the last take waits for all of it.
    if (auto captured = capture(false); !captured) {
      progress.clear();
      return captured;
    }
    // Checked after the capture, so the sound taken after a failing frame still reaches the file.
    if (!ran.ok()) {
      progress.clear();
      stop = ran.display();
      // The failing frame isn't counted: a stop at k = 100 means that 100 frames were run,
      // numbered 0 to 99.
      ran_frames = k;
      std::fprintf(streams.out, "frame %" PRIu64 ": %s\n", k, stop->c_str());
      break;
    }
    ran_frames = k + 1;
    // Counts finished frames: with 300 the first checkpoint follows k = 299 and is named for frame
    // 300.
    if (checkpoints && (k + 1) % options.checkpoint_every == 0) {
      if (auto written = write_checkpoint(runtime, *options.checkpoint_dir, k + 1); !written) {
        progress.clear();
        return written;
      }
    }
    progress.update(k + 1);
  }
  progress.clear();
  // Has to come before the report, which finishes the WAV file; sound taken later would have
  // nowhere to go.
  if (auto captured = capture(true); !captured) return captured;
  if (auto printed = print_report(booted, options, wav ? &*wav : nullptr, streams.out); !printed) {
    return printed;
  }
  print_standing(booted, ran_frames, stop, streams.out);
  // A damaged image is the player's to mend: the run fails with where it is damaged.
  const auto& cd = runtime.services().devices.cd;
  // Other stops end the run as a success, with the reason in the report. The report is already
  // printed when this failure is returned.
  if (stop && cd && cd->image_damaged()) return fail(*stop);
  return {};
}

}  // namespace qel_headless
