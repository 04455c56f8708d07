// The menu frame test module's entries (after the widget entries it builds on) and the places
// its doubles use; shared by the module and the host-side tests.
#pragma once

namespace menu_frame_test {

enum Entry : unsigned {
  kRunFrame = 200,
  kSplitPlayTime,  // frames
  kLayOutPlayTime,
  kNoticeOpen,  // text
  kNoticeClose,
  kNoticeAskYesNo,          // first, second, mode
  kAskYesNo,                // mode
  kCommandWindowOpen,       // steps, images
  kCommandWindowSetCursor,  // count, cursor, images
  kChoiceWindowOpen,        // kind
  kChoiceWindowSetCursor,   // kind
  kDrawScreenImages,
  kDrawSpriteLists,
  kAskForDisc,    // index
  kQueuePad,      // pressed, repeated: one pad state into the queue, as a vertical blank does
  kSetUpDisplay,  // both draw buffers as the menu mode sets them up
};

constexpr unsigned kArguments = 0x80042000;  // the widget entries' argument block

// The frame's calls the doubles log: tag, then two words.
constexpr unsigned kLog = 0x80044000;
constexpr unsigned kLogWords = 3;
constexpr unsigned kLogCapacity = 1024;
enum Tag : unsigned {
  kTagVsync = 1,  // frame number
  kTagSilence,
  kTagRestore,
  kTagSound,   // effect word
  kTagRandom,  // low, high
  kTagSoftReset,
  kTagCheckPort,      // port
  kTagListDirectory,  // port
};

// The pad script: a count, the next entry, then one state per vertical blank (pressed in the
// low half, repeated in the high half); the vertical blank after the last queues nothing.
constexpr unsigned kPadScript = 0x80048000;
constexpr unsigned kPadScriptCapacity = 512;
// What the card doubles give: the status each port's check leaves, the files each listing finds.
constexpr unsigned kCardStatusNext = 0x80048900;  // s32[2]
constexpr unsigned kCardFiles = 0x80048908;       // s32[2]
// The disc in the drive, and from which vertical blank on another disc is there.
constexpr unsigned kDiscNumber = 0x80048910;    // u16
constexpr unsigned kDiscArrives = 0x80048914;   // frame number, 0 never
constexpr unsigned kDiscArriving = 0x80048918;  // u16
constexpr unsigned kFrameYields = 0x8004891C;   // non-zero: each vertical blank yields to the host
constexpr unsigned kFrames = 0x80048920;        // vertical blanks so far
constexpr unsigned kFrameLimit = 0x80048924;    // a call running more frames stops, 0 none

}  // namespace menu_frame_test
