// The battle stage picture module's test entry: the model routines the picture's stage models
// are made with, then the entries both modules share.
#include "battle_stage_ids.h"
#include "models/models.h"
#include "runtime/memory.h"

using namespace battle_stage_test;

u32 battle_stage_entry(u32 entry);

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  const auto arg = [](u32 i) { return at<u32>(kArgs + 4 * i); };
  switch (entry) {
    case kRelocateModel:
      model_relocate_sprite_model(arg(0));
      return 0;
    case kBuildPackets:
      model_build_packets(arg(0), arg(1), 0);
      return 0;
  }
  return battle_stage_entry(entry);
}
