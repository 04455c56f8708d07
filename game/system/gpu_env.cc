// The GPU reset, and the drawing and display environments of every frame: a drawing environment
// becomes a packet sent through the queue or linked into a table; a display environment becomes
// the display-control words that changed since the last one.
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace gpu;

// Resets the GPU and turns drawing and display environments into its command words. A drawing
// environment becomes a packet built by qel_gpu_draw_env, which PutDrawEnv queues and SetDrawEnv
// leaves for the caller to link. A display environment goes straight to the control port, compared
// with the copy at kDispEnv so that unchanged ranges and modes are not sent again. ResetGraph in
// mode 0, 3 or 5 has to come first, because it sets the size limits used for background fills and
// invalidates the kept environments.
constexpr u32 kStopTransfer = 0x401;
constexpr u32 kLink = 0xFFFFFF;

u8& control_word(u32 command) { return at<u8>(kControlWords + command); }
u8 video_mode_byte() { return static_cast<u8>(at<u32>(kVideoMode)); }

void fill_bytes(u32 address, u32 count, u8 value) {
  for (u32 i = 0; i < count; i++) at<u8>(address + i) = value;
}

void copy_bytes(u32 to, u32 from, u32 count) {
  for (u32 i = 0; i < count; i++) folded<u8>(to + i) = folded<u8>(from + i);
}

// Returns the old mask, which the caller must hand to SetIntrMask on each way out, or interrupts
// stay off.
u32 mask_interrupts() {
  const u32 saved = qel_intr_mask();
  qel_intr_mask() = 0;
  return saved;
}

void empty_queue() {
  at<u32>(kQueueWrite) = 0;
  at<u32>(kQueueRead) = 0;
}

// The transfer channel is stopped first so that it feeds no more words; then the GPU's interrupt
// request is cleared and its command buffer emptied.
void stop_and_flush() {
  qel_gpu_dma(0, 0, kStopTransfer);
  qel_gpu_gp1(0x02000000);
  qel_gpu_gp1(0x01000000);
}

// The GPU's type, from its answers (mode 0 of the reset).
u8 find_type(s32 mode) {
  // Bit 3 lies outside the three bits that pick the kind of reset; it chooses type 4 over 3, or 2
  // over 1.
  const bool wide_mode = (mode & 8) != 0;
  qel_gpu_gp1(0x10000007);
  if ((qel_gpu_read() & 0xFFFFFF) == 2) {
    if (!wide_mode) return 3;
    qel_gpu_gp1(0x09000001);
    return 4;
  }
  // Sets bit 12 of the drawing mode and looks for it in the status; a GPU that leaves it clear is
  // type 0.
  qel_gpu_gp0((qel_gpu_status() & 0x2FFF) | 0xE1001000);
  qel_gpu_read();
  if ((qel_gpu_status() & 0x1000) == 0) return 0;
  if (!wide_mode) return 1;
  qel_gpu_gp1(0x20000504);
  return 2;
}

void full_reset(s32 mode) {
  const u32 m = static_cast<u32>(mode) & 7;
  fill_bytes(kGpuType, 128, 0);
  ResetCallback();
  qel_gpu_gp0(at<u32>(kResetWord) & 0xFFFFFF);
  // The queue is also run from the transfer interrupt, so its two indices are reset with
  // interrupts off.
  const u32 saved = mask_interrupts();
  empty_queue();
  u8 type = 0;
  // Mode 3 skips the full GPU reset and the clearing of control bytes and queue entries. The type
  // is asked for in mode 0 alone; modes 3 and 5 leave it 0.
  if (m == 3) {
    stop_and_flush();
    SetIntrMask(saved);
  } else {
    qel_gpu_dma(0, 0, kStopTransfer);
    qel_gpu_gp1(0);
    fill_bytes(kControlWords, 256, 0);
    fill_bytes(kQueueEntries, kQueueEntrySize * kQueueLength, 0);
    SetIntrMask(saved);
    if (m == 0) type = find_type(mode);
  }
  at<u8>(kGpuType) = type;
  at<u8>(kQueueEnabled) = 1;
  at<s16>(kMaxWidth) = static_cast<s16>(at<u32>(kWidthLimits + 4 * type));
  at<s16>(kMaxHeight) = static_cast<s16>(at<u32>(kHeightLimits + 4 * type));
  // Filling with 0xFF makes the kept copies differ from ordinary environments, so the next
  // PutDispEnv sends its ranges and mode too.
  fill_bytes(kDrawEnv, sizeof(DRAWENV), 0xFF);
  fill_bytes(kDispEnv, sizeof(DISPENV), 0xFF);
}

s32 min(s32 a, s32 b) { return a < b ? a : b; }
s32 max(s32 a, s32 b) { return a > b ? a : b; }

// Types 1 and 2 take 12-bit coordinates, type 2 with x halved; the others take 10-bit ones. For x
// 320, y 240 the default case gives 0x0503C140.
u32 display_start_word(const RECT& disp) {
  const u32 x = static_cast<u32>(disp.x), y = static_cast<u32>(disp.y);
  switch (gpu_type()) {
    case 1:
      return 0x05000000 | (x & 0xFFF) | (y & 0xFFF) << 12;
    case 2:
      return 0x05000000 | (static_cast<u32>(disp.x / 2) & 0xFFF) | (y & 0xFFF) << 12;
    default:
      return 0x05000000 | (x & 0x3FF) | (y & 0x3FF) << 10;
  }
}

// The horizontal range; its end never falls below the least end, also when the start is
// clamped at the right edge.
u32 horizontal_range_word(const RECT& screen) {
  // Ten units make one screen step from a base of 608, and width 0 stands for 256 steps. An
  // all-zero screen gives start 608 and end 3168, the word 0x06C60260. The end is worked out
  // before the start is clamped.
  s32 start = 608 + 10 * screen.x;
  const s32 end = screen.w != 0 ? start + 10 * screen.w : start + 2560;
  s32 least_end;
  if (start <= 500) {
    start = 500;
    least_end = 580;
  } else if (start > 3289) {
    start = 3290;
    least_end = 3370;
  } else {
    least_end = start + 80;
  }
  const s32 clamped_end = max(least_end, min(end, 3290));
  return 0x06000000 | static_cast<u32>(start) | (static_cast<u32>(clamped_end) << 12 & 0xFFF000);
}

u32 vertical_range_word(const RECT& screen, bool pal) {
  s32 first, last, bottom;
  if (!pal) {
    first = screen.y < 0 ? 16 : min(screen.y + 16, 256);
    last = screen.y + (screen.h != 0 ? screen.h + 16 : 256);
    bottom = 258;
  } else {
    first = screen.y <= -4 ? 16 : min(screen.y + 19, 310);
    last = screen.y + (screen.h != 0 ? screen.h + 19 : 259);
    bottom = 312;
  }
  last = last < first + 2 ? first + 2 : min(last, bottom);
  return 0x07000000 | static_cast<u32>(first) | static_cast<u32>(last) << 10;
}

u32 display_mode_word(const DISPENV& env) {
  u32 mode = 0x08000000;
  if (env.isrgb24) mode |= 0x10;
  if (video_mode_byte() == 1) mode |= 0x08;
  if (env.isinter) mode |= 0x20;
  // Widths are matched by thresholds rather than exact sizes: 320 is above 280 but not 352, so it
  // sets 0x01, while 368 sets 0x40 and 640 sets 0x03.
  const s16 w = env.disp.w;
  if (w > 560) {
    mode |= 0x03;
  } else if (w > 400) {
    mode |= 0x02;
  } else if (w > 352) {
    mode |= 0x40;
  } else if (w > 280) {
    mode |= 0x01;
  }
  // A picture too tall for one field needs both the double-height bit, 0x04, and interlacing,
  // 0x20, even when isinter is 0.
  if (env.disp.h > (video_mode_byte() == 0 ? 256 : 288)) mode |= 0x24;
  return mode;
}

// Keeps the low byte of the word under its command number, the top byte, as a record of what was
// last sent.
void send_control(u32 word) {
  qel_gpu_gp1(word);
  control_word(word >> 24) = static_cast<u8>(word);
}

bool same_rect(const RECT& a, const RECT& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

u32 background_word(const DRAWENV& env) {
  return static_cast<u32>(env.b0) << 16 | static_cast<u32>(env.g0) << 8 | env.r0;
}

}  // namespace

extern "C" {

// Shared with boot, the CD library's start-up and the movie decoder's reset: runs once.
void ResetCallback() {
  // The flag is set before the clearing and is not reset here, so a later ResetGraph leaves
  // installed callbacks and the vblank count alone.
  if (at<u16>(kCallbacksReset) != 0) return;
  at<u16>(kCallbacksReset) = 1;
  qel_vsync_callback() = 0;
  for (u32 kind = 0; kind < cells::kInterruptKinds; kind++) qel_intr_callback(kind) = 0;
  for (u32 channel = 0; channel < cells::kDmaChannels; channel++) qel_dma_callback(channel) = 0;
  vblank_count() = 0;
  at<s32>(kVsyncBaseCount) = 0;
}

// Modes other than 0, 3 and 5 just drop queued work and stop the transfer; type, limits and kept
// environments survive.
void ResetGraph(s32 mode) {
  const u32 m = static_cast<u32>(mode) & 7;
  if (m == 0 || m == 3 || m == 5) {
    full_reset(mode);
    return;
  }
  const u32 saved = mask_interrupts();
  empty_queue();
  stop_and_flush();
  SetIntrMask(saved);
}

// Six state words come first: drawing area corners, offset, mode, texture window and mask. A
// background fill adds three more, so the tag's length is 6 or 9.
void qel_gpu_draw_env(u32 packet, u32 env_address, s32 flag) {
  const DRAWENV& env = folded<DRAWENV>(env_address);
  DR_ENV& out = folded<DR_ENV>(packet);
  const RECT& clip = env.clip;
  out.code[0] = gpu_corner_word(0xE3000000, clip.x, clip.y);
  // The far corner is summed in 16 bits, as the console's halfword arithmetic did.
  out.code[1] = gpu_corner_word(0xE4000000, static_cast<s16>(clip.x + clip.w - 1),
                                static_cast<s16>(clip.y + clip.h - 1));
  out.code[2] = gpu_offset_word(env.ofs[0], env.ofs[1]);
  out.code[3] = gpu_mode_word(env.dfe, env.dtd, env.tpage);
  out.code[4] = get_tw(env_address + 12);
  out.code[5] = 0xE6000000;
  u32 length = 6;
  if (env.isbg) {
    const u32 height = clip.h < 0 ? 0 : static_cast<u32>(min(clip.h, gpu_max_height() - 1));
    const u32 width = clip.w < 0 ? 0 : static_cast<u32>(min(clip.w, gpu_max_width() - 1));
    // The fast fill works in steps of 64 pixels and ignores the drawing offset, so it needs an
    // aligned x and width and takes x and y as they are. A width of 320 passes; one cut to 1023
    // does not.
    if (flag == 1 && (clip.x & 0x3F) == 0 && (width & 0x3F) == 0) {
      out.code[6] = 0x02000000 | background_word(env);
      out.code[7] = static_cast<u32>(clip.y) << 16 | static_cast<u16>(clip.x);
    } else {
      // An ordinary rectangle has the drawing offset added by the GPU, so the offset is subtracted
      // here to land on the clip's corner.
      out.code[6] = 0x60000000 | background_word(env);
      out.code[7] = static_cast<u32>(clip.y - env.ofs[1]) << 16 |
                    (static_cast<u32>(clip.x - env.ofs[0]) & 0xFFFF);
    }
    out.code[8] = height << 16 | width;
    length = 9;
  }
  // The link bits already in the packet are kept; the caller has to link or terminate it.
  out.tag = length << 24 | (out.tag & kLink);
}

void PutDrawEnv(u32 env) {
  const u32 packet = env + 28;
  qel_gpu_draw_env(packet, env, 1);
  // Ends the list after this packet; without it the transfer would follow whatever link the memory
  // held.
  folded<u32>(packet) |= kLink;
  // The 64 bytes are copied into the queue if the call has to wait; if it runs at once, the worker
  // gets the packet inside env itself.
  _addque2(kCwc, packet, 64, 0);
  copy_bytes(kDrawEnv, env, sizeof(DRAWENV));
}

void SetDrawEnv(u32 packet, u32 env) { qel_gpu_draw_env(packet, env, 0); }

void GetDrawEnv(u32 env) { copy_bytes(env, kDrawEnv, sizeof(DRAWENV)); }

// The display start is sent on each call, since it changes when buffers swap. The video mode is
// written into the caller's pad0, so env must be writable.
void PutDispEnv(u32 env_address) {
  DISPENV& env = folded<DISPENV>(env_address);
  const DISPENV& cache = at<DISPENV>(kDispEnv);
  send_control(display_start_word(env.disp));
  if (!same_rect(env.screen, cache.screen)) {
    env.pad0 = video_mode_byte();
    send_control(horizontal_range_word(env.screen));
    send_control(vertical_range_word(env.screen, video_mode_byte() != 0));
  }
  // One word compare covers isinter, isrgb24 and both pad bytes, so a change of video mode
  // recorded in pad0 also counts as a difference.
  if (folded<u32>(env_address + 16) != at<u32>(kDispEnv + 16) || !same_rect(env.disp, cache.disp)) {
    env.pad0 = video_mode_byte();
    send_control(display_mode_word(env));
  }
  copy_bytes(kDispEnv, env_address, sizeof(DISPENV));
}

void SetDispMask(s32 on) {
  if (on != 0) {
    qel_gpu_gp1(0x03000000);
    control_word(3) = 0;
    return;
  }
  // Forgets the kept environment while the display is off, so the next PutDispEnv sends ranges and
  // mode again.
  fill_bytes(kDispEnv, sizeof(DISPENV), 0xFF);
  qel_gpu_gp1(0x03000001);
  control_word(3) = 1;
}

// The offset repeats the clip's y, so primitives use coordinates relative to their own buffer.
void SetDefDrawEnv(u32 env_address, s32 y, s32 w, s32 h) {
  DRAWENV& env = folded<DRAWENV>(env_address);
  env.clip = {0, static_cast<s16>(y), static_cast<s16>(w), static_cast<s16>(h)};
  env.ofs[0] = 0;
  env.ofs[1] = static_cast<s16>(y);
  env.tw = {0, 0, 0, 0};
  env.tpage = 10;
  env.dtd = 1;
  // Drawing into the displayed area is allowed when the picture fits one field: height 240 gives
  // 1, height 480 gives 0.
  env.dfe = h < (at<u32>(kVideoMode) != 0 ? 289 : 257) ? 1 : 0;
  env.isbg = 0;
  env.r0 = env.g0 = env.b0 = 0;
}

void SetDefDispEnv(u32 env_address, s32 y, s32 w, s32 h) {
  DISPENV& env = folded<DISPENV>(env_address);
  env.disp = {0, static_cast<s16>(y), static_cast<s16>(w), static_cast<s16>(h)};
  // Zero width and height select the default ranges when PutDispEnv builds its words.
  env.screen = {0, 0, 0, 0};
  env.isinter = env.isrgb24 = env.pad0 = env.pad1 = 0;
}

}  // extern "C"
