// Shared by the graphics-library test module and its host: entry numbers and the test cells.
#pragma once

namespace gpulib_test {

// The entry's arguments, one word each, written by the host before a call.
constexpr unsigned kArgs = 0x80000E00;
constexpr unsigned kLogCount = 0x80001000;
constexpr unsigned kLog = 0x80001004;
constexpr unsigned kLogCapacity = 4096;

// Code addresses the test dispatch answers by logging.
constexpr unsigned kRecordingCallback = 0x80100000;  // () -> void
constexpr unsigned kRecordingOutput = 0x80100100;    // (character) -> void

// Log tags.
enum Tag : unsigned {
  kTagCallback = 0xCA110000,      // then the address
  kTagOutput = 0x0C000000,        // | character
  kTagUnpack = 0x0F000000,        // then the packed address, the policy, the block
  kTagPanorama = 0x0E000000,      // then the six arguments
  kTagReveal = 0x0D000000,        // then the three arguments
  kTagModeDispatch = 0x30DE0000,  // then the code
};

enum Entry : unsigned {
  kAddque2 = 1,
  kExeque,
  kSync,
  kDrawSyncCallback,
  kLoadImage,
  kStoreImage,
  kMoveImage,
  kClearImage,
  kDrawOTag,
  kDrawPrim,
  kClearOTagR,
  kAddPrim,
  kAddPrims,
  kTermPrim,
  kMargePrim,
  kLinkSprt,
  kLinkTile,
  kResetGraph,
  kPutDrawEnv,
  kSetDrawEnv,
  kGetDrawEnv,
  kPutDispEnv,
  kSetDispMask,
  kSetDefDrawEnv,
  kSetDefDispEnv,
  kVSync,
  kVSyncCallback,
  kSetPrimitive,  // which setter (0 SetLineF2 ... 9 SetTile), primitive
  kSetSemiTrans,
  kSetShadeTex,
  kSetDrawArea,
  kSetDrawOffset,
  kSetDrawMode,
  kSetDrawTPage,
  kSetTexWindow,
  kSetDrawMove,
  kGetTw,
  kGetTPage,
  kGetClut,
  kOpenTim,
  kReadTim,
  kGetSin,
  kGetCos,
  kRotationMatrix,
  kDrawPanorama,
  kFreePanorama,
  kUpdateScroll,
  kFreeScroll,
  kCreatePanorama,
  kInitScroll,
  kSwapBuffers,
  kSetExternalBlock,
  kConsoleOpen,
  kLoadFontCluts,
  kSetColor,
  kPlaceCursor,
  kHomeCursor,
  kDrawChar,
  kOutputChar,
  kFlush,
  kConsoleClose,
  kPrintf,
  kVprintf,
  kInterrupt,    // kind, argument: delivered as the host's interrupt export would
  kStackUpload,  // w, h: LoadImage from a buffer on the module's stack (words 1, 2, ...)
  kStackList,    // next: DrawOTag of a packet on the stack (GP0 words 0x11, 0x22) linking on
  kHeapInit,
  kHeapAlloc,
};

}  // namespace gpulib_test
