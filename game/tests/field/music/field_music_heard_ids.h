// What the music scene's double and its host share.
#pragma once

namespace field_music_heard_test {

// Console RAM the program leaves alone: the track the scene changes to (set by the host), and
// the scene's stage: 1 once it has started the change, 2 once the sequence plays.
constexpr unsigned kTrack = 0x80001000;
constexpr unsigned kStage = 0x80001004;
constexpr unsigned kSequence = 0x80001008;  // the sequence the scene created
// The scene: 0 the music, 1 an emitter. The emitter scene streams the track's wave bank, lists
// the effect bank (music file 1), leaves a heap block for the field's records here and sets
// stage 3; once the host has placed them and set stage 4 it runs the frame's positional-sound
// stage every frame.
constexpr unsigned kScene = 0x8000100C;
constexpr unsigned kRecords = 0x80001010;
constexpr unsigned kRecordBytes = 4 * (92 + 312 + 180);
constexpr unsigned kEffectBankFile = 1;

}  // namespace field_music_heard_test
