// The captionless card the About cards share, its body text and the "Version" row under a rule.
#include "frame.h"

#include "qel_toolkit/accessibility.h"
#include "qel_ui/cards/about_cards.h"
#include "qel_ui/widgets/icon.h"

namespace qel_ui::cards::about {

using namespace qel_toolkit;

namespace {

ElementPtr make_body_text(const std::string& words) {
  auto body = make_text(words);
  body->id = "body";
  TextStyle& text = body->text();
  text.font_size.set(kAboutBodySize);
  text.color.set(Color::argb(kAboutBodyColor));
  text.wrap.set(Wrap::WordWrap);
  text.vertical_alignment.set(VerticalAlignment::Top);
  // With no least width the text can shrink with the card and wrap, instead of holding the card as
  // wide as its words.
  body->min_width.set(0);
  body->vertical_stretch.set(0);
  Accessible& a = body->accessible();
  a.role.set(Role::Text);
  // Set once, not bound: the body never changes after the card is made, unlike the version value.
  a.label.set(words);
  return body;
}

}  // namespace

Card make_about_card(const char* id, const std::string& title, const std::string& body) {
  // The false leaves out the drawn caption; the title still goes to the card to be read.
  Card card = make_card(title, false);
  card.root->id = id;
  card.content->add(make_body_text(body));
  return card;
}

// Appends to the end of the content, so it has to be called after make_about_card() has put the
// body in.
void add_version_row(Card& card, std::function<std::string()> value) {
  card.content->add(widgets::make_divider());
  auto shown = make_text("");
  shown->id = "version-value";
  TextStyle& text = shown->text();
  // The getter is copied here and moved only into the label below. Moving it here would leave the
  // label bound to an empty function.
  text.text.bind(value);
  text.font_size.set(kAboutVersionSize);
  text.color.set(Color::argb(kAboutVersionColor));
  text.wrap.set(Wrap::NoWrap);
  text.vertical_alignment.set(VerticalAlignment::Center);
  Accessible& a = shown->accessible();
  a.role.set(Role::Text);
  a.label.bind(std::move(value));
  card.content->add(make_row("Version", shown).root);
}

}  // namespace qel_ui::cards::about
