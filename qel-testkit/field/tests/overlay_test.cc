#include "qel_testkit/field/overlay.h"

#include <gtest/gtest.h>

#include <set>

#include "qel_testkit/window_memory.h"

namespace qel_testkit::field {
namespace overlay_test {
namespace {

const FieldOverlay& overlay() {
  static const FieldOverlay o = [] {
    auto loaded = FieldOverlay::load();
    if (!loaded) {
      ADD_FAILURE() << loaded.error();
      return FieldOverlay{};
    }
    return *loaded;
  }();
  return o;
}

TEST(FieldOverlay, EveryHandlerHasItsOwnOpcodeAndTheTablesNameItsAddress) {
  const auto& handlers = overlay().handlers();
  ASSERT_GT(handlers.size(), FieldOverlay::kPrimaryCount);
  std::set<std::pair<bool, int>> seen;
  for (const auto& h : handlers) {
    EXPECT_TRUE(seen.insert({h.opcode.extended, h.opcode.number}).second) << h.routine;
    const auto table = h.opcode.extended ? overlay().extended_handler(h.opcode.number)
                                         : overlay().primary_handler(h.opcode.number);
    EXPECT_EQ(table, h.address) << h.routine;
    EXPECT_TRUE(!h.opcode.extended || h.opcode.number < FieldOverlay::kExtendedCount);
  }
  // Every primary entry holds a handler; the extended table's unused tail holds none.
  for (std::uint32_t op = 0; op < FieldOverlay::kPrimaryCount; ++op) {
    EXPECT_NE(overlay().primary_handler(static_cast<std::uint8_t>(op)), FieldOverlay::kNoHandler);
  }
  const auto used = handlers.size() - FieldOverlay::kPrimaryCount;
  for (std::uint32_t sub = 0; sub < FieldOverlay::kExtendedCount; ++sub) {
    EXPECT_EQ(
        overlay().extended_handler(static_cast<std::uint8_t>(sub)) == FieldOverlay::kNoHandler,
        sub >= used)
        << sub;
  }
}

TEST(FieldOverlay, ThePrefixIsTheLastPrimaryOpcode) {
  EXPECT_EQ(overlay().prefix(), 255);
  EXPECT_EQ(overlay().opcode(FieldOverlay::kPrefixRoutine).value(), (Opcode{false, 255}));
  // The highest handler address takes opcode 0, the lowest the last extended opcode in use.
  EXPECT_EQ(overlay().opcode("field_event_nop_0f").value(), (Opcode{false, 0}));
  // (the two commands reached only through the prefix come after it).
  EXPECT_EQ(overlay().opcode("field_event_emitter").value(),
            (Opcode{true, static_cast<std::uint8_t>(overlay().handlers().size() - 259)}));
}

TEST(FieldOverlay, CommandsReachedOnlyThroughThePrefixAreWrittenExtended) {
  for (const char* name : {"field_event_gather_party", "field_event_wait_party_gathered"}) {
    const auto h = overlay().handler(name).value();
    ASSERT_TRUE(h.opcode.extended) << name;
    EXPECT_EQ(overlay().extended_handler(h.opcode.number), h.address) << name;
    // Its place by address order stays, so no other opcode moves.
    std::vector<Handler> all;
    for (const auto& g : overlay().handlers()) {
      if (g.routine == name) all.push_back(g);
    }
    ASSERT_EQ(all.size(), 2u) << name;
    const auto& kept = all[0].opcode == h.opcode ? all[1].opcode : all[0].opcode;
    EXPECT_NE(kept, h.opcode) << name;
    EXPECT_EQ(kept.extended ? overlay().extended_handler(kept.number)
                            : overlay().primary_handler(kept.number),
              h.address)
        << name;
  }
}

TEST(FieldOverlay, AHandlerAtSeveralAddressesIsNamedByItsFirstOpcode) {
  std::vector<Handler> nops;
  for (const auto& h : overlay().handlers()) {
    if (h.routine == "field_event_nop_0f") nops.push_back(h);
  }
  ASSERT_EQ(nops.size(), 3u);
  EXPECT_GT(nops[0].address, nops[1].address);
  EXPECT_EQ(overlay().opcode("field_event_nop_0f").value(), nops[0].opcode);
}

TEST(FieldOverlay, RoutinesThatAreNoHandlersHaveNoOpcode) {
  for (const char* name :
       {"field_main", "field_record_gpu_time", "heap_alloc", "no_such_routine"}) {
    const auto op = overlay().opcode(name);
    ASSERT_FALSE(op) << name;
    EXPECT_EQ(op.error(), std::string("no field script handler is named ") + name);
  }
}

TEST(FieldOverlay, InstallStopsAtMemoryItCannotReach) {
  // Console RAM only: the tables and code go in, the digest table lies outside.
  WindowMemory ram(0x80000000, 0x200000);
  const auto installed = overlay().install(ram);
  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().find("access 0x6000"), std::string::npos) << installed.error();
  const auto first = overlay().handlers()[0];
  const auto table = ram.at(FieldOverlay::kPrimaryTable + 4 * first.opcode.number, 4);
  EXPECT_EQ(table[0] | table[1] << 8 | table[2] << 16 | static_cast<std::uint32_t>(table[3]) << 24,
            first.address);
}

TEST(FieldOverlay, InstallWritesTheCameraTablesOfTheKitsOwnMaking) {
  WindowMemory ram(0x80000000, 0x200000);
  (void)overlay().install(ram);  // stops at the digest table, after the tables
  const auto turn = [&](unsigned c, unsigned o) {
    const auto b = ram.at(FieldOverlay::kCameraOctantTurnTable + 2 * (8 * c + o), 2);
    return static_cast<std::int16_t>(b[0] | b[1] << 8);
  };
  EXPECT_EQ(turn(3, 3), 0);
  EXPECT_EQ(turn(0, 1), 1);
  EXPECT_EQ(turn(0, 4), 4);  // the half turn goes forward
  EXPECT_EQ(turn(0, 5), -3);
  EXPECT_EQ(turn(6, 1), 3);
  EXPECT_EQ(turn(1, 7), -2);
  EXPECT_EQ(ram.at(FieldOverlay::kCameraOctantBits, 8),
            (std::vector<std::uint8_t>{1, 2, 4, 8, 16, 32, 64, 128}));
}

TEST(FieldOverlay, RowsOfOneCodeGroupGetTheSameCodeAndOtherGroupsOtherCode) {
  WindowMemory ram(0x80000000, 0x200000);
  (void)overlay().install(ram);  // stops at the digest table, after the code
  // The map checks the handler at 0x80087148 against the code at 0x80086F7C.
  const auto shared = ram.at(0x80086F7C, 32);
  EXPECT_EQ(ram.at(0x80087148, 32), shared);
  EXPECT_NE(ram.at(0x800869B8, 32), shared);
  EXPECT_NE(shared, std::vector<std::uint8_t>(32, 0));
}

}  // namespace
}  // namespace overlay_test
}  // namespace qel_testkit::field

namespace qel_testkit::field {
namespace overlay_test {
namespace {

// Every row the dispatch checks on the field's code has its code, the handlers' rows with the
// bytes `install` writes there, one group's rows alike.
TEST(FieldOverlay, TheCheckedCodeCoversEveryFieldRowWithItsGroupsBytes) {
  const auto& checked = overlay().checked_code();
  const auto at = [&](std::uint32_t address) -> const FieldOverlay::CheckedCode* {
    for (const auto& c : checked) {
      if (c.address == address) return &c;
    }
    return nullptr;
  };
  std::set<std::uint32_t> addresses;
  for (const auto& c : checked) EXPECT_TRUE(addresses.insert(c.address).second) << c.address;
  // Rows of other dispatchers: the field's entry and its morph list reader.
  for (const std::uint32_t row : {0x80077E88u, 0x80080A18u, 0x80076A74u}) {
    const auto* c = at(row);
    ASSERT_NE(c, nullptr) << row;
    EXPECT_EQ(c->bytes.size(), 32u);
  }
  EXPECT_EQ(at(0x80071A50u), nullptr)
      << "a world-map row the dispatch answers in place is not the field's";
  WindowMemory ram(0x80000000, 0x200000);
  (void)overlay().install(ram);
  for (const auto& h : overlay().handlers()) {
    const auto* c = at(h.address);
    ASSERT_NE(c, nullptr) << h.routine;
    EXPECT_EQ(ram.at(h.address, static_cast<std::uint32_t>(c->bytes.size())), c->bytes)
        << h.routine;
  }
  EXPECT_EQ(at(0x80087148)->bytes, at(0x80086F7C)->bytes);
}

}  // namespace
}  // namespace overlay_test
}  // namespace qel_testkit::field
