// The movie decoder's output-done routine: copies each decoded slice into the display area
// its picture belongs to, asks for the next slice, and after a picture's last slice tells the
// caller which area now holds it.
#include "dispatch/dispatchers.h"
#include "movie/movie.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/sdk.h"

namespace movie {
namespace {

// The sector the stream intake put off while 24-bit output was running.
void take_postponed_sector() {
  if (host_stream() || !color24() || word(cd::kStMdecBusySeen) == 0) return;
  StCdInterrupt();
  word(cd::kStMdecBusySeen) = 0;
}

// A picture cut into columns in one output run: each column to its place.
void copy_columns(RECT& s, s16 full_height, u32 pixels) {
  const s16 width = static_cast<s16>(at<u16>(movie_slice_width));
  RECT r = {0, s.y, width, s.h};
  const s32 columns = qel_mips_div(s.w, width);
  const u32 column_bytes = static_cast<u32>(full_height) * static_cast<u32>(width) * 2;
  for (s32 k = 0; k < columns; k++) {
    r.x = s.x;
    s.x = static_cast<s16>(s.x + width);
    if (word(movie_load_enabled) != 0) {
      LoadImage(reinterpret_cast<u32>(&r), pixels + static_cast<u32>(k) * column_bytes);
    }
    qel_loop_poll();
  }
}

// The frame callback's left edge in pixels.
s32 left_pixels(s16 x) { return color24() ? qel_mips_div(x * 2, 3) : x; }

void complete_picture(s32 area) {
  const MovieArea& display = decoder().display[area];
  const u32 callback = static_cast<u32>(word(movie_frame_callback));
  if (callback != 0) {
    movie_slice_decoded_dispatch(callback, static_cast<u16>(word(movie_loaded_frame)),
                                 static_cast<u32>(left_pixels(display.x)),
                                 static_cast<u32>(static_cast<s32>(display.y)));
  }
  byte(movie_mdec_idle) = 1;
  word(movie_load_enabled) = word(movie_load_restart);
  word(movie_shown_frame) = word(movie_loaded_frame);
  decoder().load_display = 1 - area;
}

}  // namespace
}  // namespace movie

using namespace movie;

extern "C" void movie_slice_decoded() {
  MovieDecoder& d = decoder();
  const s32 area = d.load_display & 1;
  RECT& s = d.slice[area];
  take_postponed_sector();
  const s16 full_height = s.h;
  const s16 limit = at<s16>(movie_row_limit);
  if (limit >= 0 && limit < full_height) s.h = limit;
  const u32 pixels = d.slice_buffers[d.slice_index & 1];
  if (word(movie_split_display) == 0) {
    if (word(movie_load_enabled) != 0) LoadImage(reinterpret_cast<u32>(&s), pixels);
    s.x = static_cast<s16>(s.x + s.w);
  } else {
    copy_columns(s, full_height, pixels);
  }
  s.h = full_height;
  d.slice_index = 1 - (d.slice_index & 1);
  if (s.x < d.display[area].right) {
    DecDCTout(d.slice_buffers[d.slice_index], static_cast<u32>(qel_mips_div(s.w * s.h, 2)));
    return;
  }
  complete_picture(area);
}
