#pragma once

// The known-disc table a program carries: compiled in from the values file the build was given
// (known_discs.cmake), empty without one. A program installs it with set_known_table.

#include "qel_disc/identify.h"

namespace qel_disc::identify {

KnownTable built_in_known_table();

}  // namespace qel_disc::identify
