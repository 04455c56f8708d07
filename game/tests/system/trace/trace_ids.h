// Shared by the draw-trace test module and its host: entry numbers and the argument words.
#pragma once

namespace trace_test {

// The entry's arguments, one word each, written by the host before a call.
constexpr unsigned kArgs = 0x80000E00;

enum Entry : unsigned {
  kSetGeometry = 1,     // offset x, offset y, projection distance
  kClearOt,             // table, entries
  kProjectTriangle,     // matrix, three short vectors, packet, table entry
  kAddPrim,             // table entry, packet
  kDraw,                // first table entry
  kDecode,              // input, input words, output, output words
  kUpload,              // rectangle, pixels
  kPresentAlternative,  // kind, first and end projection, packet, upload count, uploads
  kDrawModel,           // the sprite-model drawer's double: model, work, c, d
  kRevealModel,         // the wide view's replay: model, work, c, d, saved registers
};

// Where the entry leaves the sprite alternative: its header, as the game does, and its one part.
constexpr unsigned kAlternativeHeader = 0x70B04484;
constexpr unsigned kAlternativePart = 0x70B04500;

}  // namespace trace_test
