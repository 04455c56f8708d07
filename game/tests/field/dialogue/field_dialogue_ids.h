// The field dialogue test module's entries, shared by the module and its host. The CD entries
// the disc host boots with keep the CD suite's numbers; the dialogue's own follow from 100, each
// taking its arguments from the argument block.
#pragma once

namespace field_dialogue_test {

enum Entry : unsigned {
  kHeapInit = 1,
  kInitDigests,
  kDrawWindows,   // ot, buffer
  kDrawFrame,     // ot, buffer, window
  kUpdateChoice,  // window
  kCloseWindow,   // window
  kCloseAllWindows,
  kCloseExpiredWindows,
  kResetPortraitSlots,
  kIsPortraitShown,  // character
  kBrightenTextStrip,
  kFindOwnWindow,      // out
  kOpenMessageWindow,  // speaker, kind
  kStep,               // the handler of the opcode at the current actor's pc
  kFieldFrame,         // buffer: the script pass, the dialogue's frame, drawn and displayed
  kDialogueFrame,      // buffer: the dialogue's part of a field frame only, not drawn
  kStartScreen,        // the draw and display environments of a 320 x 240 screen
  kLoadImage,          // rect, data
  kMapLoad,            // the dialogue's part of field map loading
  kWindowOpen,         // window, image x, image row, screen x, screen y, width, lines
  kScreenPoint,        // descriptor: its screen point into arguments 0 and 1
  kScreenFrame,        // buffer, colour: the screen cleared to the colour, the dialogue's frame
                       // drawn and displayed, without the script pass
};

constexpr unsigned kArguments = 0x80000E00;  // u32[8]
// The ordering-table entry the dialogue frames link into, and the screen's environments.
constexpr unsigned kFrameOt = 0x80000F00;
constexpr unsigned kDrawEnv = 0x80000F10;
constexpr unsigned kDispEnv = 0x80000F70;
// The disc doubles: per file number its staged address and size, the selected directory, the
// reads pending, and the files read (a count before the last sixteen).
constexpr unsigned kDiscFiles = 0x80001000;  // u32[256][2]
constexpr unsigned kSelectedDirectory = 0x80001800;
constexpr unsigned kPendingReads = 0x80001804;
constexpr unsigned kReadLog = 0x8000180C;

}  // namespace field_dialogue_test
