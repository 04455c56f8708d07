#pragma once

// Whether the disc holds what a debug test goes to: every mode the test enters in its program's
// mode table, and by the file tables the game's boot reads, a field map's bundle (with a
// bundle's header) and a movie of its kind. The other tests name nothing those tables tell of.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "qel_core/debug/request.h"
#include "qel_core/runtime/device_ports.h"
#include "qel_disc/source.h"

namespace qel_core::debug_files {

// The disc's boot program as the runtime loads it: its text and where that starts. With no
// text the tables are those of the disc's fixed sectors and no mode is known.
struct Program {
  std::uint32_t address = 0;
  std::span<const std::uint8_t> text;
};

// Where mode `mode`'s main routine is named in the mode table; an error text where it cannot be
// located.
using EntryAddress = std::function<std::expected<std::uint32_t, std::string>(std::uint32_t mode)>;

// The first mode the request's test enters that the program's mode table gives no main routine,
// named ("This disc's program has no menu (mode 5)."); none when every one is there, when the
// program's text does not hold the table, or without a program.
std::optional<std::string> missing_mode(const debug::Request& request, const Program& program,
                                        const EntryAddress& entry_address);
// The same for the modes named, in their order.
std::optional<std::string> missing_mode(std::span<const std::uint32_t> modes,
                                        const Program& program, const EntryAddress& entry_address);

// Why the disc lacks the request's map or movie; none when it has it or the request names
// neither. "The disc is still being read; try again." while the bytes are not fetched.
std::optional<std::string> missing(const debug::Request& request,
                                   qel_disc::source::SectorSource& disc, const Program& program);

// The same for the disc in the drive; none without a drive or a disc.
std::optional<std::string> missing_from_drive(const debug::Request& request, runtime::CdPort* cd,
                                              const Program& program);

}  // namespace qel_core::debug_files
