#pragma once

// The known-disc table a program carries: compiled in from the values file the build was given
// (known_discs.cmake), empty without one. A program installs it with set_known_table.
//
// The source carries none of the retail discs' values (boot executables' SHA-256, the track's
// SHA-1, a CHD's raw SHA-1, track sectors): the build takes them from the file the CMake cache
// variable QEL_KNOWN_DISCS names, whose keys tools/known_discs.py checks and describes; the
// configure stops with the file's fault. A build without the file has the empty table and so
// refuses every disc (kUnknownDisc), the programs adding missing_values_notice's line. The test
// and demo builds link qel::disc_known_synthetic instead: the synthetic disc's values
// (build/synthetic-disc/known-discs.txt, which can also be given as QEL_KNOWN_DISCS once the
// disc is built) with the battle kit's field-battle disc's as image 1.

#include "qel_disc/identify.h"

namespace qel_disc::identify {

KnownTable built_in_known_table();

}  // namespace qel_disc::identify
