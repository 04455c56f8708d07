#pragma once

// The device kinds whose save states a restore can load: the running devices take a loaded
// state over, the movie decoder is replaced by the loaded one.

#include "qel_core/devices/card.h"
#include "qel_core/devices/cd.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/devices/mdec.h"
#include "qel_core/devices/spu.h"
#include "qel_core/session/state.h"

namespace qel_core::snapshot {

inline DeviceKinds standard_kinds() {
  DeviceKinds kinds;
  kinds[Slot::Gpu] = adopting<devices::gpu::Gpu>();
  kinds[Slot::Cd] = adopting<devices::cd::Cd>();
  kinds[Slot::Mdec] = replacing<devices::mdec::Mdec>();
  kinds[Slot::Spu] = adopting<devices::spu::Spu>();
  kinds[Slot::Card] = adopting<devices::card::Card>();
  return kinds;
}

}  // namespace qel_core::snapshot
