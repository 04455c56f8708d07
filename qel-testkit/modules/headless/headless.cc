// A small game for qel-headless's tests and benchmark. By default it only waits for the vertical
// blank. The boot executable's text (loaded at 0x80010000) turns on more: words at 0x80020000
// that the disc's executable carries select drawing (the same picture every frame with kStill,
// two in turn with kTwoInTurn, into two buffers in turn with kTwoBuffers), sound, a log line, the
// recording of the pad and a triangle a frame with a revealed face while the host asks for reveals,
// a frame at which the game calls a routine the port does not define, and one at which it starts a
// disc read.
#include "../tone.h"
#include "runtime/imports.h"

namespace {

constexpr u32 kCurrentTask = 0x10000FCC;

// Words of the boot executable.
constexpr u32 kFeatures = 0x80020000;
constexpr u32 kStopFrame = 0x80020004;  // frame index + 1; 0: never
constexpr u32 kMissingCode = 0x80020008;
constexpr u32 kReadFrame = 0x8002000C;  // frame index + 1; 0: never
enum Feature : u32 {
  kDraw = 1,
  kSound = 2,
  kRecordPad = 4,
  kLogLine = 8,
  kTriangles = 16,
  kStill = 32,
  kTwoInTurn = 64,
  kTwoBuffers = 128
};

// Cells the host reads.
constexpr u32 kFrames = 0x80100000;
constexpr u32 kPadHistory = 0x80100010;  // the held buttons of each frame, 16 bits each
constexpr u32 kPadFrames = 4096;
constexpr u32 kPadBuffer = 0x80100000 + 0x2100;
constexpr u32 kSamples = 0x80140000;
constexpr u32 kVBlanks = 0x80100008;   // counted by the interrupt handler
constexpr u32 kListNode = 0x80150000;  // an empty node of a linked list: a face's place
constexpr u32 kReadPosition = 0x80150100;
// The rings the GPU device reads at each projections call: projections and vertex links stay
// empty; the face ring's header receives the reveal settings, its entries are 64 bytes.
constexpr u32 kProjectionRing = 0x80160000;
constexpr u32 kLinkRing = 0x80161000;
constexpr u32 kFaceRing = 0x80170000;
constexpr u32 kFaceEntries = kFaceRing + 32;
constexpr u32 kMostFaces = 9000;  // the entries that fit below the end of RAM

bool has(u32 feature) { return (at<u32>(kFeatures) & feature) != 0; }

void start_display() {
  qel_gpu_gp1(0x00000000);  // reset
  qel_gpu_gp1(0x05000000);  // display from (0, 0)
  qel_gpu_gp1(0x08000000);  // 256 wide, 15-bit
  qel_gpu_gp1(0x03000000);  // display on
}

// A fill of the whole picture in a colour of the frame, and a white square that moves.
void draw(u32 frame) {
  qel_gpu_gp0(0x02000000 | (frame * 0x030507 & 0xFFFFFF));
  qel_gpu_gp0(0x00000000);
  qel_gpu_gp0(0x00F00100);  // 256 x 240
  qel_gpu_gp0(0x02FFFFFF);
  qel_gpu_gp0(((frame % 200) & 0x3F0) | 0x00200000);
  qel_gpu_gp0(0x00100010);  // 16 x 16
}

// Two buffers in turn, as a menu draws them: each frame shows the buffer drawn the frame before
// and draws the other, its square in one of two places by the frame's eighth.
void draw_in_turn(u32 frame) {
  const u32 top = (frame & 1) * 240;
  qel_gpu_gp1(0x05000000 | (240 - top) << 10);
  qel_gpu_gp0(0x02302010);
  qel_gpu_gp0(top << 16);
  qel_gpu_gp0(0x00F00100);  // 256 x 240
  qel_gpu_gp0(0x02FFFFFF);
  qel_gpu_gp0((top + 100) << 16 | (32 + 64 * ((frame / 8) & 1)));
  qel_gpu_gp0(0x00100010);  // 16 x 16
}

// Reach or margin: what makes the settings effective.
bool reveals_asked() { return (at<u32>(kFaceRing + 4) | at<u32>(kFaceRing + 28)) != 0; }

void projections() { qel_gpu_projections(kProjectionRing, kLinkRing, kFaceRing); }

// A flat triangle kept for the widened view, drawn where the list reaches its node.
void add_face(u32 frame) {
  const u32 count = at<u32>(kFaceRing);
  if (count >= kMostFaces) return;
  const u32 entry = kFaceEntries + 64 * count;
  at<u32>(entry) = kListNode;
  at<u32>(entry + 4) = 4;  // four words, no projected vertex
  at<u32>(entry + 8) = 0;
  at<u32>(entry + 12) = 0;
  at<u32>(entry + 16) = 0x20FF8040;
  at<u32>(entry + 20) = (frame & 63) | 10 << 16;
  at<u32>(entry + 24) = 50 | 60 << 16;
  at<u32>(entry + 28) = 90 | 20 << 16;
  at<u32>(kFaceRing) = count + 1;
}

// A triangle of the frame, and a face revealed on the list when the host asks for reveals.
void draw_triangles(u32 frame) {
  projections();
  if (reveals_asked()) {
    add_face(frame);
    projections();
  }
  at<u32>(kListNode) = 0x00FFFFFF;
  qel_gpu_dma(kListNode, 0, 0x01000401);
  qel_gpu_gp0(0x2000FF00);
  qel_gpu_gp0(frame % 100 | 5 << 16);
  qel_gpu_gp0(40 | 70 << 16);
  qel_gpu_gp0(80 | 5 << 16);
}

// Sector 16 from its position 00:02:16, read on and on.
void start_read() {
  at<u32>(kReadPosition) = 0x00160200;
  qel_cd_command(0x02, kReadPosition, 3);
  qel_cd_command(0x06, 0, 0);
}

void record_pad(u32 frame) {
  qel_pad_read(0, kPadBuffer, 4);
  const u32 inverted = at<u8>(kPadBuffer + 2) | at<u8>(kPadBuffer + 3) << 8;
  if (frame < kPadFrames) at<u16>(kPadHistory + 2 * frame) = static_cast<u16>(~inverted);
}

}  // namespace

extern "C" {

__attribute__((export_name("qel_run"))) void qel_run(u32, u32) {
  at<u8>(kCurrentTask) = 0;
  if (has(kDraw)) start_display();
  if (has(kSound)) tone::start(kSamples);
  if (has(kLogLine)) qel_debug_break(7);
  for (u32 frame = 0;; ++frame) {
    at<u32>(kFrames) = frame;
    if (frame + 1 == at<u32>(kStopFrame)) qel_missing(at<u32>(kMissingCode));
    if (frame + 1 == at<u32>(kReadFrame)) start_read();
    if (has(kRecordPad)) record_pad(frame);
    if (has(kDraw) && has(kTwoBuffers)) {
      draw_in_turn(frame);
    } else if (has(kDraw)) {
      draw(has(kStill) ? 0 : has(kTwoInTurn) ? (frame & 1) * 8 : frame);
    }
    if (has(kTriangles)) {
      // The list's completion and the drive's answers end a wait early: a frame lasts until
      // the vertical blank.
      const u32 seen = at<u32>(kVBlanks);
      draw_triangles(frame);
      while (at<u32>(kVBlanks) == seen) qel_yield(1);
      continue;
    }
    qel_yield(1);
  }
}

__attribute__((export_name("qel_task_run"))) void qel_task_run() {
  for (;;) qel_yield(1);
}

__attribute__((export_name("qel_interrupt"))) void qel_interrupt(u32 kind, u32) {
  if (kind == 0) at<u32>(kVBlanks) += 1;
}

__attribute__((export_name("qel_call"))) void qel_call(u32) {}

}  // extern "C"
