#pragma once

// The device kinds whose save states a restore can load: each running device takes a loaded
// state over. The movie decoder joins once it serves the runtime's movie port.

#include "qel_core/devices/card.h"
#include "qel_core/devices/cd.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/devices/spu.h"
#include "qel_core/session/state.h"

namespace qel_core::snapshot {

inline DeviceKinds standard_kinds() {
  DeviceKinds kinds;
  kinds[Slot::Gpu] = adopting<devices::gpu::Gpu>();
  kinds[Slot::Cd] = adopting<devices::cd::Cd>();
  kinds[Slot::Spu] = adopting<devices::spu::Spu>();
  kinds[Slot::Card] = adopting<devices::card::Card>();
  return kinds;
}

}  // namespace qel_core::snapshot
