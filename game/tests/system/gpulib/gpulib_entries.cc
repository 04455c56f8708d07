// The graphics-library test module's entry: one case per routine under test, its arguments
// taken from the argument words the host wrote.
#include "gpulib_ids.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/console.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace gpulib_test;

namespace {

// Reads word i of the argument block at kArgs, so arg(3) is the word at kArgs + 12. Nothing checks
// how many words the host wrote: a case that reads more words than the test supplied gets whatever
// the block held before.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
// The same 32 bits taken as signed: a host word of 0xFFFFFFFF arrives as -1.
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

// Maps a small index to one packet initialiser, so a single entry number covers ten of them. An
// index above 9 matches no case, leaves the packet at p untouched and still returns 0, so a test
// must look at the packet itself and not at the result.
u32 set_primitive(u32 which, u32 p) {
  switch (which) {
    case 0:
      SetLineF2(p);
      break;
    case 1:
      SetLineF3(p);
      break;
    case 2:
      SetPolyF4(p);
      break;
    case 3:
      SetPolyFT3(p);
      break;
    case 4:
      SetPolyFT4(p);
      break;
    case 5:
      SetPolyG4(p);
      break;
    case 6:
      SetPolyGT3(p);
      break;
    case 7:
      SetPolyGT4(p);
      break;
    case 8:
      SetSprt(p);
      break;
    case 9:
      SetTile(p);
      break;
  }
  return 0;
}

// Uploads words 1, 2, ... from a buffer on this routine's own stack frame.
u32 stack_upload(s16 w, s16 h) {
  // Sixty-four words hold 128 sixteen-bit pixels, so w * h must not exceed 128 (16 x 8, for
  // example) or the upload reads beyond the array.
  u32 words[64];
  // Counting from 1 gives each word its own non-zero value, so a missing or misplaced word shows
  // up in what arrives.
  for (u32 i = 0; i < 64; i++) words[i] = i + 1;
  RECT rect{0, 0, w, h};
  LoadImage(reinterpret_cast<u32>(&rect), reinterpret_cast<u32>(&words[0]));
  // The rectangle and the buffer live only as long as this frame. The sync has to come before the
  // return, or work still queued would hold addresses of stack that later calls reuse.
  _sync();
  return 0;
}

// A two-word packet on the stack whose link leads on to `next` in console RAM.
u32 stack_list(u32 next) {
  // The top byte is the packet's length in words, here 2, and the low 24 bits are the link. A next
  // of 0x80123456 therefore gives the tag 0x02123456, followed by the two data words 0x11 and
  // 0x22.
  u32 packet[3] = {0x02000000 | (next & 0xFFFFFF), 0x11, 0x22};
  DrawOTag(reinterpret_cast<u32>(&packet[0]));
  // As in stack_upload, the list's first packet disappears with this frame, so the drawing is
  // synced before returning.
  _sync();
  return 0;
}

// Calls the routine that the entry number selects and turns its result into one word. Routines
// without a result to pass on give 0. Whether an argument is read with arg or sarg follows the
// parameter's signedness, so a new case must pick the right one for each position.
u32 run(u32 entry) {
  switch (entry) {
    case kAddque2:
      _addque2(arg(0), arg(1), arg(2), arg(3));
      return 0;
    case kExeque:
      _exeque();
      return 0;
    case kSync:
      return static_cast<u32>(_sync());
    case kDrawSyncCallback:
      DrawSyncCallback(arg(0));
      return 0;
    case kLoadImage:
      return static_cast<u32>(LoadImage(arg(0), arg(1)));
    case kStoreImage:
      StoreImage(arg(0), arg(1));
      return 0;
    case kMoveImage:
      MoveImage(arg(0), sarg(1), sarg(2));
      return 0;
    case kClearImage:
      ClearImage(arg(0), arg(1), arg(2), arg(3));
      return 0;
    case kDrawOTag:
      DrawOTag(arg(0));
      return 0;
    case kDrawPrim:
      DrawPrim(arg(0));
      return 0;
    case kClearOTagR:
      ClearOTagR(arg(0), sarg(1));
      return 0;
    case kAddPrim:
      AddPrim(arg(0), arg(1));
      return 0;
    case kAddPrims:
      AddPrims(arg(0), arg(1), arg(2));
      return 0;
    case kTermPrim:
      TermPrim(arg(0));
      return 0;
    case kMargePrim:
      MargePrim(arg(0), arg(1));
      return 0;
    case kLinkSprt:
      gpu_ot_link_sprt(arg(0), arg(1));
      return 0;
    case kLinkTile:
      gpu_ot_link_tile(arg(0), arg(1));
      return 0;
    case kResetGraph:
      ResetGraph(sarg(0));
      return 0;
    case kPutDrawEnv:
      PutDrawEnv(arg(0));
      return 0;
    case kSetDrawEnv:
      SetDrawEnv(arg(0), arg(1));
      return 0;
    case kGetDrawEnv:
      GetDrawEnv(arg(0));
      return 0;
    case kPutDispEnv:
      PutDispEnv(arg(0));
      return 0;
    case kSetDispMask:
      SetDispMask(sarg(0));
      return 0;
    case kSetDefDrawEnv:
      SetDefDrawEnv(arg(0), sarg(1), sarg(2), sarg(3));
      return 0;
    case kSetDefDispEnv:
      SetDefDispEnv(arg(0), sarg(1), sarg(2), sarg(3));
      return 0;
    case kVSync:
      return static_cast<u32>(VSync(sarg(0)));
    case kVSyncCallback:
      VSyncCallback(arg(0));
      return 0;
    case kSetPrimitive:
      return set_primitive(arg(0), arg(1));
    case kSetSemiTrans:
      SetSemiTrans(arg(0), sarg(1));
      return 0;
    case kSetShadeTex:
      SetShadeTex(arg(0), sarg(1));
      return 0;
    case kSetDrawArea:
      SetDrawArea(arg(0), arg(1));
      return 0;
    case kSetDrawOffset:
      SetDrawOffset(arg(0), arg(1));
      return 0;
    case kSetDrawMode:
      SetDrawMode(arg(0), sarg(1), sarg(2), sarg(3), arg(4));
      return 0;
    case kSetDrawTPage:
      SetDrawTPage(arg(0), sarg(1), sarg(2), sarg(3));
      return 0;
    case kSetTexWindow:
      SetTexWindow(arg(0), arg(1));
      return 0;
    case kSetDrawMove:
      SetDrawMove(arg(0), arg(1), sarg(2), sarg(3));
      return 0;
    case kGetTw:
      return get_tw(arg(0));
    case kGetTPage:
      return GetTPage(sarg(0), sarg(1), sarg(2), sarg(3));
    case kGetClut:
      return GetClut(sarg(0), sarg(1));
    case kOpenTim:
      OpenTIM(arg(0));
      return 0;
    case kReadTim:
      return ReadTIM(arg(0));
    case kGetSin:
      // A negative result reaches the host as its 32-bit two's complement, -1 as 0xFFFFFFFF, so
      // the test has to read the returned word as signed.
      return static_cast<u32>(static_cast<s32>(gpu_get_sin(sarg(0))));
    case kGetCos:
      return static_cast<u32>(static_cast<s32>(gpu_get_cos(sarg(0))));
    case kRotationMatrix:
      gpu_build_rotation_matrix(arg(0), arg(1));
      return 0;
    case kDrawPanorama:
      gpu_draw_panorama(arg(0), arg(1), arg(2), arg(3), arg(4), sarg(5));
      return 0;
    case kFreePanorama:
      gpu_free_panorama(arg(0));
      return 0;
    case kUpdateScroll:
      gpu_update_texture_scroll(arg(0));
      return 0;
    case kFreeScroll:
      gpu_free_texture_scroll(arg(0));
      return 0;
    case kCreatePanorama:
      // The longest argument list here: thirteen words, from kArgs up to and including kArgs + 48.
      // The argument block must be at least that large.
      return qel_adapt_gpu_create_panorama(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6),
                                           arg(7), arg(8), arg(9), arg(10), arg(11), arg(12));
    case kInitScroll:
      qel_adapt_gpu_init_texture_scroll(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6),
                                        arg(7), arg(8));
      return 0;
    case kSwapBuffers:
      swap_buffers();
      return 0;
    case kSetExternalBlock:
      console_set_external_block(arg(0));
      return 0;
    case kConsoleOpen:
      console_open(sarg(0), sarg(1), sarg(2), sarg(3), sarg(4), arg(5), sarg(6), sarg(7), sarg(8),
                   sarg(9));
      return 0;
    case kLoadFontCluts:
      console_load_font_cluts(arg(0));
      return 0;
    case kSetColor:
      console_set_color(arg(0), arg(1));
      return 0;
    case kPlaceCursor:
      console_place_cursor_and_line_start(sarg(0), sarg(1));
      return 0;
    case kHomeCursor:
      console_home_cursor();
      return 0;
    case kDrawChar:
      console_draw_char(sarg(0));
      return 0;
    case kOutputChar:
      console_output_char(sarg(0));
      return 0;
    case kFlush:
      console_flush(arg(0));
      return 0;
    case kConsoleClose:
      console_close();
      return 0;
    case kPrintf:
      return static_cast<u32>(console_printf(arg(0), arg(1)));
    case kVprintf:
      return static_cast<u32>(console_vprintf(arg(0), arg(1)));
    case kInterrupt:
      qel_dispatch(arg(0), arg(1));
      return 0;
    case kStackUpload:
      // Only the low 16 bits of each size survive the cast, so 0x00010004 becomes 4.
      return stack_upload(static_cast<s16>(arg(0)), static_cast<s16>(arg(1)));
    case kStackList:
      return stack_list(arg(0));
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      return heap_alloc(arg(0), sarg(1));
  }
  // Reached only for an entry number with no case above. A routine that itself returns -1 yields
  // the same word, so this value alone does not prove that the entry is unknown.
  return 0xFFFFFFFF;
}

}  // namespace

// The one function the host calls. Its last three parameters are ignored: arguments come from the
// block at kArgs, since some routines take far more than three. The host must therefore write that
// block before the call.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  return run(entry);
}
