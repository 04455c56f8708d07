// The panel's requests as the host's handlers receive them (the rows of the action lists with
// and without browser storage, the hold to rewind, sign-in, the debug tests), what the
// registrations offer, and the status writes that do more than set one property.

#include "qel_ui/bridge/host_requests.h"

#include "bridge_fixture.h"
#include "qel_ui/bridge/settings_push.h"

namespace qel_ui::bridge {
namespace host_requests_test {
namespace {

using qel_host::achievements::PanelView;
using qel_host::achievements::SignIn;
using qel_host::achievements::SignOut;
using qel_settings::controls::AppRequest;
using Requests = std::vector<AppRequest>;

AppRequest action(AppAction a) { return {AppRequest::Action{a}}; }
AppRequest ui_rewind(bool held) { return {AppRequest::UiRewind{held}}; }

// Collects the app requests in the order they arrive. Registration is left to each test, because
// one checks the panel before any handler is installed and another installs a handler of its own.
class HostRequestsTest : public PadHarness {
 protected:
  void register_app_requests() {
    // The rewind hold is passed in beside the panel because its changes become requests too, in
    // the same list as the actions.
    on_app_request(*panel, input->rewind_held(),
                   [this](AppRequest request) { sent.push_back(std::move(request)); });
  }
  Requests sent;
};

TEST_F(HostRequestsTest, ARowIsTheActionAtItsPlaceInTheListShownNow) {
  register_app_requests();
  // An empty `requested` means that the row lies outside the list and nothing may be sent.
  struct Case {
    bool backups, browser_storage;
    int row;
    std::optional<AppAction> requested;
  };
  // Browser storage adds one row, RequestPersistence, and moves the later rows down by one. In the
  // app list it sits at 21, so ToggleFirstPerson is row 28 with it and 27 without, where 28 is
  // past the end. In the backup list it sits at 9 and pushes ImportBios from 9 to 10. Negative and
  // huge rows must be ignored as well.
  const Case cases[] = {
      {false, true, 21, AppAction::RequestPersistence},
      {false, false, 21, AppAction::ImportBios},
      {false, true, 28, AppAction::ToggleFirstPerson},
      {false, false, 28, std::nullopt},
      {false, false, 27, AppAction::ToggleFirstPerson},
      {false, false, 20, AppAction::RetryStorage},
      {false, false, 0, AppAction::SaveState},
      {false, true, -1, std::nullopt},
      {true, true, 9, AppAction::RequestPersistence},
      {true, false, 9, AppAction::ImportBios},
      {true, false, 10, std::nullopt},
      {true, true, 10, AppAction::ImportBios},
      {true, false, 0, AppAction::ExportState},
      {true, true, -1, std::nullopt},
      {true, true, 1 << 30, std::nullopt},
  };
  for (const Case& c : cases) {
    sent.clear();
    // Read when the row comes, not when the handler was installed.
    panel->set_browser_storage(c.browser_storage);
    if (c.backups)
      panel->invoke_backup_action_requested(c.row);
    else
      panel->invoke_app_action_requested(c.row);
    // Comparing the whole list catches a request sent twice or sent for a row outside the list,
    // not just a wrong action.
    const Requests expected = c.requested ? Requests{action(*c.requested)} : Requests{};
    EXPECT_EQ(sent, expected) << (c.backups ? "backup row " : "row ") << c.row
                              << (c.browser_storage ? " with" : " without") << " browser storage";
  }
}

TEST_F(HostRequestsTest, TheRegistrationsOfferWhatTheirHandlersDo) {
  // Nothing is offered until its handler is registered. Reset comes with the app request handler;
  // quit and disc import each come with their own.
  EXPECT_FALSE(panel->get_can_reset());
  EXPECT_FALSE(panel->get_can_quit());
  EXPECT_FALSE(panel->get_can_import_disc());
  register_app_requests();
  int quits = 0, imports = 0;
  on_quit(*panel, [&] { quits++; });
  on_import_disc(*panel, [&] { imports++; });
  EXPECT_TRUE(panel->get_can_reset());
  EXPECT_TRUE(panel->get_can_quit());
  EXPECT_TRUE(panel->get_can_import_disc());
  panel->invoke_reset_requested();
  panel->invoke_xr_recenter_requested();
  // Recenter travels through the same app request handler as reset, and the order of the calls is
  // kept.
  EXPECT_EQ(sent, (Requests{action(AppAction::Reset), action(AppAction::Recenter)}));
  panel->invoke_quit_requested();
  panel->invoke_import_disc_requested();
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(imports, 1);
}

TEST_F(HostRequestsTest, OnlyAChangeOfTheRewindHoldIsARequest) {
  register_app_requests();
  // The second true repeats the state already held, so three calls give two requests.
  panel->invoke_rewind_held(true);
  panel->invoke_rewind_held(true);
  panel->invoke_rewind_held(false);
  EXPECT_EQ(sent, (Requests{ui_rewind(true), ui_rewind(false)}));
  // Taking the input away lets go of a held rewind, once.
  sent.clear();
  panel->invoke_rewind_held(true);
  // The first cancel releases the hold and sends the false; the second finds nothing held and
  // sends nothing.
  input->cancel_pointer();
  input->cancel_pointer();
  EXPECT_EQ(sent, (Requests{ui_rewind(true), ui_rewind(false)}));
}

TEST_F(HostRequestsTest, SignInEmptiesThePasswordBeforeTheRequestGoesOut) {
  std::vector<qel_host::achievements::Request> requests;
  // The starting text differs from an empty password, so a handler that never ran can't pass for
  // one that saw the field cleared.
  std::string password_then = "unread";
  on_achievements_request(*panel, [&](qel_host::achievements::Request request) {
    // Reads the panel from inside the handler, since a check made after the call couldn't tell
    // whether the field was emptied before or after the request went out.
    password_then = panel->get_ra_password();
    requests.push_back(std::move(request));
  });
  panel->set_ra_user("ada");
  panel->set_ra_password("secret");
  // The credentials travel as arguments, so the request still carries the password although the
  // field is already empty. The user name stays in its field.
  panel->invoke_ra_sign_in_requested("ada", "secret");
  EXPECT_EQ(password_then, "");
  EXPECT_EQ(panel->get_ra_user(), "ada");
  panel->invoke_ra_sign_out_requested();
  EXPECT_EQ(requests,
            (std::vector<qel_host::achievements::Request>{SignIn{"ada", "secret"}, SignOut{}}));
}

TEST_F(HostRequestsTest, ADebugTestGoesOutOnlyWhenDebugIsFreeAndItsFieldsPass) {
  register_app_requests();
  struct Case {
    bool available, busy;
    int map;
    std::optional<AppRequest> request;
    std::string error;
  };
  // The range is checked only when debug is available and not busy: 70000 gives the message in the
  // second case but leaves the error alone in the last, where debug is busy. A test that goes out
  // doesn't clear an earlier error either.
  const Case cases[] = {
      {true, false, 12, AppRequest{AppRequest::Debug{{qel_core::debug::Field{12, 0}}}}, "before"},
      {true, false, 70000, std::nullopt, "Debug value must be between 0 and 65535."},
      {true, true, 12, std::nullopt, "before"},
      {false, false, 12, std::nullopt, "before"},
      {true, true, 70000, std::nullopt, "before"},
  };
  for (const Case& c : cases) {
    sent.clear();
    // Written anew for each case, because the out-of-range case replaces it.
    panel->set_error("before");
    panel->set_debug_available(c.available);
    panel->set_debug_busy(c.busy);
    panel->set_debug_map(c.map);
    panel->invoke_debug_requested(0);
    EXPECT_EQ(sent, c.request ? Requests{*c.request} : Requests{}) << c.map;
    EXPECT_EQ(panel->get_error(), c.error) << c.map;
  }
}

TEST_F(HostRequestsTest, ARequestMadeWhileTheHandlerRunsStopsTheProgram) {
  // The handler makes a second request before it has returned from the first, which is the nesting
  // that must end the program.
  on_app_request(*panel, input->rewind_held(),
                 [this](AppRequest) { panel->invoke_xr_recenter_requested(); });
  // The death test runs the call in a child process and matches the text against its error output,
  // so the test program itself carries on.
  EXPECT_DEATH(panel->invoke_reset_requested(), "while the host was handling another");
}

TEST_F(HostRequestsTest, CancelDialogSaysWhetherADialogWasOpenAndClosesBoth) {
  struct Case {
    bool quit_confirming;
    int listen_list;
    bool closed;
  };
  // Covers neither dialog, each alone and both together. One call has to close both, and the
  // result is false only when neither was open.
  const Case cases[] = {
      {false, 0, false}, {true, 0, true}, {false, kGameList, true}, {true, kShortcutList, true}};
  for (const Case& c : cases) {
    panel->set_quit_confirming(c.quit_confirming);
    if (c.listen_list != 0) panel->listen(c.listen_list, 3);
    // Set in the first case too, so the held flag must be cleared even when no dialog was open and
    // the call returns false.
    panel->set_listen_held(true);  // as a held capture input leaves it
    EXPECT_EQ(cancel_dialog(*panel), c.closed) << c.quit_confirming << " " << c.listen_list;
    EXPECT_FALSE(panel->get_quit_confirming());
    EXPECT_EQ(panel->get_listen_list(), panel::kListenNone);
    EXPECT_EQ(panel->get_listen_row(), -1);
    EXPECT_FALSE(panel->get_listen_held());
  }
}

TEST_F(HostRequestsTest, TheAchievementsTextsAreWrittenOnlyWhenTheyDiffer) {
  // Each text bound, as a field showing it would be: an unchanged write keeps the binding.
  qel_toolkit::Property<std::string> user{"ada"}, game{"Tessalune"}, error{""};
  // Writing a value to a bound property drops its binding, so has_binding tells afterwards whether
  // the text was written, even if the value is equal.
  panel->ra_user().bind([user] { return user.get(); });
  panel->ra_game().bind([game] { return game.get(); });
  panel->ra_error().bind([error] { return error.get(); });
  set_achievements(*panel, PanelView{"ada", "Tessalune", "", 2});
  EXPECT_EQ(panel->get_ra_account(), 2);
  EXPECT_TRUE(panel->ra_user().has_binding());
  EXPECT_TRUE(panel->ra_game().has_binding());
  EXPECT_TRUE(panel->ra_error().has_binding());
  // The user and the error differ from what is shown and are written, which drops the user's
  // binding. The game is the same, so its binding survives; each text is compared on its own.
  set_achievements(*panel, PanelView{"bea", "Tessalune", "Login failed", 0});
  EXPECT_EQ(panel->get_ra_account(), 0);
  EXPECT_EQ(panel->get_ra_user(), "bea");
  EXPECT_FALSE(panel->ra_user().has_binding());
  EXPECT_TRUE(panel->ra_game().has_binding());
  EXPECT_EQ(panel->get_ra_error(), "Login failed");
}

TEST_F(HostRequestsTest, TheSameJapaneseOfferPushesNothing) {
  change(SettingChange{SettingChange::MasterVolume{30}});
  // Set on the panel alone while the stored volume is 30. If 77 survives, no push took place; if
  // it returns to 30, the settings were pushed.
  panel->set_master_volume(77);  // what a push would overwrite
  set_japanese_offered(*panel, false, stored());
  EXPECT_EQ(panel->get_master_volume(), 77.0f);
  EXPECT_EQ(panel->get_languages()->size(), 6u);
  // A changed offer pushes all the settings again, seen in the volume going from 77 back to 30,
  // and adds one language to the list.
  set_japanese_offered(*panel, true, stored());
  EXPECT_TRUE(panel->get_japanese_offered());
  EXPECT_EQ(panel->get_master_volume(), 30.0f);
  EXPECT_EQ(panel->get_languages()->size(), 7u);
}

}  // namespace
}  // namespace host_requests_test
}  // namespace qel_ui::bridge
