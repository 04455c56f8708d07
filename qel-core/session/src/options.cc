// The game options the runtime keeps: their controls, their reset before a replay and the Japanese
// voice swap.
#include "qel_core/session/options.h"

#include <algorithm>
#include <array>

#include "qel_core/game_globals.h"
#include "qel_core/text/locale/language.h"

namespace qel_core::control {

namespace {

// The game's CD file table and the directory record of the disc it describes.
constexpr std::uint32_t kFileTableBase = game_globals::cd_file_index;
constexpr std::uint32_t kFileDirectory = game_globals::cd_directory_table;
// Two words that are both 0 while the game reads no file through the table.
constexpr std::uint32_t kFileReadQueued = game_globals::cd_read_bytes_left;
constexpr std::uint32_t kFileReadActive = game_globals::cd_pending_read_count;
constexpr std::uint32_t kDirectoryDisc = 120;  // the disc number's byte in the directory
// Three bytes of sector, then four of size, both low byte first and without padding. Slot 10
// therefore begins 70 bytes after the base.
constexpr std::uint32_t kEntryBytes = 7;
constexpr std::uint32_t kSectorMask = 0xFFFFFF;

constexpr std::uint32_t kSlots = 2;

using Entry = runtime::FileEntry;

// The disc stays 0 when its byte cannot be read, while the table itself still counts as found.
struct Table {
  std::uint32_t base = 0;
  std::uint8_t disc = 0;
};

// The table and its disc, when the game has set them up.
std::optional<Table> file_table(memory::GameMemory& memory) {
  const auto base = memory.read_u32(kFileTableBase);
  const auto directory = memory.read_u32(kFileDirectory);
  if (!base || !directory || *base == 0 || *directory == 0) return std::nullopt;
  Table table{*base, 0};
  // Added in 64 bits so that a directory near the top of the address space is noticed instead of
  // wrapping to a low address.
  const std::uint64_t at = std::uint64_t{*directory} + kDirectoryDisc;
  if (at <= 0xFFFFFFFF) {
    if (const auto disc = memory.read_u8(static_cast<std::uint32_t>(at))) table.disc = *disc;
  }
  return table;
}

// The whole entry must fit below 4 GiB. With base 0xFFFFFFF9, slot 0 ends exactly at the limit and
// passes, and slot 1 gives nothing.
std::optional<std::uint32_t> entry_address(const Table& table, std::uint32_t slot) {
  const std::uint64_t at = std::uint64_t{table.base} + std::uint64_t{kEntryBytes} * slot;
  if (at + kEntryBytes > 0x100000000) return std::nullopt;
  return static_cast<std::uint32_t>(at);
}

std::optional<Entry> read_entry(memory::GameMemory& memory, const Table& table,
                                std::uint32_t slot) {
  const auto at = entry_address(table, slot);
  std::array<std::uint8_t, kEntryBytes> bytes{};
  if (!at || !memory.read(*at, bytes)) return std::nullopt;
  // Bytes 34 12 00 in hex give sector 0x1234.
  const std::uint32_t sector = bytes[0] | bytes[1] << 8 | bytes[2] << 16;
  // The top byte is made unsigned before the shift, as a byte promoted to int could reach the sign
  // bit.
  const std::uint32_t size =
      bytes[3] | bytes[4] << 8 | bytes[5] << 16 | static_cast<std::uint32_t>(bytes[6]) << 24;
  return Entry{sector, size};
}

// The sector is cut to 24 bits, all that an entry can hold.
void write_entry(memory::GameMemory& memory, std::uint32_t at, Entry entry) {
  const std::uint32_t sector = entry.sector & kSectorMask;
  const std::array<std::uint8_t, kEntryBytes> bytes{
      static_cast<std::uint8_t>(sector),          static_cast<std::uint8_t>(sector >> 8),
      static_cast<std::uint8_t>(sector >> 16),    static_cast<std::uint8_t>(entry.size),
      static_cast<std::uint8_t>(entry.size >> 8), static_cast<std::uint8_t>(entry.size >> 16),
      static_cast<std::uint8_t>(entry.size >> 24)};
  (void)memory.write(at, bytes);
}

// Sectors are compared in the 24 bits the table stores; otherwise a wanted sector with higher bits
// could never match its own written entry.
bool holds(Entry entry, Entry wanted) {
  return (entry.sector & kSectorMask) == (wanted.sector & kSectorMask) && entry.size == wanted.size;
}

// The game reads no file through the table, so its entries may change.
bool table_at_rest(memory::GameMemory& memory) {
  const auto queued = memory.read_u32(kFileReadQueued);
  const auto active = memory.read_u32(kFileReadActive);
  return queued && active && *queued == 0 && *active == 0;
}

}  // namespace

// Lists only options that differ from their defaults, as the controls that would set them again.
// With every option at rest, no live music and a dwell of 0 the list is empty.
std::vector<json::Value> option_controls(const runtime::Services& s, bool live_music,
                                         std::uint32_t dwell) {
  std::vector<json::Value> controls;
  auto add = [&](std::string_view cmd, std::string_view key, json::Value value) {
    controls.push_back({{"cmd", cmd}, {std::string(key), std::move(value)}});
  };
  if (live_music) add("music_advance", "cycles", 0);
  // Stays true until the wanted pause has been reached.
  if (s.pause_wanted) add("focus_pause", "requested", !s.pause_reached);
  if (s.actor_view != 0) add("actor_view", "view", s.actor_view);
  if (s.attack_page) add("attack_page", "kept", true);
  if (!s.battle_free_maps.empty()) {
    json::Value maps = json::Value::array();
    for (const std::uint16_t m : s.battle_free_maps) maps.push_back(m);
    add("random_battles", "off", std::move(maps));
  }
  if (s.half_encounters) add("half_encounters", "enabled", true);
  const runtime::CardPort* card = s.devices.card.get();
  for (std::uint32_t slot = 0; slot < kSlots; slot++) {
    // Only a missing card is listed, since present is the default; without a card device neither
    // slot is.
    if (card && !card->present(slot)) {
      controls.push_back({{"cmd", "card_present"}, {"present", false}, {"slot", slot}});
    }
  }
  if (s.text_speed != 0) add("text_speed", "glyphs", s.text_speed);
  if (s.movie_skip) add("movie_skip", "enabled", true);
  if (s.devices.cd && s.devices.cd->fast_disc_enabled()) add("fast_disc", "enabled", true);
  // The bound keeps an unknown language number from reading past the code table.
  if (s.language != 0 && s.language < locale::kLanguageCodes.size()) {
    add("language", "language", locale::kLanguageCodes[s.language]);
  }
  if (s.voices_japanese) add("voices", "language", "ja");
  if (dwell != 0) add("auto_advance", "dwell", dwell);
  if (s.wanted_sound_mode) {
    // Taken when the game has picked the mode up, so that a replay leaves it as the game has it.
    controls.push_back({{"cmd", "sound_mode"},
                        {"mode", *s.wanted_sound_mode},
                        {"taken", !s.sound_mode_change_pending}});
  }
  return controls;
}

// Puts back the defaults option_controls leaves unsaid, so replayed controls start from a known
// state. Live music and dwell are not kept here and are left alone.
void reset_options(runtime::Services& s, memory::GameMemory& memory) {
  s.pause_wanted = false;
  s.pause_reached = false;
  s.actor_view = 0;
  s.attack_page = 0;
  s.battle_free_maps.clear();
  s.half_encounters = 0;
  if (runtime::CardPort* card = s.devices.card.get()) {
    for (std::uint32_t slot = 0; slot < kSlots; slot++) {
      // Only an absent card is put back, so a present one gets no needless call.
      if (!card->present(slot)) card->set_present(slot, true);
    }
  }
  s.text_speed = 0;
  s.movie_skip = 0;
  if (s.devices.cd) s.devices.cd->set_fast_disc(false);
  s.language = 0;
  // Clearing the number alone would leave the active locale as it was, so the reader is told too.
  if (s.readers.activate_locale) s.readers.activate_locale(memory, 0);
  s.voices_japanese = 0;
  s.wanted_sound_mode.reset();
  s.chosen_sound_mode.reset();
  s.sound_mode_change_pending = false;
}

// Reads which voices the table holds now, swaps them if asked and possible, and reports the
// outcome to the drive. A swap that has to wait is not queued; a later call must ask again.
void swap_voice_files(memory::GameMemory& memory, runtime::CdPort* cd, bool japanese) {
  if (!cd || !cd->has_japanese_media()) return;
  const std::optional<Table> table = file_table(memory);
  if (!table) return;
  const std::span<const runtime::Substitution> files = cd->japanese_media(table->disc);
  if (files.empty()) {
    cd->set_japanese_active(false);
    return;
  }
  // Both may stay true when the two versions have equal entries; the table then counts as English.
  bool all_english = true;
  bool all_japanese = true;
  for (const runtime::Substitution& f : files) {
    const auto entry = read_entry(memory, *table, f.slot);
    // An unreadable entry leaves the drive's flag as it was, unlike a mixed table, which clears
    // it.
    if (!entry) return;
    all_english = all_english && holds(*entry, f.english);
    all_japanese = all_japanese && holds(*entry, f.japanese());
  }
  // Some entries match neither version or the set is mixed, so nothing is overwritten.
  if (!all_english && !all_japanese) {
    cd->set_japanese_active(false);
    return;
  }
  bool current = !all_english;
  // Changing entries during a read could pair one file's sector with another's size, so both the
  // game's counters and the drive must be at rest.
  if (japanese != current && table_at_rest(memory) && cd->idle()) {
    for (const runtime::Substitution& f : files) {
      // The address is present, as read_entry has already succeeded for the same table and slot.
      write_entry(memory, *entry_address(*table, f.slot), japanese ? f.japanese() : f.english);
    }
    current = japanese;
  }
  // Passes on what the table holds, not what was asked: a Japanese request made during a read
  // still reports English.
  cd->set_japanese_active(current);
}

}  // namespace qel_core::control
