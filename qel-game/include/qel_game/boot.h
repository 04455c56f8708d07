#pragma once

// The boot sequence: from the path of a disc image to a running game with its devices, cards,
// kanji font and boot executable, the other disc and the Japanese disc reader.
//
// `qel_game_boot` (`qel_game/boot.h`, `japanese.h`, `install.h`; the program links the translated
// module): `boot` and `boot_source` turn a disc image into a runtime with its devices, cards, kanji
// font, boot executable, the other disc and the "Japanese disc reader" thread (the runtime's game
// readers by default: the game context's file screen and walking control, the dialogue's prompt and
// counted-out page, the kanji font, and the movie subtitles' line, text and picture; and, unless
// the parts bring another, the host's unpacker of full-size sprite files); `japanese.h` holds the
// checked cache files of the core's Japanese package under "cache/japanese", the one-message
// channel and the hooks that read and install the package (the core's `japanese::read` and
// `locale::install_japanese` unless a test brings others); once installed, the runtime's Japanese
// action hands the Japanese discs and the package's substitutions to the CD drive;
// `install::prepare` moves recognised images into "discs", all or nothing, and picks the disc to
// boot. Never leaves the reader thread running past the `Game` that owns it, never writes into the
// data directory except through `qel_storage::replace`, and never deletes a source image before
// every new file is in "discs".

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qel_core/runtime/runtime.h"
#include "qel_core/session/session.h"
#include "qel_disc/identify.h"
#include "qel_disc/source.h"
#include "qel_game/digests.h"
#include "qel_game/game_session.h"
#include "qel_game/japanese.h"
#include "qel_game/native.h"

namespace qel_game::boot {

// The built-in globals schema: one JSON document generated from the game program's own
// globals tables and record declarations.
extern const std::string_view kBuiltinSchema;

using GameRuntime = qel_core::runtime::Runtime<native::NativeModule>;
using GameSession = qel_core::control::Session<native::NativeModule>;

struct BootOptions {
  std::optional<std::filesystem::path> card_folder;    // none: no card storage
  std::optional<std::filesystem::path> bios_image;     // named by the user: must be usable
  std::optional<std::filesystem::path> imported_bios;  // from the data directory: may fall back
  std::optional<std::filesystem::path> stub_list;
  bool sound_output = false;
  // Where the code digests derived from the disc are kept; none: derived at every start.
  std::optional<std::filesystem::path> data_directory;
};

// What the components that are not part of boot plug into it: the game readers of the text
// subsystem (translations, kanji font), the devices boot does not make itself (GPU, CD drive,
// movie decoder), and the Japanese reading and installation.
struct BootParts {
  qel_core::runtime::GameReaders readers = default_readers();
  std::function<qel_core::runtime::Devices()> devices;
  japanese::Hooks japanese;
  // The globals schema document the boot parses (the built-in one unless a test gives another).
  std::string_view schema_text = kBuiltinSchema;

  // The game context's file screen and walking control, the dialogue's prompt and counted-out
  // page, the translation package's installation and language switch, and the kanji font.
  static qel_core::runtime::GameReaders default_readers();
};

// The booted game: its session (which owns the runtime, whose CD drive has the game's discs),
// the session clock's start and the Japanese disc reader.
struct Game {
  // Declared first so that it goes last: the reader is joined after the runtime has gone.
  std::unique_ptr<JapaneseReader> japanese_reader;
  std::unique_ptr<GameSession> session;
  std::chrono::steady_clock::time_point started;
  DiscPaths paths;

  // The session clock: the time since the boot began, never negative.
  std::chrono::nanoseconds elapsed() const;
  GameRuntime& runtime() { return session->runtime(); }
  const GameRuntime& runtime() const { return session->runtime(); }
};

struct Booted {
  Game game;
  qel_disc::identify::Identification identification;
  // The dispatch's code digests as boot wrote them into the module: from the cache or the disc.
  digests::Loaded digests;
  // The tables of the discs that have been in the drive, the one the module holds following it.
  std::shared_ptr<const digests::DiscTables> disc_tables;
};

std::expected<Booted, std::string> boot(const std::filesystem::path& path,
                                        const BootOptions& options, const BootParts& parts = {});
// Boots an opened source without verifying it or looking beside it.
std::expected<Booted, std::string> boot_source(
    std::unique_ptr<qel_disc::source::SectorSource> source, const BootOptions& options,
    const BootParts& parts = {});

// The stub names of a stub list, indexed by code: each line "<code> <name>" names its code
// (the first line for a code counts); other lines and codes from kStubCodeLimit on are passed
// over, and a code no line names has an empty name.
inline constexpr std::uint32_t kStubCodeLimit = 0x10000;
std::vector<std::string> stub_names(std::string_view text);

// Starts the Japanese disc reader for the discs found beside the image and hands the runtime
// the action that takes its result.
void install_japanese(Game& game, std::vector<JapaneseDiscBeside> found,
                      const japanese::Hooks& hooks);

}  // namespace qel_game::boot
