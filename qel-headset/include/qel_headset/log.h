#pragma once

// The binaural status line of headset play's log, which scripts read back as JSON:
//   binaural_line(spu)  what the binaural presenter hears now, as one line of JSON, or "-"
//   heard_line(heard)   the same line of a heard record

#include <string>

#include "qel_core/binaural/presenter.h"
#include "qel_core/devices/spu.h"

namespace qel_headset {

// "-" when the sound processor has no binaural presenter.
std::string binaural_line(const qel_core::devices::spu::Spu& spu);
// {"at":…,"effects":[[id,a,b],…],"head":…,"music":[…],"view":…}: each float widened to a
// double, null when missing or not finite; no spaces.
std::string heard_line(const qel_core::binaural::Heard& heard);

}  // namespace qel_headset
