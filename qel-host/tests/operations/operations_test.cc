// The operations that need no picker, through a real game driver, and the free functions.
#include "operations_fixture.h"
#include "qel_core/commands/debug_commands.h"
#include "qel_core/json/json.h"
#include "qel_testkit/bios_image.h"

namespace qel_host::operations {
namespace {

using qel_settings::Settings;
namespace json = qel_core::json;

// Each toggle twice: the sentence of the new state, and the member it flips.
struct Toggle {
  AppAction action;
  std::string_view first, second;
  // Reads the flipped member, so one loop can compare it before and after. The lambdas in the
  // table capture nothing and so convert to this plain pointer.
  bool (*member)(const Settings&);
};

TEST_F(OperationsTest, EachToggleSaysTheNewStateBothWays) {
  const Toggle toggles[] = {
      {AppAction::ToggleRewind, "Rewind history disabled.", "Rewind history enabled.",
       [](const Settings& s) { return s.rewind_enabled; }},
      {AppAction::ToggleTriggerInversion, "LT rewinds and RT toggles fast-forward.",
       "Back+LT rewinds and Back+RT toggles fast-forward.",
       [](const Settings& s) { return s.invert_trigger_chords; }},
      {AppAction::ToggleFps, "FPS display preference saved.", "FPS display preference saved.",
       [](const Settings& s) { return s.presentation.show_fps; }},
      {AppAction::TogglePauseOnFocusLoss, "Focus pause preference saved.",
       "Focus pause preference saved.", [](const Settings& s) { return s.pause_on_focus_loss; }},
      {AppAction::ToggleAutoAdvance, "Auto-advance dialogue on: choices still wait for you.",
       "Auto-advance dialogue off.", [](const Settings& s) { return s.auto_advance.enabled; }},
  };
  for (const Toggle& toggle : toggles) {
    SCOPED_TRACE(qel_settings::name(toggle.action));
    const bool before = toggle.member(settings_.settings());
    // The two sentences have a fixed order, so the settings must start at their defaults: rewind
    // is on at first, and the first press answers "Rewind history disabled."
    EXPECT_EQ(execute(toggle.action), Outcome::success(std::string(toggle.first)));
    EXPECT_EQ(toggle.member(settings_.settings()), !before);
    EXPECT_EQ(execute(toggle.action), Outcome::success(std::string(toggle.second)));
    EXPECT_EQ(toggle.member(settings_.settings()), before);
  }
  // Turning auto-advance on and off must leave the dwell beside it in the same group alone.
  EXPECT_EQ(settings_.settings().auto_advance.dwell, Settings::defaults().auto_advance.dwell);
  // Five toggles pressed twice are ten accepted changes, and each raises the revision by one, even
  // where the second press brings the old value back.
  EXPECT_EQ(settings_.revision(), 10u);
}

TEST_F(OperationsTest, RewindStepsKeepWithinTheirBounds) {
  struct Step {
    AppAction action;
    // The values the service starts from; the _after pair is what must be stored once the action
    // ran.
    std::uint32_t interval, history;
    std::uint32_t interval_after, history_after;
    std::string_view saved;
  };
  // A step that meets a bound keeps the value and still answers success. The interval does not
  // grow when it equals the history (30/30) and the history does not shrink when it equals the
  // interval (5/5). An interval of 0 steps down to 1: a plain subtraction on this unsigned type
  // would wrap to 4294967295. The history stops at 3600.
  const Step steps[] = {
      {AppAction::IncreaseRewindInterval, 30, 30, 30, 30, "Rewind interval saved."},
      {AppAction::IncreaseRewindInterval, 4, 30, 5, 30, "Rewind interval saved."},
      {AppAction::DecreaseRewindInterval, 1, 30, 1, 30, "Rewind interval saved."},
      {AppAction::DecreaseRewindInterval, 0, 30, 1, 30, "Rewind interval saved."},
      {AppAction::DecreaseRewindInterval, 9, 30, 8, 30, "Rewind interval saved."},
      {AppAction::IncreaseRewindHistory, 1, 3600, 1, 3600, "Rewind history length saved."},
      {AppAction::IncreaseRewindHistory, 1, 30, 1, 31, "Rewind history length saved."},
      {AppAction::DecreaseRewindHistory, 5, 5, 5, 5, "Rewind history length saved."},
      {AppAction::DecreaseRewindHistory, 5, 9, 5, 8, "Rewind history length saved."},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(qel_settings::name(step.action)) + " from " +
                 std::to_string(step.interval) + "/" + std::to_string(step.history));
    Settings start;
    start.rewind_interval_seconds = step.interval;
    start.rewind_history_seconds = step.history;
    // A new service for each row, so no row inherits the result of the one before. with_settings
    // takes the values as given, which lets a row start from an interval of 0.
    settings_ = qel_settings::SettingsService::with_settings(
        start, std::make_unique<qel_settings::MemoryStore>());
    EXPECT_EQ(execute(step.action), Outcome::success(std::string(step.saved)));
    EXPECT_EQ(settings_.settings().rewind_interval_seconds, step.interval_after);
    EXPECT_EQ(settings_.settings().rewind_history_seconds, step.history_after);
  }
}

TEST_F(OperationsTest, TheRateStepsToItsNeighbours) {
  const auto rate = settings_.settings().fast_forward_rate;
  EXPECT_EQ(execute(AppAction::IncreaseFastForwardRate),
            Outcome::success("Fast-forward rate saved."));
  EXPECT_EQ(settings_.settings().fast_forward_rate, rate.increase());
  EXPECT_EQ(execute(AppAction::DecreaseFastForwardRate),
            Outcome::success("Fast-forward rate saved."));
  // Compared with the way up and back down, not with the starting rate, so the test does not
  // assume that the two steps cancel out.
  EXPECT_EQ(settings_.settings().fast_forward_rate, rate.increase().decrease());
  // Guards the checks above: if the default rate had no higher neighbour, a step that changed
  // nothing would pass them.
  EXPECT_NE(rate.increase(), rate);
}

TEST_F(OperationsTest, ARejectedChangeQuotesTheService) {
  Settings broken;
  // The volume is out of range before the action runs, and with_settings accepts it. The toggle is
  // valid by itself, but the service checks the settings as a whole, so the answer names the
  // attempted change, ShowFps(true), and then the volume as the reason. The refused change must
  // leave show_fps as it was.
  broken.master_volume = 120;
  settings_ = qel_settings::SettingsService::with_settings(
      broken, std::make_unique<qel_settings::MemoryStore>());
  EXPECT_EQ(execute(AppAction::ToggleFps),
            Outcome::failure("ShowFps(true) is invalid: volume must be 0-100"));
  EXPECT_FALSE(settings_.settings().presentation.show_fps);
}

TEST_F(OperationsTest, ActionsAnsweredHereAndThoseThatNeedAGame) {
  // A single action carries no release, so it is refused even before a game is looked for; the
  // held forms are the requests Rewind{bool} and UiRewind{bool}.
  EXPECT_EQ(execute(AppAction::Rewind), Outcome::failure("Rewind requires a held input."));
  EXPECT_EQ(
      execute(AppAction::RequestPersistence),
      Outcome::success("Native saves use application files. Export backups for another device."));
  EXPECT_EQ(execute(AppAction::Recenter),
            Outcome::failure("Recentering places a headset's view; play in a headset to use it."));
  EXPECT_EQ(execute(AppAction::ToggleFirstPerson),
            Outcome::failure("First-person view toggles in a view that shows the game."));
  // boot() was not called, so execute passes a null game. These actions share one refusal, while
  // Debug below has a sentence of its own.
  for (AppAction action : {AppAction::ToggleFastForward, AppAction::RetryStorage, AppAction::Reset,
                           AppAction::SaveState, AppAction::LoadState}) {
    EXPECT_EQ(execute(action), Outcome::failure("No game session.")) << qel_settings::name(action);
  }
  EXPECT_EQ(execute({AppRequest::Rewind{true}}), Outcome::failure("No game session."));
  EXPECT_EQ(execute({AppRequest::UiRewind{false}}), Outcome::failure("No game session."));
  EXPECT_EQ(execute({AppRequest::Debug{}}), Outcome::failure("Boot a game before using Debug."));
  // This fixture opens no window, so execute passes null for it too. The answer speaks of the
  // window although the game is missing as well.
  EXPECT_EQ(execute(AppAction::ExportState),
            Outcome::failure("File pickers are available in windowed play."));
  EXPECT_FALSE(ops_->picker_open());
}

TEST_F(OperationsTest, TheGamesOwnActions) {
  game::Game& game = boot();
  EXPECT_EQ(execute(AppAction::ToggleFastForward),
            Outcome::success("Fast-forward on. Music keeps its normal tempo and pitch."));
  EXPECT_TRUE(game.session().fast_forward());
  EXPECT_EQ(execute(AppAction::ToggleFastForward), Outcome::success("Fast-forward off."));
  EXPECT_FALSE(game.session().fast_forward());
  EXPECT_EQ(execute(AppAction::RetryStorage), Outcome::success("Pending card writes completed."));
  // Two frames are run first, so that the reset acts on a console that has moved on from its
  // start.
  game.session().execute({{"cmd", "frames"}, {"count", 2}});
  ASSERT_EQ(game.session().runtime().frames, 2u);
  EXPECT_EQ(execute(AppAction::Reset), Outcome::success("Console reset."));
}

TEST_F(OperationsTest, RewindHoldsFromEitherSource) {
  game::Game& game = boot();
  // The two requests are separate holds on the same rewind, and the game rewinds while either is
  // down. Releasing one answers "Rewind released." even though the other still holds, so
  // rewind_held() is what tells the true state.
  EXPECT_EQ(execute({AppRequest::Rewind{true}}), Outcome::success("Rewinding while held."));
  EXPECT_EQ(execute({AppRequest::UiRewind{true}}), Outcome::success("Rewinding while held."));
  EXPECT_EQ(execute({AppRequest::Rewind{false}}), Outcome::success("Rewind released."));
  EXPECT_TRUE(game.rewind_held()) << "the on-screen control still holds it";
  EXPECT_EQ(execute({AppRequest::UiRewind{false}}), Outcome::success("Rewind released."));
  EXPECT_FALSE(game.rewind_held());
  Settings off;
  off.rewind_enabled = false;
  // The setting goes to the game alone, while the fixture's settings_ keeps rewind enabled. The
  // refusal below therefore comes from what the game was last given, not from the service.
  ASSERT_TRUE(game.sync_time_settings(off));
  EXPECT_EQ(execute({AppRequest::Rewind{true}}),
            Outcome::failure("Enable rewind history in Settings first."));
}

TEST_F(OperationsTest, TheQuickStateIsWrittenAndRestoredInTheStorageFolder) {
  game::Game& game = boot();
  game.session().execute({{"cmd", "frames"}, {"count", 3}});
  const std::string hash = game.memory_hash();
  // The fixture creates just the storage folder, so the saves folder in this path has to come from
  // the operations.
  const std::string path = (storage_ / "saves" / "state.qelstate").string();
  EXPECT_EQ(execute(AppAction::SaveState), Outcome::success("State written: " + path));
  ASSERT_TRUE(fs::exists(path));
  game.session().execute({{"cmd", "frames"}, {"count", 3}});
  // Without a changed hash here, the comparison after the load would pass even if nothing had been
  // restored.
  ASSERT_NE(game.memory_hash(), hash);
  EXPECT_EQ(execute(AppAction::LoadState), Outcome::success("State restored: " + path));
  EXPECT_EQ(game.memory_hash(), hash);

  // 64 equal bytes are no state file. The load must fail with some message and leave the game's
  // memory as the good load left it, which the unchanged hash shows.
  put_file(path, std::vector<std::uint8_t>(64, 0x5A));
  const Outcome damaged = execute(AppAction::LoadState);
  EXPECT_FALSE(damaged.ok);
  EXPECT_FALSE(damaged.message.empty());
  EXPECT_EQ(game.memory_hash(), hash);
}

TEST_F(OperationsTest, WithoutAStorageFolderTheQuickStateIsRefusedEvenWithAGame) {
  boot();
  // A game is running, so the refusal can come only from the missing folder and not from "No game
  // session."
  Operations unstored(std::nullopt, sdl::FileDialogs(door_.string()));
  for (AppAction action : {AppAction::SaveState, AppAction::LoadState}) {
    EXPECT_EQ(unstored.execute(action_request(action), nullptr, game_.get(), settings_),
              Outcome::failure("No application storage directory."));
  }
  // The chosen file is read before the storage folder matters, so the message is about the file.
  EXPECT_EQ(unstored.import_bios_file(game_.get(), "/nowhere/bios.bin").message,
            "No such file or directory");
}

TEST_F(OperationsTest, TheStorageFolderIsTheDataDirectory) {
  // The default constructor takes the folder from QEL_DATA_DIR. The variable is removed straight
  // after, so later tests do not see it and the path checked below must have been kept by the
  // object.
  ASSERT_EQ(::setenv("QEL_DATA_DIR", storage_.c_str(), 1), 0);
  const Operations found;
  ::unsetenv("QEL_DATA_DIR");
  EXPECT_EQ(found.storage(), storage_);
  EXPECT_FALSE(found.picker_open());
  EXPECT_EQ(found.pending_export(), std::nullopt);
}

TEST_F(OperationsTest, DebugGoesToTheGamesDebugCommand) {
  game::Game& game = boot();
  const qel_core::debug::Request request{qel_core::debug::Field{3, 0}};
  EXPECT_EQ(execute({AppRequest::Debug{request}}), Outcome::success("Starting debug test\u2026"));
  // The first request has only started the test, and nothing advances the game before the second
  // one, which is therefore refused with the game's own sentence.
  EXPECT_EQ(json::write_compact((*game.command({{"cmd", "debug_status"}}))["busy"]), "true");
  // The game's refusal is the operation's.
  EXPECT_EQ(execute({AppRequest::Debug{request}}),
            Outcome::failure(qel_core::control::debug_still_running()));
}

// --- The BIOS import -------------------------------------------------------------------------

TEST_F(OperationsTest, ARefusedImageWritesNothing) {
  // The size is checked first: 512 * 1024 = 524288 bytes are needed and 100 are given. The second
  // image has the right size but holds only zeros, so it gets past that check and fails on the
  // font.
  const fs::path small = dir_ / "small.bin";
  put_file(small, std::vector<std::uint8_t>(100, 1));
  EXPECT_EQ(ops_->import_bios_file(nullptr, small.string()),
            Outcome::failure("BIOS not imported: a PS1 BIOS image is 512 KiB (524288 bytes), "
                             "not 100 bytes."));
  std::vector<std::uint8_t> blank(qel_testkit::kBiosImageBytes, 0);
  put_file(small, blank);
  const Outcome fontless = ops_->import_bios_file(nullptr, small.string());
  // Only the start and the final full stop are compared, which leaves the detail between them free
  // to change.
  EXPECT_TRUE(fontless.message.starts_with(
      "BIOS not imported: this file has no Kanji font where a PS1 BIOS keeps it"))
      << fontless.message;
  EXPECT_TRUE(fontless.message.ends_with("."));
  // Both refusals come before any write, so not even a partial bios.bin is left behind.
  EXPECT_TRUE(fs::is_empty(storage_));
  EXPECT_EQ(ops_->import_bios_file(nullptr, (dir_ / "none.bin").string()),
            Outcome::failure("No such file or directory"));
}

TEST_F(OperationsTest, WithNoGameTheImageIsKeptAndNothingElseTouched) {
  const auto image = qel_testkit::good_bios_image();
  const fs::path chosen_file = dir_ / "SCPH.BIN";
  put_file(chosen_file, image);
  EXPECT_EQ(ops_->import_bios_file(nullptr, chosen_file.string()),
            Outcome::success("BIOS imported: save titles use its Kanji font."));
  EXPECT_EQ(file_bytes(storage_ / "bios.bin"), image);
  // The whole folder is listed, not just bios.bin looked up, so a leftover temporary file would
  // fail the test.
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(storage_)) kept.push_back(entry.path());
  EXPECT_EQ(kept, std::vector<fs::path>{storage_ / "bios.bin"});
  // The import copies: the player's own file must stay in place with the same bytes.
  EXPECT_EQ(file_bytes(chosen_file), image);
}

TEST_F(OperationsTest, WithAGameItsSaveTitleFontIsInstalledAtOnce) {
  game::Game& game = boot();
  const auto image = qel_testkit::good_bios_image();
  const fs::path chosen_file = dir_ / "SCPH.BIN";
  put_file(chosen_file, image);
  // No font is reported before the import, so the "bios" seen afterwards is the import's doing.
  // The expected text holds quotes because write_compact gives JSON.
  ASSERT_EQ(json::write_compact(game.session().status()["kanji_font"]), "null");
  EXPECT_EQ(ops_->import_bios_file(&game, chosen_file.string()),
            Outcome::success("BIOS imported: save titles use its Kanji font."));
  EXPECT_EQ(json::write_compact(game.session().status()["kanji_font"]), R"("bios")");
  std::vector<std::uint8_t> font(qel_core::bios::kFontBytes);
  // The font is read back from the game's memory and compared with the slice of the image at
  // kFontOffset. This shows that the bytes themselves arrived, beyond what the status says.
  ASSERT_TRUE(game.session().runtime().memory().read(qel_core::memory::kKanjiFontBase, font));
  EXPECT_TRUE(std::equal(font.begin(), font.end(), image.begin() + qel_core::bios::kFontOffset));
  EXPECT_EQ(file_bytes(storage_ / "bios.bin"), image);
}

// --- Reading chosen files --------------------------------------------------------------------

TEST(Read, AFileAtTheLimitIsReadAndOneByteMoreRefused) {
  qel_testkit::TempDir dir;
  const fs::path card = dir / "card.mcr";
  // The limit is inclusive: 134976 bytes pass under a limit of 134976. One more byte is refused
  // outright, not cut down to the limit.
  std::vector<std::uint8_t> bytes(134'976, 0x11);
  put_file(card, bytes);
  const auto read_back = read(card.string(), 134'976);
  ASSERT_TRUE(read_back) << read_back.error();
  EXPECT_EQ(*read_back, bytes);
  bytes.push_back(0x22);
  put_file(card, bytes);
  EXPECT_EQ(read(card.string(), 134'976).error(), "file exceeds size limit");
  EXPECT_EQ(read((dir / "none").string(), 10).error(), "No such file or directory");
}

TEST(Read, ContentUrisGoThroughSdlsStreamsInPiecesWithTheLimit) {
  // On this system a content URI reads as a relative path below a folder named "content:".
  qel_testkit::TempDir dir;
  // The current folder belongs to the whole process. It is put back before the first ASSERT, since
  // a failing ASSERT returns at once and would leave later tests in a temporary folder that is
  // about to vanish.
  const fs::path was = fs::current_path();
  fs::current_path(dir.path());
  fs::create_directories("content:/provider");
  std::vector<std::uint8_t> bytes(134'976);
  // A period of 253 does not divide a power of two, so pieces of such a size that were swapped or
  // repeated would show up in the comparison.
  for (std::size_t k = 0; k < bytes.size(); k++) bytes[k] = static_cast<std::uint8_t>(k % 253);
  put_file("content:/provider/card.mcr", bytes);
  // The system treats the double slash as one, so the URI finds the file made above.
  const auto at_limit = read("content://provider/card.mcr", 134'976);
  const auto below = read("content://provider/card.mcr", 134'975);
  const auto small_limit = read("content://provider/card.mcr", 10);
  const auto missing = read("content://provider/none", 10);
  const auto folder = read("content://provider", 10);
  fs::current_path(was);
  ASSERT_TRUE(at_limit) << at_limit.error();
  EXPECT_EQ(*at_limit, bytes);
  // This path has its own limit sentence, unlike the "file exceeds size limit" of plain files. The
  // two errors after it are SDL's wording: a missing file fails on opening, while a folder opens
  // and fails on the first read.
  EXPECT_EQ(below.error(), "Backup exceeds the size limit.");
  EXPECT_EQ(small_limit.error(), "Backup exceeds the size limit.");
  EXPECT_EQ(missing.error(), "Couldn't open content://provider/none");
  EXPECT_EQ(folder.error(), "Error reading from datastream");
}

TEST(Read, APathWithANulIsRefusedWithItsPlace) {
  EXPECT_EQ(read(std::string_view("/tmp/a\0b", 8), 10).error(),
            "the path holds a NUL character at position 6");
  EXPECT_EQ(read(std::string_view("content://x\0", 12), 10).error(),
            "the path holds a NUL character at position 11");
}

TEST(FileName, ContentUrisAreDecodedBeforeTheLastSlash) {
  // In the first row the last segment decodes to "raw:/storage/Download/my card.mcr", and the cut
  // at its last slash leaves "my card.mcr"; cutting first would keep the whole segment. Broken
  // escapes such as %zz and %4 stay as written, and a byte that is not UTF-8 becomes U+FFFD. Plain
  // paths are not decoded, so "slot%201.mcr" keeps its %20. Trailing slashes and "." are skipped,
  // while "..", "/" and an empty path have no name.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"content://com.android.providers.downloads.documents/document/raw%3A%2Fstorage%2FDownload"
       "%2Fmy%20card.mcr",
       "my card.mcr"},
      {"content://provider/tree/primary%3ASaves", "primary:Saves"},
      {"content://provider/doc/%E6%B8%AC%zz%4", "\xE6\xB8\xAC%zz%4"},
      {"content://provider/doc/bad%FFname", "bad\xEF\xBF\xBDname"},
      {"content://only", "only"},
      {"/home/player/cards/slot%201.mcr", "slot%201.mcr"},
      {"cards/slot1.mcr", "slot1.mcr"},
      {"cards/", "cards"},
      {"cards/./", "cards"},
      {"cards/..", ""},
      {"/", ""},
      {"", ""},
      {"/saves/bad\xFF.mcr", "bad\xEF\xBF\xBD.mcr"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(file_name(path), name) << path;
}

// --- Agents' requests and the log line -------------------------------------------------------

TEST(AgentRequest, ReadsTheRequestOrSaysWhyNot) {
  // The same sentence answers an object without a request member and a value that is no object at
  // all.
  const std::string needs =
      R"(app needs request: an app operation, such as {"Action": "RetryStorage"} or {"Rewind": true})";
  EXPECT_EQ(agent_request(json::Value{{"cmd", "app"}}).error(), needs);
  EXPECT_EQ(agent_request(json::Value::array()).error(), needs);
  // A valid action is still refused when it would wait for a player at a file picker; the message
  // names the commands that take a file instead.
  const auto picker = agent_request(json::Value{{"request", {{"Action", "ExportState"}}}});
  EXPECT_EQ(picker.error(),
            "ExportState opens a file picker, which only a player answers: agents name the file "
            "(state_save, state_load, card_import, card_export, bios_import)");
  EXPECT_TRUE(agent_request(json::Value{{"request", {{"Action", "ImportBios"}}}})
                  .error()
                  .starts_with("ImportBios opens a file picker"));
  EXPECT_EQ(agent_request(json::Value{{"request", {{"Action", "ToggleFirstPerson"}}}}).error(),
            "agents turn the first-person view with first_person {on, yaw, pitch}, which answers "
            "the view");
  // An unknown action name and a number where a boolean belongs end in the same refusal. Only its
  // start is compared, as a reason follows it.
  EXPECT_TRUE(agent_request(json::Value{{"request", {{"Action", "Sleep"}}}})
                  .error()
                  .starts_with("not an app operation: "));
  EXPECT_TRUE(agent_request(json::Value{{"request", {{"Rewind", 1}}}})
                  .error()
                  .starts_with("not an app operation: "));
  EXPECT_EQ(agent_request(json::Value{{"request", {{"Action", "RetryStorage"}}}}),
            action_request(AppAction::RetryStorage));
  // The cmd member beside the request is ignored, so the whole command can be handed over as it
  // arrived.
  EXPECT_EQ(agent_request(json::Value{{"cmd", "app"}, {"request", {{"UiRewind", true}}}}),
            (AppRequest{AppRequest::UiRewind{true}}));
}

TEST_F(OperationsTest, TheLogLineWithAndWithoutAGame) {
  // With no game the line goes straight from the request to the outcome, leaving out the vblank
  // count and the memory hash.
  EXPECT_EQ(operation_line(action_request(AppAction::SaveState),
                           Outcome::failure("No game session."), nullptr),
            "app Action(SaveState) error: No game session.");
  game::Game& game = boot();
  game.session().execute({{"cmd", "frames"}, {"count", 2}});
  const std::uint64_t vblanks = game.session().runtime().services().clock.vblanks;
  // A count above 0 makes sure that the number in the line is the game's clock and not a default
  // zero.
  ASSERT_GT(vblanks, 0u);
  const std::string hash = game.memory_hash();
  ASSERT_EQ(hash.size(), 16u);
  EXPECT_EQ(
      operation_line({AppRequest::Rewind{true}}, Outcome::success("Rewinding while held."), &game),
      "app Rewind(true) game_vblank=" + std::to_string(vblanks) + " memory_hash " + hash +
          " ok: Rewinding while held.");
}

}  // namespace
}  // namespace qel_host::operations
