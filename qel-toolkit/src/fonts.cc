// The fonts, embedded at build time from the system's font packages (the Japanese one as the
// subset the build makes of the panel's Japanese words).

#include "qel_toolkit/text.h"

// Copies the file at path into a read-only section between two global labels, name_begin and
// name_end. The path has to be a string literal, since it is joined to the assembler text around
// it. The closing .previous returns to the section in use before, so later output does not land
// among the fonts.
#define QEL_TOOLKIT_EMBED(name, path)              \
  asm(".section .rodata.qel_toolkit_fonts,\"a\"\n" \
      ".balign 16\n"                               \
      ".global " #name "_begin\n" #name            \
      "_begin:\n"                                  \
      ".incbin \"" path                            \
      "\"\n"                                       \
      ".global " #name "_end\n" #name              \
      "_end:\n"                                    \
      ".previous\n")

QEL_TOOLKIT_EMBED(qel_toolkit_font_inter, QEL_TOOLKIT_FONT_INTER);
QEL_TOOLKIT_EMBED(qel_toolkit_font_mono, QEL_TOOLKIT_FONT_MONO);
QEL_TOOLKIT_EMBED(qel_toolkit_font_japanese, QEL_TOOLKIT_FONT_JAPANESE);

extern "C" {
// C linkage keeps these names unmangled, so they match the assembler's labels.
extern const std::uint8_t qel_toolkit_font_inter_begin[], qel_toolkit_font_inter_end[];
extern const std::uint8_t qel_toolkit_font_mono_begin[], qel_toolkit_font_mono_end[];
extern const std::uint8_t qel_toolkit_font_japanese_begin[], qel_toolkit_font_japanese_end[];
}

namespace qel_toolkit {

// The length is the distance between the two labels, and the bytes live as long as the program's
// image.
std::span<const std::uint8_t> font_data(Face face) {
  switch (face) {
    case Face::Inter:
      return {qel_toolkit_font_inter_begin, qel_toolkit_font_inter_end};
    case Face::DejaVuSansMono:
      return {qel_toolkit_font_mono_begin, qel_toolkit_font_mono_end};
    case Face::Japanese:
      return {qel_toolkit_font_japanese_begin, qel_toolkit_font_japanese_end};
  }
  return {};
}

}  // namespace qel_toolkit
