// Drawing only what changed: after each kind of change, the picture an update draws equals the
// one a full render of the same tree gives, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "paint.h"
#include "qel_toolkit/window.h"

namespace qel_toolkit {
namespace damage_test {
namespace {

constexpr float kScale = 1.5f;  // fractional device positions: masks and text land off the grid

// A small scene of every kind the painter draws, the parts a change reaches kept by name.
struct Scene {
  Window window;
  std::int64_t now = Clock::current().peek() + 1000;
  ElementPtr panel = make_rectangle(), badge = make_rectangle(), shadow = make_shadow();
  ElementPtr label = make_text("Sound and music"), icon = make_path("M6 9 L12 15 L18 9");
  ElementPtr faded = make_rectangle(), list = make_vertical_box(), view = make_flickable();
  ElementPtr rows = make_vertical_box(), popup = make_rectangle(), anchor = make_rectangle();
  // A translucent group over other drawing: kept as a layer while only its opacity changes.
  ElementPtr veil = make_rectangle(), veil_text = make_text("Quit?"), veil_mark = make_rectangle();
  // Straight on the window, outside the panel's rounded group; hidden until a test fades it in.
  ElementPtr cover = make_rectangle(), cover_text = make_text("Leave?");

  Scene() {
    window.resize(static_cast<std::uint32_t>(160 * kScale),
                  static_cast<std::uint32_t>(120 * kScale), kScale);
    panel->rectangle().background.set(Color::argb(0xF715171C));
    panel->rectangle().border_radius.set(6);
    panel->rectangle().clip.set(true);
    place(shadow, 10, 10, 40, 20);
    shadow->shadow().color.set(Color::argb(0x80000000));
    shadow->shadow().blur.set(4);
    shadow->shadow().offset_y.set(1);
    place(badge, 10, 10, 40, 20);
    badge->rectangle().background.set(Color::argb(0xFF60CDFF));
    badge->rectangle().border_radius.set(4);
    place(label, 56, 8, 90, 30);
    label->text().color.set(Color::argb(0xFFFFFFFF));
    label->text().wrap.set(Wrap::WordWrap);
    place(icon, 10, 40, 12, 12);
    icon->path().stroke.set(Brush{Color::argb(0xFFFFFFFF)});
    icon->path().stroke_width.set(1.7f);
    icon->path().line_cap.set(LineCap::Round);
    place(faded, 30, 40, 20, 12);
    faded->rectangle().background.set(Color::argb(0xFFE04040));
    faded->opacity.set(0.6f);
    place(view, 10, 60, 80, 40);
    view->add(rows);
    for (int i = 0; i < 5; ++i) {
      auto row = make_text("Row " + std::to_string(i));
      row->text().color.set(Color::argb(0xFFD0D0D0));
      row->preferred_height.set(16);
      rows->add(row);
    }
    place(list, 100, 60, 50, 50);
    list->box().spacing.set(2);
    for (int i = 0; i < 3; ++i) list->add(swatch(0xFF3060A0 + 0x101010u * i));
    place(anchor, 100, 40, 40, 10);
    popup->width.set(50);
    popup->height.set(30);
    popup->rectangle().background.set(Color::argb(0xFF202329));
    place(veil, 60, 30, 70, 50);
    veil->rectangle().background.set(Color::argb(0xB80A0B0E));
    veil->opacity.set(0.5f);
    place(veil_text, 6, 4, 60, 20);
    veil_text->text().color.set(Color::argb(0xFFFFFFFF));
    place(veil_mark, 8, 28, 30, 14);
    veil_mark->rectangle().background.set(Color::argb(0xFF60CDFF));
    veil_mark->rectangle().border_radius.set(3);
    veil->add(veil_text);
    veil->add(veil_mark);
    for (const ElementPtr& e : {shadow, badge, label, icon, faded, view, list, anchor, veil}) {
      panel->add(e);
    }
    window.root().add(panel);
    place(cover, 60, 64, 90, 50);
    cover->rectangle().background.set(Color::argb(0xB80A0B0E));
    cover->opacity.set(0);
    place(cover_text, 8, 6, 70, 20);
    cover_text->text().color.set(Color::argb(0xFFFFFFFF));
    cover->add(cover_text);
    window.root().add(cover);
  }

  static void place(const ElementPtr& e, float x, float y, float w, float h) {
    e->x.set(x), e->y.set(y), e->width.set(w), e->height.set(h);
  }
  static ElementPtr swatch(std::uint32_t argb) {
    auto e = make_rectangle();
    e->rectangle().background.set(Color::argb(argb));
    e->preferred_height.set(12);
    return e;
  }

  bool update(std::int64_t step = 16) {
    auto drawn = window.update(now += step);
    EXPECT_TRUE(drawn.has_value());
    return drawn.value_or(false);
  }
  // The picture drawn by the last update, then the whole window drawn again from scratch.
  std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> drawn_and_full() {
    std::vector<std::uint8_t> drawn = window.frame().rgba;
    EXPECT_TRUE(window.render().has_value());
    return {drawn, window.frame().rgba};
  }
};

std::size_t differing_bytes(const std::vector<std::uint8_t>& a,
                            const std::vector<std::uint8_t>& b) {
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) differing += a[i] != b[i];
  return differing;
}

struct Change {
  const char* name;
  std::function<void(Scene&)> apply;
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

class DamageTest : public ::testing::TestWithParam<Change> {};

TEST_P(DamageTest, AnUpdateDrawsThePictureAFullRenderGives) {
  Scene scene;
  ASSERT_TRUE(scene.update());
  GetParam().apply(scene);
  ASSERT_TRUE(scene.update()) << "the change asks for a redraw";
  const auto [drawn, full] = scene.drawn_and_full();
  ASSERT_EQ(drawn.size(), full.size());
  EXPECT_EQ(differing_bytes(drawn, full), 0u) << GetParam().name;
  // The next change starts from the full picture's records as well as from an update's.
  scene.badge->rectangle().background.set(Color::argb(0xFF40C070));
  ASSERT_TRUE(scene.update());
  const auto [again, again_full] = scene.drawn_and_full();
  EXPECT_EQ(again, again_full) << GetParam().name << ", then a colour";
}

const Change kChanges[] = {
    {"a colour", [](Scene& s) { s.badge->rectangle().background.set(Color::argb(0xFFFF8000)); }},
    {"a move", [](Scene& s) { s.badge->x.set(70), s.shadow->x.set(70); }},
    {"a hidden element", [](Scene& s) { s.label->visible.set(false); }},
    {"an opacity", [](Scene& s) { s.faded->opacity.set(0.2f); }},
    {"a longer text", [](Scene& s) { s.label->text().text.set("Sound, music and the voices"); }},
    {"a wider blur", [](Scene& s) { s.shadow->shadow().blur.set(9); }},
    {"a stroke colour",
     [](Scene& s) { s.icon->path().stroke.set(Brush{Color::argb(0xFF60CDFF)}); }},
    {"a removed child", [](Scene& s) { s.list->remove(1); }},
    {"an added child", [](Scene& s) { s.list->insert(0, Scene::swatch(0xFFFFFFFF)); }},
    {"a scrolled view", [](Scene& s) { s.view->flickable().offset_y.set(23); }},
    // Rows scrolled wholly out of view are left undrawn; they show again as they are now.
    {"a row changed out of view, scrolled back",
     [](Scene& s) {
       s.view->flickable().offset_y.set(40);
       s.update();
       s.view->flickable().offset_y.set(0);
       s.update();
       s.rows->children()[4]->text().text.set("Row four");
       s.rows->children()[4]->text().color.set(Color::argb(0xFF60CDFF));
       s.update();
       s.view->flickable().offset_y.set(40);
     }},
    // A row wholly out of view still holds, beyond itself, a hidden mark that lies in view.
    {"a hidden mark in view shown from a row out of view",
     [](Scene& s) {
       auto mark = make_rectangle();
       Scene::place(mark, 4, -60, 30, 8);
       mark->rectangle().background.set(Color::argb(0xFFFF8000));
       mark->visible.set(false);
       s.rows->children()[4]->add(mark);
       s.update();
       mark->visible.set(true);
     }},
    {"a row hidden and shown out of view, scrolled to",
     [](Scene& s) {
       s.rows->children()[4]->visible.set(false);
       s.update();
       s.rows->children()[4]->visible.set(true);
       s.update();
       s.view->flickable().offset_y.set(36);
     }},
    {"a clip turned off", [](Scene& s) { s.panel->rectangle().clip.set(false); }},
    {"a popup shown",
     [](Scene& s) {
       s.window.show_popup(s.popup, s.anchor, {0, 12});
     }},
    {"a popup closed",
     [](Scene& s) {
       const PopupHandle handle = s.window.show_popup(s.popup, s.anchor, {0, 12});
       s.update();
       s.window.close_popup(handle);
     }},
    {"a change under a translucent popup",
     [](Scene& s) {
       s.popup->rectangle().background.set(Color::argb(0x80202329));
       s.window.show_popup(s.popup, s.anchor, {0, 12});
       s.update();
       s.list->children()[1]->rectangle().background.set(Color::argb(0xFF00FF00));
     }},
    {"a change under a popup",
     [](Scene& s) {
       s.popup->rectangle().border_radius.set(5);
       s.window.show_popup(s.popup, s.anchor, {0, 12});
       s.update();
       s.list->children()[0]->rectangle().background.set(Color::argb(0xFFFFFFFF));
       s.list->children()[1]->rectangle().background.set(Color::argb(0xFF00FF00));
     }},
    {"a group fading frame by frame",
     [](Scene& s) {
       s.veil->opacity.animate({120, Easing::ease_out()});
       s.veil->opacity.set(1);
       for (int i = 0; i < 4; ++i) s.update();
     }},
    {"a change inside a fading group",
     [](Scene& s) {
       s.veil->opacity.animate({120, Easing::ease_out()});
       s.veil->opacity.set(0.9f);
       s.update();
       // Within the group's bounds, so that only what it holds tells the layer is stale.
       s.veil_mark->rectangle().background.set(Color::argb(0xFFFF8000));
     }},
    {"a fading group moved",
     [](Scene& s) {
       s.veil->opacity.animate({120, Easing::ease_out()});
       s.veil->opacity.set(0.9f);
       s.update();
       s.veil->x.set(20);
     }},
    {"a change under a fading group",
     [](Scene& s) {
       s.veil->opacity.set(0.3f);
       s.update();
       s.list->children()[0]->rectangle().background.set(Color::argb(0xFFFFFFFF));
     }},
    {"a fade half way",
     [](Scene& s) {
       s.badge->rectangle().background.animate({140, Easing::ease_out()});
       s.badge->rectangle().background.set(Color::argb(0xFF000000));
       s.update(70);
     }},
};

INSTANTIATE_TEST_SUITE_P(Changes, DamageTest, ::testing::ValuesIn(kChanges));

TEST(Damage, AChangeAfterItsWindowIsGoneAsksNothingOfIt) {
  auto rect = make_rectangle();
  {
    Window window;
    window.resize(20, 20, 1);
    window.root().add(rect);
    ASSERT_TRUE(window.update(Clock::current().peek() + 1000).has_value());
    window.root().clear();
  }
  rect->rectangle().background.set(Color::argb(0xFFFFFFFF));
  Window other;
  other.resize(20, 20, 1);
  other.root().add(rect);
  ASSERT_TRUE(other.update(Clock::current().peek() + 1000).has_value());
  EXPECT_EQ(other.frame().pixel(10, 10)[0], 255) << "a record of another window draws anew";
}

// A group fading in over the rest, frame by frame, while other things change or not: each frame
// an update draws equals a full render of a twin scene driven alike. The group starts at
// `start` (0: not drawn) and fades to 1 from frame `fade_from` on.
struct Fading {
  const char* name;
  ElementPtr Scene::*group;
  std::function<void(Scene&, int frame)> during;
  float start = 0;
  int fade_from = 1;
};

void PrintTo(const Fading& fading, std::ostream* out) { *out << fading.name; }

class FadeDamageTest : public ::testing::TestWithParam<Fading> {};

TEST_P(FadeDamageTest, EachFrameIsThePictureAFullRenderGives) {
  Scene updated, rendered;
  const Fading& fading = GetParam();
  for (Scene* s : {&updated, &rendered}) (s->*fading.group)->opacity.set(fading.start);
  ASSERT_TRUE(updated.update());
  ASSERT_TRUE(rendered.window.render().has_value());
  std::int64_t now = updated.now;
  for (int frame = 1; frame <= 12; ++frame) {
    now += 16;
    for (Scene* s : {&updated, &rendered}) {
      if (frame == fading.fade_from) {
        ElementPtr& group = s->*fading.group;
        group->opacity.animate({120, Easing::ease_out()});
        group->opacity.set(1);
      }
      fading.during(*s, frame);
    }
    ASSERT_TRUE(updated.window.update(now).has_value());
    rendered.window.advance(now);
    ASSERT_TRUE(rendered.window.render().has_value());
    const std::vector<std::uint8_t>& drawn = updated.window.frame().rgba;
    const std::vector<std::uint8_t>& full = rendered.window.frame().rgba;
    ASSERT_EQ(drawn.size(), full.size());
    EXPECT_EQ(differing_bytes(drawn, full), 0u) << fading.name << ", frame " << frame;
  }
}

// At the first frame, a rounded rectangle drawn right after `below` (in its parent), its top
// left at (x, y): even an opaque one leaves its corners' pixels partly covered.
std::function<void(Scene&, int)> over(ElementPtr Scene::*below, std::uint32_t argb, float x,
                                      float y) {
  return [=](Scene& s, int frame) {
    if (frame != 1) return;
    Element& element = *(s.*below);
    Element& parent = element.parent() ? *element.parent() : s.window.root();
    auto above = make_rectangle();
    Scene::place(above, x, y, 30, 24);
    above->rectangle().background.set(Color::argb(argb));
    above->rectangle().border_radius.set(4);
    const auto& children = parent.children();
    std::size_t at = 0;
    while (at < children.size() && children[at].get() != &element) ++at;
    parent.insert(at + 1, above);
  };
}

const Fading kFadings[] = {
    {"a cover alone", &Scene::cover, [](Scene&, int) {}},
    {"a change beneath a cover", &Scene::cover,
     [](Scene& s, int frame) {
       if (frame == 3) s.list->children()[0]->rectangle().background.set(Color::argb(0xFFFFFFFF));
     }},
    {"a change beside a cover", &Scene::cover,
     [](Scene& s, int frame) {
       if (frame == 2) s.badge->rectangle().background.set(Color::argb(0xFFFF8000));
     }},
    {"a change inside a cover", &Scene::cover,
     [](Scene& s, int frame) {
       if (frame == 4) s.cover_text->text().text.set("Leave now?");
     }},
    {"a cover hidden and shown", &Scene::cover,
     [](Scene& s, int frame) {
       if (frame == 3 || frame == 5) s.cover->visible.set(frame == 5);
     }},
    // The panel beneath reaches the change and the cover's place both: drawn again, it lies
    // over the window's old pixels there until the cover's first frame puts them back.
    {"a change beside a cover at its first frame", &Scene::cover,
     [](Scene& s, int frame) {
       if (frame == 1) s.badge->rectangle().background.set(Color::argb(0xFFFF8000));
     }},
    {"a veil in a rounded group", &Scene::veil, [](Scene&, int) {}},
    // Likewise inside the group, through a translucent child that spans the change and the
    // veil's place.
    {"a change beside a veil in a rounded group at its first frame", &Scene::veil,
     [](Scene& s, int frame) {
       if (frame == 1) {
         auto wash = make_rectangle();
         Scene::place(wash, 4, 4, 150, 100);
         wash->rectangle().background.set(Color::argb(0x4080C0FF));
         s.panel->insert(0, wash);
       }
       if (frame == 3) s.badge->rectangle().background.set(Color::argb(0xFFFF8000));
     },
     0, 3},
    {"a change beneath a veil in a rounded group", &Scene::veil,
     [](Scene& s, int frame) {
       if (frame == 3) s.list->children()[0]->rectangle().background.set(Color::argb(0xFFFFFFFF));
     }},
    {"the rounded group's colour under a veil", &Scene::veil,
     [](Scene& s, int frame) {
       if (frame == 4) s.panel->rectangle().background.set(Color::argb(0xF7301020));
     }},
    // Only partly beneath the still group: what it kept of its beneath is out of date.
    {"a change under a still cover before its fade", &Scene::cover,
     [](Scene& s, int frame) {
       if (frame == 2) s.list->children()[2]->rectangle().background.set(Color::argb(0xFFFFFFFF));
     },
     0.5f, 4},
    {"a veil in a rounded group beside a change in it", &Scene::veil,
     [](Scene& s, int frame) {
       if (frame == 2 || frame == 6) {
         s.badge->rectangle().background.set(Color::argb(0xFFFF8000 + frame));
       }
     }},
    // A rounded group of its own in the panel, partly beneath the veil, changing where the veil
    // is not while the veil fades; after the fade a subtree appears in it under the veil's place,
    // over a child the changes did not reach.
    {"a change in a rounded group beneath a veil, then a fade in it", &Scene::veil,
     [](Scene& s, int frame) {
       if (frame == 1) {
         auto tray = make_rectangle(), inner = make_rectangle(), left = make_rectangle();
         auto blink = make_rectangle();
         Scene::place(tray, 40, 66, 60, 40);
         tray->rectangle().background.set(Color::argb(0xFF303540));
         tray->rectangle().border_radius.set(7);
         tray->rectangle().clip.set(true);
         Scene::place(inner, 30, 2, 28, 20);
         inner->rectangle().background.set(Color::argb(0xC060CDFF));
         Scene::place(left, 2, 20, 12, 12);
         left->rectangle().background.set(Color::argb(0xFFE0E0E0));
         Scene::place(blink, 32, 3, 20, 10);
         blink->rectangle().background.set(Color::argb(0x80FF4080));
         blink->opacity.set(0);
         for (const ElementPtr& e : {inner, left, blink}) tray->add(e);
         s.panel->insert(s.panel->children().size() - 1, tray);
       }
       const ElementPtr& tray = s.panel->children()[s.panel->children().size() - 2];
       if (frame == 3 || frame == 5) {
         tray->children()[1]->rectangle().background.set(Color::argb(0xFF20A040 + frame));
       }
       if (frame == 10) {
         tray->children()[2]->opacity.animate({32, Easing::linear()});
         tray->children()[2]->opacity.set(1);
       }
     }},
    // Something drawn after a fading subtree, over its place or near it: the cover's place
    // holds that drawing too, which is no part of what lies beneath the cover.
    {"a translucent sibling over a cover", &Scene::cover, over(&Scene::cover, 0x8040C080, 40, 50),
     0, 3},
    {"an opaque sibling over a cover", &Scene::cover, over(&Scene::cover, 0xFF40C080, 40, 50), 0,
     3},
    {"a translucent sibling over a half shown cover", &Scene::cover,
     over(&Scene::cover, 0x8040C080, 40, 50), 0.5f, 3},
    // Apart from the cover's box, but within the pixels its bounds take in round its edges.
    {"a sibling touching a cover's edge", &Scene::cover, over(&Scene::cover, 0x8040C080, 150, 64),
     0, 3},
    {"a sibling apart from a cover", &Scene::cover, over(&Scene::cover, 0x8040C080, 4, 4), 0, 3},
    {"a translucent sibling over a veil in a rounded group", &Scene::veil,
     over(&Scene::veil, 0x8040C080, 100, 20), 0, 3},
    {"an opaque sibling over a veil in a rounded group", &Scene::veil,
     over(&Scene::veil, 0xFF40C080, 100, 20), 0, 3},
    {"a translucent sibling of the rounded group over a veil in it", &Scene::veil,
     over(&Scene::panel, 0x8040C080, 100, 20), 0, 3},
};

INSTANTIATE_TEST_SUITE_P(Fadings, FadeDamageTest, ::testing::ValuesIn(kFadings));

const Layer& kept_group(Element& group) {
  return std::static_pointer_cast<PaintRecord>(group.paint_record)->group;
}

// The device pixel at the middle of an element, and a mark put there in a group's kept pixels.
struct Mark {
  int x = 0, y = 0;
  explicit Mark(Element& element) {
    const Rect r = element.window_geometry();
    x = static_cast<int>((r.x + r.width / 2) * kScale);
    y = static_cast<int>((r.y + r.height / 2) * kScale);
  }
  void put(const Layer& kept) const {
    cairo_t* cr = cairo_create(kept.surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 1, 0, 1);
    cairo_rectangle(cr, x - 2, y - 2, 4, 4);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(kept.surface);
  }
  bool in(const Layer& kept) const {
    const unsigned char* data = cairo_image_surface_get_data(kept.surface);
    const int stride = cairo_image_surface_get_stride(kept.surface);
    std::uint32_t pixel;
    std::memcpy(&pixel, data + (y - kept.box.y0) * stride + (x - kept.box.x0) * 4, 4);
    return pixel == 0xFF00FF00;
  }
};

// A rounded clipping group keeps its children's pixels: a frame draws them anew only where it
// changed, and fills the window from them only there.
TEST(Damage, AChangeInARoundedGroupRedrawsOnlyItsDamage) {
  Scene updated, rendered;
  ASSERT_TRUE(updated.update());
  const Layer& kept = kept_group(*updated.panel);
  ASSERT_NE(kept.surface, nullptr);
  const Mark mark(*updated.label);
  mark.put(kept);
  const auto both = [&](const std::function<void(Scene&)>& change) {
    for (Scene* s : {&updated, &rendered}) change(*s);
    ASSERT_TRUE(updated.update());
    ASSERT_TRUE(rendered.window.render().has_value());
  };
  both([](Scene& s) { s.badge->rectangle().background.set(Color::argb(0xFFFF8000)); });
  EXPECT_EQ(differing_bytes(updated.window.frame().rgba, rendered.window.frame().rgba), 0u);
  EXPECT_TRUE(mark.in(kept_group(*updated.panel))) << "the label lies outside the damage";
  both([](Scene& s) { s.label->text().color.set(Color::argb(0xFFFFD080)); });
  EXPECT_EQ(differing_bytes(updated.window.frame().rgba, rendered.window.frame().rgba), 0u);
  EXPECT_FALSE(mark.in(kept_group(*updated.panel))) << "the label is drawn anew";
}

// What lies beneath a subtree appearing inside a rounded group is taken from the group's kept
// pixels, not drawn again: a mark put there shows through the fade.
TEST(Damage, AFadeInARoundedGroupPutsBackTheGroupsKeptPixels) {
  Scene scene;
  scene.veil->opacity.set(0);
  ASSERT_TRUE(scene.update());
  const Mark mark(*scene.veil_mark);
  mark.put(kept_group(*scene.panel));
  scene.veil->opacity.animate({120, Easing::ease_out()});
  scene.veil->opacity.set(1);
  ASSERT_TRUE(scene.update());
  const auto drawn = scene.window.frame().pixel(mark.x, mark.y);
  ASSERT_TRUE(scene.window.render().has_value());
  const auto full = scene.window.frame().pixel(mark.x, mark.y);
  EXPECT_GT(int(drawn[1]), int(full[1]) + 40)
      << "the green mark lies beneath the veil's first frame";
}

// A subtree's first fading frame in a rounded group puts back what lies beneath it from the
// group's kept pixels, unless something drawn after it in the group lay over its place: those
// pixels then hold that drawing too, and its place is drawn afresh. A mark put in the kept
// pixels under the subtree shows through the fade only where they were put back. From the next
// frame on, what the subtree keeps beneath it is put back.
struct FirstFade {
  const char* name;
  std::function<void(Scene&, int)> add_later;
  bool kept_backdrop;
};

void PrintTo(const FirstFade& fade, std::ostream* out) { *out << fade.name; }

class FirstFadeTest : public ::testing::TestWithParam<FirstFade> {};

TEST_P(FirstFadeTest, TheBackdropIsKeptOnlyWhereNothingLaterLayOverIt) {
  const FirstFade& fade = GetParam();
  Scene scene;
  scene.veil->opacity.set(0);
  fade.add_later(scene, 1);
  ASSERT_TRUE(scene.update());
  const Mark mark(*scene.veil);
  mark.put(kept_group(*scene.panel));
  scene.veil->opacity.animate({120, Easing::ease_out()});
  scene.veil->opacity.set(1);
  ASSERT_TRUE(scene.update());
  const auto drawn = scene.window.frame().pixel(mark.x, mark.y);
  ASSERT_TRUE(scene.window.render().has_value());
  const auto full = scene.window.frame().pixel(mark.x, mark.y);
  if (fade.kept_backdrop) {
    EXPECT_GT(int(drawn[1]), int(full[1]) + 40) << fade.name << ": the mark shows through";
  } else {
    EXPECT_EQ(drawn, full) << fade.name << ": drawn afresh";
  }
  // Either way the next frame puts back what it kept beneath the veil, a mark put there too.
  const Layer& beneath = std::static_pointer_cast<PaintRecord>(scene.veil->paint_record)->beneath;
  ASSERT_NE(beneath.surface, nullptr);
  mark.put(beneath);
  ASSERT_TRUE(scene.update());
  const auto next = scene.window.frame().pixel(mark.x, mark.y);
  ASSERT_TRUE(scene.window.render().has_value());
  EXPECT_GT(int(next[1]), int(scene.window.frame().pixel(mark.x, mark.y)[1]) + 40) << fade.name;
}

const FirstFade kFirstFades[] = {
    {"nothing over it", [](Scene&, int) {}, true},
    {"a sibling apart", over(&Scene::veil, 0x8040C080, 4, 4), true},
    {"a sibling over it", over(&Scene::veil, 0x8040C080, 100, 20), false},
    {"an opaque sibling over it", over(&Scene::veil, 0xFF40C080, 100, 20), false},
    // Drawn onto the window after the group: none of the group's kept pixels.
    {"the group's sibling over it", over(&Scene::panel, 0x8040C080, 100, 20), true},
};

INSTANTIATE_TEST_SUITE_P(Backdrops, FirstFadeTest, ::testing::ValuesIn(kFirstFades));

// The scrolled view's rows, some wholly out of view, changed or scrolled over the first frames;
// then the cover (outside the panel) fades in alone. Out of view nothing draws: while the cover
// fades the panel counts nothing as changed and keeps its group's pixels, a mark put there too.
struct ScrolledRows {
  const char* name;
  std::function<void(Scene&, int frame)> during;
  int changing_frames;
};

void PrintTo(const ScrolledRows& rows, std::ostream* out) { *out << rows.name; }

class ScrolledRowsTest : public ::testing::TestWithParam<ScrolledRows> {};

bool counts_as_changed(Element& element) {
  return std::static_pointer_cast<PaintRecord>(element.paint_record)->subtree_changed;
}

TEST_P(ScrolledRowsTest, RowsOutOfViewAreNoChangeAndEachFrameIsAFullRender) {
  const ScrolledRows& rows = GetParam();
  Scene updated, rendered;
  ASSERT_TRUE(updated.update());
  std::int64_t now = updated.now;
  const auto compare = [&](int frame) {
    ASSERT_TRUE(updated.window.update(now).has_value());
    rendered.window.advance(now);
    ASSERT_TRUE(rendered.window.render().has_value());
    EXPECT_EQ(differing_bytes(updated.window.frame().rgba, rendered.window.frame().rgba), 0u)
        << rows.name << ", frame " << frame;
  };
  int frame = 1;
  for (; frame <= rows.changing_frames; ++frame) {
    now += 16;
    for (Scene* s : {&updated, &rendered}) rows.during(*s, frame);
    compare(frame);
  }
  const cairo_surface_t* const kept = kept_group(*updated.panel).surface;
  ASSERT_NE(kept, nullptr);
  const Mark mark(*updated.label);
  mark.put(kept_group(*updated.panel));
  for (Scene* s : {&updated, &rendered}) {
    s->cover->opacity.animate({200, Easing::ease_out()});
    s->cover->opacity.set(1);
  }
  for (const int fade_end = frame + 6; frame < fade_end; ++frame) {
    now += 16;
    compare(frame);
    EXPECT_FALSE(counts_as_changed(*updated.panel)) << rows.name << ", frame " << frame;
    const Layer& now_kept = kept_group(*updated.panel);
    EXPECT_EQ(now_kept.surface, kept) << rows.name << ", frame " << frame;
    EXPECT_TRUE(now_kept.surface && mark.in(now_kept)) << rows.name << ", frame " << frame;
  }
}

// At offset 0 rows 3 and 4 lie below the view and row 2 is cut by its edge.
const ScrolledRows kScrolledRows[] = {
    {"rows out of view, nothing changed", [](Scene&, int) {}, 1},
    {"a row scrolled wholly into view", [](Scene& s, int) { s.view->flickable().offset_y.set(40); },
     1},
    {"a row changed out of view, then scrolled in",
     [](Scene& s, int frame) {
       Element& row = *s.rows->children()[4];
       if (frame == 1) {
         row.text().text.set("Row four");
         row.text().color.set(Color::argb(0xFF60CDFF));
       }
       if (frame == 3) s.view->flickable().offset_y.set(40);
     },
     3},
    {"a row scrolled to be cut by the edge",
     [](Scene& s, int) { s.view->flickable().offset_y.set(20); }, 1},
    // Moved on its own: nothing else damages where it comes to draw.
    {"a mark on a row out of view moved into view",
     [](Scene& s, int frame) {
       if (frame == 1) {
         auto mark = make_rectangle();
         Scene::place(mark, 4, 20, 30, 8);
         mark->rectangle().background.set(Color::argb(0xFFFF8000));
         s.rows->children()[4]->add(mark);
       }
       if (frame == 3) s.rows->children()[4]->children()[0]->y.set(-40);
     },
     3},
};

INSTANTIATE_TEST_SUITE_P(Views, ScrolledRowsTest, ::testing::ValuesIn(kScrolledRows));

// A binding that a drawing reads, bound to a number: the same look for every number above 0.
struct BoundLook {
  const char* name;
  std::function<Element&(Scene&)> element;
  std::function<void(Scene&, Property<int>)> bind;
};

void PrintTo(const BoundLook& look, std::ostream* out) { *out << look.name; }

class BindingDamageTest : public ::testing::TestWithParam<BoundLook> {};

// What a binding gives again (a navigation entry's colour while the selection moves elsewhere)
// draws nothing anew; what it gives differently draws the picture a full render gives.
TEST_P(BindingDamageTest, ABindingThatGivesWhatItGaveDrawsNothingAnew) {
  Scene scene;
  Property<int> number = 1;
  GetParam().bind(scene, number);
  ASSERT_TRUE(scene.update());
  const Mark mark(GetParam().element(scene));
  mark.put(kept_group(*scene.panel));
  number.set(2);
  scene.update();
  EXPECT_TRUE(mark.in(kept_group(*scene.panel))) << "drawn anew for the same look";
  number.set(0);
  ASSERT_TRUE(scene.update());
  EXPECT_FALSE(mark.in(kept_group(*scene.panel))) << "a new look is drawn";
  const auto [drawn, full] = scene.drawn_and_full();
  EXPECT_EQ(differing_bytes(drawn, full), 0u);
}

const BoundLook kBoundLooks[] = {
    {"a colour", [](Scene& s) -> Element& { return *s.badge; },
     [](Scene& s, Property<int> n) {
       s.badge->rectangle().background.bind(
           [n] { return Brush{Color::argb(n.get() > 0 ? 0xFF60CDFF : 0xFFFF8000)}; });
     }},
    {"an opacity", [](Scene& s) -> Element& { return *s.faded; },
     [](Scene& s, Property<int> n) {
       s.faded->opacity.bind([n] { return n.get() > 0 ? 0.6f : 0.2f; });
     }},
};

INSTANTIATE_TEST_SUITE_P(Looks, BindingDamageTest, ::testing::ValuesIn(kBoundLooks));

}  // namespace
}  // namespace damage_test
}  // namespace qel_toolkit

namespace qel_toolkit {
namespace damage_test {
namespace {

// The old places of a tree that a shrinking window drops lie partly outside the new picture.
TEST(Damage, AWindowThatShrinksDrawsOnlyInsideItself) {
  Window window;
  std::int64_t now = Clock::current().peek() + 1000;
  window.resize(150, 300, 1);
  auto tall = make_rectangle();
  tall->rectangle().background.set(Color::argb(0xFFFF0000));
  window.root().add(tall);
  ASSERT_TRUE(window.update(now += 16).has_value());
  window.root().clear();
  window.resize(390, 60, 1);
  auto wide = make_rectangle();
  wide->rectangle().background.set(Color::argb(0xFF0000FF));
  window.root().add(wide);
  ASSERT_TRUE(window.update(now += 16).has_value());
  ASSERT_EQ(window.frame().rgba.size(), std::size_t{390} * 60 * 4);
  EXPECT_EQ(window.frame().pixel(389, 59)[2], 255);
}

}  // namespace
}  // namespace damage_test
}  // namespace qel_toolkit

namespace qel_toolkit {
namespace damage_test {
namespace {

// A panel's frame, the first drawing on the cleared window: a rounded, bordered, translucent
// clipping rectangle with a card in it that reaches down over its bottom border, a strip near
// its top and a mark in its top left corner; a backdrop under the frame when asked for.
struct FrameScene {
  Window window;
  std::int64_t now = Clock::current().peek() + 1000;
  ElementPtr backdrop = make_rectangle(), frame = make_rectangle(), card = make_rectangle();
  ElementPtr label = make_text("Game controls"), strip = make_rectangle(), mark = make_rectangle();

  FrameScene(float scale, bool with_backdrop) {
    window.resize(static_cast<std::uint32_t>(200 * scale), static_cast<std::uint32_t>(150 * scale),
                  scale);
    Scene::place(backdrop, 0, 0, 200, 150);
    backdrop->rectangle().background.set(Color::argb(0x8040A060));
    backdrop->visible.set(with_backdrop);
    Scene::place(frame, 4, 4, 192, 142);
    RectangleStyle& look = frame->rectangle();
    look.background.set(Color::argb(0xF715171C));
    look.border_width.set(1);
    look.border_color.set(Color::argb(0x17FFFFFF));
    look.border_radius.set(14);
    look.clip.set(true);
    Scene::place(card, 16, 40, 160, 110);
    card->rectangle().background.set(Color::argb(0x08FFFFFF));
    card->rectangle().border_width.set(1);
    card->rectangle().border_color.set(Color::argb(0x17FFFFFF));
    card->rectangle().border_radius.set(10);
    Scene::place(label, 12, 10, 130, 20);
    label->text().color.set(Color::argb(0xEBFFFFFF));
    card->add(label);
    Scene::place(strip, 20, 12, 90, 18);
    strip->rectangle().background.set(Color::argb(0x2060CDFF));
    strip->rectangle().border_radius.set(6);
    Scene::place(mark, 1, 1, 8, 8);
    mark->rectangle().background.set(Color::argb(0x80FFFFFF));
    for (const ElementPtr& e : {card, strip, mark}) frame->add(e);
    window.root().add(backdrop);
    window.root().add(frame);
  }
  bool update() {
    auto drawn = window.update(now += 16);
    EXPECT_TRUE(drawn.has_value());
    return drawn.value_or(false);
  }
};

struct FrameChange {
  const char* name;
  std::function<void(FrameScene&)> apply;
};

const FrameChange kFrameChanges[] = {
    {"a text inside", [](FrameScene& s) { s.label->text().text.set("Shortcuts and keys"); }},
    {"a card down over the bottom border",
     [](FrameScene& s) { s.card->rectangle().background.set(Color::argb(0x30FFFFFF)); }},
    {"a strip near the top", [](FrameScene& s) { s.strip->x.set(60); }},
    {"a mark in a corner",
     [](FrameScene& s) { s.mark->rectangle().background.set(Color::argb(0xFFFF8000)); }},
    {"the frame's own colour",
     [](FrameScene& s) { s.frame->rectangle().background.set(Color::argb(0xF7301020)); }},
    {"a card moved into the corner", [](FrameScene& s) { s.card->x.set(0), s.card->y.set(0); }},
};

struct FrameCase {
  FrameChange change;
  float scale;
  bool backdrop;
};

void PrintTo(const FrameCase& c, std::ostream* out) {
  *out << c.change.name << " at scale " << c.scale << (c.backdrop ? " over a backdrop" : "");
}

class FrameDamageTest : public ::testing::TestWithParam<FrameCase> {};

// Where the frame's inner shape covers whole pixels away from its corners an update writes its
// children's group over its colour in one pass; elsewhere, off the pixel grid, or over earlier
// drawing it draws as a full render does. Either way the pictures are the same.
TEST_P(FrameDamageTest, AnUpdateDrawsThePictureAFullRenderGives) {
  const FrameCase& c = GetParam();
  FrameScene scene(c.scale, c.backdrop);
  ASSERT_TRUE(scene.update());
  // Drawn again over its own picture: the first frame's drawing on a picture never drawn on
  // rounds otherwise, and parts the update leaves would keep that.
  ASSERT_TRUE(scene.window.render().has_value());
  c.change.apply(scene);
  ASSERT_TRUE(scene.update());
  const std::vector<std::uint8_t> drawn = scene.window.frame().rgba;
  ASSERT_TRUE(scene.window.render().has_value());
  const std::vector<std::uint8_t>& full = scene.window.frame().rgba;
  ASSERT_EQ(drawn.size(), full.size());
  EXPECT_EQ(differing_bytes(drawn, full), 0u);
}

std::vector<FrameCase> frame_cases() {
  std::vector<FrameCase> cases;
  for (const FrameChange& change : kFrameChanges) {
    for (float scale : {1.0f, 2.0f, 1.5f}) {
      for (bool backdrop : {false, true}) cases.push_back({change, scale, backdrop});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameDamageTest, ::testing::ValuesIn(frame_cases()));

// The panel frame's pixels go to the window's frame as they are written: the frame must hold
// what the window drew, also where something drawn after the panel covers them. A popup that
// draws nothing has the window copy every pixel itself, which gives the reference.
TEST(Damage, TheFrameHoldsWhatTheWindowDrew) {
  for (bool covered : {false, true}) {
    for (float scale : {1.0f, 2.0f, 1.5f}) {
      SCOPED_TRACE(covered ? "covered after the panel" : "nothing after the panel");
      SCOPED_TRACE(scale);
      FrameScene direct(scale, false), copied(scale, false);
      for (FrameScene* scene : {&direct, &copied}) {
        if (!covered) continue;
        auto cover = make_rectangle();
        Scene::place(cover, 40, 44, 80, 30);
        cover->rectangle().background.set(Color::argb(0x6040A0FF));
        scene->window.root().add(cover);
      }
      auto nothing = make_group();
      nothing->width.set(0);
      nothing->height.set(0);
      copied.window.show_popup(nothing, nullptr, {0, 0});
      for (FrameScene* scene : {&direct, &copied}) {
        ASSERT_TRUE(scene->update());
        ASSERT_TRUE(scene->window.render().has_value());
      }
      EXPECT_EQ(differing_bytes(direct.window.frame().rgba, copied.window.frame().rgba), 0u)
          << "a full render";
      for (FrameScene* scene : {&direct, &copied}) {
        // Away from the frame's corners: its pixels are written whole from its group.
        scene->label->text().text.set("Shortcuts and keys");
        scene->strip->rectangle().background.set(Color::argb(0x60E0A040));
        ASSERT_TRUE(scene->update());
      }
      EXPECT_EQ(differing_bytes(direct.window.frame().rgba, copied.window.frame().rgba), 0u)
          << "an update";
    }
  }
}

// A card's fill is stored where its group holds nothing yet; what was drawn under it before,
// in the same frame, still shows through it, in a full render and in an update alike.
TEST(Damage, WhatLiesUnderACardShowsThroughIt) {
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    FrameScene scene(scale, false);
    auto under = make_rectangle(), card = make_rectangle();
    Scene::place(under, 40, 80, 30, 20);
    under->rectangle().background.set(Color::argb(0xFFC04020));
    Scene::place(card, 20, 60, 150, 60);  // wholly inside the frame
    RectangleStyle& look = card->rectangle();
    look.background.set(Color::argb(0x08FFFFFF));
    look.border_width.set(1);
    look.border_color.set(Color::argb(0x17FFFFFF));
    look.border_radius.set(10);
    scene.frame->insert(0, under);
    scene.frame->add(card);
    const auto through = [&] {
      const auto at = [&](float x, float y) {
        return scene.window.frame().pixel(std::uint32_t((4 + x) * scale),
                                          std::uint32_t((4 + y) * scale));
      };
      return at(55, 90) != at(120, 90);  // over the rectangle, and beside it
    };
    ASSERT_TRUE(scene.update());
    // The card's shape seen, then given masks.
    for (int time = 0; time < 2; ++time) ASSERT_TRUE(scene.window.render().has_value());
    EXPECT_TRUE(through()) << "a full render";
    look.background.set(Color::argb(0x30FFFFFF));
    ASSERT_TRUE(scene.update());
    EXPECT_TRUE(through()) << "an update";
  }
}

// A text's change redraws where its glyphs put ink, not a font size all round its lines: a mark
// in the frame's kept pixels half that far left of the label's first glyph stays.
TEST(Damage, ATextRedrawsOnlyWhereItsGlyphsReach) {
  FrameScene scene(2, false);
  ASSERT_TRUE(scene.update());
  const Rect label = scene.label->window_geometry();
  const float font_size = scene.label->text().font_size.peek();
  Mark mark(*scene.label);
  mark.x = static_cast<int>((label.x - font_size / 2) * 2);
  mark.y = static_cast<int>((label.y + label.height / 2) * 2);
  const Layer& kept = kept_group(*scene.frame);
  ASSERT_NE(kept.surface, nullptr);
  mark.put(kept);
  scene.label->text().color.set(Color::argb(0xFFFFD080));
  ASSERT_TRUE(scene.update());
  EXPECT_TRUE(mark.in(kept_group(*scene.frame))) << "left of the glyphs lies outside the damage";
  // The label itself is drawn anew.
  Mark at_label = mark;
  at_label.x = static_cast<int>((label.x + 2) * 2);
  at_label.put(kept_group(*scene.frame));
  scene.label->text().text.set("Game controls and keys");
  ASSERT_TRUE(scene.update());
  EXPECT_FALSE(at_label.in(kept_group(*scene.frame))) << "the label's place is drawn anew";
}

// A panel's rounded group of children drawn from a seed: opaque cards, whose fills are stored,
// translucent ones, squares and icons drawn by Cairo, text, a faded subtree composited as a
// layer, a clipping card keeping a group of its own, a card over its shadow. Between frames
// about half of them move, change colour or hide, so that the group's kept pixels are redrawn
// in part over earlier drawing.
struct GroupOfPieces {
  enum class Kind { OpaqueCard, TranslucentCard, Square, Label, Icon, Faded, InnerGroup, Shadowed };
  struct Look {
    float x = 0, y = 0, width = 0, height = 0;
    std::uint32_t colour = 0;
    bool shown = true;
  };
  struct Piece {
    Kind kind;
    ElementPtr main, child, shadow;
  };
  Window window;
  std::int64_t now = Clock::current().peek() + 1000;
  ElementPtr panel = make_rectangle();
  std::vector<Piece> pieces;

  GroupOfPieces(float scale, const std::vector<Kind>& kinds) {
    window.resize(static_cast<std::uint32_t>(160 * scale), static_cast<std::uint32_t>(120 * scale),
                  scale);
    Scene::place(panel, 4, 4, 152, 112);
    RectangleStyle& look = panel->rectangle();
    look.background.set(Color::argb(0xF715171C));
    look.border_width.set(1);
    look.border_color.set(Color::argb(0x17FFFFFF));
    look.border_radius.set(10);
    look.clip.set(true);
    for (Kind kind : kinds) {
      Piece piece{kind,
                  kind == Kind::Label  ? make_text("Sound")
                  : kind == Kind::Icon ? make_path("M6 9 L12 15 L18 9")
                                       : make_rectangle(),
                  nullptr, nullptr};
      if (kind == Kind::Shadowed) {
        piece.shadow = make_shadow();
        piece.shadow->shadow().color.set(Color::argb(0x80000000));
        piece.shadow->shadow().blur.set(4);
        panel->add(piece.shadow);
      }
      if (kind != Kind::Label && kind != Kind::Icon && kind != Kind::Square) {
        piece.child = kind == Kind::InnerGroup ? make_rectangle() : make_text("Card");
        piece.main->add(piece.child);
      }
      panel->add(piece.main);
      pieces.push_back(std::move(piece));
    }
  }
  // Puts the looks on the pieces, one each.
  void show(const std::vector<Look>& looks) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      Piece& p = pieces[i];
      const Look& l = looks[i];
      // A square on whole device pixels at any of the scales: an update cutting through its
      // partly covered edge pixels blends them otherwise than a full render.
      const auto even = [&](float v) { return p.kind == Kind::Square ? 2 * std::floor(v / 2) : v; };
      for (const ElementPtr& e : {p.main, p.shadow}) {
        if (!e) continue;
        Scene::place(e, even(l.x), even(l.y), even(l.width), even(l.height));
        e->visible.set(l.shown);
      }
      const Color opaque = Color::argb(l.colour | 0xFF000000u);
      const Color translucent = Color::argb((l.colour & 0x00FFFFFFu) | 0x30000000u);
      switch (p.kind) {
        case Kind::OpaqueCard:
        case Kind::Shadowed:
        case Kind::InnerGroup:
        case Kind::Faded:
          // A clipping card without a fill of its own at times: only its group goes on.
          p.main->rectangle().background.set(p.kind == Kind::InnerGroup && (l.colour & 1) ? Color{}
                                                                                          : opaque);
          p.main->rectangle().border_radius.set(p.kind == Kind::Faded ? 3 : 6);
          p.main->rectangle().clip.set(p.kind == Kind::InnerGroup);
          p.main->opacity.set(p.kind == Kind::Faded ? 0.6f : 1.0f);
          break;
        case Kind::TranslucentCard:
          p.main->rectangle().background.set(translucent);
          p.main->rectangle().border_width.set(1);
          p.main->rectangle().border_color.set(Color::argb(0x17FFFFFF));
          p.main->rectangle().border_radius.set(8);
          break;
        case Kind::Square:
          p.main->rectangle().background.set(opaque);
          break;
        case Kind::Label:
          p.main->text().color.set(opaque);
          break;
        case Kind::Icon:
          p.main->path().stroke.set(Brush{opaque});
          p.main->path().stroke_width.set(1.7f);
          break;
      }
      if (p.kind == Kind::InnerGroup) {
        // Reaching past the card's top corners, which its rounded clip cuts.
        Scene::place(p.child, -4, -4, l.width + 8, l.height / 2 + 4);
        p.child->rectangle().background.set(translucent);
      } else if (p.child) {
        Scene::place(p.child, 6, 3, l.width - 12, 14);
        p.child->text().color.set(Color::argb(0xEBFFFFFF));
      }
    }
  }
  bool update() {
    auto drawn = window.update(now += 16);
    EXPECT_TRUE(drawn.has_value());
    return drawn.value_or(false);
  }
};

// Six cells of the panel, apart from each other and from the panel's border and corners: a
// path filled through damage cut into its edge rasterises otherwise than whole, so a piece's
// damage must hold it and reach no other.
struct Cell {
  float left, top;
  static constexpr int kWidth = 56, kHeight = 36, kApart = 6;
  explicit Cell(std::size_t i) : left(22 + 60 * float(i % 2)), top(6 + 36 * float(i / 2 % 3)) {}
  float right() const { return left + kWidth - kApart; }
  float bottom() const { return top + kHeight - kApart; }
};

GroupOfPieces::Look random_look(std::mt19937& random, std::size_t i) {
  const Cell cell(i);
  GroupOfPieces::Look look;
  const int width = 20 + int(random() % (Cell::kWidth - 2 * Cell::kApart - 20 + 1));
  const int height = 14 + int(random() % (Cell::kHeight - 2 * Cell::kApart - 14 + 1));
  look.x =
      cell.left + Cell::kApart + float(random() % (Cell::kWidth - 2 * Cell::kApart - width + 1));
  look.y =
      cell.top + Cell::kApart + float(random() % (Cell::kHeight - 2 * Cell::kApart - height + 1));
  look.width = float(width);
  look.height = float(height);
  look.colour = std::uint32_t(random());
  look.shown = random() % 6 != 0;
  return look;
}

// A new colour, shown or hidden, or grown or shrunk from its corner: the old and new places
// nest, so that their damage is one box.
GroupOfPieces::Look changed_look(std::mt19937& random, GroupOfPieces::Look look, std::size_t i) {
  const Cell cell(i);
  const auto between = [&](float low, float high) {
    return low + float(random() % (unsigned(high - low) + 1));
  };
  switch (random() % 4) {
    case 0:
      look.colour = std::uint32_t(random());
      break;
    case 1:
      look.shown = !look.shown;
      break;
    case 2:
      look.width = between(look.width, cell.right() - look.x);
      look.height = between(look.height, cell.bottom() - look.y);
      break;
    default:
      look.width = between(20, look.width);
      look.height = between(14, look.height);
      break;
  }
  return look;
}

struct PiecesCase {
  unsigned seed;
  float scale;
};

void PrintTo(const PiecesCase& c, std::ostream* out) {
  *out << "seed " << c.seed << " at scale " << c.scale;
}

class KeptGroupPiecesTest : public ::testing::TestWithParam<PiecesCase> {};

// Frame after frame, the group kept and redrawn only in part gives the picture the same tree
// gives drawn afresh into a new window (over a first frame of its own, as the window is drawn
// on at every later frame).
TEST_P(KeptGroupPiecesTest, APartRedrawnOverOldPixelsIsThePictureOfTheTreeDrawnAfresh) {
  const PiecesCase& c = GetParam();
  std::mt19937 random(c.seed);
  using Kind = GroupOfPieces::Kind;
  std::vector<Kind> kinds;
  for (int i = 0; i < 6; ++i) kinds.push_back(Kind(random() % 8));
  std::vector<GroupOfPieces::Look> looks;
  for (std::size_t i = 0; i < kinds.size(); ++i) looks.push_back(random_look(random, i));
  GroupOfPieces updated(c.scale, kinds);
  updated.show(looks);
  updated.window.root().add(updated.panel);
  ASSERT_TRUE(updated.update());
  const cairo_surface_t* const kept = kept_group(*updated.panel).surface;
  ASSERT_NE(kept, nullptr);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    // One or two change: the damage stays in as many pieces.
    for (int change = 0, count = 1 + int(random() % 2); change < count; ++change) {
      const std::size_t i = random() % looks.size();
      looks[i] = changed_look(random, looks[i], i);
    }
    updated.show(looks);
    updated.update();  // nothing to draw when the change was to a hidden piece's colour
    EXPECT_EQ(kept_group(*updated.panel).surface, kept) << "the group is kept";
    GroupOfPieces fresh(c.scale, kinds);
    fresh.show(looks);
    auto first = make_rectangle();
    Scene::place(first, 40, 40, 30, 30);
    first->rectangle().background.set(Color::argb(0xFF808080));
    fresh.window.root().add(first);
    ASSERT_TRUE(fresh.update());
    first->visible.set(false);
    fresh.window.root().add(fresh.panel);
    ASSERT_TRUE(fresh.update());
    EXPECT_EQ(differing_bytes(updated.window.frame().rgba, fresh.window.frame().rgba), 0u);
  }
}

// What composites whole onto the panel's group where it still owes its clear: a clipping card
// with no fill of its own puts on only its group; a faded card the damage cuts puts on its
// layer there, with nothing copied from beneath it. The pixels are cleared first, on the pixel
// grid and off it.
TEST(KeptGroupPieces, WhatCompositesWholeGoesOnOverClearedPixels) {
  using Kind = GroupOfPieces::Kind;
  struct Case {
    const char* name;
    std::vector<Kind> kinds;
    std::vector<GroupOfPieces::Look> looks;
    std::size_t changed;
  };
  const Case cases[] = {
      {"a clipping card without a fill",
       {Kind::InnerGroup, Kind::OpaqueCard},
       {{30, 20, 40, 24, 0xFF4080C1u, true}, {90, 60, 40, 20, 0xFF20A060u, true}},
       0},
      {"a faded card under a changed one",
       {Kind::Faded, Kind::OpaqueCard},
       {{30, 20, 40, 24, 0xFF4080C0u, true}, {50, 30, 40, 24, 0xFF20A060u, true}},
       1},
  };
  for (const Case& c : cases)
    for (float scale : {2.0f, 1.5f}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(scale);
      std::vector<GroupOfPieces::Look> looks = c.looks;
      GroupOfPieces updated(scale, c.kinds);
      updated.show(looks);
      updated.window.root().add(updated.panel);
      ASSERT_TRUE(updated.update());
      looks[c.changed].colour ^= 0x00C0C0C0u;  // the low bit kept: still without a fill
      updated.show(looks);
      ASSERT_TRUE(updated.update());
      GroupOfPieces fresh(scale, c.kinds);
      fresh.show(looks);
      auto first = make_rectangle();
      Scene::place(first, 40, 40, 30, 30);
      first->rectangle().background.set(Color::argb(0xFF808080));
      fresh.window.root().add(first);
      ASSERT_TRUE(fresh.update());
      first->visible.set(false);
      fresh.window.root().add(fresh.panel);
      ASSERT_TRUE(fresh.update());
      EXPECT_EQ(differing_bytes(updated.window.frame().rgba, fresh.window.frame().rgba), 0u);
    }
}

std::vector<PiecesCase> pieces_cases() {
  std::vector<PiecesCase> cases;
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    for (float scale : {2.0f, 1.0f, 1.5f}) cases.push_back({seed, scale});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeptGroupPiecesTest, ::testing::ValuesIn(pieces_cases()));

}  // namespace
}  // namespace damage_test
}  // namespace qel_toolkit
