/*
 * Builds the discs the movie tests run on and the numbered pictures of the opening movie. A
 * MovieSet carries code rows and movies; movie_set_disc starts from the standard disc, and
 * add_movie_mode writes the mode's table row, packed overlay, player file and both movie
 * directories into it. opening_picture draws a moving scene with its number as black and white
 * squares, and opening_number reads that number back from shown pixels. The two share the
 * kOpeningCode layout constants, so the band's place and square size must change for both
 * together.
 */
#include "qel_testkit/movie/movie_mode_disc.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "qel_core/game_globals.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/movie/movie.h"

namespace qel_testkit::movie {
namespace {

constexpr std::uint32_t kModeTable = game_globals::mode_table;
constexpr std::uint32_t kModeEntryBytes = 16;
constexpr std::uint32_t kOverlayFiles = game_globals::mode_overlay_files;
constexpr std::uint32_t kMovieMode = 6;
constexpr std::uint32_t kSetfilterParameterCount = 0x800566F0 + 4 * 13;

constexpr OverlayText kTexts[] = {
    {game_globals::movie_mode_newline_text, "\n"},
    {game_globals::movie_mode_monitor_newline_text, "\n"},
    {game_globals::movie_mode_push_circle_text, "\n PUSH CIRCLE TO MENU.\n"},
    {game_globals::movie_mode_push_start_text, "\n PUSH START TO MENU.\n"},
    {game_globals::movie_mode_fat_size_format, "Size%9d\n"},
    {game_globals::movie_mode_cd_check_file_data_format, "D %8x %8x %8x %8x\n"},
    {game_globals::movie_mode_cd_check_cancel_format, "CANCEL %3d\n"},
    {game_globals::movie_mode_cd_check_class_format, "CLASS %2d %5d"},
    {game_globals::movie_mode_cd_check_now_label, " <NOW"},
    {game_globals::movie_mode_cd_check_before_label, " <BEFORE"},
    {game_globals::movie_mode_cd_check_total_format, "TOTAL %6d TIME %2d:%02d:%02d\n"},
};

// Each value is laid down low byte first, so 1 becomes 01 00 00 00.
Bytes words(std::initializer_list<std::uint32_t> values) {
  Bytes out;
  for (std::uint32_t v : values) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  return out;
}

}  // namespace

std::span<const OverlayText> movie_mode_texts() { return kTexts; }

Bytes movie_mode_overlay(std::span<const disc::CodeRow> rows) {
  Bytes overlay = disc::overlay_code(kOverlayBase, kOverlayEnd - kOverlayBase, rows, 0x6D);
  // Biased so that the lines below can index with game addresses. Nothing checks them: each must
  // lie between kOverlayBase and kOverlayEnd.
  std::uint8_t* at = overlay.data() - kOverlayBase;
  for (std::uint32_t k = 0; k < kScreenRect.size(); k++) {
    // Going through 16 bits keeps the two's complement form of a negative value; 640 is stored as
    // 80 02.
    const auto v = static_cast<std::uint16_t>(kScreenRect[k]);
    at[kScreenArea + 2 * k] = static_cast<std::uint8_t>(v);
    at[kScreenArea + 2 * k + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  // The extra byte copies the terminating zero, which ends the string in the overlay. Texts go in
  // after overlay_code, since they overwrite the bytes it made.
  for (const OverlayText& t : kTexts) std::memcpy(at + t.address, t.text, std::strlen(t.text) + 1);
  return overlay;
}

Bytes player_file(std::span<const disc::CodeRow> rows) {
  // player_image lays its bytes out from kImageBase, so the file's first byte must belong at the
  // address the player file has.
  static_assert(kPlayerFileAddress == kImageBase);
  return player_image(rows);
}

void add_movie_mode(disc::TessaluneDisc& disc, const MovieSet& set) {
  // A row is four words, so mode 6 starts 96 bytes into the table.
  disc.text(kModeTable + kModeEntryBytes * kMovieMode,
            words({kMovieModeEntry, kOverlayBssStart, kOverlayBssEnd, 1}));
  disc.word(kOverlayFiles + 4 * kMovieMode, kOverlayFile);
  disc.word(kSetfilterParameterCount, 2);
  disc.replace(1, kOverlayFile, lzss::pack(movie_mode_overlay(set.overlay_rows)));
  disc.file(kPictureDirectory, player_file(set.player_rows));
  // The count is stored negated, as -2 for two movies. The calls' order sets the file numbers:
  // here the player is file 1, the count file 2 and the movies start at file 3, while the audio
  // directory has no player and starts its movies at file 2.
  disc.entry(kPictureDirectory, 0, -static_cast<std::int32_t>(set.picture_only.size()));
  for (const auto& movie : set.picture_only) disc.movie(kPictureDirectory, movie);
  disc.entry(kAudioDirectory, 0, -static_cast<std::int32_t>(set.with_audio.size()));
  for (const auto& movie : set.with_audio) disc.movie(kAudioDirectory, movie);
  disc.title(kTitle);
}

disc::TessaluneDisc movie_set_disc(std::uint16_t number, const MovieSet& set) {
  disc::TessaluneDisc disc = disc::TessaluneDisc::standard();
  disc.disc_number(number);
  add_movie_mode(disc, set);
  return disc;
}

Picture opening_picture(std::uint32_t k) {
  Picture p{kOpeningWidth, kOpeningHeight, Bytes(3u * kOpeningWidth * kOpeningHeight)};
  // A dusk sky over a ground whose stripes run toward the viewer, a sun crossing it and a
  // band of hills drifting the other way; each a few sums a pixel.
  const std::int32_t sun_x = 40 + static_cast<std::int32_t>(k) * 240 / kOpeningFrames;
  // Multiplying before dividing keeps the motion smooth in whole numbers. Over the movie the sun
  // climbs from row 70 to no higher than row 41.
  const std::int32_t sun_y = 70 - static_cast<std::int32_t>(k) * 30 / kOpeningFrames;
  constexpr std::int32_t kHorizon = 150;
  for (std::uint32_t y = 0; y < kOpeningHeight; ++y) {
    const auto row = static_cast<std::int32_t>(y);
    for (std::uint32_t x = 0; x < kOpeningWidth; ++x) {
      const auto col = static_cast<std::int32_t>(x);
      std::int32_t r, g, b;
      // A parabola repeated every 96 columns: the offset runs from -48 to 47 and its square over
      // 120 from 0 to 19, so the crest is at row 130 and the feet at 149, just above the horizon.
      // Each picture shifts it two columns left.
      const std::int32_t hill = kHorizon - 20 +
                                (((col + 2 * static_cast<std::int32_t>(k)) % 96) - 48) *
                                    (((col + 2 * static_cast<std::int32_t>(k)) % 96) - 48) / 120;
      if (row < kHorizon) {
        r = 40 + row;
        g = 20 + row / 2;
        b = 120 - row / 3;
        const std::int32_t dx = col - sun_x, dy = row - sun_y;
        if (dx * dx + dy * dy < 400) {
          r = 250;
          g = 200;
          b = 90;
        } else if (row > hill) {
          r = 60;
          g = 50;
          b = 90;
        }
      } else {
        // Starting at 8 on the horizon row keeps the division below from meeting zero.
        const std::int32_t depth = row - kHorizon + 8;
        // Dividing by depth widens the stripes toward the bottom: at depth 64 a lane step is 4
        // columns and a stripe of eight steps is 32. The mask also brings negative values into 0
        // to 15, so the pattern runs on left of column 160.
        const std::int32_t lane =
            ((col - 160) * 16 / depth + static_cast<std::int32_t>(k) * 2) & 15;
        r = 30 + depth / 2;
        g = lane < 8 ? 90 + depth / 2 : 70 + depth / 3;
        b = 40;
      }
      Bytes::iterator at = p.rgb.begin() + 3 * (y * kOpeningWidth + x);
      at[0] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
      at[1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
      at[2] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
    }
  }
  // The number, a square a bit, on a black band a square high.
  const std::uint32_t number = k + 1;
  // Numbers start at 1, so a picture always has a lit square. Picture k = 4 carries 5, which
  // lights squares 0 and 2, lowest bit leftmost.
  for (std::uint32_t y = kOpeningCodeY; y < kOpeningCodeY + kOpeningCodeSquare; ++y) {
    for (std::uint32_t x = 0; x < kOpeningWidth; ++x) {
      // Left of the code this unsigned subtraction wraps; the x test on the next line discards the
      // result, and the bit test comes before the shift to keep its count in range.
      const std::uint32_t bit = (x - kOpeningCodeX) / kOpeningCodeSquare;
      const bool lit = x >= kOpeningCodeX && bit < kOpeningCodeBits && ((number >> bit) & 1) != 0;
      Bytes::iterator at = p.rgb.begin() + 3 * (y * kOpeningWidth + x);
      at[0] = at[1] = at[2] = lit ? 255 : 0;
    }
  }
  return p;
}

// `top` is how many picture rows are cut off above the first row of `rgba`. An unclear sample
// gives no number rather than a guess.
std::optional<std::uint32_t> opening_number(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                            std::uint32_t top) {
  if (width < kOpeningCodeX + kOpeningCodeBits * kOpeningCodeSquare) return std::nullopt;
  // Samples are taken at the squares' centres, away from edges that lossy coding blurs.
  const std::uint32_t y = kOpeningCodeY + kOpeningCodeSquare / 2;
  // The sampled row was cut off, and y - top would wrap.
  if (y < top) return std::nullopt;
  const std::size_t row = std::size_t{4} * width * (y - top);
  // The band's black left of the squares tells a movie picture from anything else.
  const auto level = [&](std::uint32_t x) -> std::optional<bool> {
    const std::size_t at = row + 4 * std::size_t{x};
    if (at + 2 >= rgba.size()) return std::nullopt;
    const std::uint32_t sum = std::uint32_t{rgba[at]} + rgba[at + 1] + rgba[at + 2];
    // The sum runs from 0 to 765. Values between the two limits count as neither black nor white,
    // so a grey of 128, summing to 384, is refused.
    if (sum > 600) return true;
    if (sum < 165) return false;
    return std::nullopt;
  };
  // An empty optional also differs from false, so this refuses both a lit and an unclear margin.
  if (level(kOpeningCodeX / 2) != false) return std::nullopt;
  std::uint32_t number = 0;
  for (std::uint32_t bit = 0; bit < kOpeningCodeBits; ++bit) {
    const auto lit = level(kOpeningCodeX + bit * kOpeningCodeSquare + kOpeningCodeSquare / 2);
    if (!lit) return std::nullopt;
    number |= (*lit ? 1u : 0u) << bit;
  }
  // An all-black picture passes the margin test and reads as 0, a number opening_picture never
  // draws.
  if (number == 0) return std::nullopt;
  return number;
}

MovieSet opening_movie_set() {
  // Encoded side by side: a build writes the disc every time, and each picture is its own.
  std::vector<Bytes> frames(kOpeningFrames);
  std::vector<std::thread> workers;
  // hardware_concurrency may return 0 when the count is unknown; the clamp still leaves one lane.
  const std::uint32_t lanes = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  for (std::uint32_t lane = 0; lane < lanes; ++lane) {
    // With four lanes, lane 1 encodes pictures 1, 5, 9 and so on. No lock is needed, as no two
    // lanes write the same element and the vector keeps its size; lane is captured by value
    // because the loop changes it.
    workers.emplace_back([&frames, lane, lanes] {
      for (std::uint32_t k = lane; k < kOpeningFrames; k += lanes) {
        frames[k] = encode(opening_picture(k), kOpeningVersion, kOpeningScale).bitstream;
      }
    });
  }
  // Every lane must finish before `frames` is moved into the set below.
  for (auto& w : workers) w.join();
  const disc::TessaluneDisc::Movie placeholder{.sectors = 2, .seed = 1, .built = 2};
  MovieSet set;
  // Fills the indices before kOpeningMovie, so the real movie pushed next lands at exactly that
  // index.
  set.with_audio.assign(kOpeningMovie, placeholder);
  set.with_audio.push_back({.frames = std::move(frames),
                            .width = kOpeningWidth,
                            .height = kOpeningHeight,
                            .xa_every = kOpeningXaEvery,
                            .slots_per_frame = kOpeningSectorsPerPicture,
                            .second_number = kOpeningSecondNumber});
  // One same-code group a row: the dispatch's movie mode and movie player rows.
  set.overlay_rows = {{0x800737EC, 32, 1}, {0x800768D8, 32, 2}};
  // A row is an address, a byte length and a group number that picks the code laid there. Groups 3
  // to 5 continue from the overlay's 1 and 2.
  set.player_rows = {{0x801D30C4, 32, 3}, {0x801D5900, 32, 4}, {0x801D5A04, 32, 5}};
  return set;
}

disc::TessaluneDisc synthetic_disc() { return movie_set_disc(1, opening_movie_set()); }

}  // namespace qel_testkit::movie
