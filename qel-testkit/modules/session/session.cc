// A small game for the session's tests: every frame it writes game memory from a seeded
// sequence, retunes and keys sound voices through the register window, and waits for the
// vertical blank; so two runs from the same state can be compared byte for byte. At each
// vertical blank it reads controller port 0, keeps the buttons it saw and folds them into the
// sequence; each frame folds in the options the host hands it; each 240 Hz sound tick of root
// counter 2 is counted and retunes a voice. So memory and sound follow the input, the options
// and the music clock. A mode the host writes into its cell is announced as the game's mode.
#include "../tone.h"
#include "runtime/imports.h"

namespace {

constexpr u32 kCurrentTask = 0x10000FCC;

// Cells the host reads.
constexpr u32 kSeed = 0x80000000;
constexpr u32 kFrames = 0x80000004;
constexpr u32 kVblanks = 0x80000008;
constexpr u32 kPadSeen = 0x8000000C;    // u16: port 0's pressed buttons at the last blank
constexpr u32 kPadBuffer = 0x80000010;  // the controller's answer
constexpr u32 kPadLength = 8;
constexpr u32 kTicks = 0x80000018;       // sound ticks so far
constexpr u32 kModeWanted = 0x8000001C;  // a mode to announce; 0 announces none
constexpr u32 kModeAnnounced = 0x80000020;
constexpr u32 kTable = 0x80100000;  // 16 KiB written a word a frame
constexpr u32 kTableWords = 4096;
constexpr u32 kSamples = 0x80010000;  // ADPCM blocks for the sound RAM

u32 next_seed() {
  const u32 s = at<u32>(kSeed) * 1103515245u + 12345u;
  at<u32>(kSeed) = s;
  return s;
}

constexpr u32 kSoundCounter = 2;
constexpr u32 kSoundTickTarget = 17640;
constexpr u32 kCounterInterrupts = 0x1000;
constexpr u32 kSoundTickInterrupt = 6;

// What the options give the game this frame, as one word.
u32 options_word() {
  return qel_actor_view() ^ qel_text_speed() << 4 ^ qel_attack_page() << 12 ^
         qel_movie_skip() << 13 ^ qel_random_battles(at<u32>(kFrames) % 16) << 14 ^
         qel_reward_scale() << 16 ^ qel_sound_mode() << 18 ^ qel_pause_requested() << 20;
}

void frame_work() {
  at<u32>(kSeed) = at<u32>(kSeed) ^ options_word();
  const u32 s = next_seed();
  at<u32>(kTable + (s >> 8) % kTableWords * 4) = s;
  at<u32>(kFrames) = at<u32>(kFrames) + 1;
  if (at<u32>(kModeWanted) != at<u32>(kModeAnnounced)) {
    at<u32>(kModeAnnounced) = at<u32>(kModeWanted);
    qel_mode(at<u32>(kModeWanted));
  }
  tone::reg(0x4, 0x0800 + ((s >> 12) & 0x0FFF));
  if (at<u32>(kFrames) % 37 == 0) tone::reg(tone::kKeyOnLow, 0x2);
  qel_spu_sync();
}

void read_pad() {
  qel_pad_read(0, kPadBuffer, kPadLength);
  // A connected pad answers 0x00 0x41 and its button bits, cleared while pressed.
  const bool answered = at<u8>(kPadBuffer) == 0 && at<u8>(kPadBuffer + 1) == 0x41;
  const u32 bits = at<u8>(kPadBuffer + 2) | static_cast<u32>(at<u8>(kPadBuffer + 3)) << 8;
  at<u16>(kPadSeen) = answered ? static_cast<u16>(~bits) : 0;
  at<u32>(kSeed) = at<u32>(kSeed) + at<u16>(kPadSeen);
}

void sound_tick() {
  at<u32>(kTicks) = at<u32>(kTicks) + 1;
  tone::reg(0x14, 0x0400 + (at<u32>(kTicks) * 37 & 0x0FFF));
}

}  // namespace

extern "C" {

__attribute__((export_name("qel_run"))) void qel_run(u32, u32) {
  at<u8>(kCurrentTask) = 0;
  at<u32>(kSeed) = 19;
  tone::start(kSamples);
  qel_rcnt_set(kSoundCounter, kSoundTickTarget, kCounterInterrupts);
  qel_rcnt_start(kSoundCounter);
  for (;;) {
    frame_work();
    // Sound ticks end a wait too; a frame's work waits for the next vertical blank.
    const u32 blanks = at<u32>(kVblanks);
    while (at<u32>(kVblanks) == blanks) qel_yield(1);
  }
}

__attribute__((export_name("qel_task_run"))) void qel_task_run() {
  for (;;) qel_yield(1);
}

__attribute__((export_name("qel_interrupt"))) void qel_interrupt(u32 kind, u32) {
  if (kind == 0) {
    at<u32>(kVblanks) = at<u32>(kVblanks) + 1;
    read_pad();
  }
  if (kind == kSoundTickInterrupt) sound_tick();
}

__attribute__((export_name("qel_call"))) void qel_call(u32) {}

}  // extern "C"
