// What the hooks test module and its host share: the module's entries, the argument words the
// host writes before a call, and the cells that steer the module's doubles.
#pragma once

namespace hooks_test {

// The entry's arguments, one word each.
constexpr unsigned kArgs = 0x80000E00;
// The test's window_reveal_text reports this many halfwords more than it drew.
constexpr unsigned kClaimedExtraWidth = 0x80000E40;
// Calls of mode_dispatch, and the last code.
constexpr unsigned kDispatchCount = 0x80000E44;
constexpr unsigned kDispatchCode = 0x80000E48;
// Where tests stage texts, resources and fonts: below the heap.
constexpr unsigned kStaging = 0x80010000;
constexpr unsigned kStagingEnd = 0x8006F000;

enum Entry : unsigned {
  kHeapInit = 1,
  kTextLength,
  kLocaleLookup,
  kLocalePlace,
  kTranslate,
  kLocaleMessage,
  kOriginalResourceEntry,
  kResourceEntry,
  kOriginalRenderTextLine,
  kRenderTextLine,
  kSmallCell,
  kLetterRow,
  kMenuWords,
  kMenuLabels,
  kFontRows,
  kJapaneseGlyph,
  kGlyphWidth,
  kDrawGlyph,
  kDrawGlyphs,  // a run of glyphs drawn side by side: count, first code
  kSetQuietFailures,
  kHeapAlloc,
};

}  // namespace hooks_test
