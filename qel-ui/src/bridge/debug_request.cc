// The Debug section's fields read into a debug request, each checked against its field's width
// before the request's own validation.
#include "qel_ui/bridge/debug_request.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

namespace qel_ui::bridge {

namespace {

namespace debug = qel_core::debug;
using Built = std::expected<debug::Request, std::string>;

constexpr const char* kOutOf16 = "Debug value must be between 0 and 65535.";
constexpr const char* kOutOf8 = "Debug value must be between 0 and 255.";

// A field read as the 32-bit int it is, compared unsigned: a negative value is too large.
template <class T>
std::optional<T> within(int value) {
  // The cast turns -1 into 4294967295, so one comparison refuses both ends. For an 8-bit field 255
  // passes and 256 does not.
  if (static_cast<std::uint32_t>(value) > std::uint32_t{std::numeric_limits<T>::max()})
    return std::nullopt;
  return static_cast<T>(value);
}

// Reads one list entry into a byte. A null or too short list gives the caller's `missing` text, a
// value too wide gives the 8-bit message, and `into` is written only on success.
std::expected<void, std::string> slot(const panel::Model<int>& rows, std::size_t index,
                                      const char* missing, std::uint8_t& into) {
  if (!rows || rows->size() <= index) return std::unexpected(missing);
  const auto value = within<std::uint8_t>(rows->at(index));
  if (!value) return std::unexpected(kOutOf8);
  into = *value;
  return {};
}

Built battle(const panel::SettingsPanel& panel) {
  debug::Battle test;
  const panel::Model<int> party = panel.get_debug_party(), gears = panel.get_debug_gears();
  // The size of the request's party array sets how many entries are needed, and further rows are
  // ignored. Party and gear are checked slot by slot, so a bad gear in slot 0 is reported before a
  // bad party member in slot 1.
  for (std::size_t s = 0; s < test.party.size(); ++s) {
    if (auto got = slot(party, s, "Missing party slot.", test.party[s]); !got)
      return std::unexpected(got.error());
    if (auto got = slot(gears, s, "Missing Gear slot.", test.gears[s]); !got)
      return std::unexpected(got.error());
  }
  const auto formation = within<std::uint8_t>(panel.get_debug_formation());
  const auto file = within<std::uint8_t>(panel.get_debug_battle_file());
  if (!formation || !file) return std::unexpected(kOutOf8);
  test.formation = *formation;
  test.file = *file;
  return debug::Request{test};
}

// Two fields of one width into a test of two members.
template <class Test, class T>
Built pair(int first, int second, T Test::*a, T Test::*b, const char* out_of_range) {
  // `T` comes from the member pointers, so the check follows the width of the fields being filled.
  // The message doesn't: the caller must pass the one for that width.
  const auto x = within<T>(first), y = within<T>(second);
  if (!x || !y) return std::unexpected(out_of_range);
  Test test;
  test.*a = *x;
  test.*b = *y;
  return debug::Request{test};
}

// Operations 2, 3 and 6 read no panel field, so nothing typed in the section can make them fail
// here.
Built fields(const panel::SettingsPanel& panel, int operation) {
  switch (operation) {
    case 0:
      return pair(panel.get_debug_map(), panel.get_debug_entry(), &debug::Field::map,
                  &debug::Field::entry, kOutOf16);
    case 1:
      return battle(panel);
    case 2:
      return debug::Request{debug::Worldmap{}};
    case 3:
      return debug::Request{debug::Battling{}};
    case 4:
      return pair(panel.get_debug_menu(), panel.get_debug_parameter(), &debug::Menu::screen,
                  &debug::Menu::parameter, kOutOf8);
    case 5:
      return pair(panel.get_debug_movie(), panel.get_debug_movie_kind(), &debug::Movie::movie,
                  &debug::Movie::kind, kOutOf8);
    case 6:
      // The same request type as operation 0, but with fixed zeros in place of the map and entry
      // fields.
      return debug::Request{debug::Field{0, 0}};
    default:
      return std::unexpected("Unknown debug operation.");
  }
}

}  // namespace

std::expected<debug::Request, std::string> debug_request(const panel::SettingsPanel& panel,
                                                         int operation) {
  // The width checks must come before `validate`, which sees only the narrowed values. Without
  // them 256 in a byte field would arrive as 0 and be judged as that.
  Built built = fields(panel, operation);
  if (!built) return built;
  if (auto valid = built->validate(); !valid) return std::unexpected(valid.error());
  return built;
}

}  // namespace qel_ui::bridge
