// What the models test module and its host share: the entries, the argument words and the
// log the wide-view doubles write (in a host area, so it never shows in console RAM).
#pragma once

namespace models_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[12]

// The doubles' log: a count, then records of 16 words: the tag, the call's arguments (10 at
// most, the rest 0), then the run record's `source`, `packet`, `color_records` and
// `reveal_kind` (0 for the reveal pass).
constexpr unsigned kCalls = 0x70E00000;
constexpr unsigned kCallWords = 16;
constexpr unsigned kCallCapacity = 4096;
enum CallTag : unsigned {
  kCallKept = 1,     // run, n, xy stride, tag words, projection counter, order, xy0..xy3
  kCallDropped,      // run, n, xy stride, tag, order, xy0..xy3
  kCallDroppedQuad,  // run, fourth vertex, xy stride, tag, order
  kCallModel,        // model, packet, ot, variant, snapshot, deferred links listed
};

enum Entry : unsigned {
  kHeapInit = 1,
  kHeapAlloc,             // size
  kHeapBlockSize,         // block
  kRelocateGroup,         // group
  kRelocateSpriteModel,   // model
  kUnrelocateGroup,       // group
  kTrimGroup,             // group
  kFreeOwnedBlock,        // model
  kAllocPacketBuffers,    // model, first, second
  kBuildPackets,          // model, packets, lighting
  kSetTpageOverride,      // x, y
  kSetClutOverride,       // x, y
  kApplyOverrideCommand,  // word
  kPrepare,               // routine address, aux, record, mode (through dispatcher 6)
  kComputeFaceNormal,     // a, b, c, normal
  kLargestComponent,      // x, y, z
  kDrawSpriteModel,       // model, packet, ot, variant
  kOriginalDraw,          // model, packet, ot, variant
  kAnyVertexOnScreen,     // v0, v1, v2 (SVECTOR addresses)
  kSetScreenBounds,       // width, height
  kDraw,                  // routine address, records, count (through dispatcher 13)
  kDrawBegin,             // run, records, count, reveal kind
  kLink,                  // run, entry, entry value, tag
  kStoreXy3,              // run, xy stride, xy0, xy1, xy2
  kInitGeom,
  kLoadTransform,     // MATRIX address
  kSetGeomOffset,     // x, y
  kSetGeomScreen,     // h
  kLoadLights,        // light MATRIX, colour MATRIX, back r, g, b
  kSetColor,          // r, g, b
  kSetLight,          // n, ModelLight address
  kLoadLightMatrix,   // rotation MATRIX
  kSetEnvmapMapping,  // u shift, v shift
  kLoadTimList,       // list
  kLoadImageList,     // list, mode a, base x a, base y a, mode b, base x b, base y b
  kStartMorph,        // model, heap mode
  kMorphUpdate,       // routine address, channel (through the one-argument dispatcher)
};

}  // namespace models_test
