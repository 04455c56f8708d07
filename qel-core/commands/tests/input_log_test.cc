// The input log: its time-order check, its restore entries read from either form, and a log that
// a recording hands out read back whole.
#include <gtest/gtest.h>

#include "session/tests/session_fakes.h"

namespace qel_core::session_testing {
namespace input_log_test {
namespace {

using control::Backwards;
using control::goes_back;
using control::InputLog;
using control::Restore;
using control::RestoreKind;

// The result gives the index of the offending entry, its vblank and the one before it. Equal
// vblanks are in order. The end, if there is one, is tested as the entry after the last: with
// three entries and 110 after 120 the index is 3. In 130, 120, 10 the first drop is reported, at
// index 2.
TEST(InputLog, GoesBackFindsTheFirstDecreaseFromTheStartThroughTheEnd) {
  struct Case {
    std::uint64_t start;
    std::vector<std::uint64_t> vblanks;
    std::optional<std::uint64_t> end;
    std::optional<Backwards> back;
  };
  const std::vector<Case> cases = {
      {100, {100, 100, 120}, 110, Backwards{3, 110, 120}},
      {100, {90}, std::nullopt, Backwards{0, 90, 100}},
      {100, {100, 130, 120, 10}, std::nullopt, Backwards{2, 120, 130}},
      {100, {}, 99, Backwards{0, 99, 100}},
      {100, {100, 100, 120}, 120, std::nullopt},
      {0, {}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(goes_back(c.start, c.vblanks, c.end), c.back);
}

// The text must be well-formed JSON, since the document is used right after the check. A fatal
// assertion cannot be used here, because the function returns a value.
json::Result<Restore> restore_of(std::string_view text) {
  const auto document = json::parse(text);
  EXPECT_TRUE(document) << text;
  return control::read_restore(document->root());
}

// The object form takes its keys in any order and ignores ones it does not know, such as why. The
// list form has a fixed order with the kind first, unlike the struct, which ends with it.
TEST(InputLog, ARestoreReadsFromItsObjectOrItsThreeValues) {
  const Restore load{40, 12, RestoreKind::StateLoad};
  EXPECT_EQ(*restore_of(R"({"kind": "state_load", "from_vblank": 40, "to_vblank": 12})"), load);
  EXPECT_EQ(
      *restore_of(R"({"to_vblank": 12, "why": "x", "kind": "state_load", "from_vblank": 40})"),
      load);
  EXPECT_EQ(*restore_of(R"(["rewind_step", 40, 12])"), (Restore{40, 12, RestoreKind::RewindStep}));
  // The position in a message is the last character of what was refused: column 16 is the closing
  // quote of "reset". For a missing field or a short list it is the closing bracket, since the
  // lack is known just there.
  const std::vector<std::pair<std::string_view, std::string>> refused = {
      {R"({"kind": "reset", "from_vblank": 1, "to_vblank": 2})",
       "unknown variant `reset`, expected `state_load` or `rewind_step` at line 1 column 16"},
      {R"(["state_load", 40])",
       "invalid length 2, expected 3 elements: kind, from_vblank, to_vblank at line 1 column 18"},
      {R"({"kind": "state_load", "from_vblank": 1})",
       "missing field `to_vblank` at line 1 column 40"},
      {R"({"from_vblank": 1, "to_vblank": 2})", "missing field `kind` at line 1 column 34"},
      {R"({"kind": "state_load", "from_vblank": -1, "to_vblank": 2})",
       "invalid value: integer `-1`, expected u64 at line 1 column 40"},
      {"5", "invalid type: integer `5`, expected struct Restore at line 1 column 1"},
  };
  for (const auto& [text, message] : refused) {
    const auto read = restore_of(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().message(), message) << text;
  }
}

// Builds a log with every part filled, changes, controls and a restore, then sends it through text
// and back.
TEST(InputLog, ALogFromStopRecordingReadsBackEqual) {
  Commands c;
  c.frames(2);
  c.run(R"({"cmd": "record"})");
  c.run(R"({"cmd": "pad", "buttons": ["up"]})");
  c.frames(1);
  c.run(R"({"cmd": "text_speed", "glyphs": 7})");
  // Saved at vblank 2. Two more frames take the clock to 4, so going back is logged as a restore
  // from 4 to 2.
  const auto saved = *c.session.snapshot_bytes();
  c.frames(2);
  // restore_bytes returns an error if there is one, so false means that it worked. The recording
  // goes on across it.
  ASSERT_FALSE(c.session.restore_bytes(saved));
  c.run(R"({"cmd": "press", "port": 1, "buttons": ["cross"]})");
  c.frames(2);
  // Copied before the stop, which empties the session's recording.
  const InputLog kept = *c.session.recording;
  const json::Value reply = c.send(R"({"cmd": "stop_recording"})");
  const std::string text = json::write_compact(reply);
  const auto document = json::parse(text);
  ASSERT_TRUE(document);
  const auto read = control::read_input_log(document->root());
  ASSERT_TRUE(read) << read.error().message();
  InputLog expected = kept;
  // The end is filled in by the stop; the running log does not have it yet, so the expected value
  // gets it from the clock.
  expected.end_vblank = c.game().services().clock.vblanks;
  EXPECT_EQ(*read, expected);
  ASSERT_EQ(read->restores.size(), 1u);
  EXPECT_EQ(read->restores[0].kind, RestoreKind::StateLoad);
  EXPECT_EQ(read->changes.size(), 5u) << "two ports, up, cross and its release";
  EXPECT_EQ(json::write_compact(reply["restores"]),
            R"([{"from_vblank":4,"kind":"state_load","to_vblank":2}])");
  EXPECT_FALSE(c.session.recording) << "stopped";
}

}  // namespace
}  // namespace input_log_test
}  // namespace qel_core::session_testing
