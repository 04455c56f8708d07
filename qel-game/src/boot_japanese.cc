// The boot's Japanese part: the reader's result taken in, the Japanese discs and substitutions
// handed to the CD drive.
#include <cstdio>

#include "qel_game/boot.h"

namespace qel_game::boot {

namespace {

using Sources =
    std::vector<std::pair<std::uint32_t, std::unique_ptr<qel_disc::source::SectorSource>>>;

// What the runtime's Japanese action owns: the channel's receiving end and the boot's own
// sources of the Japanese discs.
struct Waiting {
  // The sending end belongs to the reader, so the two meet only through this channel.
  japanese::Receiver receiver;
  Sources sources;
  // Kept from the hooks until the action runs; it may be empty, which the action checks before
  // calling it.
  japanese::Hooks::Install install;
};

constexpr std::string_view kIdentityPrefix = "japanese ";

// Entries with the prefix are dropped before the new one is appended, so an identity that carries
// the prefix replaces its predecessor instead of standing beside it.
void record_identity(GameRuntime& runtime, const std::string& identity) {
  auto& packages = runtime.identity.packages;
  std::erase_if(packages, [](const std::string& p) { return p.starts_with(kIdentityPrefix); });
  packages.push_back(identity);
}

// Both sizes are narrowed to the drive's 32-bit fields.
qel_core::runtime::Substitution drive_substitution(const japanese::Substitution& s) {
  return {.first = s.japanese.lba,
          .sectors = s.sectors,
          .disc = s.disc,
          .lba = s.lba,
          .slot = static_cast<std::uint32_t>(s.slot),
          .english = {s.english.lba, static_cast<std::uint32_t>(s.english.size)},
          .japanese_size = static_cast<std::uint32_t>(s.japanese.size)};
}

// The CD drive takes the Japanese discs and the package's substitutions; they apply once the
// Japanese voices are chosen.
void hand_to_drive(GameRuntime& runtime, Sources& sources, const japanese::Japanese& package) {
  // Without a drive the sources stay with the action, and the text already installed remains in
  // use.
  qel_core::runtime::CdPort* cd = runtime.services().devices.cd.get();
  if (!cd) return;
  qel_core::runtime::JapaneseMedia media;
  // Moving leaves null pointers in the list, so the sources can be handed over only once.
  for (auto& [number, source] : sources) {
    media.discs.emplace_back(static_cast<std::uint8_t>(number), std::move(source));
  }
  // The drive's own array sets the bound, so the package must hold a list for each of its entries.
  for (std::size_t d = 0; d < media.substitutions.size(); ++d) {
    for (const auto& s : package.media[d]) media.substitutions[d].push_back(drive_substitution(s));
  }
  cd->set_japanese(std::move(media));
}

// The shared pointer keeps the returned action copyable although the sources inside are move-only.
GameRuntime::JapaneseAction take_result(std::shared_ptr<Waiting> waiting) {
  return [waiting](GameRuntime& runtime) -> std::expected<void, std::string> {
    // Two layers can fail: the outer error is the channel's, the inner one is the reader's own
    // result.
    auto message = waiting->receiver.receive();
    if (!message) return std::unexpected(message.error());
    if (!*message) return std::unexpected(message->error());
    if (!waiting->install) return std::unexpected("Japanese text installation is not built in");
    const auto installed = waiting->install(runtime.memory(), **message);
    if (!installed) return std::unexpected(installed.error());
    // An empty value is a success with no identity to record.
    if (*installed) record_identity(runtime, **installed);
    // Handed over last, so a failed receipt or installation leaves the drive without Japanese
    // media.
    hand_to_drive(runtime, waiting->sources, **message);
    return {};
  };
}

}  // namespace

void install_japanese(Game& game, std::vector<JapaneseDiscBeside> found,
                      const japanese::Hooks& hooks) {
  for (const auto& disc : found) {
    std::fprintf(stderr, "Japanese disc %u beside it: %s\n", disc.number,
                 disc.path.string().c_str());
  }
  auto cache = japanese_cache(game.paths, found, false);
  auto [sender, receiver] = japanese::Channel<japanese::Result>::make();
  JapaneseReader::Inputs inputs{.sender = std::move(sender),
                                .discs = {},
                                .cache = std::move(cache),
                                .game = game.paths,
                                .read = hooks.read};
  Sources sources;
  // The reader gets each disc's number and path, while the opened source stays with the boot under
  // the same number.
  for (auto& disc : found) {
    inputs.discs.emplace_back(disc.number, disc.path);
    sources.emplace_back(disc.number, std::move(disc.source));
  }
  auto reader = JapaneseReader::start(std::move(inputs));
  // Returning here leaves no action prepared, so nothing waits for a result that no reader will
  // send.
  if (!reader) {
    std::fprintf(stderr, "Japanese discs not used: %s\n", reader.error().c_str());
    return;
  }
  game.japanese_reader = std::move(*reader);
  game.runtime().prepare_japanese(take_result(
      std::make_shared<Waiting>(Waiting{std::move(receiver), std::move(sources), hooks.install})));
}

}  // namespace qel_game::boot
