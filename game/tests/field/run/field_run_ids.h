// What the field run's doubles and its host share: console RAM the program leaves alone.
#pragma once

namespace field_run_test {

// The frame log: a count, then for each field frame (the loop's frames after the fade-in) the
// vertical-blank count when its exit step ran and the draw block it drew.
constexpr unsigned kFrameLog = 0x80001000;
constexpr unsigned kFrameLogCapacity = 700;
constexpr unsigned kFrameLogWords = 2;

// The gear-model animator's step and draw of the layer models: a count of its calls, then the
// last call's view, lights, ordering table, buffer and extra half frames.
constexpr unsigned kGearStepLog = 0x80003000;

}  // namespace field_run_test
