// The menu widget test module's entries and the places its doubles and fixtures use; shared by
// the module and the host-side tests. Every entry takes its arguments from the argument block.
#pragma once

namespace menu_widgets_test {

enum Entry : unsigned {
  kHeapInit = 1,
  kHeapAlloc,  // size
  kHeapFree,   // block
  kGpuStart,   // screen x, y, projection distance: environments and the flat view
  kLoadImage,  // rect, pixels
  kSync,
  kClearOt,     // the current draw buffer's table
  kDrawOt,      // the current draw buffer's table from entry 15
  kSwap,        // the next draw buffer and copy, as a frame does, with its table cleared
  kDrawScaled,  // sheet, cell, pairs, copy, x, y, scale
  // Panels and quads.
  kPanelOpen,    // index, x, y, width, height, grow, in_view, has_tab
  kPanelLayout,  // index, x, y, width, height, in_view, depth, has_tab
  kGrowOpening,
  kSetDimmed,        // index, dimmed
  kQuadInit,         // quad
  kQuadPlace,        // quad, x, y, u, v, width
  kQuadSetBlending,  // quad, mode
  kTintQuads,        // quads, tint, count, copy
  // Labels.
  kLabelInitQuads,    // label, image, row, mode
  kLabelPlace,        // count, labels, x_offsets, shown, index, row, mode
  kLabelRenderPairs,  // labels, ids, row, count
  kLabelRenderTable,  // count, labels, ids
  kRowLabelsHide,
  // Pointers.
  kHighlightPlace,   // row
  kListCursorAlloc,  // index
  kListCursorPlace,  // entry, top, layout, index
  kMarkersLayout,    // mode
  kMarkersHide,
  kScrollBarShow,  // x, y, height
  // Movers.
  kMoverStart,  // start x, start y, end x, end y, index
  kMoverStep,   // index
  // Drawing.
  kDrawProjectedQuad,  // verts, pair, buffer, depth
  kDrawPanel,          // index, has_tab
  kDrawPanels,
  kDrawLabelLayers,
  kDrawMarkers,
  kDrawStatusPanel,  // panel
  // The shared routines of the other screens.
  kAllocOrFree,  // block kind (0 card state .. 5 table directory), allocate
  kReadSheetEntries,
  kResetBufferIndex,
  kUploadLabelPalette,
  kSplitDigits,             // value
  kSetRectVerts,            // verts, x, y, width, height (the member change name)
  kShopSetRectVerts,        // the same under the item shop's name
  kQuadSetSemiTransparent,  // quad
  kPanelClose,              // index
  kDrawCommandLabels,
  kInitHighlightAndFade,
  kHighlightHide,
  kDrawFade,
  kPanelInit,           // index
  kDrawQuads,           // count, quads, copy
  kDrawProjectedQuads,  // count, verts, quads, copy
  kDrawHighlightSprite,
  kDrawListCursors,
  kDrawScrollBar,
  kListCursorFree,  // index
  kScrollBarHide,
  kLabelClearShown,  // count, shown
  // Whole frames.
  kSceneFrame,          // the frame's swap, view, growth and drawers in the frame's order
  kSceneShow,           // waits for the last frame, clears the screen and draws this frame's table
  kBenchLayoutAndDraw,  // lay out and draw the benchmark's widgets once
  kNothing,
};

constexpr unsigned kArguments = 0x80042000;  // u32[10]
// Test fixtures in memory the game data does not use.
constexpr unsigned kSheet = 0x80030000;       // the synthetic sprite sheet
constexpr unsigned kSheetImage = 0x80034000;  // its 4-bit page, 256 x 256 texels
constexpr unsigned kPalettes = 0x8003C000;    // u16[16] sheet, plane 0, plane 1
constexpr unsigned kTextTable = 0x8003D000;   // text entry n is the byte at +n
constexpr unsigned kRenders = 0x8003E000;     // a count, then per render: text, image, width, plane
constexpr unsigned kRenderCapacity = 64;
constexpr unsigned kRenderTexts = 0x8003E800;  // per render, the text's first four bytes
constexpr unsigned kFontBlock = 0x80040000;    // the slice kit's font, up to 8 KiB
constexpr unsigned kFontBlockBytes = 0x2000;

// The double text renderer: a word (characters up to its end, each a space or one the font
// draws) renders 8 pixels a character and shows them; any other text is a synthetic entry, renders
// 16 + 4 n pixels wide, n its first byte, and shows n in digits (an empty one nothing). The letters
// are the staged font's glyphs, each glyph pixel carrying its plane's bit, a letter every 8 pixels.
inline unsigned rendered_width(unsigned n) { return 16 + 4 * n; }

}  // namespace menu_widgets_test
