#pragma once

// The runtime and the session over the translated game program, compiled once in
// `qel_game_session` (src/game_session.cc): a unit that names them instantiates none of their
// template code itself.

#include "qel_core/runtime/runtime.h"
#include "qel_core/session/session.h"
#include "qel_game/native.h"

extern template class qel_core::runtime::Runtime<qel_game::native::NativeModule>;
extern template class qel_core::control::Session<qel_game::native::NativeModule>;
