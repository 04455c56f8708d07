#pragma once

#include <cairo.h>

#include "qel_toolkit/element.h"

namespace qel_toolkit {

// Draws the element and its children with Cairo; the context's matrix maps logical pixels of
// the element's parent, and `scale` is the device scale (for masks made in device pixels).
void paint(Element& element, cairo_t* cr, float scale);

// A rounded rectangle path; the radius is kept within half the shorter side.
void rounded_rectangle(cairo_t* cr, double x, double y, double width, double height, double radius);

// A single-channel mask blurred by three box passes whose radii add up to `radius` pixels, so
// it spreads exactly that far. Stride is width bytes.
void box_blur(std::vector<std::uint8_t>& mask, int width, int height, int radius);

}  // namespace qel_toolkit
