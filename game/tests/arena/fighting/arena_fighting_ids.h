// What the arena fighting test module and its host share: the entries, their argument words,
// the doubles' inputs and their log.
#pragma once

namespace arena_fighting_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[8]
constexpr unsigned kLog = 0x80001000;   // count, then the logged words
constexpr unsigned kLogLimit = 1000;
constexpr unsigned kPadKinds = 0x80000F00;     // s32[2]: the controller kind of each port
constexpr unsigned kHealthTests = 0x80000F08;  // s32: calls of the brain's health test
constexpr unsigned kPartPoints = 0x80010000;   // VECTOR[16 parts][8 vertices]: the model's points
constexpr unsigned kPartPointVertices = 8;
constexpr unsigned kGrid = 0x80100000;  // the stage's loaded height grid

// The records' fields the tests reach, by their game layout (the module's entry checks each
// against the game's own records, which do not read on the host).
namespace actor {
constexpr unsigned pos = 0x000, velocity = 0x010, push = 0x020, unk40 = 0x040, unk44 = 0x044,
                   state = 0x048, anim = 0x04C, unk4E = 0x04E, event_frame = 0x050, unk52 = 0x052,
                   angle = 0x054, target_angle = 0x058, node = 0x05C, move_slots = 0x080,
                   unk84 = 0x084, unk88 = 0x088, unk8C = 0x08C, unk90 = 0x090, unk94 = 0x094,
                   accel = 0x098, brake = 0x09C, floor_y = 0x0B0, hp = 0x0B4, charge = 0x0B6,
                   unkB8 = 0x0B8, unkBA = 0x0BA, max_hp = 0x0BC, unkBE = 0x0BE, unkC0 = 0x0C0,
                   unkC1 = 0x0C1, level = 0x0C2, unkC3 = 0x0C3, unkC4 = 0x0C4, unkC5 = 0x0C5,
                   unkC8 = 0x0C8, unkCA = 0x0CA, unkCC = 0x0CC, unkCE = 0x0CE, flags = 0x0D0,
                   unkD4 = 0x0D4, opponent = 0x0D8, unkE8 = 0x0E8, unkF0 = 0x0F0, unkFC = 0x0FC,
                   unk100 = 0x100, trails = 0x104, unk644 = 0x644, unk648 = 0x648, shots = 0x64C,
                   nearest_dist = 0x8F4, nearest_shot = 0x8F8, header = 0x8FC, unk900 = 0x900,
                   model_id = 0x909, kind = 0x90A, hold_anim = 0x90E, unk910 = 0x910,
                   unk914 = 0x914, unk916 = 0x916, glow = 0x918, hit_point = 0x91C, unk92C = 0x92C,
                   home = 0x93C, core = 0x94C, unk970 = 0x970, hit_from = 0x974, unk99E = 0x99E,
                   inputs = 0x9A0, input_head = 0x9C0, input_tail = 0x9C1, input_count = 0x9C2,
                   unk9C3 = 0x9C3, pose = 0x15CC, move = 0x15D0, colour = 0x15D4, unk15F0 = 0x15F0,
                   unk15F2 = 0x15F2, moves = 0x1600, unk1654 = 0x1654, unk1658 = 0x1658,
                   unk165C = 0x165C, unk1660 = 0x1660, unk1668 = 0x1668, unk7C = 0x07C,
                   unk15F4 = 0x15F4;
}  // namespace actor
namespace shot {
constexpr unsigned pos = 0x00, prev = 0x10, velocity = 0x20, dir = 0x28, active = 0x30,
                   speed = 0x31, look = 0x32, steer = 0x33, dist = 0x34, unk38 = 0x38, unk3C = 0x3C,
                   homing = 0x3E, life = 0x40;
}  // namespace shot
namespace trail {
constexpr unsigned a = 0x00, a_prev = 0x10, b = 0x20, b_prev = 0x30, effect = 0x40, unk44 = 0x44,
                   state = 0x45, unk46 = 0x46, unk47 = 0x47, frame = 0x48, style = 0x4C;
}  // namespace trail
constexpr unsigned kActorSize = 5740, kShotSize = 68, kTrailSize = 84;
constexpr unsigned kHeaderRadius = 0x13;  // SceneHeader.unk13
constexpr unsigned kNodeData = 4, kSkeletonParts = 4;

enum Entry : unsigned {
  kQueueInput = 1,  // actor, command
  kClearInputs,     // actor
  kQueueBackDash,   // actor
  kUpdateAction,    // actor
  kMarkSkidding,    // actor
  kReadPad,         // actor
  kVibratePad,      // actor, frames
  kUpdateStatus,    // actor
  kAddCharge,       // actor, amount, kind: the answer
  kStartKnockdown,  // actor, angle, shift, lift
  kFireShot,        // start, aim, actor, kind, damage, tag
  kUpdateShots,     // actor
  kTestHits,        // actor
  kFindCrossing,    // ax, az, bx, bz, px, pz, r: the answer
  kNearSegment,     // ax, az, bx, bz, px, pz, r: the answer
  kFrameEvents,     // actor, frame, count
  kNothing,
  // Both fighters' shots, hit tests, status and actions, in the bout's order.
  kFightersStep,
  // The bout's frame for both fighters as far as it is built: pair measures, shots, frame
  // start, hit tests (their damage kept in kHitRecord), pads, status, actions, motion,
  // separation, the body axes at the fighters (the anchors' stand-in), poses and frame events.
  kBoutFrame,
  kFixedTables,
};
constexpr unsigned kHitRecord = 0x80000F10;  // s32[2]: unk970 after the hit tests, by side
constexpr unsigned kPartPointsRelative =
    0x80000F18;                              // s32: points relative to the fighter, by side
constexpr unsigned kSidePartPoints = 0x800;  // side 1's table above side 0's

// Logged calls: a tag, then the arguments; a point by its coordinates.
enum Logged : unsigned {
  kSparkle = 0xC0,    // x, y, z, kind
  kLineSparkle,       // side, x, y, z of from, x, y, z of to, key
  kTrailSparkle,      // side, x, y, z, key, size
  kSparkleColour,     // the colour's address
  kLine,              // x, y, z of from, x, y, z of to, r, g, b
  kBolt,              // x, y, z of from, x, y, z of to, type
  kEffectSound,       // sound
  kActorEffect,       // actor, sound, follow
  kCommandSound,      // actor, command, x, y, z of the point (0s for none), mode
  kStopCommandSound,  // actor, command
};

}  // namespace arena_fighting_test
