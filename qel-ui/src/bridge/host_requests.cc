// The panel's requests turned into the host's typed ones, one shared handler per kind, and the
// host's status written back into the panel.
#include "qel_ui/bridge/host_requests.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "qel_ui/bridge/binding_lists.h"
#include "qel_ui/bridge/debug_request.h"
#include "qel_ui/bridge/settings_push.h"

namespace qel_ui::bridge {

namespace {

using panel::SettingsPanel;
using qel_host::achievements::SignIn;
using qel_host::achievements::SignOut;
using qel_settings::controls::AppRequest;

// One host handler shared by several panel callbacks. A handler that made the panel call back
// into it would run inside itself; that is a programming error and stops the program.
template <class Request>
class SharedHandler {
 public:
  explicit SharedHandler(std::function<void(Request)> handler)
      : state_(std::make_shared<State>(State{std::move(handler), false})) {}
  void operator()(const Request& request) const {
    State& state = *state_;
    // Calling an empty std::function would throw, so without a handler the request is dropped.
    if (!state.handler) return;
    if (state.running) {
      std::fprintf(stderr,
                   "qel: a panel request reached the host while the host was handling another\n");
      std::abort();
    }
    // The flag is up for exactly the time the handler runs; a second request arriving in between,
    // through whichever copy of this object, meets the check above.
    state.running = true;
    state.handler(request);
    state.running = false;
  }

 private:
  struct State {
    std::function<void(Request)> handler;
    bool running;
  };
  // Shared on purpose: the lambdas capture copies of the handler, and with a State held by value
  // each copy would have its own flag and miss a nested call made through another.
  std::shared_ptr<State> state_;
};

std::optional<AppAction> at_row(const std::vector<AppAction>& actions, int row) {
  // Row -1, or row 3 of a three-row list, gives nothing, so a row can come straight from a panel
  // callback unchecked.
  if (row < 0 || static_cast<std::size_t>(row) >= actions.size()) return std::nullopt;
  return actions[static_cast<std::size_t>(row)];
}

// Without the panel, the rows are counted as without browser storage.
bool browser_storage(const std::weak_ptr<SettingsPanel>& weak) {
  const auto panel = weak.lock();
  return panel && panel->get_browser_storage();
}

void set_if_differs(qel_toolkit::Property<panel::Text>& property, const std::string& text) {
  if (property.peek() != text) property.set(text);
}

}  // namespace

void on_app_request(SettingsPanel& panel, std::shared_ptr<bool> rewind_held,
                    AppRequestHandler handler) {
  const SharedHandler<AppRequest> send(std::move(handler));
  // The callbacks are stored in the panel, so they hold it weakly; a strong pointer there would
  // keep the panel alive through its own members.
  const std::weak_ptr<SettingsPanel> weak = panel.as_weak();
  const auto action = [send](AppAction a) { send(AppRequest{AppRequest::Action{a}}); };
  panel.on_debug_requested([weak, send](int operation) {
    const auto p = weak.lock();
    // Checked when the request is made, not when the callback is set, because both flags can
    // change while the panel is open.
    if (!p || !p->get_debug_available() || p->get_debug_busy()) return;
    auto request = debug_request(*p, operation);
    // An operation that gives no request ends as the panel's error text and does not reach the
    // host.
    if (!request) {
      p->set_error(request.error());
      return;
    }
    send(AppRequest{AppRequest::Debug{*request}});
  });
  panel.set_can_reset(true);
  panel.on_reset_requested([action] { action(AppAction::Reset); });
  panel.on_xr_recenter_requested([action] { action(AppAction::Recenter); });
  // The row is looked up at the moment of the press, because the list depends on browser storage
  // and the same number may stand for another action in the other list.
  panel.on_app_action_requested([weak, action](int row) {
    if (const auto a = offered_row(browser_storage(weak), row)) action(*a);
  });
  // Backup rows are numbered in a list of their own, so row 0 here is looked up separately from
  // row 0 of the offered actions.
  panel.on_backup_action_requested([weak, action](int row) {
    if (const auto a = backup_row(browser_storage(weak), row)) action(*a);
  });
  panel.on_rewind_held([cell = std::move(rewind_held), send](bool held) {
    // The exchange stores the new state and yields the old one, so only changes are sent: true,
    // true, false makes two requests. The cell is shared with the caller, so a state stored there
    // from outside counts as the previous one.
    if (std::exchange(*cell, held) != held) send(AppRequest{AppRequest::UiRewind{held}});
  });
}

void on_achievements_request(SettingsPanel& panel, AchievementsRequestHandler handler) {
  const SharedHandler<qel_host::achievements::Request> send(std::move(handler));
  const std::weak_ptr<SettingsPanel> weak = panel.as_weak();
  panel.on_ra_sign_in_requested([weak, send](panel::Text user, panel::Text password) {
    // The password leaves the field before it goes anywhere.
    if (const auto p = weak.lock()) p->set_ra_password("");
    // What is sent is the callback's own argument, not a reading of the field, which is empty by
    // now.
    send(SignIn{std::move(user), std::move(password)});
  });
  // Signing out uses the same shared handler as signing in, so the check for nested requests spans
  // both.
  panel.on_ra_sign_out_requested([send] { send(SignOut{}); });
}

void on_quit(SettingsPanel& panel, std::function<void()> handler) {
  panel.set_can_quit(true);
  panel.on_quit_requested(std::move(handler));
}

void on_import_disc(SettingsPanel& panel, std::function<void()> handler) {
  panel.set_can_import_disc(true);
  panel.on_import_disc_requested(std::move(handler));
}

// Uses the same list that a shortcut capture indexes, so a row number means the same action when
// it is run and when it is bound.
std::optional<AppAction> offered_row(bool browser_storage, int row) {
  return at_row(offered_actions(browser_storage), row);
}

std::optional<AppAction> backup_row(bool browser_storage, int row) {
  return at_row(backup_actions(browser_storage), row);
}

bool cancel_dialog(SettingsPanel& panel) {
  // Read before the two calls below, which close both the quit question and a running capture;
  // afterwards there would be nothing left to report.
  const bool open = panel.get_quit_confirming() || panel.get_listen_list() != panel::kListenNone;
  panel.set_quit_confirming(false);
  panel.invoke_stop_listening();
  return open;
}

std::string disc_request(std::uint8_t number, bool can_import_disc) {
  // std::to_string widens the byte to an int, so disc 2 reads "2"; appending the uint8_t itself
  // would add the character with code 2.
  const std::string asks = "The game asks for disc " + std::to_string(number);
  if (can_import_disc) return asks + ": import it below to go on.";
  return asks +
         ". Put its image (a CHD, a cue sheet or a raw image of 2,352-byte sectors) beside the "
         "one the game started from, then start again.";
}

void set_achievements(SettingsPanel& panel, const qel_host::achievements::PanelView& view) {
  // Capped before the signed cast: a state of 4294967295 becomes 255 rather than a negative
  // number.
  panel.set_ra_account(static_cast<int>(std::min<std::uint32_t>(view.state, 0xFF)));
  // An unchanged text is left alone, so a field bound to it keeps its binding.
  set_if_differs(panel.ra_user(), view.account);
  set_if_differs(panel.ra_game(), view.game);
  set_if_differs(panel.ra_error(), view.error);
}

void set_japanese_offered(SettingsPanel& panel, bool offered,
                          const qel_settings::Settings& settings) {
  // An unchanged offer stops here, so the language list is not set again and the settings are not
  // pushed again.
  if (offered == panel.get_japanese_offered()) return;
  // The order matters: set_languages() gets only the panel, so the new flag must already be in it,
  // and show() then writes the settings against the new list.
  panel.set_japanese_offered(offered);
  set_languages(panel);
  show(panel, settings);
}

}  // namespace qel_ui::bridge
