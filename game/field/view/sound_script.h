// What the field's sound and music script commands share: their imm/var operands, the yield,
// and the stay of a waiting extended command on its prefix.
#pragma once

#include "field/script/script.h"

namespace field_audio {

inline s32 operand(u32 offset) { return field_event_read_imm_or_var(offset); }
inline void yield() { field_script::yield_requested() = 1; }
inline void stay_on_prefix() {
  field_script::current().pc = static_cast<u16>(field_script::current().pc - 1);
  yield();
}

}  // namespace field_audio
