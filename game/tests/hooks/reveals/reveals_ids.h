// What the reveals test module and its host share: the entries, and the records the doubles of
// the model drawer read. Arguments go in the scene hooks suite's argument words.
#pragma once

#include "tests/hooks/scene_hooks/scene_hooks_ids.h"

namespace reveals_test {

using scene_hooks_test::kArgs;

// The drawer double's model record: a face count, the faces (four vertex addresses each, the
// fourth 0 for a triangle), whether the box test rejects it, and the work size at byte 52.
constexpr unsigned kModelFaceCount = 0;
constexpr unsigned kModelFaces = 4;
constexpr unsigned kModelRejected = 8;
constexpr unsigned kModelPackets = 12;  // 52 bytes a face
constexpr unsigned kModelWorkSize = 52;
// How often the drawer double ran, and the box test mode it saw.
constexpr unsigned kDrawerCalls = 0x80000E60;
constexpr unsigned kDrawerBoxMode = 0x80000E64;

enum Entry : unsigned {
  kRevealKept = 1,     // run, vertex count, stride, words, projection count, depth mode, 4 xy
  kRevealDropped,      // run, vertex count, stride, tag, depth mode, 4 xy
  kRevealDroppedQuad,  // run, fourth vertex, stride, tag, depth mode
  kGteCommand,         // command word: runs it on the coprocessor
  kRevealModel,        // model, work, c, d, saved registers
  kOriginalOffScreen,  // instance
  kOffScreen,          // instance
  kTerrainTriangle,    // attribute, ot, packet pointer, counter, uv0, uv1, uv2
  kTerrainReveal,      // attribute, ot, packet, uv0, uv1, uv2, 3 xy
  kCloudSetMatrix,     // matrix
  kCloudProject,       // quad, mask, corners
  kCloudOnScreen,      // corners
  kCloudReveal,        // template, ot, depth, texture corner, size, corners
  kDrawPanorama,       // panorama, eye, target, matrix, entry, buffer
  kStripQuad,          // panorama, texel, left, right limit, bottom, height, shrink, colour,
                       // palette, body, width address
  kBackdropFills,      // entry, end word, side width
  kBeside,             // primitive, body, word count, side width
  kDrawModel,          // model, work, c, d: the drawer double as the console would run it
  kKeptRun,            // as kRevealKept, then a repeat count
  kDroppedRun,         // as kRevealDropped, then a repeat count
};

}  // namespace reveals_test
