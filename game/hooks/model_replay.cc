// A model culled whole (by the sprite-model drawer's box test, or by the field's or world map's
// own tests) replayed for the wide view: the console drawer runs again with its box test off
// and every packet it links captured, and the captured faces the wider view shows become reveal
// entries. Everything the console can see is put back as it was.
#include "hooks/reveals.h"
#include "models/models.h"
#include "runtime/memory.h"

namespace {

using namespace reveal;

constexpr u32 kScratchWords = 3;  // the vertex-lit drawers' normal addresses
constexpr u32 kScratch = 0x1F800000;
constexpr u32 kKind = 0x70000004;
constexpr u32 kOwner = 0x70000008;
constexpr u32 kQueue = 0x7000000C;  // header words 3 to 5
constexpr u32 kModelVertices = 1;
constexpr u32 kQuadBit = 1u << 27;

// The nine model globals in a fixed order (code, not a table: the module keeps little data).
constexpr u32 kGlobalCount = 9;
template <class F>
void each_global(F f) {
  f(0, models::kBoxTestMode);
  f(1, models::kDrawnPrimitiveCount);
  f(2, models::kSubmittedPrimitiveCount);
  f(3, models::kCurrentVertices);
  f(4, models::kCurrentNormals);
  f(5, models::kLitColorCache);
  f(6, models::kCurrentPrimitiveGroup);
  f(7, models::kOt);
  f(8, models::kCurrentPacket);
}

void copy_words(u32 to, u32 from, u32 count) {
  for (u32 i = 0; i < count; i++) folded<u32>(to + 4 * i) = folded<u32>(from + 4 * i);
}

// One captured packet as a reveal entry, when it is a polygon the wider view shows.
void reveal_capture(u32 capture) {
  const u32 slot = at<u32>(capture);
  const u32 packet = at<u32>(capture + 4);
  const u32 count = at<u32>(capture + 8) >> 24;
  const u32 projection_count = at<u32>(capture + 12);
  if (count < 1 || count > scene::kRevealWordsMax) return;
  u32 words[scene::kRevealWordsMax];
  for (u32 i = 0; i < count; i++) words[i] = folded<u32>(packet + 4 + 4 * i);
  const u32 command = words[0] >> 24;
  if (command < 0x20 || command > 0x3F) return;
  const u32 vertices = (words[0] & kQuadBit) != 0 ? 4 : 3;
  if (qel_present_face_visible(projection_count, vertices, 320, 240) == 0) return;
  scene::write_reveal(scene::slot_link(slot), vertices, projection_count, words, count);
}

}  // namespace

extern "C" {

void qel_reveal_model(u32 model, u32 work, u32 c, u32 d, u32 saved_gte) {
  scene::GteCopy gte;
  scene::save_gte(gte);
  u32 globals[kGlobalCount];
  each_global([&](u32 i, u32 address) { globals[i] = at<u32>(address); });
  const u32 size = folded<u32>(model + kModelWorkSize);
  if (size > kWorkSizeLimit) return;
  const u32 kind = at<u32>(kKind);
  const u32 owner = at<u32>(kOwner);
  const u32 work_words = size / 4;
  copy_words(kWorkSave, work, work_words);
  u32 scratch[kScratchWords];
  u32 queue[3];
  for (u32 i = 0; i < kScratchWords; i++) scratch[i] = at<u32>(kScratch + 4 * i);
  for (u32 i = 0; i < 3; i++) queue[i] = at<u32>(kQueue + 4 * i);

  scene::load_gte_from(saved_gte);
  qel_record_placement(model, work, size);
  at<u32>(models::kBoxTestMode) = 0;
  at<u32>(kKind) = kModelVertices;
  at<u32>(kOwner) = model;
  at<u32>(kCaptureCount) = 0;
  at<u32>(scene::kCaptureFlag) = 1;
  qel_original_model_draw_sprite_model(model, work, c, d);
  at<u32>(scene::kCaptureFlag) = 0;

  // The count lives in memory the host can see: never past the area's 8,192 entries.
  const u32 captured = at<u32>(kCaptureCount);
  const u32 count = captured < kCaptureLimit ? captured : kCaptureLimit;
  for (u32 i = 0; i < count; i++) reveal_capture(kCaptures + kCaptureBytes * i);

  copy_words(work, kWorkSave, work_words);
  for (u32 i = 0; i < 3; i++) at<u32>(kQueue + 4 * i) = queue[i];
  for (u32 i = 0; i < kScratchWords; i++) at<u32>(kScratch + 4 * i) = scratch[i];
  each_global([&](u32 i, u32 address) { at<u32>(address) = globals[i]; });
  at<u32>(kKind) = kind;
  at<u32>(kOwner) = owner;
  scene::load_gte(gte);
}

}  // extern "C"
