// What the frame's contact stages share: the contact bits they write on the other actors'
// `layer_flags` and the sprite sequencer's word they read.
#pragma once

#include "field/actors/actors.h"
#include "field/field.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"

namespace field_stages {

// Contact bits of an actor q that the controlled actor c meets (written by the contact pass,
// read by the triggers).
inline constexpr u32 kLayerOnPolygon = 0x100;         // c's probe lies on one of q's polygons
inline constexpr u32 kLayerOnRiddenPolygon = 0x4000;  // ... and c already rides q
inline constexpr u32 kLayerRidden = 0x8000;           // c rides q after the pass
inline constexpr u32 kLayerTouched = 0x400000;        // c touches q this frame
inline constexpr u32 kLayerStoodOn = 0x800000;        // c stands on or over q

// The word at byte 12 of the record the descriptor's sprite's sequencer points to; 1 clears the
// actor's jump request once the actor has moved.
inline s16 sequencer_word(const FieldDescriptor& d) {
  return folded<SpriteSequencer>(field_actors::sprite_of(d).sequencer).value;
}

}  // namespace field_stages
