#pragma once

// The movie mode's part of a synthetic disc of the set: mode 6's table entry and its packed
// overlay (the overlay's texts, its screen area and made-up code at the dispatch's rows), the
// movie directories (24, 0) and (24, 1) with their count entries, the player's image as file 1
// of (24, 0), encoded movies, and the title bytes every disc of the set carries at sector 23.
// Every value is the kit's own making.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_testkit/disc/overlay_code.h"
#include "qel_testkit/disc/tessalune_disc.h"
#include "qel_testkit/movie/movie.h"

namespace qel_testkit::movie {

using Bytes = std::vector<std::uint8_t>;

// Where the mode switch unpacks the overlay, and how far the kit's overlay reaches.
inline constexpr std::uint32_t kOverlayBase = game_globals::mode_overlay_area;
inline constexpr std::uint32_t kOverlayEnd = 0x80076F80;
// The overlay's zero-initialised globals, as mode 6's table entry gives them.
inline constexpr std::uint32_t kOverlayBssStart = 0x80076FFC;
inline constexpr std::uint32_t kOverlayBssEnd = 0x80077430;
inline constexpr std::uint32_t kMovieModeEntry = 0x800737EC;
// The video-memory rectangle the mode clears around a movie, and what the kit's holds.
inline constexpr std::uint32_t kScreenArea = game_globals::movie_mode_screen_area;
inline constexpr std::array<std::int16_t, 4> kScreenRect = {0, 0, 640, 480};
// The packed overlay is this file of directory 1, after the standard disc's seven.
inline constexpr std::uint32_t kOverlayFile = 8;
// Directory-table entries of (24, 0) and (24, 1).
inline constexpr std::uint32_t kPictureDirectory = 24;
inline constexpr std::uint32_t kAudioDirectory = 25;
// The mode reads the player's image file into a block whose data starts here.
inline constexpr std::uint32_t kPlayerFileAddress = 0x801D3000;
// The title bytes of the kit's set.
inline constexpr std::array<std::uint8_t, 4> kTitle = {'S', 'Y', 'N', 'T'};

struct OverlayText {
  std::uint32_t address = 0;
  const char* text = nullptr;
};
// The overlay's own texts (newlines, the screens' last lines and formats), at their addresses.
std::span<const OverlayText> movie_mode_texts();

// The overlay unpacked, from kOverlayBase to kOverlayEnd: filler, each row's group code at its
// address, the screen area and the texts.
Bytes movie_mode_overlay(std::span<const disc::CodeRow> rows);
// File 1 of (24, 0): the player's image from kPlayerFileAddress on.
Bytes player_file(std::span<const disc::CodeRow> rows);

struct MovieSet {
  std::vector<disc::TessaluneDisc::Movie> picture_only;  // kind 0: files 3 on of (24, 0)
  std::vector<disc::TessaluneDisc::Movie> with_audio;    // kind 1: files 2 on of (24, 1)
  std::vector<disc::CodeRow> overlay_rows;               // the movie overlay's checked rows
  std::vector<disc::CodeRow> player_rows;                // the player image's checked rows
};

// Adds the movie mode to a disc holding the standard disc's seven resident files: the overlay
// as file 8 of directory 1 with mode 6's table entry, the movie directories, the title, and
// Setfilter's two parameter bytes in the CD library's table (the player's XA filter).
void add_movie_mode(disc::TessaluneDisc& disc, const MovieSet& set);
// Disc `number` (1 or 2) of the set: the standard disc with the movie mode.
disc::TessaluneDisc movie_set_disc(std::uint16_t number, const MovieSet& set);

// The synthetic disc the build writes and the programs run on: disc 1 of the set, whose
// directory (24, 1) holds placeholders and then the opening movie the boot asks for (number
// 16): full-screen pictures (320 x 240, as the movie mode shows them) with XA audio, paced as a
// double-speed drive (150 sectors a second) streams a movie: ten sectors a picture, every
// eighth an XA sector, so 15 pictures a second. The boot's request carries no last frame, so
// the movie mode ends it at frame number kOpeningLastFrame; the pictures after the first (the
// one the stream's intake waits for and refuses) are numbered from kOpeningSecondNumber on, so
// that the mode shows pictures 2 to kOpeningShown, under ten seconds of them. The file holds a
// few more, so that the stream reaches the last whole before the file ends. Each picture
// carries its own number (k + 1 for picture k) in a row of kOpeningCodeBits squares (white for
// a set bit, lowest first) from kOpeningCodeX, kOpeningCodeY. Its checked rows are the
// dispatch's movie rows.
inline constexpr std::uint32_t kOpeningMovie = 16;
inline constexpr std::uint32_t kOpeningLastFrame = 233;
inline constexpr std::uint32_t kOpeningSecondNumber = 94;
inline constexpr std::uint32_t kOpeningShown = kOpeningLastFrame - kOpeningSecondNumber + 2;
inline constexpr std::uint32_t kOpeningFrames = kOpeningShown + 8;
inline constexpr std::uint16_t kOpeningWidth = 320;
inline constexpr std::uint16_t kOpeningHeight = 240;
inline constexpr std::uint32_t kOpeningXaEvery = 8;
inline constexpr std::uint32_t kOpeningSectorsPerPicture = 10;
inline constexpr std::uint32_t kDriveSectorsPerSecond = 150;
inline constexpr std::uint32_t kOpeningVersion = 2;
inline constexpr std::uint32_t kOpeningScale = 3;
inline constexpr std::uint32_t kOpeningCodeBits = 8;
inline constexpr std::uint32_t kOpeningCodeX = 16, kOpeningCodeY = 176, kOpeningCodeSquare = 16;
// Picture k (from 0) of the opening movie, and the set that holds it.
Picture opening_picture(std::uint32_t k);
// The picture's number (k + 1) read back from its code squares in RGBA rows `width` pixels
// wide whose top row is the picture's row `top`; none when the squares hold no number.
std::optional<std::uint32_t> opening_number(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                            std::uint32_t top = 0);
MovieSet opening_movie_set();
disc::TessaluneDisc synthetic_disc();

}  // namespace qel_testkit::movie
