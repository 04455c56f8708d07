// What the arena scene test module and its host share: the entries (above the rounds suite's,
// whose world, doubles and log this suite keeps), the message window's wait the doubles answer
// with, and the scene doubles' log tags in the bout's log.
#pragma once

namespace arena_scene_test {

// The wait state the message window's double reports (u8), and how many of its waits were ended.
constexpr unsigned kWindowWait = 0x80044000;
constexpr unsigned kWaitsEnded = 0x80044004;
// The frames a scene run has taken.
constexpr unsigned kSceneFrames = 0x80044008;
// The order table the picture's module drew last, and the top line of its drawing area.
constexpr unsigned kDrawnOrderTable = 0x8004400C;
constexpr unsigned kDrawnTop = 0x80044010;
// Where the host lays its own scripts.
constexpr unsigned kScripts = 0x80120000;

enum Logged : unsigned {
  kEndWait = 0xC0,  // window
  kWindowOpen,      // window, image x, frame x
  kWindowClose,     // window
  kStopSeq,         // seq
  kStopEffects,     //
  kClearGround,     //
};

enum Entry : unsigned {
  kStartScript = 200,  // script
  kRunScript,
  kEnter,  // scene
  kStartTutorial,
  kSettle,  // actor
  // Scene k (0..9) entered, or the story ending started (10), then frames of the tutorial's
  // order (the script, then the bout) or the bout's alone, each ended by the task's yield,
  // until the script stands on its end byte: the frames taken, or 0xFFFFFFFF after `limit`.
  kRunScene,  // scene, limit
};
constexpr unsigned kStoryEndingRun = 10;

}  // namespace arena_scene_test
