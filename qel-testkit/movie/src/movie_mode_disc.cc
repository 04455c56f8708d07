#include "qel_testkit/movie/movie_mode_disc.h"

#include <cstring>

#include "qel_testkit/lzss.h"
#include "qel_testkit/movie/movie.h"

namespace qel_testkit::movie {
namespace {

constexpr std::uint32_t kModeTable = 0x8001808C;
constexpr std::uint32_t kModeEntryBytes = 16;
constexpr std::uint32_t kOverlayFiles = 0x8004EAA0;
constexpr std::uint32_t kMovieMode = 6;
constexpr std::uint32_t kSetfilterParameterCount = 0x800566F0 + 4 * 13;

constexpr OverlayText kTexts[] = {
    {0x80076E00, "\n"},
    {0x80076E10, "\n"},
    {0x80076E20, "\n PUSH CIRCLE TO MENU.\n"},
    {0x80076E50, "\n PUSH START TO MENU.\n"},
    {0x80076E80, "Size%9d\n"},
    {0x80076EA0, "D %8x %8x %8x %8x\n"},
    {0x80076EE0, "CANCEL %3d\n"},
    {0x80076F00, "CLASS %2d %5d"},
    {0x80076F20, " <NOW"},
    {0x80076F30, " <BEFORE"},
    {0x80076F40, "TOTAL %6d TIME %2d:%02d:%02d\n"},
};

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
  std::uint8_t* at = overlay.data() - kOverlayBase;
  for (std::uint32_t k = 0; k < kScreenRect.size(); k++) {
    const auto v = static_cast<std::uint16_t>(kScreenRect[k]);
    at[kScreenArea + 2 * k] = static_cast<std::uint8_t>(v);
    at[kScreenArea + 2 * k + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  for (const OverlayText& t : kTexts) std::memcpy(at + t.address, t.text, std::strlen(t.text) + 1);
  return overlay;
}

Bytes player_file(std::span<const disc::CodeRow> rows) {
  static_assert(kPlayerFileAddress == kImageBase);
  return player_image(rows);
}

void add_movie_mode(disc::TessaluneDisc& disc, const MovieSet& set) {
  disc.text(kModeTable + kModeEntryBytes * kMovieMode,
            words({kMovieModeEntry, kOverlayBssStart, kOverlayBssEnd, 1}));
  disc.word(kOverlayFiles + 4 * kMovieMode, kOverlayFile);
  disc.word(kSetfilterParameterCount, 2);
  disc.replace(1, kOverlayFile, lzss::pack(movie_mode_overlay(set.overlay_rows)));
  disc.file(kPictureDirectory, player_file(set.player_rows));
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
  return test_picture(kOpeningWidth, kOpeningHeight, 5 * k + 2);
}

MovieSet opening_movie_set() {
  std::vector<Bytes> frames;
  for (std::uint32_t k = 0; k < kOpeningFrames; k++) {
    frames.push_back(encode(opening_picture(k), kOpeningVersion, kOpeningScale).bitstream);
  }
  const disc::TessaluneDisc::Movie placeholder{.sectors = 2, .seed = 1, .built = 2};
  MovieSet set;
  set.with_audio.assign(kOpeningMovie, placeholder);
  set.with_audio.push_back({.frames = std::move(frames),
                            .width = kOpeningWidth,
                            .height = kOpeningHeight,
                            .xa_every = kOpeningXaEvery});
  // One same-code group a row: the dispatch's movie mode and movie player rows.
  set.overlay_rows = {{0x800737EC, 32, 1}, {0x800768D8, 32, 2}};
  set.player_rows = {{0x801D30C4, 32, 3}, {0x801D5900, 32, 4}, {0x801D5A04, 32, 5}};
  return set;
}

disc::TessaluneDisc synthetic_disc() { return movie_set_disc(1, opening_movie_set()); }

}  // namespace qel_testkit::movie
