// What the menu mode's end-to-end module doubles and its host share (console RAM the program
// leaves alone).
#pragma once

namespace menu_program_test {

constexpr unsigned kScreenArrivals = 0x80001000;  // the member change double's entries
constexpr unsigned kProbeBlock = 0x80001004;      // a block it took from the top of the heap
constexpr unsigned kRelease = 0x80001008;         // the host lets it end its screen
constexpr unsigned kScreenLeft = 0x8000100C;      // it freed what a screen frees and returned
constexpr unsigned kProbeBytes = 16;

}  // namespace menu_program_test
