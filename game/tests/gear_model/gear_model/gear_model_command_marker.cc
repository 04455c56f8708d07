// The control-flow module's stand-in for the script commands: each logs its opcode and the
// run's state and continues one word on, so the control instructions are seen on their own.
#include "gear_model/gear_model.h"
#include "gear_model_ids.h"
#include "gear_model_log.h"
#include "runtime/memory.h"

using namespace gear_model_test;

extern "C" u32 gear_model_run_command(u32 run, u32 opcode) {
  GearModelRun& r = at<GearModelRun>(run);
  log_call(kCallCommand, {opcode, r.pc, r.actor, r.given, static_cast<u32>(r.status),
                          static_cast<u32>(r.ticks), r.depth});
  r.pc += 2;
  return kGearModelContinue;
}
