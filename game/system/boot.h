// The game's boot: the sequence from the module's start to the mode loop, the sound start-up
// inside it, and the soft reset that leads back to it. Globals at their console addresses.
#pragma once

#include "mode/global_addresses.h"
#include "runtime/types.h"
#include "system/cd.h"
#include "system/global_addresses.h"

namespace boot {
// The boot executable's uninitialised data, zeroed at every boot from mode::kOverlayBlock.
constexpr u32 kUninitialisedWords = 0x5A0D;

// The first word of the executable's data (mode::kExecutableFirstWord) says where the disc's
// file tables come from.
constexpr u32 kTablesOnDisc = 0;
constexpr u32 kTablesPresent = 0xFFFFFFFF;
constexpr u32 kFileIndexLoad = game_globals::system_file_index_load;
constexpr u32 kFileIndexSector = 24;
constexpr u32 kFileIndexBytes = 0x8000;
constexpr u32 kDirectoryTableLoad = game_globals::system_directory_table_load;
constexpr u32 kDirectoryTableSector = 40;
constexpr u32 kDirectoryTableBytes = 122;

constexpr u32 kPadBuffer1 = game_globals::system_pad_buffer1;
constexpr u32 kLogo = game_globals::system_logo;  // LZSS-packed
constexpr u32 kLogoClutOffset = 20;
constexpr u32 kLogoPixelsOffset = 64;

// Held-button word of port 0 with exactly L1, R1, Select and Start held.
constexpr u16 kResetChord = 0x090C;

// The resident files: directory group 0, entry 1.
constexpr u32 kResidentGroup = 0;
constexpr u32 kResidentSub = 1;
constexpr s32 kFirstWaveBankFile = 2;
constexpr s32 kWaveBankFiles = 4;
// The banks the mode kernel keeps: the shared one and that of file 5.
constexpr s32 kSharedWaveBankFile = 3;
constexpr s32 kWaveBank5File = 5;
constexpr s32 kFontFile = 6;
constexpr s32 kSystemTextFile = 7;
constexpr u16 kFontClass = 48;
constexpr u16 kSystemTextClass = 49;
constexpr u16 kResidentOwnerTag = 6;

constexpr u32 kMovieMode = 6;
constexpr u32 kHostFileModeBreak = 257;
}  // namespace boot

// The CD library and CD file system state boot and the soft reset set.
namespace cd {
constexpr u32 kCommandResult = game_globals::system_command_result;  // 8 bytes

constexpr u8 kDoubleSpeedRaw = 0xA0;
constexpr u8 kSyncComplete = 2;
}  // namespace cd

extern "C" {
void boot_sequence();
void sound_start_library();
void sound_start_driver();
void sound_apply_host_mode();
void boot_check_soft_reset();
void boot_restart();
void boot_entry_point();
}
