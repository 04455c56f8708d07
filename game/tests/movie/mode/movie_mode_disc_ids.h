// The movie mode's end-to-end module: its entries, the cells its doubles and dispatch read and
// the log they keep, shared by the module and its host. The pad script, the console's text and
// the frame count sit where the movie mode suite keeps them (movie_mode_ids.h).
#pragma once

#include "movie_mode_ids.h"
#include "tests/movie/movie/movie_ids.h"

namespace movie_mode_disc_test {

using word = unsigned;
using movie_mode_test::kConsoleCapacity;
using movie_mode_test::kConsoleCount;
using movie_mode_test::kConsoleText;
using movie_mode_test::kFrameLimit;
using movie_mode_test::kFrames;
using movie_mode_test::kFrameText;
using movie_mode_test::kFrameTextLength;
using movie_mode_test::kPadLength;
using movie_mode_test::kPadReads;
using movie_mode_test::kPadScript;
using movie_mode_test::kStopFrames;

// Entries: the mode switch, and the movie modules' system entries (movie_system_entries.cc).
enum Entry : word {
  kEnterMode = 1,  // the mode switch into mode a, as the host's restart runs it
};
using movie_test::kGraphicsResetEntry;

// The digests the test installs for the overlays' checked rows: address, then FNV-1a 64 as two
// words; a row without one is unmapped.
constexpr word kDigests = 0x80000E00;
constexpr word kDigestRows = 8;
constexpr word kCheckedBytes = 32;

// The pad double presses kPressButton (held from then on) once kPressAfterShown frames have
// been shown; 0 leaves the script alone.
constexpr word kFramesShown = 0x80000E80;
constexpr word kPressAfterShown = 0x80000E84;
constexpr word kPressButton = 0x80000E88;
constexpr word kSoftResets = 0x80000E8C;  // soft-reset checks, one a playback frame

// The log: a count, then five words a call (tag and four arguments).
constexpr word kLog = 0x80003000;
constexpr word kLogWords = 5;
constexpr word kLogCapacity = 1024;

enum Tag : word {
  kCdVolume = 1,  // level, ticks
  kFrameShown,    // frame, x, y, result
  kModeEntered,   // entry
  kSoftReset,
  kDispMask,  // on
  kHeapReport,
};

}  // namespace movie_mode_disc_test
