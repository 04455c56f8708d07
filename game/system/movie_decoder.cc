// The movie decoder library: reset with its tables, the waits for input taken and output
// done, and the output transfer with its completion callback.
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/sdk.h"

namespace {

using namespace movie_decoder;

constexpr u32 kInputBusy = 0x20000000;
constexpr u32 kFirstPass = 0xFFF00000;  // 1,048,576 passes before the counter runs out
constexpr u32 kLastPass = 0xFFFFFFFF;
constexpr u32 kTableWords = 32;

enum class Waiting { kInput, kOutput };

bool busy(Waiting what) {
  if (what == Waiting::kInput) return (qel_mdec_status() & kInputBusy) != 0;
  return qel_mdec_out_busy() != 0;
}

void reset_decoder() {
  qel_mdec_control(0x80000000);
  qel_mdec_stop_dma();
  qel_mdec_control(0x60000000);
}

// A decoder that never gets there is reset rather than waited for for ever.
void wait_until_done(Waiting what) {
  if (!busy(what)) return;
  for (u32 pass = kFirstPass;; pass++) {
    qel_wait_step(kYieldPoll);
    if (!busy(what)) return;
    if (pass == kLastPass) {
      reset_decoder();
      return;
    }
  }
}

void clear_callbacks() {
  for (u32 kind = 0; kind < cells::kInterruptKinds; kind++) qel_intr_callback(kind) = 0;
  for (u32 channel = 0; channel < cells::kDmaChannels; channel++) qel_dma_callback(channel) = 0;
  qel_vsync_callback() = 0;
  vblank_count() = 0;
  at<u32>(gpu::kVsyncBaseCount) = 0;
}

}  // namespace

extern "C" {

void DecDCTReset() {
  u16& reset_flag = at<u16>(gpu::kCallbacksReset);
  if (reset_flag == 0) {
    reset_flag = 1;
    clear_callbacks();
  }
  reset_decoder();
  MDEC_in_sync();
  qel_mdec_in(kTableBlock0, kTableWords);
  MDEC_in_sync();
  qel_mdec_in(kTableBlock1, kTableWords);
}

void MDEC_in_sync() { wait_until_done(Waiting::kInput); }

void DecDCTout(u32 address, u32 words) {
  wait_until_done(Waiting::kOutput);
  qel_mdec_out(address, words);
}

void DecDCToutCallback(u32 routine) { qel_dma_callback(kOutputChannel) = routine; }

}  // extern "C"
