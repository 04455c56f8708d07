// The arena's menus and what they draw with: the glyph text (`text.cc`), the eight menu pages
// with their captions and the select screen's routing (`menus.cc`), the pause screen with its
// frozen, blurred frame (`pause.cc`) and the settings with their item handlers and value
// columns (`settings_menu.cc`). Records keep their console layouts; pages, items, glyphs and the
// settings' tables are disc data of the arena overlay.
//
// text.cc: one quad a character, 100 a frame, the width scale, aligned lines, the highlights.
// menus.cc: the eight pages' layout, the input step, the frame's update with the select screen's
// routing of both pads, the overlay and the two caption lines. pause.cc: the shown frame frozen,
// copied and blurred, the resume and give-up handlers, the background reset. settings_menu.cc: the
// settings' step, the item handlers, the tutorial and the three value columns. Handlers and draw
// routines are reached through the dispatch; a page index past the eight pages is refused.
#pragma once

#include "arena/arena.h"
#include "system/gpu.h"

namespace arena {

// Glyph text.
struct Glyph {
  u8 u;
  u8 v;
  u8 width;
  u8 height;
};
static_assert(sizeof(Glyph) == 4);
constexpr u32 kGlyphs = game_globals::arena_text_glyphs;  // Glyph[43] (disc data)
constexpr u32 kGlyphCount = 43;
constexpr u32 kTextWidthScale = game_globals::arena_text_width_scale;
constexpr u32 kTextQuads = game_globals::arena_text_quads;  // POLY_FT4*[2]
constexpr u32 kTextQuadCount = game_globals::arena_text_quad_count;
constexpr u32 kBannerTimer = game_globals::arena_text_banner_timer;
constexpr u32 kBannerSprites = game_globals::arena_text_banner_sprites;
constexpr u32 kTextTpage = game_globals::arena_text_tpage;
constexpr u32 kTextClut = game_globals::arena_text_clut;
constexpr u32 kTextCursorX = game_globals::arena_text_cursor_x;
constexpr u32 kTextCursorY = game_globals::arena_text_cursor_y;
constexpr u32 kTextRed = game_globals::arena_text_red;
constexpr u32 kTextGreen = game_globals::arena_text_green;
constexpr u32 kTextBlue = game_globals::arena_text_blue;
constexpr s32 kTextQuadLimit = 100;
constexpr s32 kTextLineHeight = 20;
// Lines are a screen wide at most; a string from the disc without its end stops here.
constexpr s32 kTextLongestString = 1024;

// Menu pages and items.
struct MenuItem {
  u8 flags;
  u8 caption;
  u8 unk2[2];
  u32 text;
  u32 handler;  // code address
  s32 arg;
  u8 unk10[2];
  s16 half_width;
};
static_assert(sizeof(MenuItem) == 20);
static_assert(__builtin_offsetof(MenuItem, half_width) == 18);
constexpr u8 kItemEveryStep = 1 << 0;
constexpr u8 kItemWidest = 1 << 1;
constexpr u8 kItemSkipped = 1 << 2;

struct Menu {
  u8 title_width;
  u8 unk1[3];
  u32 items;  // MenuItem*
  s16 count;
  s16 parent;
  u32 draw;  // code address
  u8 unk10[2];
  s16 cursor;
  s16 y;
  s16 x;
  u8 unk18[4];
  TILE panel[2];
};
static_assert(sizeof(Menu) == 60);
static_assert(__builtin_offsetof(Menu, cursor) == 18);
static_assert(__builtin_offsetof(Menu, panel) == 28);

struct Caption {
  u32 image;
  SPRT sprite[2];
  s16 width;
  s16 x;
};
static_assert(sizeof(Caption) == 48);
static_assert(__builtin_offsetof(Caption, width) == 44);

constexpr u32 kMenuPages = game_globals::arena_menu_pages;  // Menu[8] (disc data)
constexpr u32 kMenuPageCount = 8;
inline constexpr u32 menu_page(u32 n) { return kMenuPages + n * sizeof(Menu); }
constexpr u32 kPreviousPage = 255;
constexpr u32 kCurrentMenu = game_globals::arena_current_menu;
constexpr u32 kMenuPrevious = game_globals::arena_menu_previous;
constexpr u32 kUpperCaption = game_globals::arena_menu_upper_caption;
constexpr u32 kLowerCaption = game_globals::arena_menu_lower_caption;
constexpr u32 kSelectedCaption = game_globals::arena_menu_selected_caption;
constexpr u32 kButtonsHeld = game_globals::arena_menu_buttons_held;
constexpr u32 kButtonsRepeated = game_globals::arena_menu_buttons_repeated;
constexpr u32 kButtonsPressed = game_globals::arena_menu_buttons_pressed;
constexpr u32 kAppliedPadPort = game_globals::arena_menu_applied_pad_port;
constexpr u32 kStickDeflected = game_globals::arena_menu_stick_deflected;
constexpr u32 kMenuPadPort = game_globals::arena_menu_pad_port;
constexpr u32 kStartRequested = game_globals::arena_menu_start_requested;
constexpr u32 kCaptionTexts = game_globals::arena_menu_caption_texts;
constexpr u32 kCaptions = game_globals::arena_menu_captions;  // Caption[2]
constexpr u32 kCaptionTpages = game_globals::arena_menu_caption_tpages;
constexpr u32 kPanelTpages = game_globals::arena_menu_panel_tpages;
constexpr s32 kCaptionImageX = 320, kCaptionImageY = 48, kCaptionImageWords = 66;
constexpr s32 kCaptionRows = 13, kCaptionRenderWidth = 63;

// The select screen's state the menus route.
constexpr u32 kSelectSecondPick = game_globals::arena_select_second_pick;
constexpr u32 kSelectConfirmedSides = game_globals::arena_select_confirmed_sides;
constexpr u32 kSelectFirstNameHighlight = game_globals::arena_select_first_name_highlight;
constexpr u32 kSelectSecondNameHighlight = game_globals::arena_select_second_name_highlight;
constexpr u32 kSelectSecondSidePicking = game_globals::arena_select_second_side_picking;
constexpr u32 kSelectFirstPage = 5, kSelectSecondPage = 6, kPracticePausePage = 7;

// Menu buttons (the console pad word) and sounds.
constexpr u32 kButtonL2 = 0x0001, kButtonCircle = 0x0020, kButtonCross = 0x0040;
constexpr u32 kButtonUp = 0x1000, kButtonRight = 0x2000, kButtonDown = 0x4000, kButtonLeft = 0x8000;
constexpr s32 kSoundCursor = 30, kSoundPause = 31, kSoundStep = 32, kSoundConfirm = 33,
              kSoundBack = 34, kSoundRefused = 36;

// The pause screen.
struct DrMove {
  u32 tag;
  u32 code[5];
};
static_assert(sizeof(DrMove) == 24);
constexpr u32 kMenuPaused = game_globals::arena_menu_paused;
constexpr u32 kBlurPending = game_globals::arena_menu_blur_pending;
constexpr u32 kBlurCount = game_globals::arena_menu_blur_count;
constexpr u32 kScreenCopy = game_globals::arena_menu_screen_copy;
constexpr u32 kCopyOneMoreFrame = game_globals::arena_menu_copy_one_more_frame;
constexpr u32 kScreenCopyMoves = game_globals::arena_menu_screen_copy_moves;  // DrMove[2]
constexpr u32 kMatchNumber = game_globals::arena_bout_match_number;
constexpr s32 kFrozenX = 320, kFrozenY = 256, kFrozenW = 320, kFrozenH = 218;
constexpr u32 kScreenCopyBytes = kFrozenW * kFrozenH * 2;
constexpr u8 kMostExtraBlurs = 5;
// The mode states the presentation sets.
constexpr s32 kStatePaused = 0, kStateRunning = 1, kStateLeave = 3, kStateWinner = 6;

// The settings' tables (disc data); the bout values beside the record are motion.h's
// (`kBoutRubberBand`) and pose.h's (`kModeAnimSpeed`).
constexpr u32 kLevelNames = game_globals::arena_menu_level_names;           // u32[3]
constexpr u32 kFrameRates = game_globals::arena_menu_frame_rates;           // u8[11]
constexpr u32 kMotionSpeeds = game_globals::arena_menu_motion_speeds;       // s32[8]
constexpr u32 kAiCommandNames = game_globals::arena_menu_ai_command_names;  // u32[14]
constexpr u8 kTopLevel = 2, kTopFrameRate = 4, kTopMatchCount = 3, kTopMotionSpeed = 7,
             kTopCommand = 13;
constexpr s32 kCommandCaptionBase = 21;
// Flags of arena_menu_step_setting.
constexpr u32 kStepWraps = 1 << 0, kStepRepeated = 1 << 1, kStepReversed = 1 << 2;

}  // namespace arena

extern "C" {
// arena/text.cc
u32 arena_text_find_glyph(u32 c);
s32 arena_text_measure_width(u32 text);
void arena_text_draw_char(u32 c);
void arena_text_draw_line(u32 text);
void arena_text_draw_line_centered(u32 text);
void arena_text_draw_line_right_aligned(u32 text);
void arena_text_move_cursor(s32 x, s32 y);
void arena_text_set_highlight(s32 on);
void arena_text_set_blue_highlight(s32 on);
void arena_text_set_width_scale(s32 scale);
void arena_text_drop_quads();
// arena/menus.cc: Menu* and Caption* arguments.
void arena_menu_layout_page(u32 page);
void arena_menu_show_page(u32 index);
void arena_menu_update();
void arena_menu_apply_pad_input(u32 page, u32 port);
void arena_menu_draw_overlay(u32 ot);
void arena_menu_highlight_entry(u32 page, s32 index);
void arena_menu_show_caption(s32 entry, s32 line);
void arena_menu_render_caption(u32 caption, s32 entry, u32 plane);
void arena_menu_hide_captions();
// arena/pause.cc
void arena_menu_open_pause(s32 kind);
void arena_menu_blur_screen_copy();
void arena_menu_free_screen_copy(s32 keep);
void arena_menu_reset_background();
void arena_menu_draw_screen_copy(u32 ot, u32 buffer);
void arena_menu_resume_bout();
void arena_menu_give_up();
// arena/settings_menu.cc: the handlers ignore their item's argument.
s32 arena_menu_step_setting(s32 value, s32 max, u32 flags);
void arena_menu_step_level();
void arena_menu_step_frame_rate();
void arena_menu_step_match_count();
void arena_menu_step_motion_speed();
void arena_menu_step_ai_command();
void arena_menu_toggle_first_actor_com();
void arena_menu_toggle_second_actor_com();
void arena_menu_toggle_port1_vibration();
void arena_menu_toggle_port2_vibration();
void arena_menu_toggle_rubber_band();
void arena_menu_choose_tutorial();
void arena_menu_draw_bonus_battling_values(u32 page);
void arena_menu_draw_practice_values(u32 page);
void arena_menu_draw_settings_values(u32 page);
u32 arena_menu_get_level_name();
}
