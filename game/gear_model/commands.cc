// The script commands' dispatch: each opcode to the file of its family.
#include "gear_model/gear_model.h"
#include "gear_model/internal.h"
#include "runtime/memory.h"

using namespace gear_model;

extern "C" {

u32 gear_model_run_command(u32 run, u32 opcode) {
  const Instruction in = instruction_at(at<GearModelRun>(run));
  switch (opcode) {
    case 12:
    case 68 ... 71:
    case 73 ... 80:
    case 84 ... 87:
      return run_motion_command(in, opcode);
    case 8:
    case 10:
    case 11:
    case 13:
    case 14:
    case 16:
    case 17:
    case 19:
    case 24:
    case 25:
    case 39:
    case 99:
      return run_pose_command(in, opcode);
    case 29:
    case 56:
    case 57:
    case 64 ... 67:
      return run_turn_command(in, opcode);
    case 37:
    case 38:
      return run_attach_command(in, opcode);
    case 30:
    case 35:
    case 36:
    case 72:
    case 93 ... 95:
    case 98:
    case 100:
    case 107:
      return run_flag_command(in, opcode);
    case 21 ... 23:
      return run_detach_command(in, opcode);
    case 26:
    case 60:
      return run_image_sound_command(in, opcode);
  }
  return in.yield_here();  // not a command: the script parks here, as on an unknown opcode
}

}  // extern "C"
