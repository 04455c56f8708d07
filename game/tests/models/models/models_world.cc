// The models test module's doubles of the wide view's reveals, which another subsystem builds:
// the face hooks log their arguments (in a host area) and leave the coprocessor alone; the
// reveal pass behaves as its Part says, without turning the listed links into reveal records:
// it saves what it changes, replays the model from the snapshot with deferred links and box
// test 0, logs how many links it listed, and puts everything back.
#include "gte/gte.h"
#include "hooks/reveals.h"
#include "hooks/scene.h"
#include "models/models.h"
#include "models_ids.h"
#include "system/console.h"

using namespace models;
using namespace models_test;

namespace {

constexpr u32 kRevealPacketLimit = 0x40003;
constexpr u32 kGteBytes = 256;

constexpr u32 kArgumentWords = 10;

template <u32 N>
void log_call(u32 tag, const u32 (&args)[N], u32 run = 0) {
  static_assert(N <= kArgumentWords);
  const u32 n = at<u32>(kCalls);
  if (n < kCallCapacity) {
    u32* record = &at<u32>(kCalls + 4 + 4 * kCallWords * n);
    record[0] = tag;
    for (u32 i = 0; i < kArgumentWords; i++) record[1 + i] = i < N ? args[i] : 0;
    const ModelDrawRun* r = run ? &at<ModelDrawRun>(run) : nullptr;
    record[11] = r ? r->source : 0;
    record[12] = r ? r->packet : 0;
    record[13] = r ? r->color_records : 0;
    record[14] = r ? r->reveal_kind : 0;
    for (u32 i = 15; i < kCallWords; i++) record[i] = 0;
  }
  at<u32>(kCalls) = n + 1;
}

constexpr u32 kDrawingGlobals[] = {
    kBoxTestMode,    kDrawnPrimitiveCount, kSubmittedPrimitiveCount, kCurrentVertices,
    kCurrentNormals, kLitColorCache,       kCurrentPrimitiveGroup,   kOt,
    kCurrentPacket,  kProjectionClass,     kProjectionSource};

}  // namespace

extern "C" {

void qel_reveal_kept(u32 run, u32 n, u32 xy_stride, u32 tag_words, u32 counter, u32 order, u32 xy0,
                     u32 xy1, u32 xy2, u32 xy3) {
  const u32 args[] = {run, n, xy_stride, tag_words, counter, order, xy0, xy1, xy2, xy3};
  log_call(kCallKept, args, run);
}

void qel_reveal_dropped(u32 run, u32 n, u32 xy_stride, u32 tag, u32 order, u32 xy0, u32 xy1,
                        u32 xy2, u32 xy3) {
  const u32 args[] = {run, n, xy_stride, tag, order, xy0, xy1, xy2, xy3};
  log_call(kCallDropped, args, run);
}

void qel_reveal_dropped_quad(u32 run, u32 fourth_vertex, u32 xy_stride, u32 tag, u32 order) {
  const u32 args[] = {run, fourth_vertex, xy_stride, tag, order};
  log_call(kCallDroppedQuad, args, run);
}

void qel_reveal_model(u32 model, u32 packet, u32 ot, u32 variant, u32 snapshot) {
  const u32 packet_size = static_cast<u32>(at<SpriteModel>(model).packet_size);
  if (packet_size > kRevealPacketLimit) return;
  SavedRanges ranges = {};
  const u32 saved = reinterpret_cast<u32>(&ranges);
  qel_save(saved, gte::kData, kGteBytes);
  qel_save(saved, packet, packet_size);
  u32 globals[sizeof(kDrawingGlobals) / 4];
  for (u32 i = 0; i < sizeof(kDrawingGlobals) / 4; i++) globals[i] = at<u32>(kDrawingGlobals[i]);
  for (u32 i = 0; i < kGteBytes / 4; i++) at<u32>(gte::kData + 4 * i) = at<u32>(snapshot + 4 * i);
  qel_record_placement(model, packet, packet_size);
  at<u32>(kBoxTestMode) = 0;
  at<u32>(kProjectionClass) = 1;
  at<u32>(kProjectionSource) = model;
  at<u32>(kDeferredLinkCount) = 0;
  at<u32>(kDeferredLinkSwitch) = 1;
  qel_original_model_draw_sprite_model(model, packet, ot, static_cast<s32>(variant));
  at<u32>(kDeferredLinkSwitch) = 0;
  const u32 args[] = {model, packet, ot, variant, snapshot, at<u32>(kDeferredLinkCount)};
  log_call(kCallModel, args);
  for (u32 i = 0; i < sizeof(kDrawingGlobals) / 4; i++) at<u32>(kDrawingGlobals[i]) = globals[i];
  qel_restore(saved, 0);
}

// The heap's reports reach the debug console, and the interrupts the sound driver's transfers,
// which this module leaves out.
void console_output_char(s32) {}
void console_set_external_block(u32) {}
void qel_spu_transfer_done() {}

}  // extern "C"
