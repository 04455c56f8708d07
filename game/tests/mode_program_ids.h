// What the boot-to-first-mode module's doubles and its host share.
#pragma once

namespace mode_program_test {

// Counts the movie mode's entries (console RAM the program leaves alone).
constexpr unsigned kMovieEntered = 0x80001000;

}  // namespace mode_program_test
