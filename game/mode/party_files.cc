// The party's files: for each member the field keeps a packed sprite file (on foot) or gear
// file (in a gear) in a protected block, read in one list read and unpacked into the member's
// sprite block once the disc has delivered it.
#include "dialogue/dialogue.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/system.h"

namespace {

using namespace mode;

s32& files_pending() { return at<s32>(kPartyFilesPending); }
s32& member(u32 i) { return at<s32>(kPartyMembers + 4 * i); }
s32& file_id(u32 i) { return at<s32>(kPartyFileIds + 4 * i); }
u32& file_block(u32 i) { return at<u32>(kPartyFileBlocks + 4 * i); }
u32& sprite_block(u32 i) { return at<u32>(kPartySpriteBlocks + 4 * i); }
FileRequest& request(u32 n) { return at<FileRequest>(kPartyFileList + sizeof(FileRequest) * n); }

void set_request(u32 n, s32 file, u32 destination) {
  request(n).file = static_cast<u16>(file);
  request(n).destination = destination;
}

// The end entry, then the one sweep that reads the list.
void start_list_read(u32 n) {
  set_request(n, 0, 0);
  cd_read_file_list(kPartyFileList, 0);
}

u32 alloc_for(s32 file, s32 placement) {
  return heap_alloc(static_cast<u32>(cd_get_aligned_file_size(file)), placement);
}

s32 wanted_file(s32 character, bool gear_files) {
  if (!gear_files) return character + kFirstSpriteFile;
  const u8 gear = mode_get_character_gear_id(static_cast<u32>(character));
  return gear == kNoMember ? kFirstGearFile : gear + kFirstGearFile;
}

void pack_party_members() {
  for (u32 i = 0; i < kPartySlots; i++) member(i) = kNoMember;
  const GameData& data = at<GameData>(kGameData);
  u32 n = 0;
  for (u32 slot = 0; slot < kPartySlots; slot++) {
    if (data.party[slot] != kNoMember) member(n++) = data.party[slot];
    qel_loop_poll();
  }
}

void request_party_files(bool gear_files) {
  u32 n = 0;
  for (u32 i = 0; i < kPartySlots; i++) {
    // An empty slot's old file would be read again by a reload and never unpacked or freed.
    if (member(i) == static_cast<s32>(kNoMember)) {
      file_id(i) = kNoMember;
      continue;
    }
    const s32 file = wanted_file(member(i), gear_files);
    file_id(i) = file - kFirstSpriteFile;
    const u32 block = alloc_for(file, heap::kFirstFit);
    file_block(n) = block;
    set_request(n, file, block);
    heap_protect_block(block);
    n += 1;
  }
  start_list_read(n);
}

// An extra file joins the list only when its block fits; returns the list's new length.
u32 request_extra(u32 n, s32 file, u32 block_cell) {
  const u32 block = alloc_for(file, heap::kFromTop);
  at<u32>(block_cell) = block;
  if (block == 0) return n;
  heap_protect_block(block);
  set_request(n, file, block);
  return n + 1;
}

void release_blocks(u32 count) {
  for (u32 i = 0; i < count; i++) {
    heap_unprotect_block(file_block(i));
    heap_free(file_block(i));
    qel_loop_poll();
  }
}

}  // namespace

extern "C" {

void mode_sync_party_files() {
  mode_wait_for_disc_idle();
  const bool pending = files_pending() == 1;
  if (pending) {
    mode_unpack_party_files();
    if (at<s32>(kFieldReturnPending)) return;
  }
  if (!pending && at<s32>(kFieldReturnPending)) {
    mode_reload_party_files(0);
    return;
  }
  const bool gear_files = (at<s32>(kFieldMapId) & kGearMapBits) != 0;
  at<s32>(kPartyUsesGearFiles) = gear_files ? 1 : 0;
  files_pending() = 0;
  const s32 kind = gear_files ? kGearFiles : kOnFootFiles;
  if (at<s32>(kPartyFileKind) == kind) return;
  at<u32>(kGameCurrentData) = kGameData;
  pack_party_members();
  request_party_files(gear_files);
  at<s32>(kPartyFileKind) = kind;
  files_pending() = 1;
}

void mode_reload_party_files(s32 extras) {
  heap_set_quiet_failures(1);
  if (files_pending() == 1) {
    mode_unpack_party_files();
    mode_wait_for_disc_idle();
  }
  u32 n = 0;
  for (u32 i = 0; i < kPartySlots; i++) {
    if (file_id(i) == static_cast<s32>(kNoMember)) continue;
    const s32 file = file_id(i) + kFirstSpriteFile;
    const u32 block = alloc_for(file, heap::kFromTop);
    file_block(n) = block;
    set_request(n, file, block);
    if (block == 0) {
      release_blocks(n);
      heap_set_quiet_failures(0);
      return;
    }
    heap_protect_block(block);
    n += 1;
  }
  if (extras != 0) {
    const u32 before = n;
    n = request_extra(n, kTextImagesFile, kPreloadedTextImages);
    if (n != before) at<s32>(kTextImagesPreloaded) = 1;
    const u32 with_images = n;
    n = request_extra(n, kEffectBankFile, kPreloadedEffectBank);
    if (n != with_images) at<s32>(kEffectBankNotPreloaded) = 0;
  }
  start_list_read(n);
  files_pending() = 1;
  heap_set_quiet_failures(0);
}

void mode_unpack_party_files() {
  if (files_pending() == 0) return;
  mode_wait_for_disc_idle();
  for (u32 i = 0; i < kPartySlots; i++) {
    heap_unprotect_block(sprite_block(i));
    if (member(i) != static_cast<s32>(kNoMember)) {
      heap_unprotect_block(file_block(i));
      text_unpack_lzss(file_block(i), sprite_block(i));
      heap_free(file_block(i));
    }
    qel_loop_poll();
  }
  files_pending() = 0;
}

void mode_wait_for_disc_idle() {
  // The count moves only by the drive's interrupts, which come while the game waits.
  while (cd_get_pending_read_count() != 0) qel_loop_spin_settled();
  cd_sync_reads(0);
}

}  // extern "C"
