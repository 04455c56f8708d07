// The Achievements section's cards: the account card in each sign-in state, the game's
// achievements line and the note where the host offers none.
#include <memory>
#include <vector>

#include "qel_achievements/service.h"
#include "qel_toolkit/accessibility.h"
#include "qel_toolkit/controls.h"
#include "qel_ui/cards/achievements_cards.h"
#include "qel_ui/cards/card.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using panel::SettingsPanel;

namespace {

constexpr float kMinButton = 32;
// The values of the panel's ra_account. Any other number matches none of the account card's state
// rows, leaving only the caption and a possible error line.
constexpr int kSignedOut = 0, kSigningIn = 1, kSignedIn = 2;

// A left-aligned text read as what it shows.
ElementPtr text_line(std::function<std::string()> shown, float size, std::uint32_t color, Wrap wrap,
                     const char* id) {
  auto text = make_text("");
  text->id = id;
  // A copy, because the same getter is moved into the accessible label below; text and label then
  // always come from one source.
  text->text().text.bind(shown);
  text->text().font_size.set(size);
  text->text().color.set(Color::argb(color));
  text->text().wrap.set(wrap);
  text->min_width.set(0);
  text->accessible().role.set(Role::Text);
  text->accessible().label.bind(std::move(shown));
  return text;
}

ElementPtr fixed_text(std::string shown, float size, std::uint32_t color, const char* id) {
  // The lambda owns its copy of the string, so the caller's argument need not outlive the call.
  return text_line([shown] { return shown; }, size, color, Wrap::WordWrap, id);
}

// Gives every button here the same least size of 32 both ways, and no vertical stretch, so spare
// height in a row does not make it taller.
Button button(const std::string& text, std::function<void()> pressed) {
  Button made = make_button(text);
  made.clicked.set(std::move(pressed));
  made.root->min_width.set(kMinButton);
  made.root->min_height.set(kMinButton);
  made.root->vertical_stretch.set(0);
  return made;
}

// Asks the host to sign in with both texts exactly as they stand, while the panel is alive.
std::function<void()> sign_in(SettingsPanel& panel) {
  // The handle is weak, so a callback held inside the panel's own elements does not keep the panel
  // alive. Once the panel is gone, a press does nothing.
  return [owner = panel.as_weak()] {
    // Both texts are read when the request is made, not when the row is built, so the latest
    // typing counts. Neither is trimmed or checked for being empty.
    if (auto p = owner.lock())
      p->invoke_ra_sign_in_requested(p->root_state().ra_user_entry.peek(), p->get_ra_password());
  };
}

// A field's focus flag on the panel root: it follows the field's focus, and a field destroyed
// while it holds the focus takes its flag down with it, so nothing reads as typing into a
// field that is gone.
struct FocusFlag {
  Property<bool> flag;
  bool raised = false;
  // Their callbacks hold a bare pointer to this object, so they must live no longer than it does.
  // As the last member they are also destroyed first, before the flag they write to.
  std::vector<Reaction> reactions;
  ~FocusFlag() {
    // Lowers the flag only if this field raised it, so a row that never had the focus changes
    // nothing when it goes.
    if (raised) flag.set(false);
  }
};

std::shared_ptr<FocusFlag> follow_focus(Property<bool> field_focus, Property<bool> flag) {
  auto follow = std::make_shared<FocusFlag>();
  follow->flag = flag;
  // A bare pointer on purpose: the object owns the reaction, and a shared pointer inside the
  // callback would make the two keep each other alive, so the destructor would never run.
  FocusFlag* raw = follow.get();
  follow->reactions.push_back(Reaction::on_change<bool>(field_focus, [raw](const bool& on) {
    raw->raised = on;
    raw->flag.set(on);
  }));
  return follow;
}

LineEdit field(const char* name, Property<std::string> text) {
  LineEdit edit = make_line_edit();
  edit.root->min_width.set(kFieldMinWidth);
  edit.root->preferred_width.set(kFieldMinWidth);
  edit.root->accessible().label.set(name);
  // The text is tied to a property of the panel, which is where sign_in() reads it; the request
  // never needs the field itself.
  link(text, edit.text);
  return edit;
}

ElementPtr user_row(SettingsPanel& panel) {
  LineEdit edit = field("Achievements user name", panel.root_state().ra_user_entry);
  Row row = make_row("User name", edit.root);
  row.root->id = "user-row";
  // The row holds the only lasting reference to the follower. When the row is destroyed the
  // follower goes too, and a raised flag comes down.
  row.root->keep_alive = follow_focus(edit.has_focus, panel.root_state().ra_user_focused);
  return row.root;
}

// Control with "c" or "x" never reaches the password field. The field copies and cuts
// nothing in password mode anyway; the guard keeps it so whatever the field does.
KeyResult guard(const KeyEvent& event) {
  // Consume ends the key's way here. Everything else passes, so typing, Control with "v" and
  // Return still reach the field.
  if (event.modifiers.control && (event.text == "c" || event.text == "x"))
    return KeyResult::Consume;
  return KeyResult::Pass;
}

ElementPtr password_row(SettingsPanel& panel) {
  LineEdit edit = field("Achievements password", panel.ra_password());
  edit.password.set(true);
  // Accepting the field makes the same request as the "Sign in" button. The accepted text is
  // ignored because the request reads the panel's own properties.
  edit.accepted.set([request = sign_in(panel)](const std::string&) { request(); });
  auto copy_guard = make_focus_scope();
  copy_guard->id = "copy-guard";
  auto& scope = copy_guard->focus_scope();
  // The scope only watches keys on their way to the field. Taking no focus by click or Tab, it
  // adds no extra stop in front of the password.
  scope.focus_on_click.set(false);
  scope.focus_on_tab.set(false);
  scope.on_key_captured = guard;
  // The scope stands in the row in the field's place, so it has to ask for the field's least width
  // itself.
  copy_guard->min_width.set(kFieldMinWidth);
  copy_guard->vertical_stretch.set(0);
  auto layout = make_horizontal_box();
  layout->add(edit.root);
  copy_guard->add(layout);
  Row row = make_row("Password", copy_guard);
  row.root->id = "password-row";
  row.root->keep_alive = follow_focus(edit.has_focus, panel.root_state().ra_password_focused);
  return row.root;
}

ElementPtr sign_in_row(SettingsPanel& panel) {
  auto row = make_horizontal_box();
  row->id = "sign-in-row";
  // With the button's horizontal stretch at 0, it keeps its own width at the row's right end.
  row->box().alignment.set(Alignment::End);
  Button made = button("Sign in", sign_in(panel));
  made.primary.set(true);
  made.root->horizontal_stretch.set(0);
  row->add(made.root);
  return row;
}

ElementPtr signed_in_row(SettingsPanel& panel) {
  auto row = make_horizontal_box();
  row->id = "signed-in-row";
  row->box().spacing.set(kSignedInSpacing);
  row->box().alignment.set(Alignment::Stretch);
  ElementPtr user = text_line([user = panel.ra_user()] { return user.get(); }, kAccountTextSize,
                              kAccountLineColor, Wrap::WordWrap, "account-line");
  user->text().vertical_alignment.set(VerticalAlignment::Center);
  // The account text takes all the spare width, and the column with the button, at stretch 0,
  // keeps to its own.
  user->horizontal_stretch.set(1);
  row->add(user);
  // The row stretches its children to its full height. The column takes that stretch and centres
  // the button in it, so a user line wrapped over several lines does not make a tall button.
  auto column = make_vertical_box();
  column->id = "sign-out-column";
  column->box().alignment.set(Alignment::Center);
  column->horizontal_stretch.set(0);
  column->add(button("Sign out", [owner = panel.as_weak()] {
                if (auto p = owner.lock()) p->invoke_ra_sign_out_requested();
              }).root);
  row->add(column);
  return row;
}

}  // namespace

// The host's name comes from the service's own constant, so the note names the host that constant
// holds.
std::string sign_in_note() {
  return std::string("Sign in with your ") + qel_achievements::kServiceHost +
         " account to earn the game's achievements. This device keeps the token the server "
         "gives, never your password.";
}

ElementPtr make_browser_note_card(SettingsPanel&) {
  Card card = make_card(kAchievementsTitle, true);
  card.root->id = "AchievementsBrowserNote";
  card.content->add(fixed_text(kBrowserNote, kNoteSize, kNoteColor, "browser-note"));
  return card.root;
}

ElementPtr make_game_achievements_card(SettingsPanel& panel) {
  Card card = make_card("Game achievements", false);
  card.root->id = "GameAchievements";
  card.content->add(text_line([game = panel.ra_game()] { return game.get(); }, kGameLineSize,
                              kNoteColor, Wrap::WordWrap, "game-line"));
  return card.root;
}

// Every state's rows are registered at once, each with a condition on the account state, and the
// conditions decide which are shown. Cells appear in the order they are added, so the error line
// stays last.
ElementPtr make_account_card(SettingsPanel& panel) {
  Card card = make_captioned_card("Achievements account", kAchievementsTitle);
  card.root->id = "AchievementsAccount";
  const Property<int> account = panel.ra_account();
  // Makes a condition that owns copies of the property handle and the state number, since it is
  // evaluated long after this function has returned. It reads with get(), so it follows the
  // account as it changes.
  const auto in = [account](int state) {
    return [account, state] { return account.get() == state; };
  };
  auto owner = panel.as_weak();
  // Each maker runs only while the panel that holds the card is alive.
  const auto made = [owner](ElementPtr (*make)(SettingsPanel&)) {
    // Captures the weak handle and the maker by value, because the cell calls this after the
    // surrounding function has ended.
    return [owner, make]() -> ElementPtr {
      auto p = owner.lock();
      // An empty group stands in when the panel is gone, so the cell still receives an element and
      // not a null pointer.
      return p ? make(*p) : make_group();
    };
  };
  add_conditional_cell(card, in(kSignedOut), [] {
    return fixed_text(sign_in_note(), kNoteSize, kNoteColor, "sign-in-note");
  });
  // The note, both fields and the button share one condition, so they come and go together. The
  // typed name and password are held by the panel, not by these rows.
  add_conditional_cell(card, in(kSignedOut), made(user_row));
  add_conditional_cell(card, in(kSignedOut), made(password_row));
  add_conditional_cell(card, in(kSignedOut), made(sign_in_row));
  add_conditional_cell(card, in(kSigningIn), [] {
    return text_line([] { return std::string(kSigningInText); }, kAccountTextSize, kNoteColor,
                     Wrap::NoWrap, "signing-in");
  });
  add_conditional_cell(card, in(kSignedIn), made(signed_in_row));
  const Property<std::string> error = panel.ra_error();
  // Depends only on the error text, not on the account state, so a message can stand under any of
  // the three states and disappears when the text is emptied.
  add_conditional_cell(
      card, [error] { return !error.get().empty(); },
      [error] {
        return text_line([error] { return error.get(); }, kErrorSize, kErrorColor, Wrap::WordWrap,
                         "error-line");
      });
  return card.root;
}

// The enum's number is the index into the slot table. Only the makers are stored here; no card is
// built until a slot is used.
void add_achievements_cards(panel::PanelSlots& slots) {
  using panel::Card;
  slots.cards[static_cast<std::size_t>(Card::AchievementsBrowserNote)] = make_browser_note_card;
  slots.cards[static_cast<std::size_t>(Card::AchievementsAccount)] = make_account_card;
  slots.cards[static_cast<std::size_t>(Card::GameAchievements)] = make_game_achievements_card;
}

}  // namespace qel_ui::cards
