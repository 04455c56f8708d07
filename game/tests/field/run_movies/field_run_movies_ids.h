// What the running-field movie scenes' stand-in player and their host share: console RAM the
// program leaves alone.
#pragma once

#include "field/global_addresses.h"

namespace field_run_movies_test {

// The stand-in player's record: opens, starts, closes, steps, the frame last reported, the file
// and last frame it was started on, and the script counter when it started and when it closed.
constexpr unsigned kPlayer = 0x80003100;
constexpr unsigned kOpens = kPlayer + 0;
constexpr unsigned kStarts = kPlayer + 4;
constexpr unsigned kCloses = kPlayer + 8;
constexpr unsigned kSteps = kPlayer + 12;
constexpr unsigned kFrame = kPlayer + 16;
constexpr unsigned kFile = kPlayer + 20;
constexpr unsigned kLastFrame = kPlayer + 24;
constexpr unsigned kCounterAtStart = kPlayer + 28;
constexpr unsigned kCounterAtClose = kPlayer + 32;
constexpr unsigned kFlags = kPlayer + 36;
// The screen transitions the field asked for (the transition is a double here), and the
// field's transition request.
constexpr unsigned kTransitions = kPlayer + 40;
constexpr unsigned kTransitionKindAddress = game_globals::field_transition_kind;

// The script variable the scenes' second actor counts each field frame in.
constexpr unsigned kCounterVariable = 120;

}  // namespace field_run_movies_test
