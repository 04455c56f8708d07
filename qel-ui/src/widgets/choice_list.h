#pragma once

// The list a Choice opens: made afresh for each opening, holding its Choice only weakly.

#include <functional>
#include <memory>
#include <string>

#include "qel_toolkit/controls.h"
#include "qel_toolkit/element.h"
#include "qel_ui/panel_globals.h"

namespace qel_ui::widgets {

// What the list uses of the Choice that opened it.
struct ChoiceDoor {
  qel_toolkit::Property<qel_toolkit::ModelPtr<std::string>> options;
  qel_toolkit::Property<int> current_index;
  qel_toolkit::Property<bool> expanded;
  qel_toolkit::Element* field = nullptr;  // its width is the list's
  std::function<void(int)> pick;
  std::function<void()> close;
};

struct ChoiceList {
  qel_toolkit::ElementPtr root;   // id "popup"
  qel_toolkit::ElementPtr focus;  // the key receiver, id "popup-focus"
  qel_toolkit::ScrollView view;
};
// The options and the index are read through the handles given now; the rest through the
// door while its Choice lives (without it the four list keys are still taken, to no effect).
ChoiceList make_choice_list(const std::shared_ptr<const ChoiceDoor>& choice, const PadFocus& pad);

}  // namespace qel_ui::widgets
