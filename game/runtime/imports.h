// The host imports of module "qel", declared for the game program (all arguments are 32-bit).
#pragma once

#include "runtime/types.h"

#define QEL_GAME_PARAMS_0 void
#define QEL_GAME_PARAMS_1 u32
#define QEL_GAME_PARAMS_2 u32, u32
#define QEL_GAME_PARAMS_3 u32, u32, u32
#define QEL_GAME_PARAMS_4 u32, u32, u32, u32
#define QEL_GAME_RESULT_0 void
#define QEL_GAME_RESULT_1 u32

extern "C" {
#define QEL_IMPORT(index, name, argc, returns)              \
  __attribute__((import_module("qel"), import_name(#name))) \
  QEL_GAME_RESULT_##returns qel_##name(QEL_GAME_PARAMS_##argc);
#include "runtime/imports.def"
#undef QEL_IMPORT
}
