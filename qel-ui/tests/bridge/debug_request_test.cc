// The Debug section's fields as test requests: each operation's fields and widths, the battle
// test's slot order and texts, and the request's own validation after them.

#include "qel_ui/bridge/debug_request.h"

#include "bridge_fixture.h"

namespace qel_ui::bridge {
namespace debug_request_test {
namespace {

namespace debug = qel_core::debug;

// These are the width check's sentences. A value that fits its width but that the operation does
// not take gets the validation's sentence instead, which is how the cases tell the two steps
// apart.
constexpr const char* k16 = "Debug value must be between 0 and 65535.";
constexpr const char* k8 = "Debug value must be between 0 and 255.";

// The Debug section's fields, as a case sets them.
struct Fields {
  // A case names just the fields it changes, and the defaults make up a battle that passes. The
  // members are plain ints so that a case can hold values too wide for the request, such as -1 or
  // 65536.
  int map = 0, entry = 0;
  int formation = 3, file = 0;
  std::vector<int> party{0, 1, 2}, gears{1, 1, 1};
  int menu = 0, parameter = 0;
  int movie = 0, kind = 1;
};

// The outcome is either the whole request or the exact refusal, so one comparison covers both.
struct Case {
  const char* what;
  int operation;
  Fields fields;
  std::expected<debug::Request, std::string> built;
};

// The validation's own sentence for a request the fields let through.
std::string refusal(debug::Request request) { return request.validate().error(); }

using Refused = std::unexpected<std::string>;

class DebugRequestTest : public BridgeHarness {
 protected:
  // Writes all the fields each time, since the cases share one panel and a value left from the
  // case before could cause the wrong refusal.
  void set(const Fields& f) {
    panel->set_debug_map(f.map);
    panel->set_debug_entry(f.entry);
    panel->set_debug_formation(f.formation);
    panel->set_debug_battle_file(f.file);
    // The list is as long as the case makes it, so a party of two reaches the request builder as a
    // missing third row.
    panel->set_debug_party(std::make_shared<qel_toolkit::ListModel<int>>(f.party));
    panel->set_debug_gears(std::make_shared<qel_toolkit::ListModel<int>>(f.gears));
    panel->set_debug_menu(f.menu);
    panel->set_debug_parameter(f.parameter);
    panel->set_debug_movie(f.movie);
    panel->set_debug_movie_kind(f.kind);
  }
};

TEST_F(DebugRequestTest, EachOperationReadsItsFieldsChecksTheirWidthsThenValidates) {
  // The expected sentence is taken from the validation itself, so rewording it does not break the
  // test. The helper reads the error without a check, so it may be given only requests that
  // validate refuses.
  const std::string map_refused = refusal({debug::Field{65535, 0}});
  const std::string party_refused = refusal({debug::Battle{3, 0, {11, 11, 11}, {0, 0, 0}}});
  // Were the two sentences equal, the cases for map 65535 and 65536 could not show which step
  // refused.
  ASSERT_NE(map_refused, k16);
  // The slot cases pin a row by row order, party before Gear. With party {0} and no Gears, the
  // first party row is found and the first Gear row is missing; with one row of each, the first
  // row is complete and the second party row is the first one missing. Missing slots also come
  // before a formation of 256. Operation 6 ignores the fields, so even map 70000, too wide for
  // operation 0, gives field 0, entry 0.
  const Case cases[] = {
      {"a field", 0, {.map = 12, .entry = 65535}, debug::Request{debug::Field{12, 65535}}},
      {"map 65535 passes the width", 0, {.map = 65535}, Refused(map_refused)},
      {"map 65536", 0, {.map = 65536}, Refused(k16)},
      {"map -1", 0, {.map = -1}, Refused(k16)},
      {"entry -1", 0, {.entry = -1}, Refused(k16)},
      {"a battle",
       1,
       {.formation = 4, .file = 7, .party = {0, 1, 11}, .gears = {1, 2, 0}},
       debug::Request{debug::Battle{4, 7, {0, 1, 11}, {1, 2, 0}}}},
      {"two party rows", 1, {.party = {0, 1}, .gears = {1, 1, 1}}, Refused("Missing party slot.")},
      {"one Gear row", 1, {.party = {0, 1, 2}, .gears = {1}}, Refused("Missing Gear slot.")},
      {"one party row, no Gear", 1, {.party = {0}, .gears = {}}, Refused("Missing Gear slot.")},
      {"one row of each: the party row first",
       1,
       {.party = {0}, .gears = {1}},
       Refused("Missing party slot.")},
      {"slots before the formation",
       1,
       {.formation = 256, .party = {0, 1}},
       Refused("Missing party slot.")},
      {"formation 256", 1, {.formation = 256}, Refused(k8)},
      {"file -1", 1, {.file = -1}, Refused(k8)},
      {"a party row of 256", 1, {.party = {0, 256, 1}}, Refused(k8)},
      {"a Gear row of -1", 1, {.gears = {1, 1, -1}}, Refused(k8)},
      {"an empty party", 1, {.party = {11, 11, 11}, .gears = {0, 0, 0}}, Refused(party_refused)},
      {"the world map", 2, {}, debug::Request{debug::Worldmap{}}},
      {"battling", 3, {}, debug::Request{debug::Battling{}}},
      {"a menu", 4, {.menu = 1, .parameter = 5}, debug::Request{debug::Menu{1, 5}}},
      {"menu 300", 4, {.menu = 300}, Refused(k8)},
      {"a disc change to disc 3",
       4,
       {.menu = 6, .parameter = 2},
       Refused(refusal({debug::Menu{6, 2}}))},
      {"a movie", 5, {.movie = 5, .kind = 2}, debug::Request{debug::Movie{5, 2}}},
      {"movie -1", 5, {.movie = -1}, Refused(k8)},
      {"movie 64", 5, {.movie = 64}, Refused(refusal({debug::Movie{64, 1}}))},
      {"the first field", 6, {.map = 900, .entry = 4}, debug::Request{debug::Field{0, 0}}},
      {"the first field, whatever the map", 6, {.map = 70000}, debug::Request{debug::Field{0, 0}}},
      {"operation 7", 7, {}, Refused("Unknown debug operation.")},
      {"operation -1", -1, {}, Refused("Unknown debug operation.")},
  };
  for (const Case& c : cases) {
    set(c.fields);
    EXPECT_EQ(debug_request(*panel, c.operation), c.built) << c.what;
  }
}

TEST_F(DebugRequestTest, NoSlotListsAtAllIsAMissingPartySlot) {
  set({});
  // Null lists, unlike the empty ones in the table, have no model behind them; they must read as
  // having no rows, and the first row looked for is a party row.
  panel->set_debug_party(nullptr);
  panel->set_debug_gears(nullptr);
  EXPECT_EQ(debug_request(*panel, 1), Refused("Missing party slot."));
}

}  // namespace
}  // namespace debug_request_test
}  // namespace qel_ui::bridge
