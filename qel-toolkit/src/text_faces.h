#pragma once

// What the painter needs of the text engine: each embedded face as a Cairo font face.

#include <cairo.h>

#include "qel_toolkit/text.h"

namespace qel_toolkit {

cairo_font_face_t* cairo_face(Face face);
// Whether the face has a weight axis that follows the requested weight.
bool face_is_variable(Face face);

}  // namespace qel_toolkit
