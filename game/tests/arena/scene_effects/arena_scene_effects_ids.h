// What the arena scene effects test module and its host share: the entries, their argument
// words and the log the sound doubles write.
#pragma once

namespace arena_scene_effects_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[8]
constexpr unsigned kLogCount = 0x80001000;
constexpr unsigned kLog = 0x80001004;  // records of 5 words: call, then four arguments
constexpr unsigned kLogRecords = 256;

enum Call : unsigned {
  kStopAll = 1,    // -
  kStopChannel,    // channel
  kPlayVolumePan,  // effect, channel, volume, pan
  kSetVolume,      // channel, volume
  kSetPan,         // channel, pan
};

enum Entry : unsigned {
  kHeapInit = 1,
  kHeapAlloc,  // size, policy
  kSetScreen,  // x offset, y offset, distance
  kSeed,       // the rand seed to set; answers the old one
  kRand,       // one draw
  kAdvance,
  kClearSparkles,
  kSpawnSparkle,      // at, kind
  kStartLine,         // side, from, to, key
  kStartTrail,        // side, at, key, size
  kPackKey,           // a, b, c, d
  kQueueLine,         // from, to, colour
  kBolt,              // from, to, type
  kDrawLines,         // ot, view (loaded first)
  kSetSparkle2Color,  // colour
  kCreateEmitter,     // shape
  kAllocPool,         // emitter, count
  kStopSparks,        // emitter
  kSetup,             // emitter: the emitter's setup routine through the dispatcher, on spark arg 1
  kReset,             // emitter, spark: its reset routine through the dispatcher
  kDraw,              // emitter, spark, ot, view (loaded first)
  kPlace,             // rule, emitter, spark, rotation matrix (loaded first)
  kBounce,            // spark: the update routine through the dispatcher (emitter arg 1)
  kEmitHitSparks,     // ot, view
  kSpawnGround,       // at
  kClearGround,
  kDrawEffects,  // view
  kGlowStep,
  kGlowDraw,   // ot, level, shade
  kGlowShade,  // ot, level, subtract
  kGlowFree,
  kSoundReset,
  kSoundAge,
  kStartVoice,       // sound, mode, follow, tag
  kPlayEffect,       // id
  kPlayActorEffect,  // actor, id, follow
  kPlayCommand,      // actor, command, follow, mode
  kStopCommand,      // actor, command
  kStopTag,          // tag
  kSoundUpdate,      // view
  kBenchFrame,       // view, ot: a bout frame's effects advanced and drawn
};

}  // namespace arena_scene_effects_test
