// The file-level commands in front of the command layer, on a session over the translated
// session test module with the real sound, movie-decoder and card devices, the cards kept in a
// folder of their own.
#include "qel_game/file_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "qel_core/devices/card.h"
#include "qel_core/devices/mdec.h"
#include "qel_core/devices/spu.h"
#include "qel_core/session/device_kinds.h"
#include "qel_game/native.h"
#include "qel_game/storage.h"
#include "qel_testkit/files.h"
#include "qel_testkit/temp_dir.h"

namespace qel_game::storage {
namespace {

namespace fs = std::filesystem;
namespace card = qel_core::devices::card;
namespace json = qel_core::json;
using Game = qel_core::runtime::Runtime<native::NativeModule>;
using Session = qel_core::control::Session<native::NativeModule>;

// This is 512 KiB. The installer below compares nothing but the size, so a file of this many bytes
// passes whatever it holds, and a 16-byte one is refused.
constexpr std::size_t kBiosBytes = 524'288;

// Takes a BIOS image of the right size as the font's source.
std::expected<bool, std::string> install_font(qel_core::memory::GameMemory&,
                                              std::optional<std::span<const std::uint8_t>> bios) {
  // There are three outcomes: a wrong size is an error, an image of the right size gives false,
  // and no image at all gives true. The import test builds its "not a BIOS image" message from
  // this error text.
  if (bios && bios->size() != kBiosBytes) return std::unexpected(std::string("not a BIOS image"));
  return !bios;
}

// An empty cards path leaves the card device without storage, and with_font false leaves the
// installer hook unset. The tests for a missing card and a missing installer rest on these two
// cases.
Game make_game(const fs::path& cards, bool with_font) {
  qel_core::runtime::Devices devices;
  devices.spu = std::make_unique<qel_core::devices::spu::Spu>();
  devices.mdec = std::make_unique<qel_core::devices::mdec::Mdec>();
  auto slots = std::make_unique<card::Card>();
  // Storage is attached while slots still owns the device, because the next line moves it into
  // devices.
  if (!cards.empty()) slots->attach_storage(std::make_unique<FileStorage>(cards));
  devices.card = std::move(slots);
  qel_core::runtime::GameReaders readers;
  if (with_font) readers.install_kanji_font = install_font;
  Game game(native::NativeModule::create(), std::move(devices), readers);
  // Sessions made here share one disc identity, including the fresh session that loads a state
  // saved by another.
  game.identity.disc = "file-commands";
  return game;
}

// The digest of a file's bytes but its last 32, as coreutils' sha256sum gives it.
std::string sha256sum_of_content(const fs::path& path) {
  // A negative count makes GNU head print all but the last 32 bytes, which are the seal itself.
  // The digest thus comes from a tool outside the program and does not merely repeat the program's
  // own hashing.
  const std::string command = "head -c -32 '" + path.string() + "' | sha256sum";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // The shell reports the status of the last command in the pipe, so zero here means that
    // sha256sum ended well.
    EXPECT_EQ(pclose(pipe), 0);
  }
  // The tool prints 64 hex digits, two for each of the 32 digest bytes, and then a file name
  // column that has to be cut off. If the pipe never opened, the result is empty and the caller's
  // comparison fails.
  return out.substr(0, 64);
}

// Lower case with a leading zero, so byte 0x0A becomes "0a", to match what sha256sum prints.
std::string hex_of(std::span<const std::uint8_t> bytes) {
  std::string text;
  // Two digits and the terminating zero that snprintf writes.
  char pair[3];
  for (const std::uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", b);
    text += pair;
  }
  return text;
}

// Replaces any earlier contents. The stream is a temporary that closes at the end of the
// statement, so the bytes are in the file when put returns.
void put(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A file of the size that reads as zeros, without writing them.
void put_sparse(const fs::path& path, std::uint64_t size) {
  // resize_file needs a file that exists, so an empty one is made first and then stretched.
  std::ofstream(path, std::ios::binary).flush();
  fs::resize_file(path, size);
}

class FileCommands : public ::testing::Test {
 protected:
  // The base class defaults give a session with card storage and a font installer. The clock
  // handed to the session returns the same default time on each call, so real time plays no part
  // in it.
  explicit FileCommands(bool with_cards = true, bool with_font = true)
      : session(make_game(with_cards ? temp / "cards" : fs::path(), with_font),
                qel_core::snapshot::standard_kinds(), [] { return qel_core::rewind::Time{}; }) {}

  // Goes through the file-level entry point, whereas status below asks the session directly.
  // Comparing the two shows what is passed on.
  json::Value send(const json::Value& command) { return storage::command(session, command); }
  std::string run(std::string_view line) {
    const auto command = json::parse_value(line);
    EXPECT_TRUE(command) << line;
    // A line that does not parse has already failed the expectation above; a null value is sent in
    // its place so that the test can go on without using an empty result.
    return json::write_compact(send(command ? *command : json::Value()));
  }
  // The reply's error message, or "no error".
  std::string error(const std::string& line) {
    // The line has to be valid JSON, since the parsed value is used without the check that run
    // makes.
    const json::Value reply = send(*json::parse_value(line));
    const json::Value* message = json::member(reply, "error");
    return message ? *message->get_ptr<const json::Value::string_t*>() : "no error";
  }
  std::string status() { return json::write_compact(session.execute({{"cmd", "status"}})); }
  // A command line with its path; the path goes in as a JSON string.
  static std::string with_path(std::string_view cmd, const fs::path& path,
                               std::string_view more = "") {
    // The caller's extra text must bring its own leading comma: card_export, /t/x.mcd and `,
    // "slot": 2` give {"cmd": "card_export", "path": "/t/x.mcd", "slot": 2}. Writing the path as
    // JSON keeps quotes and backslashes in it intact.
    return R"({"cmd": ")" + std::string(cmd) + R"(", "path": )" +
           json::write_compact(json::Value(path.string())) + std::string(more) + "}";
  }
  void frames(int n) {
    // A failed ASSERT leaves only this helper; the calling test carries on after it.
    for (int k = 0; k < n; k++) ASSERT_TRUE(session.frame().ok());
  }
  std::uint64_t memory_hash() { return session.memory_hash().value(); }
  // This is the device the running session uses, so a card changed here is what the next export
  // command sees.
  card::Card& slots() { return *card_device(session.runtime().services()); }

  // Must stay above session. Members are built in the order they are declared, and the constructor
  // takes the cards folder from temp; in the other direction, the session is gone before the
  // folder is removed.
  qel_testkit::TempDir temp;
  Session session;
};

// Has neither card storage nor a font installer, for the refusals that the usual fixture cannot
// reach.
class WithoutCards : public FileCommands {
 protected:
  WithoutCards() : FileCommands(false, false) {}
};

TEST_F(FileCommands, EveryFileCommandNeedsAStringPath) {
  for (const std::string_view cmd :
       {"state_save", "state_load", "card_export", "card_import", "bios_import"}) {
    const std::string name(cmd);
    EXPECT_EQ(error(R"({"cmd": ")" + name + R"("})"), "file operation needs path") << name;
    // Both the path and the slot are wrong here. The expected message shows that the path is
    // judged before the slot.
    EXPECT_EQ(error(R"({"cmd": ")" + name + R"(", "path": 5, "slot": 9})"),
              "file operation needs path")
        << name;
  }
}

TEST_F(FileCommands, APathWithANulIsRefusedBeforeAnyFileIsTouched) {
  frames(1);
  const fs::path file = temp / "kept.state";
  put(file, std::vector<std::uint8_t>{1, 2, 3});
  // JSON text for the kept file's name, a NUL, then more of a name.
  const std::string cut = json::write_compact(json::Value(file.string()));
  const std::string path = cut.substr(0, cut.size() - 1) + R"(\u0000.state")";
  for (const std::string_view cmd :
       {"state_save", "state_load", "card_export", "card_import", "bios_import"}) {
    EXPECT_EQ(error(R"({"cmd": ")" + std::string(cmd) + R"(", "path": )" + path + "}"),
              "file path holds a NUL character")
        << cmd;
  }
  // Cut off at the NUL, the path would name exactly this file. Unchanged bytes show that no save
  // or export wrote to it, and the frame count below shows that no state was loaded.
  EXPECT_EQ(qel_testkit::read_file(file), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(session.runtime().frames, 1u);
}

TEST_F(FileCommands, OtherValuesGoOnToTheCommandLayer) {
  frames(2);
  EXPECT_EQ(run(R"({"cmd": "status", "path": "x"})"), status());
  EXPECT_EQ(run(R"([1, 2])"), R"({"error":"missing cmd"})");
  // Command names are matched with their case, so this one falls through to the command layer,
  // which names it in its reply.
  EXPECT_EQ(run(R"({"cmd": "State_save", "path": "x"})"),
            R"({"error":"unknown command State_save"})");
  // The command layer itself knows none of them, so a schedule or a replay cannot reach them.
  EXPECT_EQ(json::write_compact(session.execute({{"cmd", "state_save"}, {"path", "x"}})),
            R"({"error":"unknown command state_save"})");
}

TEST_F(FileCommands, AStateSavedToAFileIsSealedAndLoadsInAFreshSession) {
  frames(20);
  const fs::path file = temp / "one.state";
  const json::Value saved = send(*json::parse_value(with_path("state_save", file)));
  ASSERT_TRUE(fs::exists(file)) << json::write_compact(saved);
  // The size reported is that of the whole file, including the 32 bytes of the seal.
  EXPECT_EQ(json::write_compact(saved),
            R"({"bytes":)" + std::to_string(fs::file_size(file)) + R"(,"saved":true})");
  const std::vector<std::uint8_t> bytes = qel_testkit::read_file(file);
  ASSERT_GT(bytes.size(), 32u);
  // The seal is the raw SHA-256 of all the bytes before it, stored at the end of the file.
  EXPECT_EQ(sha256sum_of_content(file), hex_of(std::span(bytes).last(32)));
  const std::uint64_t hash = memory_hash();
  const std::uint64_t frames_saved = session.runtime().frames;

  // Made without card storage and without a font installer, so the load is shown to work in a
  // session set up differently from the one that saved.
  Session fresh(make_game({}, false), qel_core::snapshot::standard_kinds(),
                [] { return qel_core::rewind::Time{}; });
  const json::Value loaded =
      storage::command(fresh, *json::parse_value(with_path("state_load", file)));
  // A load that succeeds answers with the status of the session after loading.
  EXPECT_EQ(json::write_compact(loaded), json::write_compact(fresh.execute({{"cmd", "status"}})));
  EXPECT_EQ(fresh.memory_hash().value(), hash);
  EXPECT_EQ(fresh.runtime().frames, frames_saved);
}

TEST_F(FileCommands, ALoadThatFailsLeavesTheGameAsItWas) {
  frames(5);
  const fs::path file = temp / "saved.state";
  ASSERT_EQ(error(with_path("state_save", file)), "no error");
  // The game moves on from frame 5 to frame 10, so a load that took effect by mistake would change
  // both the hash and the frame count compared below.
  frames(5);
  const std::uint64_t hash = memory_hash();
  const std::uint64_t frames_now = session.runtime().frames;
  const fs::path large = temp / "large.state";
  put_sparse(large, kMostStateBytes + 1);
  std::vector<std::uint8_t> damaged = qel_testkit::read_file(file);
  // One flipped bit in the middle leaves the size valid, so only the checksum can tell.
  damaged[damaged.size() / 2] ^= 0x40;
  put(temp / "damaged.state", damaged);
  const std::vector<std::uint8_t> whole = qel_testkit::read_file(file);
  put(temp / "half.state",
      std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
  put(temp / "empty.state", std::vector<std::uint8_t>{});
  // Each refusal names the file it read.
  const auto named = [&](const char* name, const std::string& why) {
    // Pairs the path with its full message, for example /t/missing.state with "/t/missing.state:
    // No such file or directory".
    return std::pair{temp / name, (temp / name).string() + ": " + why};
  };
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {large, large.string() + ": file exceeds size limit"},
      named("missing.state", "No such file or directory"),
      named("damaged.state", "bad snapshot: checksum"),
      named("half.state", "bad snapshot: checksum"),
      named("empty.state", "bad snapshot: state size 0 bytes, outside 32 bytes to 64 MiB"),
  };
  for (const auto& [path, message] : cases) {
    EXPECT_EQ(error(with_path("state_load", path)), message) << path;
    EXPECT_EQ(memory_hash(), hash) << path;
    EXPECT_EQ(session.runtime().frames, frames_now) << path;
  }
  // At the limit the file is read and judged as a state.
  put_sparse(large, kMostStateBytes);
  // A file of zeros is still no valid state. The test asks only that the refusal is no longer
  // about the size.
  EXPECT_NE(error(with_path("state_load", large)), large.string() + ": file exceeds size limit");
  EXPECT_EQ(error(with_path("state_load", file)), "no error");
  // Back from frame 10 to frame 5: the good file still loads after all the refusals.
  EXPECT_EQ(session.runtime().frames, 5u);
}

TEST_F(FileCommands, ASaveThatCannotBeMadeOrWrittenSaysWhy) {
  put(temp / "plain", std::vector<std::uint8_t>{1});
  // The parent of this path is a plain file, so nothing can be created below it.
  const fs::path unwritable = temp / "plain" / "x.state";
  // The expected reason is taken from the same failure in the storage layer, so the test does not
  // spell out the system's wording.
  const auto refused = qel_storage::replace(unwritable, std::vector<std::uint8_t>{1});
  ASSERT_FALSE(refused);
  EXPECT_EQ(error(with_path("state_save", unwritable)),
            unwritable.string() + ": " + refused.error().text);
  // A debug step still waiting in the session blocks saving, and the refusal comes before a file
  // is made.
  session.debug.steps.push_back(qel_core::debug::WaitPadRead{});
  EXPECT_EQ(error(with_path("state_save", temp / "y.state")),
            "Wait for the debug operation to finish before saving a state.");
  EXPECT_FALSE(fs::exists(temp / "y.state"));
}

TEST_F(FileCommands, CardExportWritesTheSlotsImage) {
  std::vector<std::uint8_t> second = card::formatted();
  // One changed byte is enough to tell the two slots' images apart.
  second[0x2000] = 0x5A;
  ASSERT_TRUE(slots().change(1, second, 0));
  struct Case {
    std::string more;
    std::string reply;
    const std::vector<std::uint8_t>* image;
  };
  const std::vector<std::uint8_t> first = *slots().image(0);
  // Export is lenient about the slot: only the integer 1 selects the second card, while a string
  // or 1.0 falls back to slot 0. An integer out of range, such as the 2 below, is still refused.
  // Import is stricter.
  const std::vector<Case> cases = {
      {"", R"({"ok":true,"slot":0})", &first},
      {R"(, "slot": "1")", R"({"ok":true,"slot":0})", &first},
      {R"(, "slot": 1.0)", R"({"ok":true,"slot":0})", &first},
      {R"(, "slot": 1)", R"({"ok":true,"slot":1})", &second},
  };
  for (const Case& c : cases) {
    const fs::path file = temp / "export.mcd";
    EXPECT_EQ(run(with_path("card_export", file, c.more)), c.reply) << c.more;
    EXPECT_EQ(qel_testkit::read_file(file), *c.image) << c.more;
  }
  EXPECT_EQ(error(with_path("card_export", temp / "x.mcd", R"(, "slot": 2)")),
            "card slot is 0 or 1");
  EXPECT_FALSE(fs::exists(temp / "x.mcd"));
  // A write that fails names the file it could not write.
  put(temp / "plain", std::vector<std::uint8_t>{1});
  const fs::path unwritable = temp / "plain" / "x.mcd";
  const auto refused = qel_storage::replace(unwritable, std::vector<std::uint8_t>{1});
  ASSERT_FALSE(refused);
  EXPECT_EQ(error(with_path("card_export", unwritable)),
            unwritable.string() + ": " + refused.error().text);
}

// A state or a card saved at a link is written to the file the link names, the link kept; at a
// FIFO or a link to a device it is refused with the path named, and nothing stands in its place.
TEST_F(FileCommands, SavesWriteThroughALinkAndRefuseWhatIsNotAPlainFile) {
  fs::create_directories(temp / "kept");
  ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);
  // A device node of the test's own (the numbers of /dev/full), where the system lets it be made.
  const bool device = ::mknod((temp / "full").c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
  // The relative target is resolved from the link's own folder, yet the refusal names it by its
  // full path. Without the device node the link dangles, and only the check that it is still a
  // link applies.
  fs::create_symlink("full", temp / "device");
  const std::string refused = ", not a plain file: nothing was written";
  for (const char* command : {"state_save", "card_export"}) {
    SCOPED_TRACE(command);
    const fs::path kept = temp / "kept" / command;
    // Old contents that must be gone after the save, which proves that the link's target was
    // written.
    put(kept, std::vector<std::uint8_t>{1, 2, 3});
    const fs::path link = temp / (std::string(command) + ".link");
    fs::create_symlink(kept, link);
    EXPECT_EQ(error(with_path(command, link)), "no error");
    EXPECT_TRUE(fs::is_symlink(link));
    const std::vector<std::uint8_t> written = qel_testkit::read_file(kept);
    if (std::string_view(command) == "card_export") {
      EXPECT_EQ(written, *slots().image(0));
    } else {
      ASSERT_GE(written.size(), 8u);
      // A state file begins with these seven characters, so the target holds a state and not just
      // some other bytes.
      EXPECT_EQ(std::string(written.begin(), written.begin() + 7), "QELSNAP");
    }
    EXPECT_EQ(error(with_path(command, temp / "fifo")),
              (temp / "fifo").string() + ": a FIFO" + refused);
    if (device) {
      EXPECT_EQ(error(with_path(command, temp / "device")),
                (temp / "device").string() + ": a link to " + (temp / "full").string() +
                    ", a character device" + refused);
    }
  }
  // The FIFO was neither replaced nor removed by the refused saves.
  EXPECT_EQ(fs::symlink_status(temp / "fifo").type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_symlink(temp / "device"));
  // Exactly the two targets remain, one for each command, so writing left no temporary file beside
  // them.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp / "kept"), fs::directory_iterator()), 2);
}

TEST_F(WithoutCards, CardExportOfAnEmptySlot) {
  EXPECT_EQ(error(with_path("card_export", temp / "x.mcd")), "no card in slot");
  EXPECT_FALSE(fs::exists(temp / "x.mcd"));
}

TEST_F(FileCommands, CardImportReplacesTheSlotsCardAndReportsIt) {
  std::vector<std::uint8_t> image = card::formatted();
  // With card blocks of 8 KiB this is the first byte of block 2, in the data area, so the card
  // still counts as formatted and without problems in the reply below.
  image[0x4000] = 0x77;
  const fs::path file = temp / "picked.mcd";
  put(file, image);
  const json::Value reply =
      send(*json::parse_value(with_path("card_import", file, R"(, "slot": 1)")));
  EXPECT_EQ(json::write_compact(reply["ok"]), "true");
  EXPECT_EQ(json::write_compact(reply["slot"]), "1");
  // Slots count from 0 in commands but from 1 in messages and file names: slot 1 is "Card 2" here
  // and card2.mcd on disk.
  EXPECT_TRUE(reply["message"].get_ptr<const json::Value::string_t*>()->starts_with("Card 2: "))
      << json::write_compact(reply);
  EXPECT_EQ(json::write_compact(reply["card"]),
            R"({"busy":null,"card":{"formatted":true,"free_blocks":15,"notes":[],"problems":[],)"
            R"("saves":[]},"present":true,"slot":1})");
  EXPECT_EQ(*slots().image(1), image);
  // The import reaches the card's own file as well as the image in memory.
  EXPECT_EQ(qel_testkit::read_file(temp / "cards" / "card2.mcd"), image);
}

TEST_F(FileCommands, CardImportRefusals) {
  const fs::path large = temp / "large.mcd";
  // One byte more than an import may read.
  put(large, std::vector<std::uint8_t>(kMostCardFileBytes + 1));
  const fs::path good = temp / "good.mcd";
  put(good, card::formatted());
  const std::vector<std::uint8_t> before = *slots().image(1);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {with_path("card_import", large), large.string() + ": file exceeds size limit"},
      {with_path("card_import", temp / "none.mcd"),
       (temp / "none.mcd").string() + ": No such file or directory"},
      {with_path("card_import", good, R"(, "slot": 2)"), "card slot is 0 or 1"},
      // Any slot given but not as a plain integer is refused: the import overwrites a card file.
      {with_path("card_import", good, R"(, "slot": "1")"), "card slot is 0 or 1"},
      {with_path("card_import", good, R"(, "slot": 1.0)"), "card slot is 0 or 1"},
      {with_path("card_import", good, R"(, "slot": -1)"), "card slot is 0 or 1"},
      {with_path("card_import", good, R"(, "slot": null)"), "card slot is 0 or 1"},
  };
  for (const auto& [line, message] : cases) EXPECT_EQ(error(line), message) << line;
  EXPECT_EQ(*slots().image(1), before);
  // The card file was never created, so a refused import touches neither memory nor disk.
  EXPECT_FALSE(fs::exists(temp / "cards" / "card2.mcd"));
}

TEST_F(FileCommands, BiosImportInstallsTheKanjiFont) {
  const fs::path bios = temp / "bios.bin";
  put(bios, std::vector<std::uint8_t>(kBiosBytes, 0x11));
  EXPECT_EQ(run(with_path("bios_import", bios)),
            R"({"kanji_font":"bios","message":"BIOS imported: save titles use its Kanji font.",)"
            R"("ok":true})");
  EXPECT_EQ(json::write_compact(session.status()["kanji_font"]), R"("bios")");
  // The image goes to the installer only; no copy is left in the cards folder.
  EXPECT_FALSE(fs::exists(temp / "cards" / "bios.bin"));
  const fs::path missing = temp / "missing.bin";
  const fs::path large = temp / "large.bin";
  put_sparse(large, kMostBiosBytes + 1);
  const fs::path small = temp / "small.bin";
  put(small, std::vector<std::uint8_t>(16));
  // Errors from reading name the file, while the installer's own error stands alone. Either one is
  // wrapped between the same opening words and a full stop.
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {missing, "BIOS not imported: " + missing.string() + ": No such file or directory."},
      {large, "BIOS not imported: " + large.string() + ": file exceeds size limit."},
      {small, "BIOS not imported: not a BIOS image."},
  };
  for (const auto& [path, message] : cases)
    EXPECT_EQ(error(with_path("bios_import", path)), message);
}

TEST_F(WithoutCards, BiosImportWithoutAFontInstaller) {
  const fs::path bios = temp / "bios.bin";
  // The size is right, so the missing installer is the only thing left to refuse.
  put(bios, std::vector<std::uint8_t>(kBiosBytes));
  EXPECT_EQ(error(with_path("bios_import", bios)),
            "BIOS not imported: no kanji font installer is built in.");
}

}  // namespace
}  // namespace qel_game::storage
