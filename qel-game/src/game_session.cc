// The runtime and the session over the translated game program, instantiated once here.
#include "qel_game/game_session.h"

template class qel_core::runtime::Runtime<qel_game::native::NativeModule>;
template class qel_core::control::Session<qel_game::native::NativeModule>;
