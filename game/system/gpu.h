// The game's graphics library: the GPU command queue and drawing sync, images and ordering
// tables, the GPU reset and the two environments, vertical sync, primitive setters and TIM
// images, and the small graphics utilities. Its globals lie at their console addresses.
#pragma once

#include "runtime/types.h"
#include "system/global_addresses.h"

namespace gpu {
// Command queue.
constexpr u32 kQueueEntries = game_globals::gpu_queue_entries;  // 64 GpuQueueEntry of 96 bytes
constexpr u32 kQueueEntrySize = 96;
constexpr u32 kQueueLength = 64;
constexpr u32 kQueueWrite = game_globals::gpu_queue_write;               // u32
constexpr u32 kQueueRead = game_globals::gpu_queue_read;                 // u32
constexpr u32 kQueueEnabled = game_globals::gpu_queue_enabled;           // u8
constexpr u32 kSyncPending = game_globals::gpu_sync_pending;             // u32
constexpr u32 kDrawSyncCallback = game_globals::gpu_draw_sync_callback;  // code address
constexpr u32 kClearPacket = game_globals::gpu_clear_packet;             // 13 words
constexpr u32 kClearPacketTail = game_globals::gpu_clear_packet_tail;

// Reset, limits and the cached environments.
constexpr u32 kGpuType = game_globals::gpu_type;                    // u8
constexpr u32 kMaxWidth = game_globals::gpu_max_width;              // s16
constexpr u32 kMaxHeight = game_globals::gpu_max_height;            // s16
constexpr u32 kWidthLimits = game_globals::gpu_width_limits;        // u32[5]
constexpr u32 kHeightLimits = game_globals::gpu_height_limits;      // u32[5]
constexpr u32 kDrawEnv = game_globals::gpu_draw_env;                // DRAWENV
constexpr u32 kDispEnv = game_globals::gpu_disp_env;                // DISPENV
constexpr u32 kControlWords = game_globals::gpu_control_words;      // u8[256]
constexpr u32 kVideoMode = game_globals::gpu_video_mode;            // u32
constexpr u32 kResetWord = game_globals::gpu_reset_word;            // u32
constexpr u32 kCallbacksReset = game_globals::gpu_callbacks_reset;  // u16 guard

// Images and ordering tables.
constexpr u32 kOtEnd = game_globals::gpu_ot_end;
constexpr u32 kMovePacket = game_globals::gpu_move_packet;  // 5 words

// Vertical sync.
constexpr u32 kVsyncBaseCount = game_globals::gpu_vsync_base_count;    // s32
constexpr u32 kVsyncBaseHcount = game_globals::gpu_vsync_base_hcount;  // u32
constexpr u32 kVsyncLastCount = 0x10000FB8;                            // module data, s32

// TIM reading and utilities.
constexpr u32 kTimCursor = game_globals::gpu_tim_cursor;
constexpr u32 kWideView = 0x70500004;
constexpr u32 kRevealPass = 0x70A00000;

// Projection records handed to the device with every list.
constexpr u32 kProjections = 0x70000000;
constexpr u32 kVertexLinks = 0x70300000;
constexpr u32 kWideViewSettings = 0x70500000;

// Console code addresses of the queue's workers and of the queue runner.
constexpr u32 kClr = 0x80045E44;
constexpr u32 kDws = 0x800460A0;
constexpr u32 kDrs = 0x800462DC;
constexpr u32 kCwc = 0x800465EC;
constexpr u32 kExeque = 0x8004696C;
}  // namespace gpu

struct RECT {
  s16 x, y, w, h;
};

struct DR_ENV {
  u32 tag;
  u32 code[15];
};

struct DRAWENV {
  RECT clip;
  s16 ofs[2];
  RECT tw;
  u16 tpage;
  u8 dtd, dfe, isbg, r0, g0, b0;
  DR_ENV dr_env;
};
static_assert(sizeof(DRAWENV) == 92);

struct DISPENV {
  RECT disp;
  RECT screen;
  u8 isinter, isrgb24, pad0, pad1;
};
static_assert(sizeof(DISPENV) == 20);

struct GpuQueueEntry {
  u32 function;
  u32 argument;
  u32 parameter;
  u32 data[21];
};
static_assert(sizeof(GpuQueueEntry) == 96);

// Primitive packets: a tag word (word count in the top byte, the next packet's address in the
// low 24 bits), then the command words.
struct DR_MODE {
  u32 tag;
  u32 code[2];
};
static_assert(sizeof(DR_MODE) == 12);

// A draw-mode packet of one word (texture page, semi-transparency, dithering), and a
// texture-window packet.
struct DR_TPAGE {
  u32 tag;
  u32 code[1];
};
static_assert(sizeof(DR_TPAGE) == 8);

struct DR_TWIN {
  u32 tag;
  u32 code[2];
};
static_assert(sizeof(DR_TWIN) == 12);

struct TILE {
  u32 tag;
  u8 r0, g0, b0, code;
  s16 x0, y0;
  s16 w, h;
};
static_assert(sizeof(TILE) == 16);

struct SPRT {
  u32 tag;
  u8 r0, g0, b0, code;
  s16 x0, y0;
  u8 u0, v0;
  u16 clut;
  s16 w, h;
};
static_assert(sizeof(SPRT) == 20);

// A flat-shaded textured quad: colour and code, then per vertex its position and texture
// coordinates (the palette after vertex 0's, the texture page after vertex 1's).
struct POLY_FT4 {
  u32 tag;
  u8 r0, g0, b0, code;
  s16 x0, y0;
  u8 u0, v0;
  u16 clut;
  s16 x1, y1;
  u8 u1, v1;
  u16 tpage;
  s16 x2, y2;
  u8 u2, v2;
  u16 pad1;
  s16 x3, y3;
  u8 u3, v3;
  u16 pad2;
};
static_assert(sizeof(POLY_FT4) == 40);

// A Gouraud-shaded quad, a flat quad and a flat three-point line.
struct POLY_G4 {
  u32 tag;
  u8 r0, g0, b0, code;
  s16 x0, y0;
  u8 r1, g1, b1, pad1;
  s16 x1, y1;
  u8 r2, g2, b2, pad2;
  s16 x2, y2;
  u8 r3, g3, b3, pad3;
  s16 x3, y3;
};
static_assert(sizeof(POLY_G4) == 36);

// A Gouraud-shaded triangle.
struct POLY_G3 {
  u32 tag;
  u8 r0, g0, b0, code;
  s16 x0, y0;
  u8 r1, g1, b1, pad1;
  s16 x1, y1;
  u8 r2, g2, b2, pad2;
  s16 x2, y2;
};
static_assert(sizeof(POLY_G3) == 28);

struct POLY_F4 {
  u32 tag;
  u8 r0, g0, b0, code;
  s16 x0, y0, x1, y1, x2, y2, x3, y3;
};
static_assert(sizeof(POLY_F4) == 24);

struct LINE_F3 {
  u32 tag;
  u8 r0, g0, b0, code;
  s16 x0, y0, x1, y1, x2, y2;
  u32 terminator;
};
static_assert(sizeof(LINE_F3) == 24);

// A Gouraud-shaded textured triangle, and quad: per vertex its colour, position and texture
// coordinates.
struct POLY_GT3 {
  u32 tag;
  u8 r0, g0, b0, code;
  s16 x0, y0;
  u8 u0, v0;
  u16 clut;
  u8 r1, g1, b1, p1;
  s16 x1, y1;
  u8 u1, v1;
  u16 tpage;
  u8 r2, g2, b2, p2;
  s16 x2, y2;
  u8 u2, v2;
  u16 pad2;
};
static_assert(sizeof(POLY_GT3) == 40);

// A flat-coloured textured triangle: one colour, per vertex its position and texture
// coordinates.
struct POLY_FT3 {
  u32 tag;
  u8 r0, g0, b0, code;
  s16 x0, y0;
  u8 u0, v0;
  u16 clut;
  s16 x1, y1;
  u8 u1, v1;
  u16 tpage;
  s16 x2, y2;
  u8 u2, v2;
  u16 pad1;
};
static_assert(sizeof(POLY_FT3) == 32);

struct POLY_GT4 {
  u32 tag;
  u8 r0, g0, b0, code;
  s16 x0, y0;
  u8 u0, v0;
  u16 clut;
  u8 r1, g1, b1, p1;
  s16 x1, y1;
  u8 u1, v1;
  u16 tpage;
  u8 r2, g2, b2, p2;
  s16 x2, y2;
  u8 u2, v2;
  u16 pad2;
  u8 r3, g3, b3, p3;
  s16 x3, y3;
  u8 u3, v3;
  u16 pad3;
};
static_assert(sizeof(POLY_GT4) == 52);

// The panorama backdrop: per display buffer eight strips, a top and a bottom fill and a
// gradient, with the picture's texture and the horizon anchor they are laid out from.
struct Panorama {
  u8 quads[640];  // POLY_FT4[2][8]
  u8 fills[96];   // POLY_F4[4]: [b] buffer b's top fill, [2 + b] its bottom fill
  u8 fades[72];   // POLY_G4[2]
  s32 width, height, turn;
  s16 tex_x, tex_y, mode, v, vx, vy, vz, unk342, fill, fill_scale, fade_range, fade_start;
};
static_assert(sizeof(Panorama) == 844);

struct TimImage {
  u32 mode, crect, caddr, prect, paddr;
};

struct TextureScroll {
  u16 x, y, w, h, step, count, source_x, source_y;
  u32 speeds, phases;
};
static_assert(sizeof(TextureScroll) == 24);

inline u8 gpu_type() { return at<u8>(gpu::kGpuType); }
inline s16 gpu_max_width() { return at<s16>(gpu::kMaxWidth); }
inline s16 gpu_max_height() { return at<s16>(gpu::kMaxHeight); }
inline u32 rect_first_word(const RECT& r) {
  return static_cast<u16>(r.x) | static_cast<u32>(r.y) << 16;
}
inline u32 rect_second_word(const RECT& r) {
  return static_cast<u16>(r.w) | static_cast<u32>(r.h) << 16;
}

// The command-word layouts of the GPU types: the wide one for types 1 and 2.
inline bool gpu_wide_layout() { return gpu_type() == 1 || gpu_type() == 2; }
inline u32 gpu_clamp_coordinate(s32 value, s32 limit) {
  if (value < 0) return 0;
  return static_cast<u32>(value >= limit ? limit - 1 : value);
}
// A drawing-area corner (0xE3, 0xE4), clamped to video memory.
inline u32 gpu_corner_word(u32 command, s32 x, s32 y) {
  const u32 cx = gpu_clamp_coordinate(x, gpu_max_width());
  const u32 cy = gpu_clamp_coordinate(y, gpu_max_height());
  if (gpu_wide_layout()) return command | (cx & 0xFFF) | (cy & 0xFFF) << 12;
  return command | (cx & 0x3FF) | (cy & 0x3FF) << 10;
}
// The drawing offset (0xE5), masked only.
inline u32 gpu_offset_word(s32 x, s32 y) {
  const u32 ux = static_cast<u32>(x), uy = static_cast<u32>(y);
  if (gpu_wide_layout()) return 0xE5000000 | (ux & 0xFFF) | (uy & 0xFFF) << 12;
  return 0xE5000000 | (ux & 0x7FF) | (uy & 0x7FF) << 11;
}
// The draw mode (0xE1).
inline u32 gpu_mode_word(s32 dfe, s32 dtd, u32 tpage) {
  if (gpu_wide_layout()) {
    return 0xE1000000 | (tpage & 0x27FF) | (dtd ? 0x800 : 0) | (dfe ? 0x1000 : 0);
  }
  return 0xE1000000 | (tpage & 0x9FF) | (dtd ? 0x200 : 0) | (dfe ? 0x400 : 0);
}

extern "C" {
// Command queue and drawing sync.
void _addque2(u32 worker, u32 argument, u32 size, u32 parameter);
void _exeque();
s32 _sync();
void DrawSyncCallback(u32 callback);
// The queue passes a second argument, which the worker does not read.
u32 _cwc(u32 list);
u32 _dws(u32 rect, u32 data);
u32 _drs(u32 rect, u32 data);
u32 _clr(u32 rect, u32 colour);

// Images and ordering tables.
s32 LoadImage(u32 rect, u32 data);
void StoreImage(u32 rect, u32 data);
void MoveImage(u32 rect, s32 x, s32 y);
void ClearImage(u32 rect, u32 r, u32 g, u32 b);
void DrawOTag(u32 list);
void DrawPrim(u32 primitive);
void ClearOTagR(u32 ot, s32 n);
void AddPrim(u32 entry, u32 primitive);
void AddPrims(u32 entry, u32 first, u32 last);
void TermPrim(u32 primitive);
void MargePrim(u32 first, u32 second);
void gpu_ot_link_sprt(u32 entry, u32 primitive);
void gpu_ot_link_tile(u32 entry, u32 primitive);

// Reset and environments.
void ResetCallback();
void ResetGraph(s32 mode);
void qel_gpu_draw_env(u32 packet, u32 env, s32 flag);
void PutDrawEnv(u32 env);
void SetDrawEnv(u32 packet, u32 env);
void GetDrawEnv(u32 env);
void PutDispEnv(u32 env);
void SetDispMask(s32 on);
void SetDefDrawEnv(u32 env, s32 y, s32 w, s32 h);
void SetDefDispEnv(u32 env, s32 y, s32 w, s32 h);

// Vertical sync.
s32 VSync(s32 mode);
void VSyncCallback(u32 callback);

// Primitive setters, drawing-mode packets and TIM images.
void SetLineF2(u32 p);
void SetLineF3(u32 p);
void SetPolyF4(u32 p);
void SetPolyFT3(u32 p);
void SetPolyFT4(u32 p);
void SetPolyG4(u32 p);
void SetPolyGT3(u32 p);
void SetPolyGT4(u32 p);
void SetSprt(u32 p);
void SetTile(u32 p);
void SetSemiTrans(u32 p, s32 on);
void SetShadeTex(u32 p, s32 on);
void SetDrawArea(u32 packet, u32 rect);
void SetDrawOffset(u32 packet, u32 offset);
void SetDrawMode(u32 packet, s32 dfe, s32 dtd, s32 tpage, u32 tw);
void SetDrawTPage(u32 packet, s32 dfe, s32 dtd, s32 tpage);
void SetTexWindow(u32 packet, u32 tw);
void SetDrawMove(u32 packet, u32 rect, s32 x, s32 y);
u32 get_tw(u32 tw);
u16 GetTPage(s32 tp, s32 abr, s32 x, s32 y);
u16 GetClut(s32 x, s32 y);
void OpenTIM(u32 address);
u32 ReadTIM(u32 image);

// Utilities.
s16 gpu_get_sin(s32 angle);
s16 gpu_get_cos(s32 angle);
void gpu_build_rotation_matrix(u32 angles, u32 matrix);
void gpu_draw_panorama(u32 panorama, u32 a, u32 b, u32 view, u32 entry, s32 buffer);
void gpu_free_panorama(u32 panorama);
void gpu_update_texture_scroll(u32 scroll);
void gpu_free_texture_scroll(u32 scroll);

// The panorama and texture-scroll constructors exist only under their adapters' names.
u32 qel_adapt_gpu_create_panorama(u32 tex_x, u32 tex_y, u32 width, u32 height, u32 clut_x, u32 clut_y, u32 mode, u32 turn, u32 direction, u32 colours, u32 fill_scale, u32 fade_range, u32 fade_start) __asm__(
    "qel.adapt.gpu_create_panorama.i32_i32i32i32i32i32i32i32i32i32i32i32i32i32");
void qel_adapt_gpu_init_texture_scroll(
    u32 scroll, u32 x, u32 y, u32 w, u32 h, u32 count, u32 source_x, u32 source_y,
    u32 speeds) __asm__("qel.adapt.gpu_init_texture_scroll.void_i32i32i32i32i32i32i32i32i32");

// Battle draw buffers.
void swap_buffers();
}
