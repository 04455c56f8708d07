#pragma once

// Whether the Japanese data is in place: the translation package stands at 0x20000000 and its
// header names a Japanese block. The runtime, the host's views and the language switch ask it.

#include "qel_core/memory/memory.h"

namespace qel_core::locale {

bool japanese_installed(memory::GameMemory& memory);

}  // namespace qel_core::locale
