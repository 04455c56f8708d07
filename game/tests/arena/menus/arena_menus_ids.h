// What the arena menus test module and its host share: the entries, their argument words, the
// log the doubles write and the words the doubles read.
#pragma once

namespace arena_menus_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[8]
constexpr unsigned kLogCount = 0x80001000;
constexpr unsigned kLog = 0x80001004;  // records of 5 words: call, then four arguments
constexpr unsigned kLogRecords = 400;
constexpr unsigned kControllerKinds = 0x80002E00;  // s32[2], by port
constexpr unsigned kCaptionWidth = 0x80002E08;     // s32: what the caption renderer answers

enum Call : unsigned {
  kSound = 1,      // arena sound number
  kStopEffects,    // -
  kSetState,       // state
  kTutorialStart,  // -
  kLoadModel,      // side, model
  kDrawWheels,     // -
  kFirstPick,      // -
  kSecondPick,     // -
  kMergePads,      // -
  kRenderCaption,  // text, image, width, plane
};

enum Entry : unsigned {
  kHeapInit = 1,
  kHeapAlloc,  // size, policy
  kInstallFixedTables,
  kFindGlyph,     // character
  kMeasure,       // text
  kDrawChar,      // character
  kDrawLine,      // text
  kDrawCentered,  // text
  kDrawRight,     // text
  kMoveCursor,    // x, y
  kSetHighlight,  // on
  kSetBlue,       // on
  kSetScale,      // scale
  kDropQuads,
  kLayout,    // page
  kShowPage,  // index
  kUpdate,
  kApplyInput,   // page, port
  kDrawOverlay,  // ot
  kShowCaption,  // entry, line
  kHideCaptions,
  kOpenPause,  // kind
  kBlur,
  kFreeCopy,  // keep
  kResetBackground,
  kDispatch,     // code address, argument: through the menus' dispatcher
  kStepSetting,  // value, max, flags
  kLevelName,
  kBuildTimQuad,   // image, y, pair
  kBuildMirrored,  // image, x, y, pair
  kChargeMark,     // actor, mark
  kGaugeBar,       // ot, bar, length, side
  kLinkOverlayTpage,
  kPlaceLeft,   // point, vertex
  kPlacePoint,  // side, point, vertex
  kMoveInfo,    // actor
  kLoadImage,   // rect, data
  kStoreImage,  // rect, data
  kSync,
  kHeapQuiet,       // flag
  kBenchMenuFrame,  // ot: a menu frame's update and overlay
};

}  // namespace arena_menus_test
