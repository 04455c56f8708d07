// The cells of the scenario test module, shared by the module and the tests that host it.
#pragma once

namespace scenario_cells {

// Of the module's own bookkeeping.
inline constexpr unsigned kStarts = 0x80000000;     // entries of qel_run
inline constexpr unsigned kLastStart = 0x80000004;  // (kind << 16) | argument of the last entry
inline constexpr unsigned kKept = 0x80000008;       // only the host writes it
inline constexpr unsigned kTrap = 0x8000000C;       // not 0: the game traps at its next frame
inline constexpr unsigned kEntrySeen = 0x80000010;  // game_data.entry[2] as the field began

// The game's globals that the scenario commands go through.
inline constexpr unsigned kNextMode = 0x80000100;               // s32 mode_next_mode
inline constexpr unsigned kKernelMenuRunning = 0x80000104;      // s32 mode_kernel_menu_running
inline constexpr unsigned kFieldMenuRequest = 0x80000108;       // u8 field_menu_request
inline constexpr unsigned kFieldExitMode = 0x8000010C;          // s32 field_exit_game_mode
inline constexpr unsigned kFieldExitNotRequested = 0x80000110;  // s32
inline constexpr unsigned kMovieRequestKind = 0x80000114;       // u8 cd_movie_request_kind
inline constexpr unsigned kFieldEnteredOnce = 0x80000118;       // s32 mode_field_entered_once
inline constexpr unsigned kFieldMapId = 0x8000011C;             // s32 mode_field_map_id
inline constexpr unsigned kFieldWork = 0x80000200;              // s16 encounter_inhibition at 0
inline constexpr unsigned kGameData = 0x80000300;               // u16 map at 0, u16 entry[3] at 2

inline constexpr unsigned kKernelMenu = 0;
inline constexpr unsigned kField = 1;
inline constexpr unsigned kMovie = 6;
// The field's menu request while its menu is closed.
inline constexpr unsigned kMenuClosed = 255;

}  // namespace scenario_cells
