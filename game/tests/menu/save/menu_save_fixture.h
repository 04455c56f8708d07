// The save screens' runs: the main menu's booted disc with card storage in the test's own folder,
// the steps a player takes to save from the field's main menu and to load from the title load
// menu, and the card device and its images as the host sees them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "dialogue/global_addresses.h"
#include "menu/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_core/card/card_file.h"
#include "qel_core/devices/card.h"
#include "qel_core/memory/hash.h"
#include "qel_game/storage.h"
#include "qel_imports/import_table.h"
#include "qel_testkit/field/map_description.h"
#include "qel_testkit/lzss.h"
#include "tests/menu/main/menu_main_disc.h"

namespace menu_save_test {

using namespace menu_main_disc;
using u16 = std::uint16_t;
namespace card = qel_core::devices::card;
namespace card_file = qel_core::devices::card_file;

constexpr u32 kAiVariables = game_globals::mode_battle_ai_variables;
constexpr u32 kGold = game_globals::game_data + 6436;
constexpr u32 kDiscVariable = game_globals::game_data + 6448 + 2 * 82;  // vars[82]
// The flag block's shown byte of a notice.
constexpr u32 kNoticeShown = 46;
constexpr u32 kViewZoom = 809;  // MenuState's: 0 once a zoom is done
constexpr u32 kSaveEntry = 1, kTitleLoadEntry = 1;
constexpr std::uint16_t kPadLeft = 0x0080;
// The first save this system writes on a card: the menu's name prefix and file number 0; the
// next, and the work name it is written under before it is renamed.
constexpr const char* kFirstSaveName = "BASLUS-27301Q0";
constexpr const char* kSecondSaveName = "BASLUS-27301Q1";
constexpr const char* kSecondWorkName = "BASLUS-27301W1";
constexpr u32 kBlockBytes = 8192;

// The card storage a test scripts: the folder's card files, a store failing with the text
// `failing` gives for its number (from 1), and once `kept` stores are on disk the rest dropped
// unwritten, as a run cut short would never make them.
struct StoreScript {
  std::function<std::optional<std::string>(int store)> failing;
  std::optional<int> kept;
  int stores = 0;
};

class ScriptedStorage final : public card::CardStorage {
 public:
  ScriptedStorage(const std::filesystem::path& folder, std::shared_ptr<StoreScript> script)
      : files_(folder), script_(std::move(script)) {}
  std::expected<std::optional<card::Image>, std::string> load(u32 slot) override {
    return files_.load(slot);
  }
  std::expected<void, std::string> store(u32 slot, std::span<const u8> image) override {
    const int n = ++script_->stores;
    if (script_->failing) {
      if (auto why = script_->failing(n)) return std::unexpected(*why);
    }
    if (script_->kept && n > *script_->kept) return {};
    return files_.store(slot, image);
  }
  std::string name(u32 slot) const override { return files_.name(slot); }

 private:
  qel_game::storage::FileStorage files_;
  std::shared_ptr<StoreScript> script_;
};

// The kit's game data names map 0: the disc carries its map file, so that a load finds it.
inline void save_disc(boot_disc::DiscExtras& extras) {
  extras.add = [](qel_testkit::disc::TessaluneDisc& disc) -> std::expected<void, std::string> {
    disc.replace(4, qel_testkit::field::bundle_file(0), Bytes(2048, 0x5A));
    return {};
  };
}

// A card device whose answers a test changes once the device has given them, as a failing card
// would: `alter` sees each import's number and arguments, the answer it may change, the memory
// it answered in and the device, which it may ask again.
using Alter = std::function<void(qel_imports::Import number, std::span<const u32> args, u32& answer,
                                 qel_core::devices::DeviceContext& context,
                                 qel_core::runtime::CardPort& device)>;
class AlteredCard final : public qel_core::runtime::CardPort {
 public:
  AlteredCard(std::unique_ptr<qel_core::runtime::CardPort> card, Alter alter)
      : card_(std::move(card)), alter_(std::move(alter)) {}
  std::expected<u32, qel_core::devices::ImportFailed> import(
      qel_imports::Import number, std::span<const u32> args,
      qel_core::devices::DeviceContext& context) override {
    auto answer = card_->import(number, args, context);
    if (answer) alter_(number, args, *answer, context, *card_);
    return answer;
  }
  std::string_view prefix() const override { return card_->prefix(); }
  std::optional<std::uint64_t> next_event() const override { return card_->next_event(); }
  void run_events(qel_core::devices::DeviceContext& c) override { card_->run_events(c); }
  void advance(std::uint64_t cycle) override { card_->advance(cycle); }
  void sync(qel_core::devices::DeviceContext& c) override { card_->sync(c); }
  void save_into(Bytes& out) const override { card_->save_into(out); }
  std::expected<void, std::string> load(std::span<const u8> blob) override {
    return card_->load(blob);
  }
  void set_file_screen(bool on) override { card_->set_file_screen(on); }
  const std::vector<std::string>& messages() const override { return card_->messages(); }
  bool present(u32 slot) const override { return card_->present(slot); }
  void set_present(u32 slot, bool present) override { card_->set_present(slot, present); }
  std::vector<std::string> storage_errors() const override { return card_->storage_errors(); }
  u32 pending_writes() const override { return card_->pending_writes(); }
  std::optional<card::CardStatus> slot_status(u32 slot, std::uint64_t now) const override {
    return card_->slot_status(slot, now);
  }

 private:
  std::unique_ptr<qel_core::runtime::CardPort> card_;
  Alter alter_;
};

// A listed file as the game's card state holds it.
struct Listed {
  std::string name;
  u8 kind;  // 1 ours, 2 the console's, 3 damaged
};
constexpr u8 kOurs = 1, kConsoles = 2, kDamaged = 3;

class SaveRun : public Runner {
 public:
  explicit SaveRun(const std::filesystem::path& cards)
      : Runner({.card_folder = cards}, save_disc), cards_(cards) {}

  // The storage from now on: the folder's files as the script says.
  void script(std::shared_ptr<StoreScript> s) {
    card().attach_storage(std::make_unique<ScriptedStorage>(cards_, std::move(s)));
  }
  // The files the game's last listing of a port holds.
  std::vector<Listed> listed(u32 port) {
    constexpr u32 kCardState = 812, kEntryBytes = 92, kKind = 60, kListedFlag = 88;
    const u32 c = word(word(kStateCurrent) + kCardState);
    std::vector<Listed> out;
    for (u32 n = 0; n < 16; ++n) {
      const u32 e = c + kEntryBytes * (16 * port + n);
      if (byte(e + kListedFlag) != 1) continue;
      const Bytes name = bytes(e, 21);
      out.push_back({std::string(reinterpret_cast<const char*>(name.data())), byte(e + kKind)});
    }
    return out;
  }

  card::Card& card() {
    return card_ ? *card_ : dynamic_cast<card::Card&>(*runtime().services().devices.card);
  }
  // From now on the card device's answers pass through `change`.
  void alter(Alter change) {
    auto& device = runtime().services().devices.card;
    if (!card_) card_ = &dynamic_cast<card::Card&>(*device);
    device = std::make_unique<AlteredCard>(std::move(device), std::move(change));
  }
  // From now on the card device's whole-save reads answer other bytes, as a card failing between
  // a write and its read-back would: the first byte read comes back flipped. The count of them.
  const int& alter_reads() {
    alter([this](qel_imports::Import number, std::span<const u32> args, u32& answer,
                 qel_core::devices::DeviceContext& context, qel_core::runtime::CardPort&) {
      constexpr u32 kListedBytes = 384;
      if (number == qel_imports::number_of("card_read") && args.size() >= 3 && answer == args[2] &&
          args[2] > kListedBytes) {
        const auto byte = context.memory.read_u8(args[1]);
        if (byte) context.memory.write(args[1], Bytes{static_cast<u8>(*byte ^ 0xFF)});
        ++altered_reads_;
      }
    });
    return altered_reads_;
  }
  card::Image image(u32 slot) { return card().image(slot).value_or(card::Image{}); }
  u8 shown(u32 offset) { return word(kStateCurrent) == 0 ? 0 : flag(offset); }
  bool file_screen_open() { return shown(kFileScreenShown) == 1; }
  bool notice_open() { return shown(kNoticeShown) == 1; }

  // The field's main menu open with its cursor on Save, the file screen opened from it.
  bool open_save_screen() {
    if (!enter_screen(0) || !main_menu_open()) return false;
    // The kit's program leaves the save prompt's byte as filler; the field's menu runs with it 0.
    runtime().memory().write(game_globals::menu_save_command_stays_open, Bytes{0});
    const u32 state = word(kStateCurrent);
    for (int k = 0; k < 8 && byte(state + kCommandCursor) != kSaveEntry; ++k) tap(kPadDown);
    if (byte(state + kCommandCursor) != kSaveEntry) return false;
    return open_file_screen();
  }
  // The title load menu open with its cursor on Load, the file screen opened from it.
  bool open_load_screen() {
    if (!enter_screen(2)) return false;
    if (frames_until(
            [&] {
              return word(kStateCurrent) != 0 && byte(kScreen) == 2 &&
                     word(word(kStateCurrent) + kFrameCounter) > 0;
            },
            200) < 0)
      return false;
    idle(60);  // the menu takes no command while it opens
    const u32 state = word(kStateCurrent);
    for (int k = 0; k < 4 && byte(state + kCommandCursor) != kTitleLoadEntry; ++k) tap(kPadDown);
    if (byte(state + kCommandCursor) != kTitleLoadEntry) return false;
    return open_file_screen();
  }
  bool open_file_screen() {
    tap(kPadCircle);
    // Open once the view has zoomed in.
    if (frames_until(
            [&] { return file_screen_open() && byte(word(kStateCurrent) + kViewZoom) == 0; }, 300) <
        0)
      return false;
    idle(20);
    return true;
  }
  // Circle on the row under the cursor; true once a notice shows.
  bool choose() {
    tap(kPadCircle);
    return frames_until([&] { return notice_open(); }, 300) > 0;
  }
  // Yes to the question on the notice.
  void answer_yes() {
    idle(10);
    tap(kPadLeft);
    tap(kPadCircle);
  }
  // A notice's message read and put away.
  void dismiss() {
    idle(10);
    tap(kPadCircle);
    frames_until([&] { return !notice_open(); }, 100);
    idle(10);
  }
  bool file_screen_closed() {
    return frames_until([&] { return !file_screen_open(); }, 300) >= 0 || !file_screen_open();
  }
  // The game's state a save keeps, made unlike the disc's; on disc 1 (the kit's game data is on
  // disc 2, which a load would ask for).
  void play(u32 gold, u16 ai) {
    set(kGold, gold);
    runtime().memory().write(kDiscVariable, Bytes{0});
    Bytes v(2);
    std::memcpy(v.data(), &ai, 2);
    runtime().memory().write(kAiVariables, v);
  }
  u16 ai_variable() { return static_cast<u16>(word(kAiVariables) & 0xFFFF); }
  Bytes game_data() { return bytes(kGameData, kGameDataBytes); }
  // Saves to the first row (slot 1's first save, or its free place when it has none).
  bool save_first_row(bool over) {
    if (!choose()) return false;
    if (over) {
      answer_yes();
      if (frames_until([&] { return !notice_open(); }, 100) < 0) return false;
      if (frames_until([&] { return notice_open(); }, 400) < 0) return false;
    }
    dismiss();
    return true;
  }

 private:
  std::filesystem::path cards_;
  card::Card* card_ = nullptr;
  int altered_reads_ = 0;
};

// A card folder of the test's own.
class CardFolder {
 public:
  CardFolder() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("qel-save-" + std::to_string(seed()) + "-" + std::to_string(seed()));
    std::filesystem::create_directories(path_);
  }
  ~CardFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path card(u32 slot) const {
    return path_ / ("card" + std::to_string(slot + 1) + ".mcd");
  }
  Bytes read(u32 slot) const {
    std::ifstream in(card(slot), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void write(u32 slot, const Bytes& image) const {
    std::ofstream out(card(slot), std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
  }

 private:
  std::filesystem::path path_;
};

inline const card_file::Entry* save_named(const card_file::Listing& l, const std::string& name) {
  for (const auto& e : l.saves)
    if (e.name == name) return &e;
  return nullptr;
}
// The entry lives in the listing: a listing made for the call would be gone before it is read.
const card_file::Entry* save_named(card_file::Listing&&, const std::string&) = delete;

inline std::vector<std::string> names_on(const Bytes& image) {
  std::vector<std::string> names;
  for (const auto& e : card_file::list(image).saves) names.push_back(e.name);
  return names;
}

// A file of a card image, its blocks in chain order after its directory frame; empty when the
// card has no file of that name.
inline Bytes file_of(const Bytes& image, const std::string& name) {
  const auto first = card::find(image, name);
  if (!first) return {};
  const auto f = card::frame(image, *first);
  Bytes out(f.begin(), f.end());
  for (const u32 b : card::chain(image, *first)) {
    out.insert(out.end(), image.begin() + b * kBlockBytes, image.begin() + (b + 1) * kBlockBytes);
  }
  return out;
}

// A save of this system's layout, as a file's data: the title frame and icon, the layout frame
// (its version at +8, the data's checksum at +16, the disc at +20, the frames' checksum at
// +24), the game data from 384.
constexpr u32 kLayout = 256, kGameDataAt = 384;
inline u32 low_fnv(std::span<const u8> bytes) { return static_cast<u32>(qel_core::fnv1a64(bytes)); }
// The save named `name` on the image, passed through `change`, with its checksums made right
// again for the layout it then names.
inline Bytes changed_save(Bytes image, const std::string& name,
                          const std::function<void(u8* save)>& change) {
  const auto first = card::find(image, name);
  EXPECT_TRUE(first.has_value()) << name;
  if (!first) return image;
  const auto blocks = card::chain(image, *first);
  Bytes save;
  for (const u32 b : blocks)
    save.insert(save.end(), image.begin() + b * kBlockBytes, image.begin() + (b + 1) * kBlockBytes);
  change(save.data());
  const u32 data = low_fnv(std::span(save).subspan(kGameDataAt, kGameDataBytes));
  std::memcpy(save.data() + kLayout + 16, &data, 4);
  u32 head = 0;
  std::memcpy(save.data() + kLayout + 24, &head, 4);
  u32 version = 0;
  std::memcpy(&version, save.data() + kLayout + 8, 4);
  if (version == 2) head = low_fnv(std::span(save).first(kGameDataAt));
  std::memcpy(save.data() + kLayout + 24, &head, 4);
  for (std::size_t k = 0; k < blocks.size(); ++k)
    std::copy_n(save.begin() + k * kBlockBytes, kBlockBytes,
                image.begin() + blocks[k] * kBlockBytes);
  return image;
}

}  // namespace menu_save_test
