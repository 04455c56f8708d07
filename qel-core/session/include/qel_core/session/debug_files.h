#pragma once

// Whether the disc holds what a debug test goes to, by the game's own file tables: a field map's
// bundle (with a bundle's header) and a movie of its kind. The other tests name nothing those
// tables tell of.

#include <optional>
#include <string>

#include "qel_core/debug/request.h"
#include "qel_core/runtime/device_ports.h"
#include "qel_disc/source.h"

namespace qel_core::debug_files {

// Why the disc lacks the request's map or movie; none when it has it or the request names
// neither. "The disc is still being read; try again." while the bytes are not fetched.
std::optional<std::string> missing(const debug::Request& request,
                                   qel_disc::source::SectorSource& disc);

// The same for the disc in the drive; none without a drive or a disc.
std::optional<std::string> missing_from_drive(const debug::Request& request, runtime::CdPort* cd);

}  // namespace qel_core::debug_files
