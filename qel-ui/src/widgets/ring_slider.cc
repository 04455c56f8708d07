// The panel's slider with the accent ring it shows while focused and the focus marks are shown.
#include "qel_ui/widgets/ring_slider.h"

#include <algorithm>

namespace qel_ui::widgets {

using namespace qel_toolkit;

namespace {

// Made each time the ring's condition turns true; takes no input.
ElementPtr make_ring(Element* around) {
  auto ring = make_rectangle();
  ring->id = "ring";
  ring->x.set(-kRingOutsetX);
  ring->y.set(-kRingOutsetY);
  // The ring starts one outset to the left of the group it surrounds, so the outset counts twice
  // in the width, and likewise in the height. Both are bound, not set once, so the ring follows
  // the group when it is resized.
  ring->width.bind([around] { return std::optional(around->geometry().width + 2 * kRingOutsetX); });
  ring->height.bind(
      [around] { return std::optional(around->geometry().height + 2 * kRingOutsetY); });
  auto& style = ring->rectangle();
  style.border_radius.set(kRingRadius);
  style.border_width.set(kRingWidth);
  style.border_color.bind([accent = accent()] { return accent.get(); });
  return ring;
}

}  // namespace

RingSlider make_ring_slider(const PadFocus& pad) {
  RingSlider ring;
  ring.slider = make_slider();
  Slider& slider = ring.slider;
  slider.root->id = "slider";
  // These are handles onto the slider's own properties and callbacks, so what is set or read
  // through the result is the slider's state.
  ring.value = slider.value;
  ring.minimum = slider.minimum;
  ring.maximum = slider.maximum;
  ring.step = slider.step;
  ring.label = slider.label;
  ring.changed = slider.changed;
  ring.released = slider.released;
  // Takes the value from the minimum, so it does not start at a fixed number that could lie
  // outside the range.
  ring.value.bind([minimum = ring.minimum] { return minimum.get(); });

  ring.root = make_group();
  Element& root = *ring.root;
  root.id = "ring-slider";
  root.min_width.set(0);
  root.min_height.set(kRingSliderMinHeight);
  root.horizontal_stretch.set(1);
  root.vertical_stretch.set(0);
  auto box = make_horizontal_box();
  box->add(slider.root);
  root.add(box);
  // The slot becomes a child of root, so the ring's maker holds root by plain pointer; an owning
  // one would make root keep itself alive.
  ring.ring_slot = make_conditional(
      [focused = slider.has_focus, shown = pad.shown] { return focused.get() && shown.get(); },
      [around = &root] { return make_ring(around); });
  root.add(ring.ring_slot);
  return ring;
}

}  // namespace qel_ui::widgets
