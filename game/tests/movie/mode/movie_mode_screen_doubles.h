// The pad script and the console's kept text of the movie mode modules' worlds, at the cells of
// movie_mode_ids.h: one pad word a read (past the script's end the last word stays held), and
// the characters printed kept, the last flushed frame's apart.
#pragma once

#include "movie_mode_ids.h"
#include "runtime/memory.h"
#include "tests/shared/module/console_capture.h"

inline u32 scripted_pad_word() {
  using namespace movie_mode_test;
  const u32 n = at<u32>(kPadReads);
  at<u32>(kPadReads) = n + 1;
  const u32 length = at<u32>(kPadLength);
  if (length == 0) return 0;
  return at<u32>(kPadScript + 4 * (n < length ? n : length - 1));
}

inline void keep_console_char(s32 code) {
  using namespace movie_mode_test;
  capture_console_char(kConsoleCount, kConsoleText, kConsoleCapacity, code);
}

inline void keep_console_frame() {
  using namespace movie_mode_test;
  u32 n = at<u32>(kConsoleCount);
  if (n > kConsoleCapacity) n = kConsoleCapacity;
  for (u32 k = 0; k < n; k++) at<u8>(kFrameText + k) = at<u8>(kConsoleText + k);
  at<u32>(kFrameTextLength) = n;
  at<u32>(kConsoleCount) = 0;
}
