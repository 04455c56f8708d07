// Battle routines that other modes share.
#pragma once

#include "runtime/types.h"

extern "C" {
// The height of the plane through triangle (a, b, c) (SVECTOR*) under point (SVECTOR*: its x
// and z are read, its y written) and the plane's normal (VECTOR*, 4096 = 1.0); a vertical plane
// gives height 0.
void battle_compute_plane_height(u32 a, u32 b, u32 c, u32 point, u32 normal);

// Sets up both POLY_G4 of a gauge bar pair (72 bytes): top corners in colour 0 (255, 128, 128),
// 1 (128, 255, 128), 2 (255, 0, 0) or 3 (0, 0, 255), any other black; bottom corners black.
void battle_results_init_gauge_bar(u32 bar, s32 colour);
}
