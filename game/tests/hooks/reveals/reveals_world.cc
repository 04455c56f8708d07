// The reveals test module's double of the console's sprite-model drawer: it projects each face
// of a small model record, builds its packet and links it as the models' linker does (recorded
// in the capture area while a replay captures), and overwrites its work area, the model
// globals and the scratchpad's normal words as a real drawer would.
#include "gte/gte.h"
#include "hooks/reveals.h"
#include "models/models.h"
#include "reveals_ids.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"

using namespace reveals_test;
using namespace gte;

namespace {

constexpr u32 kAvsz3 = 0x158002D;
constexpr u32 kAvsz4 = 0x168002E;
constexpr u32 kDepthShift = 0x80050100;
constexpr u32 kFaceBytes = 20;
constexpr u32 kPacketBytes = 52;

enum Kind : u32 { kTriangle, kQuad, kSprite, kOversized };

// The models' linker: into the slot, or into the capture area while a replay runs.
void link(u32 slot, u32 packet, u32 tag) {
  if (at<u32>(scene::kCaptureFlag) != 0) {
    const u32 count = at<u32>(reveal::kCaptureCount);
    if (count >= reveal::kCaptureLimit) return;
    const u32 entry = reveal::kCaptures + reveal::kCaptureBytes * count;
    at<u32>(entry) = slot;
    at<u32>(entry + 4) = packet;
    at<u32>(entry + 8) = tag;
    at<u32>(entry + 12) = at<u32>(scene::kProjectionCount);
    at<u32>(reveal::kCaptureCount) = count + 1;
    return;
  }
  folded<u32>(packet) = tag | (folded<u32>(slot) & 0xFFFFFF);
  folded<u32>(slot) = packet & 0xFFFFFF;
}

void draw_face(u32 face, u32 packet, u32 ot, u32 shift) {
  const u32 kind = folded<u32>(face);
  qel_gte_ldv3(folded<u32>(face + 4), folded<u32>(face + 8), folded<u32>(face + 12));
  qel_gte_rtpt();
  u32 xy[4] = {u32(data(SXY0)), u32(data(SXY1)), u32(data(SXY2)), 0};
  u32 words = 4;
  u32 command = 0x20808080;
  if (kind == kQuad) {
    qel_gte_ldv0(folded<u32>(face + 16));
    qel_gte_rtps();
    xy[3] = u32(data(SXY2));
    words = 5;
    command = 0x28808080;
    qel_gte_execute(kAvsz4);
  } else {
    qel_gte_execute(kAvsz3);
  }
  if (kind == kSprite) command = 0x64808080;
  if (kind == kOversized) words = 13;
  folded<u32>(packet + 4) = command;
  for (u32 k = 0; k < 4; k++) folded<u32>(packet + 8 + 4 * k) = xy[k];
  const u32 slot = ot + (static_cast<u32>(data(OTZ)) >> shift) * 4;
  link(slot, packet, words << 24);
}

// What a drawer leaves behind of its work.
void scribble(u32 work, u32 size) {
  for (u32 i = 0; i < size / 4; i++) folded<u32>(work + 4 * i) = 0xC0DE0000 + i;
  for (u32 i = 0; i < 3; i++) at<u32>(0x1F800000 + 4 * i) = 0x5C000000 + i;
  at<u32>(models::kDrawnPrimitiveCount) += 100;
  at<u32>(models::kSubmittedPrimitiveCount) += 100;
  at<u32>(models::kCurrentVertices) = 0xDEAD0001;
  at<u32>(models::kCurrentNormals) = 0xDEAD0002;
  at<u32>(models::kLitColorCache) = 0xDEAD0003;
  at<u32>(models::kCurrentPrimitiveGroup) = 0xDEAD0004;
  at<u32>(models::kCurrentPacket) = 0xDEAD0005;
  at<u32>(models::kBoxTestMode) = 7;
}

}  // namespace

extern "C" s32 qel_original_model_draw_sprite_model(u32 model, u32 work, u32, s32) {
  at<u32>(kDrawerCalls) += 1;
  at<u32>(kDrawerBoxMode) = at<u32>(models::kBoxTestMode);
  if (at<u32>(models::kBoxTestMode) != 0 && folded<u32>(model + kModelRejected) != 0) {
    return 0;
  }
  const u32 ot = at<u32>(models::kOt);
  const u32 shift = at<u32>(kDepthShift) & 31;
  const u32 faces = folded<u32>(model + kModelFaces);
  const u32 packets = folded<u32>(model + kModelPackets);
  const u32 count = folded<u32>(model + kModelFaceCount);
  for (u32 i = 0; i < count; i++)
    draw_face(faces + kFaceBytes * i, packets + kPacketBytes * i, ot, shift);
  scribble(work, folded<u32>(model + kModelWorkSize));
  return 1;
}
