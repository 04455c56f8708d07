// The map's image file streamed from the disc straight into video memory while the map loads.
#include "dialogue/field_dialogue.h"
#include "field/map_load.h"
#include "mode/mode.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {
constexpr s32 kRingSlots = 4;
constexpr s32 kRingPlacement = 1;
s32& running() { return at<s32>(field::kMapStreamRunning); }
}  // namespace

extern "C" {

void field_map_stream_start() {
  if (running() != 0) return;
  running() = 1;
  const u32 ring = stream_create_ring(kRingSlots, kRingPlacement);
  at<u32>(field::kMapStreamRing) = ring;
  stream_start_image_load(field::map_file(field::kMapImageFileBase, at<s32>(mode::kFieldMapId)),
                          ring, 0, 0);
}

void field_map_stream_stop() {
  if (running() == 1) {
    cd_sync_reads(0);
    _sync();
    heap_free(at<u32>(field::kMapStreamRing));
    running() = 0;
  }
  field_brighten_text_strip();
}

}  // extern "C"
