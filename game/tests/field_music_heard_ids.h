// What the music scene's double and its host share.
#pragma once

namespace field_music_heard_test {

// Console RAM the program leaves alone: the track the scene changes to (set by the host), and
// the scene's stage: 1 once it has started the change, 2 once the sequence plays.
constexpr unsigned kTrack = 0x80001000;
constexpr unsigned kStage = 0x80001004;
constexpr unsigned kSequence = 0x80001008;  // the sequence the scene created

}  // namespace field_music_heard_test
