// What the boot-to-first-mode module's doubles and its host share.
#pragma once

namespace mode_program_test {

// Counts the movie mode's entries (console RAM the program leaves alone).
constexpr unsigned kMovieEntered = 0x80001000;
// The movie mode's double asks for this item's name and leaves its address here.
constexpr unsigned kProbedItem = 2;
constexpr unsigned kItemName = 0x80001004;
// When the host sets it, the movie mode's double leaves for this mode at its next frame.
constexpr unsigned kMovieNextMode = 0x80001008;
// Counts the world map's sky routine's calls (its double waits once called).
constexpr unsigned kSkyEntered = 0x8000100C;

}  // namespace mode_program_test
