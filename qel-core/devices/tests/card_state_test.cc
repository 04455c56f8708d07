/*
 * Checks what a card device's snapshot carries, which damaged ones are refused, and how a restore
 * copes with cards that changed since. Tests act through the imports, save a blob, load it into a
 * fresh device and pass that to restore_state on the live one. The blob has no card images, so the
 * restore judges the saved handles and search against the cards the live device holds, and drops
 * those that no longer match.
 */
#include <gtest/gtest.h>

#include "card_fixture.h"
#include "qel_core/devices/card.h"

namespace qel_core::devices::card {
namespace card_state_test {
namespace {

using testing::kBuffer;

class CardState : public testing::CardRig {
 protected:
  // A device made this way has no storage and no images, so it is good for comparing state or for
  // handing to restore_state.
  Card loaded_from(const std::vector<std::uint8_t>& blob) {
    Card fresh;
    const auto result = fresh.load(blob);
    EXPECT_TRUE(result) << result.error();
    return fresh;
  }
  std::string load_error(const std::vector<std::uint8_t>& blob) {
    Card fresh;
    const auto result = fresh.load(blob);
    EXPECT_FALSE(result);
    // A load that wrongly succeeds gives an empty text, so a caller's comparison with the expected
    // error fails as well.
    return result ? "" : result.error();
  }
  std::uint32_t open_save(std::uint32_t mode) {
    return static_cast<std::uint32_t>(open("bu00:SAVE", mode));
  }
  // The block count travels in the upper half of the mode, so two blocks add 0x20000, and 16384
  // bytes are then written. The file is closed at the end, leaving no handle of its own in later
  // snapshots.
  void make_save(std::uint32_t blocks) {
    const auto fd =
        static_cast<std::uint32_t>(open("bu00:SAVE", kModeCreate | kModeWrite | (blocks << 16)));
    ASSERT_TRUE(memory_.write(kBuffer, testing::save_data(blocks)));
    ASSERT_EQ(value("write", {fd, kBuffer, blocks * 8192}), static_cast<int>(blocks * 8192));
    value("close", {fd});
  }
};

TEST_F(CardState, AFreshDeviceSaves88Bytes) {
  const auto blob = Card().save();
  std::vector<std::uint8_t> expected(88, 0);
  // The version is a little-endian word of 3; all other fields of an idle device are zero.
  expected[0] = 3;
  EXPECT_EQ(blob, expected);
}

TEST_F(CardState, OpenFileSearchAndCheckRoundTrip) {
  make_save(2);
  value("start", {});
  const auto fd = open_save(kModeRead);
  value("read", {fd, kBuffer, 256});
  value("info", {0x10});
  const auto blob = device_.save();
  // One open file adds 188 bytes and the running check 16 to the idle 88.
  EXPECT_EQ(blob.size(), 88u + 188 + 16);

  Card copy = loaded_from(blob);
  EXPECT_EQ(copy.files(), device_.files());
  EXPECT_EQ(copy.check(), device_.check());
  EXPECT_EQ(copy.busy_until(), device_.busy_until());
  EXPECT_TRUE(copy.started());
  EXPECT_FALSE(copy.image(0));  // images stay out of the blob

  memory_.put_string(testing::kNameAddress, "bu00:S*");
  value("firstfile", {testing::kNameAddress, testing::kEntry});
  const auto with_search = device_.save();
  // The search adds its slot, the pattern's length, the two bytes of "S*", one more word, the
  // digest's length and a 32-byte digest: 50 bytes. Its presence flag is already among the idle
  // 88.
  EXPECT_EQ(with_search.size(), blob.size() + 4 + 4 + 2 + 4 + 4 + 32);
  EXPECT_EQ(loaded_from(with_search).search(), device_.search());
  std::vector<std::uint8_t> again;
  loaded_from(with_search).save_into(again);
  // Saving what was loaded must give the same bytes, which would show up a field that load reads
  // but does not keep.
  EXPECT_EQ(again, with_search);
}

TEST_F(CardState, BadBlobs) {
  make_save(1);
  const auto fd = open_save(kModeRead);
  (void)fd;
  memory_.put_string(testing::kNameAddress, "bu00:*");
  value("firstfile", {testing::kNameAddress, testing::kEntry});
  const auto blob = device_.save();
  // Offsets: version 0, started 4, file flag 8, slot 12, index 16, ..., frame length 32,
  // digest length 164; the search begins at 8 + 4 + 188 + 15 * 4 = 260, its pattern "*".
  const std::size_t search = 260;
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> edit;
    std::string error;
  };
  auto put = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    put_u32(b, at, v);
  };
  // The index cases sit just outside the valid 1 to 15. The pattern length 0xFFFFFFF0 added to
  // offset 272 would wrap in 32 bits to 256, inside the blob, so it has to be caught without such
  // a sum.
  const Case cases[] = {
      {"version", [&](auto& b) { put(b, 0, 2); },
       "bad snapshot: card device version 2, expected 3"},
      {"short", [](auto& b) { b.resize(3); }, "bad snapshot: truncated"},
      {"cut", [](auto& b) { b.pop_back(); }, "bad snapshot: truncated"},
      {"extra", [](auto& b) { b.push_back(0); }, "bad snapshot: trailing card device bytes"},
      {"slot", [&](auto& b) { put(b, 12, 2); }, "bad snapshot: card file"},
      {"index 0", [&](auto& b) { put(b, 16, 0); }, "bad snapshot: card file"},
      {"index 16", [&](auto& b) { put(b, 16, 16); }, "bad snapshot: card file"},
      {"frame", [&](auto& b) { put(b, 32, 127); }, "bad snapshot: card file frame"},
      {"digest", [&](auto& b) { put(b, 164, 31); }, "bad snapshot: card file data"},
      {"search digest",
       [&](auto& b) {
         // The slot is bad here too, yet the digest's error is expected: its length is checked
         // before the slot's range.
         put(b, search + 4, 2);
         put(b, search + 17, 33);
       },
       "bad snapshot: card search directory"},
      {"search slot", [&](auto& b) { put(b, search + 4, 2); }, "bad snapshot: card search"},
      {"pattern length", [&](auto& b) { put(b, search + 8, 0xFFFFFFF0); },
       "bad snapshot: truncated"},
  };
  for (const auto& c : cases) {
    auto edited = blob;
    c.edit(edited);
    EXPECT_EQ(load_error(edited), c.error) << c.what;
  }

  Card kept = loaded_from(blob);
  auto bad = blob;
  put(bad, 0, 9);
  EXPECT_FALSE(kept.load(bad));
  EXPECT_EQ(kept.save(), blob);  // a failed load changes nothing
}

TEST_F(CardState, RestoreAfterAnImportClosesStaleHandles) {
  make_save(1);
  const auto fd = open_save(kModeRead);
  const auto blob = device_.save();
  // Closed first, because an import is refused while the game has a file open on that card; the
  // blob still records the handle as open.
  value("close", {fd});
  ASSERT_TRUE(
      device_.import_file(0, "BASLUS-273010", testing::save_data(1, 40), device_.busy_until()));
  device_.restore_state(loaded_from(blob));
  EXPECT_FALSE(device_.files()[0]);
  // The game still holds the old descriptor, so using it must give an ordinary -1, not a trap.
  EXPECT_EQ(value("read", {fd, kBuffer, 128}), -1);
}

TEST_F(CardState, HandlesStayWhileWhatTheySawIsUnchanged) {
  make_save(2);
  const auto writer = open_save(kModeWrite);
  const auto reader = open_save(kModeRead);
  std::vector<std::uint8_t> bytes(128, 0x77);
  ASSERT_TRUE(memory_.write(kBuffer, bytes));
  value("write", {writer, kBuffer, 128});
  const auto blob = device_.save();

  // Written further since: the writer saw only its first frame, the reader the whole file.
  value("write", {writer, kBuffer, 128});
  // The frame written since lies beyond the 128 bytes the writer had covered, so its handle
  // survives, back at position 128. The reader's view took in that frame, so its handle goes.
  // Descriptors start at 2, hence the index.
  device_.restore_state(loaded_from(blob));
  EXPECT_TRUE(device_.files()[writer - 2]);
  EXPECT_FALSE(device_.files()[reader - 2]);
  EXPECT_EQ(device_.files()[writer - 2]->position, 128u);

  const auto again = device_.save();
  value("write", {writer, kBuffer, 128});
  ASSERT_TRUE(memory_.write(kBuffer, std::vector<std::uint8_t>(128, 0x78)));
  // A new handle starts at the file's beginning, so this replaces the first frame's 0x77 bytes
  // with 0x78, the very part the older writer had covered.
  value("write", {static_cast<std::uint32_t>(open_save(kModeWrite)), kBuffer, 128});
  device_.restore_state(loaded_from(again));
  EXPECT_FALSE(device_.files()[writer - 2]);  // the bytes it had written changed
}

TEST_F(CardState, RestoreWhileACardIsOut) {
  value("start", {});
  memory_.put_string(testing::kNameAddress, "bu10:F");
  const auto fd = static_cast<std::uint32_t>(value("open", {testing::kNameAddress, kModeCreate}));
  value("info", {0x10});
  const auto blob = device_.save();
  device_.set_present(1, false);
  device_.restore_state(loaded_from(blob));
  EXPECT_FALSE(device_.files()[fd - 2]);
  // The check begun before the snapshot outlives the card's removal, though the file does not. The
  // clock must reach the event for it to run, and exactly one interrupt is expected.
  now_ = *device_.next_event();
  run_events();
  EXPECT_EQ(pending_, (std::vector<Interrupt>{{7, 0x100}}));
}

TEST_F(CardState, SearchesEndWhenTheDirectoryChanged) {
  make_save(1);
  memory_.put_string(testing::kNameAddress, "bu00:*");
  value("firstfile", {testing::kNameAddress, testing::kEntry});
  const auto blob = device_.save();
  device_.restore_state(loaded_from(blob));
  EXPECT_TRUE(device_.search());
  named("delete", "bu00:SAVE");
  // Deleting the file does not end the live search; only the restore compares the directory with
  // the one the search began on.
  EXPECT_EQ(device_.search()->slot, 0u);
  device_.restore_state(loaded_from(blob));
  EXPECT_FALSE(device_.search());
}

TEST_F(CardState, WriteErrorsMessagesAndDirtyFlagsSurvive) {
  shared_->failure = "Input/output error";
  open("bu00:F", kModeCreate);
  // The blob comes from an untouched device, so the dirty flag and messages seen after the restore
  // can only be the live device's own.
  const auto blob = Card().save();
  device_.restore_state(loaded_from(blob));
  EXPECT_TRUE(device_.dirty(0));
  EXPECT_EQ(device_.write_errors(), std::vector<std::string>{"memory card 1: Input/output error"});
  EXPECT_EQ(device_.messages(), device_.write_errors());
  // With the storage working again, the retry writes out the image that was held back, and an
  // empty result means no error is left.
  shared_->failure.reset();
  EXPECT_EQ(device_.retry_writes(), std::nullopt);
  EXPECT_EQ(shared_->files[0], image(0));
}

}  // namespace
}  // namespace card_state_test
}  // namespace qel_core::devices::card
