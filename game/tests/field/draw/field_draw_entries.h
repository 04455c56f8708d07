// The field draw test module's entries and the cells its doubles use; shared by the module and
// the host-side tests. Every entry takes its arguments from the argument block.
#pragma once

namespace field_draw_test {

enum Entry : unsigned {
  kInitDigests = 1,
  kHeapInit,
  kStartField,  // the draw blocks as the field starts them, block 1 current
  kStep,        // one step of the interpreter: the handler of the opcode at the current pc
  kSwitchBlock,
  kSwapAndClear,
  kSetClipAreas,  // x, y, w, h
  kSetDisplayAreas,
  kPresentOverlay,
  kLinkOt,  // entry, table, n
  kFadeStage,
  kMenuDimmed,    // level
  kFadeInit,      // channel
  kFadeIn,        // frames
  kFadeOut,       // frames
  kFadeUpdate,    // ot
  kScreenCopyTo,  // x
  kPiecesInit,    // semi, rate
  kPiecesDraw,
  kPiecesSetShade,  // shade
  kPiecesShow,      // semi, rate
  kSetStpBits,      // x
  kConvert24,
  kReadChannel,
  kDarkenCorner,  // quad, corner, radius, shade cell
  kColumnSave,
  kColumnRestore,
  kColumnRelocate,          // policy
  kMoveRectAndSync,         // x, destination x
  kMoveOrClearRect,         // x, y, w, h, destination x, destination y, clear
  kPictureDraw,             // brightness
  kPointerSetBounds,        // right, top, bottom
  kPointerSetPosition,      // pointer, x
  kMarkerProjectAndLink,    // ot, marker, matrix, buffer
  kMarkerStanding,          // ot, marker, matrix, buffer
  kMatrixClearTranslation,  // m
  kMatrixCopy,              // destination, source
  kMatrixCopyRotation,      // destination, source
  kMatrixCopyTranslation,   // destination, source
  kMatrixSetIdentity,       // m
  kMatrixSetRotation,       // m, a, b, c, d, e
  kSetQuadUvs,              // quad, u0 .. v3
  kPanelPieceUv,            // piece, du, dv
  kSetGeometry,             // the field's screen offset (160, 112) and the plane
  kLoadRotation,            // matrix: loaded as the engine's rotation and translation
  kDrawTable,               // the table's entry to draw from: queued, then drawn out
  kSync,
  kLoadImage,    // rect, data: uploaded and waited for
  kDrawOverlay,  // the current block's overlay table drawn over its picture, as the frame end does
};

constexpr unsigned kArguments = 0x80042000;  // u32[10]
// What the doubles were called with: a count, then per call a tag and six arguments.
constexpr unsigned kCalls = 0x80040000;
constexpr unsigned kCallCapacity = 100;
constexpr unsigned kCallWords = 7;
enum CallTag : unsigned {
  kCallCpuMark = 1,
  kCallLoadTim,
  kCallSelectDirectory,
  kCallAlignedSize,
  kCallReadFile,
  kCallSyncAndVsync,
};
// The disc-busy test's answer and the aligned size the file table gives.
constexpr unsigned kDiscBusy = 0x80041800;
constexpr unsigned kFileSize = 0x80041804;
// What the debug console's output routine received: a count, then the characters.
constexpr unsigned kConsoleCount = 0x80041000;
constexpr unsigned kConsoleText = 0x80041004;
constexpr unsigned kConsoleCapacity = 0x700;

}  // namespace field_draw_test
