#pragma once

// What the painter needs of the text engine: each embedded face as a Cairo font face.

#include <cairo.h>

#include "qel_toolkit/text.h"

namespace qel_toolkit {

// The face at the weight where it has a weight axis (else at its own); none where FreeType
// cannot read it.
cairo_font_face_t* cairo_face(Face face, int weight);

}  // namespace qel_toolkit
