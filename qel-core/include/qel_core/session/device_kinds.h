#pragma once

// The device kinds whose save states a restore can load today: the sound processor and the
// memory cards take a loaded state over. The GPU, the CD drive and the movie decoder join here
// as their runtime devices land (`adopting<Gpu>()`, `adopting<Cd>()`, `replacing<...>()`).

#include "qel_core/devices/card.h"
#include "qel_core/devices/spu.h"
#include "qel_core/session/state.h"

namespace qel_core::snapshot {

inline DeviceKinds standard_kinds() {
  DeviceKinds kinds;
  kinds[Slot::Spu] = adopting<devices::spu::Spu>();
  kinds[Slot::Card] = adopting<devices::card::Card>();
  return kinds;
}

}  // namespace qel_core::snapshot
