// The picker actions on a real window: the door shown, its answer finishing the operation.
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "operations_fixture.h"
#include "qel_core/devices/card.h"
#include "qel_testkit/bios_image.h"

namespace qel_host::operations {
namespace {

// One line of the door's log for each launch, newline included, so a test can compare the whole
// log and catch a missing or an extra picker.
constexpr std::string_view kSavePicker = "--file-selection --save --confirm-overwrite\n";
constexpr std::string_view kOpenPicker = "--file-selection\n";

// Each byte becomes exactly two lower-case digits, 0x0a giving "0a", because the text is compared
// with what `sha256sum` prints. The buffer's third character is for snprintf's terminator.
std::string hex(std::span<const unsigned char> digest) {
  std::string text;
  char two[3];
  for (unsigned char c : digest) {
    std::snprintf(two, sizeof two, "%02x", c);
    text += two;
  }
  return text;
}

// EVP_Digest sets the length to 32 for SHA-256. Only those bytes of the larger buffer go on to
// hex, which gives 64 characters.
std::string sha256(std::span<const std::uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return hex(std::span(digest, length));
}

// The digest as `sha256sum` prints it for the file.
std::string sha256sum(const fs::path& path) {
  const std::string command = "sha256sum '" + path.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "";
  char digest[65]{};
  // Only the 64 digits are read; the file name that follows them on the line is left in the pipe.
  // If the command prints nothing, the result is an empty string, which equals no digest, so the
  // calling test fails.
  const std::size_t got = std::fread(digest, 1, 64, pipe);
  ::pclose(pipe);
  return std::string(digest, got);
}

// A DexDrive card file: its 3,904-byte header and a formatted card, 134,976 bytes in all.
std::vector<std::uint8_t> dexdrive_card() {
  std::vector<std::uint8_t> file(3904, 0);
  const std::string_view magic = "123-456-STD";
  std::copy(magic.begin(), magic.end(), file.begin());
  const auto card = qel_core::devices::card::formatted();
  file.insert(file.end(), card.begin(), card.end());
  return file;
}

// A shell command that answers like a picker: it prints the path and a newline. The quotes keep a
// path with a space, such as "slot 2.gme", in one piece. Exports are later found at exactly this
// path, so the newline must not become part of the name.
std::string echo(const fs::path& path) { return "echo '" + path.string() + "'"; }

// The state to export is taken when the picker opens, not when it is answered, and it must survive
// whatever is asked in between.
TEST_F(PickerTest, AnExportWaitsForItsPathWhileOtherRequestsButRewindAreRefused) {
  game::Game& game = boot();
  game.session().execute({{"cmd", "frames"}, {"count", 2}});
  const fs::path out = dir_ / "backup.qelstate";
  answer(echo(out));
  EXPECT_EQ(execute(AppAction::ExportState), Outcome::success("Choose a backup file."));
  EXPECT_TRUE(ops_->picker_open());
  ASSERT_TRUE(ops_->pending_export());
  // A copy, because the pending bytes are gone once the operation has finished.
  const std::vector<std::uint8_t> state = *ops_->pending_export();
  EXPECT_EQ(state, *game.snapshot_bytes());

  // The game moves on while the picker is open. A snapshot taken now would differ from the pending
  // one, so the comparison below can tell whether the refused second export replaced it.
  game.session().execute({{"cmd", "frames"}, {"count", 2}});
  EXPECT_EQ(execute(AppAction::ExportState),
            Outcome::failure("Finish the open file picker first."));
  EXPECT_EQ(execute(AppAction::ToggleFps), Outcome::failure("Finish the open file picker first."));
  EXPECT_EQ(*ops_->pending_export(), state) << "the first picker's bytes are kept";
  // Rewind is let through while a picker is open: it succeeds and also reaches the game.
  EXPECT_EQ(execute({AppRequest::Rewind{true}}), Outcome::success("Rewinding while held."));
  EXPECT_TRUE(game.rewind_held());

  EXPECT_EQ(finished(),
            std::pair(AppAction::ExportState, Outcome::success("Backup written and closed.")));
  EXPECT_FALSE(ops_->picker_open());
  EXPECT_EQ(ops_->pending_export(), std::nullopt);
  // The file is compared with the bytes copied before the extra frames, so it must hold the moment
  // of the request.
  EXPECT_EQ(sha256sum(out), sha256(state));
  EXPECT_EQ(door_log(), kSavePicker) << "one picker, a save picker";
  // A result is handed out once: after finished() has taken it, another poll has nothing.
  EXPECT_EQ(ops_->poll(&game, settings_), std::nullopt);
}

// The door's exit status 1 means that the user cancelled. That is reported as a success with its
// own message, and the bytes waiting for a path are dropped.
TEST_F(PickerTest, ACancelledSaveDropsItsBytesAndAnImportOpensTheOpenPicker) {
  answer("exit 1");
  EXPECT_EQ(execute(AppAction::ExportSettings), Outcome::success("Choose a backup file."));
  EXPECT_EQ(finished(),
            std::pair(AppAction::ExportSettings, Outcome::success("File operation canceled.")));
  EXPECT_EQ(ops_->pending_export(), std::nullopt);
  // The door still follows the "exit 1" script, so this picker is cancelled too. An import has
  // nothing to write, so no pending export appears even while its picker is open.
  EXPECT_EQ(execute(AppAction::ImportState), Outcome::success("Choose a backup file."));
  EXPECT_EQ(ops_->pending_export(), std::nullopt);
  EXPECT_EQ(finished(),
            std::pair(AppAction::ImportState, Outcome::success("File operation canceled.")));
  EXPECT_EQ(door_log(), std::string(kSavePicker) + std::string(kOpenPicker));
}

TEST_F(PickerTest, TheDoorsFailuresAndPathsThatAreNotUtf8) {
  // A status such as 5 is a failure of the door, unlike the 1 of a cancellation, and the message
  // carries the door's path and the number.
  answer("exit 5");
  EXPECT_EQ(execute(AppAction::ImportSettings), Outcome::success("Choose a backup file."));
  EXPECT_EQ(finished(), std::pair(AppAction::ImportSettings,
                                  Outcome::failure(door_.string() + " failed with status 5")));
  // The shell's printf turns \377 into the byte 0xFF, which UTF-8 never contains. "/saves/" fills
  // bytes 0 to 6, so the error names byte 7.
  answer("printf '/saves/\\377.mcr'");
  EXPECT_EQ(execute(AppAction::ImportCard1), Outcome::success("Choose a backup file."));
  EXPECT_EQ(finished(),
            std::pair(AppAction::ImportCard1, Outcome::failure("invalid UTF-8 at byte 7")));
}

// Exports check that there is something to export before they open a picker. The refusals
// therefore come straight from execute, and the door's log stays empty.
TEST_F(PickerTest, WhatExportsNeed) {
  EXPECT_EQ(execute(AppAction::ExportState), Outcome::failure("No game session."));
  EXPECT_EQ(execute(AppAction::ExportCard2), Outcome::failure("No game session."));
  boot();
  // With a game booted the session check passes, and the refusal is now about slot 1, which is
  // empty after boot().
  EXPECT_EQ(execute(AppAction::ExportCard1), Outcome::failure("No card in slot."));
  EXPECT_FALSE(ops_->picker_open());
  EXPECT_EQ(door_log(), "");
}

TEST_F(PickerTest, AStateComesBackAndOneOverTheLimitIsRefused) {
  game::Game& game = boot();
  game.session().execute({{"cmd", "frames"}, {"count", 2}});
  // The hash stands for the state being exported. Each later check compares with it, both after
  // the good import and after the refused ones.
  const std::string hash = game.memory_hash();
  const fs::path out = dir_ / "backup.qelstate";
  answer(echo(out));
  execute(AppAction::ExportState);
  ASSERT_EQ(finished().second, Outcome::success("Backup written and closed."));
  game.session().execute({{"cmd", "frames"}, {"count", 2}});
  // If the extra frames left memory as it was, the import below would prove nothing, so the test
  // stops here.
  ASSERT_NE(game.memory_hash(), hash);
  // The door still echoes the export's path, so the open picker chooses the file just written.
  EXPECT_EQ(execute(AppAction::ImportState), Outcome::success("Choose a backup file."));
  EXPECT_EQ(finished(), std::pair(AppAction::ImportState, Outcome::success("Backup imported.")));
  EXPECT_EQ(game.memory_hash(), hash);

  // Each refusal names the file, and changes nothing.
  const fs::path huge = dir_ / "huge.qelstate";
  // The file has to exist before resize_file can grow it. The size is one byte over the limit of
  // 67,108,864 bytes, which is 64 MiB.
  std::ofstream(huge).close();
  fs::resize_file(huge, 67'108'864 + 1);
  const fs::path empty = dir_ / "empty.qelstate";
  // An empty file passes the size limit and is refused later, by the snapshot reader, whose
  // message gives its own range.
  std::ofstream(empty).close();
  const std::vector<std::uint8_t> whole = file_bytes(out);
  const fs::path half = dir_ / "half.qelstate";
  // Half of a good snapshot is long enough to get past the size check, so it is the checksum that
  // catches the cut.
  put_file(half, std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
  const std::pair<fs::path, std::string> refused[] = {
      {huge, "file exceeds size limit"},
      {empty, "bad snapshot: state size 0 bytes, outside 32 bytes to 64 MiB"},
      {half, "bad snapshot: checksum"},
  };
  // Each round ends with finished(), since a picker left open would make the next import be
  // refused for that reason instead.
  for (const auto& [file, why] : refused) {
    answer(echo(file));
    execute(AppAction::ImportState);
    EXPECT_EQ(finished().second, Outcome::failure(file.string() + ": " + why));
    EXPECT_EQ(game.memory_hash(), hash) << file;
  }

  // Without a game an import is not refused up front as an export is: the refusal arrives through
  // finished(), once the door has answered.
  game_.reset();
  answer(echo(out));
  execute(AppAction::ImportState);
  EXPECT_EQ(finished().second, Outcome::failure("Boot a game before importing a state."));
}

TEST_F(PickerTest, ACardAtTheLimitIsImportedAndOneByteMoreRefused) {
  // This file is never created, yet the message is about the missing game, so that check comes
  // before any complaint about the file.
  answer(echo(dir_ / "none.gme"));
  execute(AppAction::ImportCard2);
  EXPECT_EQ(finished().second, Outcome::failure("Boot a game before importing a card."));

  game::Game& game = boot();
  const fs::path card = dir_ / "slot 2.gme";
  std::vector<std::uint8_t> file = dexdrive_card();
  // The limit is the size of this format: 3,904 header bytes and 131,072 card bytes. The test is
  // only at the edge if the helper builds exactly that.
  ASSERT_EQ(file.size(), 134'976u);
  put_file(card, file);
  answer(echo(card));
  execute(AppAction::ImportCard2);
  const auto [action, imported] = finished();
  EXPECT_EQ(action, AppAction::ImportCard2);
  EXPECT_TRUE(imported.ok) << imported.message;
  EXPECT_TRUE(imported.message.starts_with("Card 2: ")) << imported.message;
  // Slots count from 0 here, so card 2 is index 1. The image equals a bare formatted card, which
  // shows that the header was stripped.
  EXPECT_EQ(game.card_image(1), qel_core::devices::card::formatted());

  const fs::path exported = dir_ / "exported.mcr";
  answer(echo(exported));
  EXPECT_EQ(execute(AppAction::ExportCard2), Outcome::success("Choose a backup file."));
  EXPECT_EQ(finished().second, Outcome::success("Backup written and closed."));
  // The export writes the bare card, without the header that the imported file had.
  EXPECT_EQ(file_bytes(exported), qel_core::devices::card::formatted());

  // Now 134,977 bytes, one too many. It goes to slot 1, still empty, so a card appearing there
  // would show that the refused file was used.
  file.push_back(0);
  put_file(card, file);
  answer(echo(card));
  execute(AppAction::ImportCard1);
  EXPECT_EQ(finished().second, Outcome::failure("file exceeds size limit"));
  EXPECT_EQ(game.card_image(0), std::nullopt);
}

// A backup saved at a link is written to the file the link names; at a FIFO it is refused with
// the path named, and the FIFO stays.
TEST_F(PickerTest, ABackupAtALinkIsWrittenThroughAndAtAFifoRefused) {
  const fs::path kept = dir_ / "kept.json";
  // Old contents, so that the check below shows them replaced through the link.
  put_file(kept, std::vector<std::uint8_t>{'o', 'l', 'd'});
  const fs::path link = dir_ / "link.json";
  fs::create_symlink(kept, link);
  answer(echo(link));
  execute(AppAction::ExportSettings);
  ASSERT_EQ(finished().second, Outcome::success("Backup written and closed."));
  // Replacing the path by renaming a new file over it would have turned the link into a plain
  // file.
  EXPECT_TRUE(fs::is_symlink(link));
  const std::vector<std::uint8_t> backup = file_bytes(kept);
  EXPECT_EQ(std::string(backup.begin(), backup.end()), settings_.export_backup());

  const fs::path fifo = dir_ / "fifo.json";
  // Opening a FIFO for writing normally blocks until something reads from it, and nothing does
  // here, so the export has to notice the file's type instead of waiting.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  answer(echo(fifo));
  execute(AppAction::ExportSettings);
  EXPECT_EQ(finished().second,
            Outcome::failure(fifo.string() + ": a FIFO, not a plain file: nothing was written"));
  EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
}

TEST_F(PickerTest, SettingsBackupsComeBackAndOneThatIsNotUtf8IsRefused) {
  const fs::path out = dir_ / "settings-backup.json";
  answer(echo(out));
  execute(AppAction::ExportSettings);
  ASSERT_EQ(finished().second, Outcome::success("Backup written and closed."));
  const std::vector<std::uint8_t> backup = file_bytes(out);
  const std::string exported = settings_.export_backup();
  EXPECT_EQ(std::string(backup.begin(), backup.end()), exported);

  // Changes a setting after the backup was made, so the good import has something to undo and the
  // refused one something to leave alone.
  ASSERT_TRUE(execute(AppAction::ToggleFps).ok);
  const fs::path bad = dir_ / "bad.json";
  std::string text = exported;
  // 0xC3 starts a two-byte UTF-8 sequence, but "(" cannot continue one. The error must therefore
  // name the position of the 0xC3, found again in the edited text below.
  text.insert(text.find("\"settings\""), "\xC3(");
  put_file(bad, std::vector<std::uint8_t>(text.begin(), text.end()));
  answer(echo(bad));
  execute(AppAction::ImportSettings);
  EXPECT_EQ(finished().second,
            Outcome::failure("invalid UTF-8 at byte " + std::to_string(text.find('\xC3'))));
  // Still the toggled value: the refused backup changed no setting.
  EXPECT_TRUE(settings_.settings().presentation.show_fps);

  answer(echo(out));
  execute(AppAction::ImportSettings);
  EXPECT_EQ(finished().second, Outcome::success("Backup imported."));
  EXPECT_FALSE(settings_.settings().presentation.show_fps);
}

TEST_F(PickerTest, TheBiosPickerHasItsOwnPrompt) {
  game::Game& game = boot();
  const fs::path image = dir_ / "SCPH.BIN";
  put_file(image, qel_testkit::good_bios_image());
  answer(echo(image));
  EXPECT_EQ(execute(AppAction::ImportBios), Outcome::success("Choose your PS1 BIOS image."));
  EXPECT_EQ(finished(),
            std::pair(AppAction::ImportBios,
                      Outcome::success("BIOS imported: save titles use its Kanji font.")));
  // The chosen image is copied unchanged into the storage folder under a fixed name, whatever the
  // picked file was called.
  EXPECT_EQ(file_bytes(storage_ / "bios.bin"), qel_testkit::good_bios_image());
  // The expected text includes the quotes because the status value is written out as JSON.
  EXPECT_EQ(qel_core::json::write_compact(game.session().status()["kanji_font"]), R"("bios")");
  EXPECT_EQ(door_log(), kOpenPicker);
}

TEST_F(PickerTest, AnExportToAContentUriGoesThroughSdlsStream) {
  // On this system the URI is a relative path below a folder named "content:".
  const fs::path was = fs::current_path();
  // The working directory belongs to the whole process, so both outcomes are stored first and
  // checked only after it has been restored. An ASSERT in between would return early and leave it
  // changed.
  fs::current_path(dir_.path());
  answer("echo content://provider/missing/backup.json");
  execute(AppAction::ExportSettings);
  const Outcome missing = finished().second;
  fs::create_directories("content:/provider");
  answer("echo content://provider/backup.json");
  execute(AppAction::ExportSettings);
  const Outcome written = finished().second;
  const std::vector<std::uint8_t> bytes = file_bytes("content:/provider/backup.json");
  fs::current_path(was);
  EXPECT_EQ(missing, Outcome::failure("Couldn't open content://provider/missing/backup.json"));
  EXPECT_EQ(written, Outcome::success("Backup written and closed."));
  const std::string exported = settings_.export_backup();
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(exported.begin(), exported.end()));
}

// A dialog's result is a path, an empty optional for a cancellation, or an error text, and it
// travels with the action that asked for it.
TEST(Chosen, SendsOneDialogWithTheFirstPathTheCancellationOrTheError) {
  auto [sender, receiver] = DialogChannel::make();
  chosen({sender, AppAction::ImportCard1}, std::vector<std::string>{"/a.mcr", "/b.mcr"});
  chosen({sender, AppAction::ImportCard2}, std::vector<std::string>{});
  chosen({sender, AppAction::ImportBios}, std::unexpected(std::string("no display")));
  // C0 AF is an overlong encoding of "/", which UTF-8 forbids. The leading slash is byte 0, so the
  // error names byte 1.
  chosen({sender, AppAction::ImportState}, std::vector<std::string>{"/\xC0\xAF.mcr"});
  const auto first = receiver.try_receive();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->action, AppAction::ImportCard1);
  EXPECT_EQ(first->result, PickerResult(std::optional<std::string>("/a.mcr")));
  const auto cancelled = receiver.try_receive();
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(cancelled->result, PickerResult(std::nullopt));
  const auto failed = receiver.try_receive();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->action, AppAction::ImportBios);
  EXPECT_EQ(failed->result, PickerResult(std::unexpected(std::string("no display"))));
  const auto overlong = receiver.try_receive();
  ASSERT_TRUE(overlong);
  EXPECT_EQ(overlong->result,
            PickerResult(std::unexpected(std::string("invalid UTF-8 at byte 1"))));
  // Four calls gave four messages; the second path of the first call did not make one of its own.
  EXPECT_EQ(receiver.try_receive().has_value(), false);
}

}  // namespace
}  // namespace qel_host::operations
