// The memory-card calls: each is one import of the host's card device, and every file call
// waits until the device reports its operation finished; the card check and the directory
// search answer at once.
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/sdk.h"

namespace {

// The card device paths are "bu00:" and "bu10:"; nothing else reaches the device.
bool card_path(u32 name) { return folded<u8>(name) == 'b' && folded<u8>(name + 1) == 'u'; }

// No time-out: the call returns only once the device is no longer busy.
void wait_while_busy() {
  while (qel_card_busy()) qel_wait_step(kYieldPoll);
}

s32 finished(u32 result) {
  wait_while_busy();
  return static_cast<s32>(result);
}

}  // namespace

extern "C" {

void InitCARD() {
  qel_critical() = 1;
  qel_card_init(1);
  qel_critical() = 0;
}

void StartCARD() {
  qel_critical() = 1;
  qel_card_start();
  qel_critical() = 0;
}

s32 open(u32 name, u32 mode) {
  if (!card_path(name)) return -1;
  return finished(qel_card_open(name, mode));
}

s32 read(s32 descriptor, u32 address, s32 length) {
  return finished(qel_card_read(static_cast<u32>(descriptor), address, static_cast<u32>(length)));
}

s32 write(s32 descriptor, u32 address, s32 length) {
  return finished(qel_card_write(static_cast<u32>(descriptor), address, static_cast<u32>(length)));
}

void close(s32 descriptor) { finished(qel_card_close(static_cast<u32>(descriptor))); }

s32 rename(u32 old_name, u32 new_name) {
  if (!card_path(old_name) || !card_path(new_name)) return 0;
  return finished(qel_card_rename(old_name, new_name));
}

s32 format(u32 name) {
  if (!card_path(name)) return 0;
  return finished(qel_card_format(name));
}

s32 delete_file(u32 name) {
  if (!card_path(name)) return 0;
  return finished(qel_card_delete(name));
}

// The check is only asked here; its answer comes later as one of the card's events.
s32 _card_info(s32 port) { return static_cast<s32>(qel_card_info(static_cast<u32>(port))); }

// The directory search: the device answers at once, the card never busy with it.
s32 firstfile(u32 pattern, u32 entry) {
  return static_cast<s32>(qel_card_firstfile(pattern, entry));
}

s32 nextfile(u32 entry) { return static_cast<s32>(qel_card_nextfile(entry)); }

}  // extern "C"
