// The member change widgets test module's entries (after the widget entries it builds on) and
// the places its doubles use; shared by the module and the host-side tests. Every entry takes
// its arguments from the widget suite's argument block.
#pragma once

namespace menu_member_change_test {

enum Entry : unsigned {
  kPanelOpen = 600,  // slot, x, y, width, height, keep_matrix
  kGrowOpening,
  kDrawPanels,
  kDrawPanelPart,  // part (0 corners, 1 scroll bar, 2 top, 3 bottom, 4 left, 5 right, 6 fill), slot
  kLabelInitQuads,    // label, slot, base, style
  kLabelRenderPairs,  // labels, ids
  kDrawListLabels,
  kDrawRowLabels,
  kNameImageRender,    // name, image
  kMarkerPlace,        // kind, index, marker
  kMemberChangeSound,  // effect
  kReadInput,
  kNameEntrySound,  // effect
  kCountCodes,      // codes
  kRenderName,      // text
  kDrawLabelLayers,
  kDrawNoticeLabels,
  kStartZoomIn,
  kViewUpdate,
  kAllocNameEntryBlock,  // allocate
  kSceneFrame,  // the swap, the view, the growth, the label layers, markers, status panels, panels
                // and fade
  kBenchOpenAndDraw,   // opens the benchmark's panel, grows it open and draws it with the labels
  kAllocStatusPanels,  // allocate
  kStatusPanelBuild,   // panel, member, row, x table, y table, row step
};

// The doubles' call log: a count, then per call a tag and three arguments.
constexpr unsigned kLog = 0x80044000;
constexpr unsigned kLogWords = 4;
constexpr unsigned kLogCapacity = 256;

// The pad doubles' script: the controller kind's answers of 0 before it answers 1 (each moves
// pad_vblank_count on by one, as time does), then the queued states, each a repeated and a
// pressed word.
constexpr unsigned kPadScript = 0x80046000;       // u32 absent, u32 count, u32 next
constexpr unsigned kPadStates = kPadScript + 12;  // per state u16 repeated, u16 pressed
constexpr unsigned kPadCapacity = 32;

enum Tag : unsigned {
  kTagSound = 1,  // effect word
  kTagSilence,
  kTagRestore,
  kTagClearQueue,
  kTagNoController,  // pad_vblank_count then
};

}  // namespace menu_member_change_test
