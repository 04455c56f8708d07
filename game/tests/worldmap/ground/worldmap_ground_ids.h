// The world-map ground test module's entries, shared by the module and its host: the terrain's
// cull normals, classification and drawing with the landed triangle hook.
#pragma once

namespace worldmap_ground_test {

using word = unsigned;

enum Entry : word {
  kCullNormals = 1,
  kClassifyBlocks,
  kDrawTerrain,  // ot, packets
  kFrame,        // ot, packets: the window classified, then drawn
  kBenchFrames,  // frames, ot, packets: classified and drawn that many times
};

}  // namespace worldmap_ground_test
