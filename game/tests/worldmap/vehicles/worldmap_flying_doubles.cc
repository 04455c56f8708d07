// Doubles for the flying vehicle's cases: the music fade and switch, a sound effect played and
// the objects' link, each logging its call.
#include "tests/shared/module/call_log_append.h"
#include "worldmap/worldmap.h"
#include "worldmap_flying_ids.h"

using namespace worldmap_flying_test;

namespace {
void log_call(u32 tag, u32 a, u32 b = 0, u32 c = 0) {
  const u32 words[kLogWords] = {tag, a, b, c};
  append_call(kLog, kLogCapacity, words);
}
}  // namespace

extern "C" {
void sound_set_seq_fade(u32 seq, s32 level, s32 ticks) {
  log_call(kMusicFaded, seq, static_cast<u32>(level), static_cast<u32>(ticks));
}
void worldmap_replace_music(u32 source, s32 file) {
  log_call(kMusicReplaced, source, static_cast<u32>(file));
}
void sound_play_effect(s32 effect) { log_call(kEffectPlayed, static_cast<u32>(effect)); }
void worldmap_objects_link(s32 parent, s32 child) {
  log_call(kObjectsLinked, static_cast<u32>(parent), static_cast<u32>(child));
}
}  // extern "C"
