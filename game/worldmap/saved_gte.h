// The coprocessor's data and control registers (256 bytes) and the three projection context
// words, kept round the projections made for the widened view.
#pragma once

#include "gte/gte.h"
#include "runtime/memory.h"

namespace worldmap {

constexpr u32 kSavedGteWords = 64;
constexpr u32 kSavedContextWords = 3;  // the serials of SXY0 to SXY2

struct SavedGte {
  u32 registers[kSavedGteWords];
  u32 context[kSavedContextWords];
};
inline void save_gte(SavedGte& s) {
  for (u32 k = 0; k < kSavedGteWords; k++) s.registers[k] = at<u32>(gte::kData + 4 * k);
  for (u32 k = 0; k < kSavedContextWords; k++) s.context[k] = at<u32>(gte::kSerials + 4 * k);
}
inline void restore_gte(const SavedGte& s) {
  for (u32 k = 0; k < kSavedGteWords; k++) at<u32>(gte::kData + 4 * k) = s.registers[k];
  for (u32 k = 0; k < kSavedContextWords; k++) at<u32>(gte::kSerials + 4 * k) = s.context[k];
}

}  // namespace worldmap
