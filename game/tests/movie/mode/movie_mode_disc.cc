/*
 * Builds a two-disc movie set, starts the game module on one of the discs and drives the movie
 * mode and its debug menu. The movies go into the disc images, and their code rows later supply
 * the digests that start-up installs. A request and the pad script must be in memory before the
 * mode is entered, because entering runs until something stops it. The text and picture helpers
 * then read what that run left behind.
 */
#include "movie_mode_disc_fixture.h"
#include "system/global_addresses.h"
#include "tests/dispatch/dispatch/dispatch_map_reader.h"

namespace movie_mode_disc_test {
namespace {

constexpr u32 kWidthLimits = game_globals::gpu_width_limits;
constexpr u32 kHeightLimits = game_globals::gpu_height_limits;
constexpr u32 kMovePacket = game_globals::gpu_move_packet;
constexpr u32 kOtEnd = game_globals::gpu_ot_end;
constexpr u32 kParameterCounts = game_globals::cd_parameter_count;

}  // namespace

Movies movie_set(u32 frames, u32 xa_every) {
  Movies movies;
  std::vector<Bytes> bitstreams;
  for (u32 k = 0; k < frames; k++) {
    movies.frames.push_back(kit::encode(kit::test_picture(320, 240, 3 * k + 1), 2, 3));
    bitstreams.push_back(movies.frames.back().bitstream);
  }
  const qel_testkit::disc::TessaluneDisc::Movie placeholder{.sectors = 2, .seed = 1, .built = 2};
  const qel_testkit::disc::TessaluneDisc::Movie movie{.frames = bitstreams, .xa_every = xa_every};
  // The encoded movie sits at index 1 in both lists, so one index reaches it with or without
  // audio.
  movies.set.with_audio = {placeholder, movie, placeholder};
  movies.set.picture_only = {placeholder, movie};
  movies.set.overlay_rows = {{0x800737EC, 32, 1}, {kFrameDoneCode, 32, 2}};
  movies.set.player_rows = {{kSliceDecodedCode, 32, 3}, {kDataReadyCode, 32, 4}};
  return movies;
}

// The sizes cover whole 2,048-byte sectors (2048 and 4096) and partly filled last ones (5000, 7000
// and 10000), each with its own pattern.
void add_check_files(qel_testkit::disc::TessaluneDisc& disc) {
  disc.file(kCheckDirectory, cd_test::pattern(3000, 1));
  disc.entry(kCheckDirectory, 0, -5);
  const u32 sizes[] = {2048, 5000, 4096, 7000, 10000};
  for (u32 k = 0; k < 5; k++) disc.file(kCheckDirectory, cd_test::pattern(sizes[k], 10 + k));
}

// The number must be 1 or 2, as it indexes the arrays: for disc 1, 2 - number is index 1, the
// other disc, and 3 - number is that disc's number, 2. Failures of the graphics reset or of the
// boot are handed back to the caller.
std::expected<void, std::string> start_up(cd_test::DiscRunner& disc, SetDiscs& set,
                                          const Movies& movies, u8 number, bool other_game) {
  auto& discs = set.discs;
  for (u32 k = 0; k < 2; k++) {
    discs[k] = kit::movie_set_disc(static_cast<std::uint16_t>(k + 1), movies.set);
    add_check_files(*discs[k]);
  }
  discs[1]->file(30, cd_test::pattern(100, 3));
  // Only the disc that is not inserted gets the foreign title, so the boot itself still sees the
  // right game.
  if (other_game) discs[2 - number]->title({'O', 'T', 'H', 'R'});
  for (u32 k = 0; k < 2; k++) set.images[k] = discs[k]->build();
  const auto& first = *discs[number - 1];
  // Each of the five types gets the full 1024 by 512 of video memory as its limits, in place
  // before the graphics reset runs.
  for (u32 type = 0; type < 5; type++) {
    disc.set(kWidthLimits + 4 * type, 1024);
    disc.set(kHeightLimits + 4 * type, 512);
  }
  // The graphics library's data the executable brings: the move packet's head and command, and
  // the empty packet that ends every ordering table.
  disc.set(kMovePacket, 0x04FFFFFF);
  disc.set(kMovePacket + 4, 0x80000000);
  disc.set(kOtEnd, 0x00FFFFFF);
  if (auto reset = disc.run(kGraphicsResetEntry, 0); !reset) return std::unexpected(reset.error());
  disc.insert_image(set.images[number - 1], number);
  disc.add_image(set.images[2 - number], static_cast<u8>(3 - number));
  // The CD library's tables and mode 6's entry as the disc's executable brings them.
  const Bytes exe = first.executable();
  // Reads a little-endian word of the executable by its load address, skipping the 2,048-byte file
  // header. The top byte is widened to unsigned before its shift so that it cannot reach an int's
  // sign bit.
  auto text = [&](u32 address) {
    const std::size_t at = 2048 + address - qel_testkit::disc::TessaluneDisc::kTextAddress;
    return static_cast<u32>(exe[at] | exe[at + 1] << 8 | exe[at + 2] << 16) |
           static_cast<u32>(exe[at + 3]) << 24;
  };
  for (u32 k = 0; k < 4; k++) {
    const u32 address = kModeTable + 16 * kMovieMode + 4 * k;
    disc.set(address, text(address));
  }
  disc.set(kOverlayFiles + 4 * kMovieMode, text(kOverlayFiles + 4 * kMovieMode));
  for (u32 command = 0; command < 32; command++) {
    disc.set(kParameterCounts + 4 * command, text(kParameterCounts + 4 * command));
  }
  if (auto booted = disc.boot(); !booted) return booted;
  // The digests boot would take from the player's disc, of the kit's code at each row.
  const Bytes overlay = kit::movie_mode_overlay(movies.set.overlay_rows);
  const Bytes image = kit::player_image(movies.set.player_rows);
  u32 k = 0;
  // Each record takes 12 bytes: the code's address, then the low and high halves of its digest.
  // The counter runs on across both loops, so the player's first row, the third in all, lands at
  // offset 24.
  auto install = [&](u32 address, const Bytes& code, u32 base) {
    const auto from = code.begin() + (address - base);
    const std::uint64_t digest = qel_dispatch_test::fnv1a64(&*from, kCheckedBytes);
    disc.set(kDigests + 12 * k, address);
    disc.set(kDigests + 12 * k + 4, static_cast<u32>(digest));
    disc.set(kDigests + 12 * k + 8, static_cast<u32>(digest >> 32));
    k++;
  };
  for (const auto& row : movies.set.overlay_rows) install(row.address, overlay, kit::kOverlayBase);
  for (const auto& row : movies.set.player_rows) install(row.address, image, kit::kImageBase);
  disc.set(kFormatDefaults + 12, 10);
  return {};
}

// The last frame is stored low byte first: 0x0123 becomes 0x23, 0x01.
void request(cd_test::DiscRunner& disc, u8 kind, u8 index, u8 next_mode, u8 unskippable,
             std::uint16_t last) {
  u8* memory = disc.module.memory().base();
  memory[kRequestKind] = kind;
  memory[kRequestKind + 1] = index;
  memory[kRequestKind + 2] = next_mode;
  memory[kRequestKind + 3] = unskippable;
  memory[kRequestLastFrame] = static_cast<u8>(last);
  memory[kRequestLastFrame + 1] = static_cast<u8>(last >> 8);
}

// The switch is expected not to return, so a normal return is reported as a failure text. A
// restart is trapped to end the run, and the host's message is preferred over the runner's error.
std::string enter_movie_mode(cd_test::DiscRunner& disc) {
  disc.host.others.on("restart",
                      [](const auto&, auto&) { return qel_core::module::ImportResult::trap(); });
  const auto ran = disc.run(kEnterMode, kMovieMode);
  if (ran) return "the mode switch returned";
  return disc.host.others.message.value_or(ran.error());
}

void MovieModeDisc::pad(const std::vector<u32>& words) {
  for (std::size_t k = 0; k < words.size(); k++)
    set(kPadScript + 4 * static_cast<u32>(k), words[k]);
  set(kPadLength, static_cast<u32>(words.size()));
}

// Reaches the row by going up from the first one and wrapping round: row 12 of 14 takes two
// presses, over row 13. Each press is followed by a released pad, so that it counts as a new one.
// The caller's words come after the row is opened.
void MovieModeDisc::open_row(u32 row, const std::vector<u32>& words, u32 frames) {
  constexpr u32 kUp = 0x1000;
  constexpr u32 kCircle = 0x0020;
  constexpr u32 kMenuRows = 14;
  std::vector<u32> all;
  for (u32 k = row; k < kMenuRows; k++) all.insert(all.end(), {kUp, 0});
  all.insert(all.end(), {kCircle, 0});
  all.insert(all.end(), words.begin(), words.end());
  pad(all);
  request(0xFF, 0, 0);
  set(kFrameLimit, frames);
  const std::string stopped = enter_movie_mode();
  // The menu does not end by itself, so the frame limit has to be what stopped it.
  EXPECT_EQ(stopped, "test stop at missing " + std::to_string(kStopFrames));
}

std::vector<std::string> MovieModeDisc::screen() {
  const u32 n = word(kFrameTextLength);
  const std::string text(reinterpret_cast<const char*>(disc.module.memory().base() + kFrameText),
                         n);
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Matches the text anywhere in a line and returns the first hit. Without one it returns a note
// naming the text, so a failed comparison explains itself.
std::string MovieModeDisc::screen_line(std::string_view start) {
  for (const std::string& line : screen()) {
    if (line.find(start) != std::string::npos) return line;
  }
  return "(no line with " + std::string(start) + ")";
}

std::vector<std::uint16_t> MovieModeDisc::vram(u32 x, u32 y, u32 w, u32 h) {
  return cd_test::vram(disc.host.gpu, x, y, w, h);
}

}  // namespace movie_mode_disc_test
