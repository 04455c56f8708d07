// What the driver reads of the running game for the input, assist and status layers: the pad
// context, mouse look, the touch deck's scene, the context readers, the assist's state, the
// storage line and the memory hash.
#include <array>
#include <cstdio>

#include "qel_core/readers/assist.h"
#include "qel_host/game.h"

namespace qel_host::game {

namespace {

using qel_core::context::Context;

// The names the globals tables give the pad context's globals.
constexpr std::string_view kNextMode = "mode_next_mode";
constexpr std::string_view kButtonAssignment = "pad_button_assignment";
constexpr std::string_view kSoundDriverFlags = "sound_driver_flags";
constexpr std::string_view kArenaMenuPaused = "arena_menu_paused";

// The bit of sound_driver_flags that input_paused tests.
constexpr std::uint32_t kDriverPaused = 0x40;
// Used by pad_context when the assignment's address is unknown or its bytes cannot be read.
constexpr std::array<std::uint8_t, 8> kDefaultAssignment{1, 0, 3, 2, 4, 5, 6, 7};

// An absent schema and an unknown name both give nullopt, which read_global turns into 0.
std::optional<std::uint32_t> address_of(const qel_core::inspect::Schema* schema,
                                        std::string_view name) {
  if (!schema) return std::nullopt;
  const auto found = schema->globals.find(name);
  if (found == schema->globals.end()) return std::nullopt;
  return found->second.address;
}

}  // namespace

PadGlobals PadGlobals::of(const qel_core::inspect::Schema* schema) {
  // Filled by position, so the order must follow the fields of PadGlobals; a swap would compile
  // and read the wrong globals.
  return {address_of(schema, kNextMode), address_of(schema, kButtonAssignment),
          address_of(schema, kSoundDriverFlags), address_of(schema, kArenaMenuPaused)};
}

// Gives each flag a byte of its own, at bits 0, 8, 16 and 24. With only in_field and map_item set
// to 1 the word is 0x01000001; deck_scene picks map_item out again at bit 24, so the two must
// change together.
std::uint32_t controls_word(const qel_core::context::FieldControls& controls) {
  return std::uint32_t{controls.in_field} | std::uint32_t{controls.walking} << 8 |
         std::uint32_t{controls.menu_pending} << 16 | std::uint32_t{controls.map_item} << 24;
}

ContextReaders standard_readers() {
  namespace context = qel_core::context;
  // The lambdas capture nothing and get the memory on each call, so one set of readers can serve
  // any session.
  ContextReaders readers;
  readers.field_controls = [](ContextReaders::Memory& memory, ContextReaders::Mode mode) {
    return controls_word(context::field_controls(memory, mode));
  };
  readers.battle = [](ContextReaders::Memory& memory) { return context::battle(memory); };
  readers.field_script_buttons = [](ContextReaders::Memory& memory, ContextReaders::Mode mode) {
    return context::field_script_buttons(memory, mode);
  };
  return readers;
}

std::string hash_text(const std::expected<std::uint64_t, std::string>& hash) {
  if (!hash) return std::string(kNoHash);
  // Sixteen hex digits and the terminating zero. The padding keeps the length fixed: a hash of 255
  // becomes 00000000000000ff.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(*hash));
  return text;
}

// Any width other than 1 or 2 reads four bytes. An unknown address and a failed read both give 0,
// so callers cannot tell them from a stored 0.
std::uint32_t Game::read_global(std::optional<std::uint32_t> address, std::uint32_t width) {
  if (!address) return 0;
  qel_core::memory::GameMemory& m = memory();
  if (width == 1) return m.read_u8(*address).value_or(0);
  if (width == 2) return m.read_u16(*address).value_or(0);
  return m.read_u32(*address).value_or(0);
}

bool Game::input_paused() {
  // The sound driver's flag counts in every mode, while the arena's own pause flag is trusted only
  // in arena mode.
  if (read_global(globals_.sound_driver_flags, 2) & kDriverPaused) return true;
  return mode() == qel_core::context::kArenaMode && read_global(globals_.arena_menu_paused, 1) != 0;
}

PadContext Game::pad_context() {
  const ContextReaders& readers = doors_.readers;
  const qel_core::context::Mode md = mode();
  PadContext pad;
  pad.controls = readers.field_controls ? readers.field_controls(memory(), md) : 0;
  pad.context = context();
  // Starts from the default and is overwritten only when all eight bytes could be read, so the
  // assignment is never half one and half the other.
  std::array<std::uint8_t, 8> bytes = kDefaultAssignment;
  if (globals_.button_assignment) {
    if (const auto read = memory().bytes(*globals_.button_assignment, bytes.size())) {
      std::copy(read->begin(), read->end(), bytes.begin());
    }
  }
  pad.assignment = qel_core::action::Assignment::from_bytes(bytes);
  // The battle is read only while the next-mode global is 0. An unknown address also reads as 0,
  // so without a schema the mode alone decides.
  if (md == qel_core::context::kBattleMode && read_global(globals_.next_mode, 4) == 0 &&
      readers.battle) {
    const auto battle = readers.battle(memory());
    pad.attack = battle && battle->attack;
  }
  pad.world_map = md == qel_core::context::kWorldMapMode;
  pad.paused = input_paused();
  return pad;
}

// Menus and battles keep the mouse from the camera, and so does a dialogue while it offers a
// choice; a dialogue with plain text leaves the camera free. The local named now hides the clock
// method of that name.
bool Game::mouse_camera_active(const qel_settings::Settings& settings) {
  if (input_paused() || !settings.mouse_camera) return false;
  const Context now = context();
  if (std::holds_alternative<qel_core::context::Menu>(now)) return false;
  if (std::holds_alternative<qel_core::context::Battle>(now)) return false;
  if (const auto* dialogue = std::get_if<qel_core::context::Dialogue>(&now)) {
    return !dialogue->choice;
  }
  return true;
}

std::pair<bool, std::uint16_t> Game::deck_scene() {
  const ContextReaders& readers = doors_.readers;
  const std::uint32_t controls =
      readers.field_controls ? readers.field_controls(memory(), mode()) : 0;
  const std::uint16_t buttons =
      readers.field_script_buttons ? readers.field_script_buttons(memory(), mode()) : 0;
  // The first value is the map_item flag of controls_word. A reader that is not set counts as 0,
  // giving false or no buttons.
  return {(controls >> 24 & 1) != 0, buttons};
}

Context Game::context() { return session_->assistance.context_of(memory(), mode()); }

std::optional<qel_core::menu::Targets> Game::targets() {
  return session_->assistance.targets_of(memory(), context());
}

std::optional<qel_core::field::Field> Game::field() {
  // Outside field mode nothing is read, so destination also finds no actor there.
  if (mode() != qel_core::context::kFieldMode) return std::nullopt;
  return session_->assistance.field_of(memory());
}

std::optional<qel_core::field::V3> Game::destination() {
  const auto& running = session_->assist();
  if (!running) return std::nullopt;
  // A walk has a fixed goal, while an interaction follows its actor, whose position is looked up
  // on each call.
  if (const auto* walk = std::get_if<qel_core::assist::Walk>(&running->intent)) return walk->to;
  // std::get throws if the intent is neither a Walk nor an Interact, so a further kind of intent
  // needs its own branch before this line.
  const std::uint32_t actor = std::get<qel_core::assist::Interact>(running->intent).actor;
  const auto now = field();
  // The index can be past the list or name an empty slot, for instance after the field has
  // changed; either way there is no destination.
  if (!now || actor >= now->actors.size() || !now->actors[actor]) return std::nullopt;
  return now->actors[actor]->position;
}

bool Game::japanese() { return session_->runtime().japanese(); }

bool Game::assisting() const { return session_->assist().has_value(); }

// A running assist shows its phase. Otherwise the outcome of the last one is shown, or a dash when
// there is none.
std::string Game::assist_state() const {
  if (const auto& running = session_->assist()) {
    return std::string(qel_core::assist::display(running->phase));
  }
  const std::uint8_t outcome = session_->assist_outcome();
  if (outcome == qel_core::control::kNoOutcome) return "-";
  return std::string(qel_core::assist::display(static_cast<qel_core::assist::Outcome>(outcome)));
}

// Always starts with the count, which is 0 without a card device. Two writes and two notices a and
// b read "2 card writes pending. a; b", with the font notice before the card's errors.
std::string Game::storage_status() {
  qel_core::runtime::Services& s = services();
  const qel_core::runtime::CardPort* card = s.devices.card.get();
  std::vector<std::string> notices;
  if (s.kanji_font_notice) notices.push_back(*s.kanji_font_notice);
  if (card) {
    const std::vector<std::string> errors = card->storage_errors();
    notices.insert(notices.end(), errors.begin(), errors.end());
  }
  std::string text = std::to_string(card ? card->pending_writes() : 0) + " card writes pending. ";
  for (std::size_t k = 0; k < notices.size(); k++) {
    if (k > 0) text += "; ";
    text += notices[k];
  }
  return text;
}

std::string Game::memory_hash() { return hash_text(session_->memory_hash()); }

std::expected<std::vector<std::uint8_t>, std::string> Game::snapshot_bytes() {
  return session_->snapshot_bytes();
}

std::optional<std::string> Game::restore_bytes(std::span<const std::uint8_t> bytes) {
  return session_->restore_bytes(bytes);
}

}  // namespace qel_host::game
