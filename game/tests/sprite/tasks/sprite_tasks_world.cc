// The sprite-task test module's doubles: the battle camera's registration and the battle object
// drawer, which later subsystems build, and the model drawer, each logging what it was given and
// the coprocessor state it was called under; the generic script commands, the battle's ground
// search and interpreter, logging only; and the debug console's output routine.
#include "battle/objects/objects.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/not_yet_built.h"
#include "sprite/sprite.h"
#include "sprite_tasks_entries.h"
#include "system/task.h"
#include "tests/shared/module/console_capture.h"

using namespace sprite_tasks_test;

namespace {

void log_call(u32 tag, const u32 (&words)[kCallWords - 1]) {
  const u32 n = at<u32>(kCalls);
  if (n < kCallCapacity) {
    const u32 entry = kCalls + 4 + 4 * kCallWords * n;
    at<u32>(entry) = tag;
    for (u32 i = 0; i + 1 < kCallWords; i++) at<u32>(entry + 4 + 4 * i) = words[i];
  }
  at<u32>(kCalls) = n + 1;
}

u32 control_word(u32 n) { return static_cast<u32>(gte::control(n)); }
// The screen offset's whole parts: x in the low half, y in the high half.
u32 screen_offset() {
  return (control_word(gte::OFX) >> 16 & 0xFFFF) | (control_word(gte::OFY) >> 16) << 16;
}

}  // namespace

extern "C" {

void battle_camera_register_sprite(u32 task) {
  const Sprite& s = sprite::sprite_at(folded<Task>(task).data);
  log_call(kCallRegister,
           {task, static_cast<u32>(s.x), static_cast<u32>(s.y), static_cast<u32>(s.z), 0, 0, 0});
  if (at<u32>(kRegisterEnds) != 0) {
    Sprite& t = sprite::sprite_at(folded<Task>(task).data);
    t.countdown = 0;
    t.script = 0;
  }
}

void battle_tmd_draw_object(u32 object, u32 packet, u32 ot, s32 depth_offset, s32 blend) {
  log_call(kCallTmd, {object, packet, ot, static_cast<u32>(depth_offset), static_cast<u32>(blend),
                      at<u32>(models::kOtDepthShift), screen_offset()});
}

void model_draw_sprite_model(u32 model, u32 packet, u32 ot, s32 variant) {
  log_call(kCallModel, {model, packet, ot, static_cast<u32>(variant), control_word(gte::TRX),
                        control_word(gte::TRY), control_word(gte::TRZ)});
}

void sprite_vm_run_generic_command(u32 sprite, u8 opcode, u32 operand) {
  log_call(kCallGeneric, {sprite, opcode, operand, 0, 0, 0, 0});
}

void battle_sprite_update_ground(u32 sprite) { log_call(kCallGround, {sprite, 0, 0, 0, 0, 0, 0}); }

void battle_sprite_vm_run(u32 sprite) { log_call(kCallBattleRun, {sprite, 0, 0, 0, 0, 0, 0}); }

void console_output_char(s32 code) {
  capture_console_char(kConsoleCount, kConsoleText, kConsoleCapacity, code);
}

void console_set_external_block(u32) {}

void qel_spu_transfer_done() {}

}  // extern "C"
