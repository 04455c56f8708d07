// The stream ring's suites against the scripted drive: a heap to make rings on, and typed access
// to a ring's slots and buffers.
#pragma once

#include "cd_drive.h"

namespace cd_test {

struct Slot {
  u32 state = 0;
  u32 sequence = 0;
  u32 length = 0;
  u32 w6 = 0;
  bool operator==(const Slot&) const = default;
};

class StreamSuite : public CdSuite {
 protected:
  StreamSuite() { run(kHeapInit); }

  u32 create_ring(u32 count) { return run(kCreateRing, count, 0); }
  u32 count(u32 ring) { return word(ring); }
  u32 slot_address(u32 ring, u32 i) { return ring + 4 + 8 * i; }
  u32 buffer(u32 ring, u32 i) { return ring + 36 + 8 * count(ring) + 2048 * i; }

  Slot slot(u32 ring, u32 i) {
    const u32 a = slot_address(ring, i);
    return {half(a), half(a + 2), half(a + 4), half(a + 6)};
  }
  void set_slot(u32 ring, u32 i, Slot s) {
    const u32 a = slot_address(ring, i);
    set_half(a, static_cast<std::uint16_t>(s.state));
    set_half(a + 2, static_cast<std::uint16_t>(s.sequence));
    set_half(a + 4, static_cast<std::uint16_t>(s.length));
    set_half(a + 6, static_cast<std::uint16_t>(s.w6));
  }
  // As a streamed read leaves the running read's globals.
  void run_on(u32 ring) {
    set(kStreamCurrentRing, ring);
    set(kStreamSlots, ring + 4);
    set(kStreamSlotCount, count(ring));
    set(kReadDestination, buffer(ring, 0));
  }

  // Starts a streamed read of `file` into `ring`; the drive then delivers it as the host steps.
  void stream(u32 file, u32 ring, u32 next = 0) {
    set(kExtraArgument, 0x100);
    run(kReadFile, file, ring, next);
  }

  // True when the 2,048 bytes at `address` are those of the drive's sector.
  bool holds(u32 address, u32 sector) {
    for (u32 i = 0; i < 2048; i++) {
      if (byte(address + i) != drive.data(sector, i)) return false;
    }
    return true;
  }
};

}  // namespace cd_test
