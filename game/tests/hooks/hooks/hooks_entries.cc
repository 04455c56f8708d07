// The hooks test module's entry: one case per hook, its arguments from the argument words.
#include "hooks/hooks.h"
#include "hooks_ids.h"
#include "runtime/types.h"
#include "system/system.h"

using namespace hooks_test;

namespace {

// Argument i is the word at kArgs + 4 * i, so argument 3 is at 0x80000E0C. The host writes the
// words before it calls the entry.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

// Glyphs drawn one after another along a row, as a window draws a line.
void draw_glyphs(u32 count, u32 first_code, u32 destination, s32 stride) {
  // Glyphs sit 6 bytes apart, the three halfwords of a wide one, and the position wraps after 16,
  // so a row uses 48 halfwords and the stride must be at least that. Code, place and plane all
  // depend on k alone.
  for (u32 k = 0; k < count; k++) {
    qel_original_text_draw_glyph(0, static_cast<s32>(first_code + k % 8),
                                 destination + 6 * (k % 16), stride, static_cast<s32>(k & 1));
  }
}

}  // namespace

// Only the entry number is taken from the parameters. Hooks without a result return 0, so the host
// can tell them from an unknown entry.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kTextLength:
      return static_cast<u32>(qel_text_length(arg(0)));
    case kLocaleLookup:
      return qel_locale_lookup(arg(0), sarg(1));
    case kLocalePlace:
      return qel_locale_place(arg(0), sarg(1), sarg(2), sarg(3));
    case kTranslate:
      return qel_translate(arg(0));
    case kLocaleMessage:
      return qel_locale_message(arg(0), arg(1));
    case kOriginalResourceEntry:
      return qel_original_text_get_resource_entry(arg(0), arg(1));
    case kResourceEntry:
      return text_get_resource_entry(arg(0), arg(1));
    case kOriginalRenderTextLine:
      return static_cast<u32>(
          qel_original_window_render_text_line(arg(0), arg(1), sarg(2), arg(3)));
    case kRenderTextLine:
      // The hooked function takes a 16-bit third argument, so the word is cut to its low half
      // here, while the original above gets all 32 bits.
      return static_cast<u32>(
          window_render_text_line(arg(0), arg(1), static_cast<s16>(arg(2)), arg(3)));
    case kSmallCell:
      return static_cast<u32>(qel_small_cell(arg(0), arg(1)));
    case kLetterRow:
      qel_locale_letter_row(arg(0), arg(1), sarg(2), arg(3), sarg(4));
      return 0;
    case kMenuWords:
      qel_locale_menu_words(arg(0));
      return 0;
    case kMenuLabels:
      qel_locale_menu_labels(arg(0));
      return 0;
    case kFontRows:
      return qel_font_rows(arg(0), arg(1), arg(2), arg(3));
    case kJapaneseGlyph:
      return qel_japanese_glyph(arg(0), arg(1), arg(2));
    case kGlyphWidth:
      return static_cast<u32>(qel_original_text_get_glyph_width(sarg(0), sarg(1)));
    case kDrawGlyph:
      qel_original_text_draw_glyph(sarg(0), sarg(1), arg(2), sarg(3), sarg(4));
      return 0;
    case kDrawGlyphs:
      draw_glyphs(arg(0), arg(1), arg(2), sarg(3));
      return 0;
    case kSetQuietFailures:
      return static_cast<u32>(heap_set_quiet_failures(sarg(0)));
    case kHeapAlloc:
      return heap_alloc(arg(0), sarg(1));
  }
  // An unknown entry ends here without touching memory; the empty-call benchmark uses entry 0 for
  // this.
  return 0xFFFFFFFF;
}
