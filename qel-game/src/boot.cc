// The boot sequence: a disc image made into a running game with its devices, cards, font, boot
// executable, the other disc and the Japanese reader.
#include "qel_game/boot.h"

#include <charconv>
#include <cstdio>
#include <system_error>

#include "qel_core/devices/card.h"
#include "qel_core/devices/cd.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/devices/mdec.h"
#include "qel_core/devices/spu.h"
#include "qel_core/runtime/exe.h"
#include "qel_core/runtime/presentation.h"
#include "qel_core/session/device_kinds.h"
#include "qel_disc/beside.h"
#include "qel_game/storage.h"
#include "qel_storage/storage.h"

namespace qel_game::boot {

namespace fs = std::filesystem;
namespace identify = qel_disc::identify;
using qel_disc::source::SectorSource;

namespace {

constexpr std::uint64_t kStubListLimit = 16'777'216;
using identify::kUnknownDisc;

template <class T = Booted>
std::expected<T, std::string> fail(std::string message) {
  return std::unexpected(std::move(message));
}

std::string text_of(const fs::path& path) { return path.string(); }

// A fault of the image's sectors, named by the image when its path is known.
std::string sector_fault(const qel_disc::source::Error& error, const SectorSource& source,
                         const fs::path* image) {
  if (image == nullptr) return error.message();
  return qel_disc::source::image_fault(*image, error, source.sector_count());
}

std::expected<identify::Identification, std::string> identify_known(SectorSource& source,
                                                                    const fs::path* image) {
  auto found = identify::identify(source);
  if (!found) return fail<identify::Identification>(sector_fault(found.error(), source, image));
  if (!found->disc) return fail<identify::Identification>(std::string(kUnknownDisc));
  return std::move(*found);
}

std::expected<void, std::string> verified(SectorSource& source, identify::KnownDisc disc,
                                          const fs::path& image) {
  identify::Verification verification(disc);
  const auto done = verification.advance(source);
  if (!done) return std::unexpected(sector_fault(done.error(), source, &image));
  if (!*done) return std::unexpected(qel_disc::source::Error::not_ready().message());
  return {};
}

std::expected<std::vector<std::uint8_t>, std::string> read_bios(const fs::path& path) {
  auto bytes = qel_storage::read(path, storage::kMostBiosBytes);
  if (!bytes) return std::unexpected(bytes.error().text);
  return std::move(*bytes);
}

// The font from a BIOS image the player named, from the one imported into the data directory,
// or the substitute glyphs.
std::expected<void, std::string> install_font(GameRuntime& runtime, const BootOptions& options) {
  auto from_image = [&](const fs::path& path) -> std::expected<void, std::string> {
    auto bytes = read_bios(path);
    if (!bytes) return std::unexpected(bytes.error());
    return runtime.install_kanji_font(std::span<const std::uint8_t>(*bytes));
  };
  if (options.bios_image) {
    if (auto done = from_image(*options.bios_image); !done) {
      return std::unexpected("BIOS image " + text_of(*options.bios_image) + ": " + done.error());
    }
    return {};
  }
  if (options.imported_bios) {
    auto done = from_image(*options.imported_bios);
    if (done) return {};
    const std::string notice = "Imported BIOS image " + text_of(*options.imported_bios) +
                               " not used: " + done.error() +
                               "; save titles use the substitute glyphs.";
    std::fprintf(stderr, "%s\n", notice.c_str());
    if (auto substitutes = runtime.install_kanji_font(std::nullopt); !substitutes) {
      return substitutes;
    }
    runtime.services().kanji_font_notice = notice;
    return {};
  }
  if (auto substitutes = runtime.install_kanji_font(std::nullopt); !substitutes) return substitutes;
  std::fprintf(stderr, "kanji font: substitute glyphs for save titles (no BIOS image)\n");
  return {};
}

void attach_cards(qel_core::devices::card::Card& card, const fs::path& folder) {
  auto files = std::make_unique<storage::FileStorage>(folder);
  // What a store cut short by an ended process left beside the cards.
  for (const std::uint32_t slot : {0u, 1u})
    qel_storage::remove_stale_temporaries_of(files->path(slot));
  card.attach_storage(std::move(files));
  for (const std::string& warning : card.write_errors()) {
    std::fprintf(stderr, "%s\n", warning.c_str());
  }
}

void read_stub_list(GameRuntime& runtime, const fs::path& path) {
  const auto bytes = qel_storage::read(path, kStubListLimit);
  if (!bytes) return;
  runtime.services().stub_names =
      stub_names(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// Hands the other discs found beside the image to the game; says why one is not used.
void add_discs_beside(Game& game, const fs::path& path, identify::KnownDisc disc) {
  for (auto& found : qel_disc::source::discs_beside(path, disc)) {
    const std::uint32_t number = found.disc.number();
    const std::string where = text_of(found.path);
    if (!found.source) {
      std::fprintf(stderr, "disc %u beside it not used: %s: %s\n", number, where.c_str(),
                   found.source.error().message().c_str());
      continue;
    }
    std::fprintf(stderr, "disc %u beside it: %s\n", number, where.c_str());
    game.runtime().services().add_disc(static_cast<std::uint8_t>(number), std::move(*found.source));
    game.paths[number - 1] = found.path;
  }
}

// The code digests of the overlays, from the cache or this disc, in the module's table before
// its first dispatch; boot says which groups stay unmapped and why.
std::expected<void, std::string> write_digests(Booted& booted, GameRuntime& runtime,
                                               SectorSource& source, const BootOptions& options,
                                               const qel_core::exe::ExeHeader& header) {
  const auto& executable_file = booted.identification.executable;
  const digests::Executable executable{
      header.load_address, qel_core::exe::text(executable_file, header), executable_file};
  booted.digests = digests::load(
      options.data_directory, identify::hex(booted.identification.executable_sha256), executable,
      digests::disc_files(source, executable), digests::disc_records(source, executable));
  for (const std::string& notice : booted.digests.notices) {
    std::fprintf(stderr, "%s\n", notice.c_str());
  }
  if (auto written =
          digests::install(runtime.memory(), booted.digests.table, digests::map_groups());
      !written) {
    return written;
  }
  // From the first entry on, the table follows the disc in the drive.
  auto tables = std::make_shared<digests::DiscTables>(
      options.data_directory, executable, identify::hex(booted.identification.executable_sha256),
      &source, booted.digests.table, booted.digests.from);
  qel_core::runtime::Services* services = &runtime.services();
  runtime.module().set_entry_hook([tables, services](qel_core::memory::GameMemory& memory) {
    auto* cd = dynamic_cast<qel_core::devices::cd::Cd*>(services->devices.cd.get());
    tables->follow(memory, cd ? cd->disc.get() : nullptr);
  });
  // A cache with the disc's records but other digests is derived again at the first call it
  // fails, not trusted until the file is deleted.
  services->renew_code_digests = [tables](std::uint32_t address,
                                          qel_core::memory::GameMemory& memory) {
    return tables->renew(memory, address);
  };
  booted.disc_tables = std::move(tables);
  return {};
}

}  // namespace

namespace {

// The time since a start as the session's rewind clock reads it.
qel_core::rewind::Time since(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::max(std::chrono::steady_clock::duration::zero(),
                                std::chrono::steady_clock::now() - start);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  return {static_cast<std::uint64_t>(nanos / 1'000'000'000),
          static_cast<std::uint32_t>(nanos % 1'000'000'000)};
}

}  // namespace

std::chrono::nanoseconds Game::elapsed() const {
  const auto since = std::chrono::steady_clock::now() - started;
  return std::max(std::chrono::nanoseconds(0),
                  std::chrono::duration_cast<std::chrono::nanoseconds>(since));
}

std::vector<std::string> stub_names(std::string_view text) {
  std::vector<std::string> names;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t space = line.find(' ');
    std::uint32_t code = 0;
    const auto digits = line.substr(0, space);
    const auto [past, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
    // Codes from 0x10000 on name inline assembly, never a routine: no list reaches them.
    const bool numbered = space != std::string_view::npos && error == std::errc{} &&
                          past == digits.data() + digits.size();
    if (numbered && code < kStubCodeLimit) {
      if (names.size() <= code) names.resize(code + 1);
      if (names[code].empty()) names[code] = std::string(line.substr(space + 1));
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return names;
}

std::expected<Booted, std::string> boot_source(std::unique_ptr<SectorSource> source,
                                               const BootOptions& options, const BootParts& parts) {
  auto identification = identify_known(*source, nullptr);
  if (!identification) return fail(identification.error());
  const auto header = qel_core::exe::parse(identification->executable);
  if (!header) return fail(header.error());

  qel_core::runtime::Devices devices =
      parts.devices ? parts.devices() : qel_core::runtime::Devices{};
  auto spu = std::make_unique<qel_core::devices::spu::Spu>();
  auto card = std::make_unique<qel_core::devices::card::Card>();
  qel_core::devices::spu::Spu& sound = *spu;
  qel_core::devices::card::Card& cards = *card;
  devices.spu = std::move(spu);
  devices.card = std::move(card);
  if (!devices.gpu) devices.gpu = std::make_unique<qel_core::devices::gpu::Gpu>();
  if (!devices.cd) devices.cd = std::make_unique<qel_core::devices::cd::Cd>();
  if (!devices.mdec) devices.mdec = std::make_unique<qel_core::devices::mdec::Mdec>();

  Booted booted{.game = {}, .identification = std::move(*identification)};
  Game& game = booted.game;
  qel_core::runtime::GameReaders readers = parts.readers;
  // The runtime serves full-size sprite files with the host's unpacker unless given another.
  if (!readers.unpack_lzss) readers.unpack_lzss = qel_core::presentation::unpack_lzss;
  GameRuntime runtime(native::NativeModule::create(), std::move(devices), readers);
  runtime.identity.disc = identify::state_identity(booted.identification);
  if (options.stub_list) read_stub_list(runtime, *options.stub_list);
  if (options.card_folder) attach_cards(cards, *options.card_folder);
  if (auto font = install_font(runtime, options); !font) return fail(font.error());
  sound.set_output(options.sound_output);

  const auto text = qel_core::exe::text(booted.identification.executable, *header);
  if (auto loaded = runtime.load_executable(header->load_address, text); !loaded) {
    return fail(loaded.error().message());
  }
  if (auto written = write_digests(booted, runtime, *source, options, *header); !written) {
    return fail(written.error());
  }

  const std::uint32_t number = booted.identification.disc->number();
  runtime.services().insert_disc(static_cast<std::uint8_t>(number), std::move(source));
  // A call that finds no code names the overlay it was looking for.
  runtime.services().overlay_looked_for = [](std::uint32_t address,
                                             std::optional<std::uint32_t> mode,
                                             qel_core::memory::GameMemory& memory) {
    return digests::overlay_looked_for(address, mode, memory);
  };

  // A schema that does not parse stops the boot before any session exists; the session keeps
  // time by the boot's own clock.
  auto schema = qel_core::inspect::Schema::parse(parts.schema_text);
  if (!schema) return fail(schema.error().message());
  game.started = std::chrono::steady_clock::now();
  game.session = std::make_unique<GameSession>(
      std::move(runtime), qel_core::snapshot::standard_kinds(), std::move(*schema),
      [started = game.started] { return since(started); });
  // The field and assist commands reach the game through the landed readers and walk mesh.
  game.session->assistance = qel_core::control::standard_assistance();
  // A rewind step ends its catch-up once the picture has changed a few times.
  game.session->display_start = [session = game.session.get()] {
    const auto& gpu = session->runtime().services().devices.gpu;
    return gpu ? gpu->display_start() : std::pair<std::uint32_t, std::uint32_t>{0, 0};
  };
  return booted;
}

std::expected<Booted, std::string> boot(const fs::path& path, const BootOptions& options,
                                        const BootParts& parts) {
  auto opened = qel_disc::source::open_path(path);
  if (!opened) return fail(opened.error().message());
  auto identification = identify_known(**opened, &path);
  if (!identification) return fail(identification.error());
  const identify::KnownDisc disc = *identification->disc;
  if (auto checked = verified(**opened, disc, path); !checked) return fail(checked.error());

  auto booted = boot_source(std::move(*opened), options, parts);
  if (!booted) return booted;
  Game& game = booted->game;
  game.paths[disc.number() - 1] = path;
  add_discs_beside(game, path, disc);
  auto japanese = qel_disc::source::japanese_discs_beside(path);
  if (!japanese.empty()) install_japanese(game, std::move(japanese), parts.japanese);
  return booted;
}

}  // namespace qel_game::boot
