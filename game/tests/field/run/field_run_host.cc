#include "field_run_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "field/global_addresses.h"
#include "field_run_ids.h"
#include "mode/global_addresses.h"
#include "qel_core/memory/hash.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/map_description.h"
#include "qel_testkit/field/music.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/effect_bank.h"
#include "qel_testkit/sound/music.h"
#include "qel_testkit/sound/wave_bank.h"
#include "qel_testkit/text_tables.h"
#include "tests/mode/boot/boot_disc.h"

namespace field_run {
namespace {

namespace kit = qel_testkit::field;
namespace sound = qel_testkit::sound;
using boot_disc::words;
using O = kit::Operand;

constexpr u32 kModeTable = game_globals::mode_table;
constexpr u32 kOverlayFiles = game_globals::mode_overlay_files;
constexpr u32 kOverlayArea = game_globals::mode_overlay_area;
constexpr u32 kFieldEntry = 0x80077E88;
constexpr u32 kCheckedBytes = 32;
constexpr u32 kOverlayDataEnd = 0x800AF000;  // past the overlay's tables the kit fills
constexpr u32 kFieldAreaEnd = 0x800C5000;    // past the field's last global
constexpr u32 kKernelMenuEntry = 0x8001A4B4;
// Files of directory 4 an own scene may give: past the picture files the scripts read.
constexpr std::size_t kMostFieldFiles = 4096;
constexpr u32 kKernelMenu = 0, kField = 1, kMovie = 6;
constexpr u32 kKernelMenuCursor = game_globals::mode_kernel_menu_cursor;
constexpr u32 kKernelMenuRunning = game_globals::mode_kernel_menu_running;
constexpr u32 kOverlayFile = 8;  // the first file after the resident ones
constexpr u32 kGameDataBytes = 9048;
constexpr u32 kGameDataMap = 8986;
constexpr u32 kGameDataParty = 0x1D34;
constexpr u32 kMusicDirectory = 28;
constexpr u32 kTextImagePlaces = game_globals::field_text_image_places;
constexpr u32 kDirectionTables = game_globals::field_direction_table;    // s16[3][8]
constexpr u32 kDpadHeadings = game_globals::field_dpad_headings;         // s16[16]
constexpr u32 kDpadAltHeadings = game_globals::field_dpad_alt_headings;  // s16[16]
constexpr std::uint16_t kBankKey = 0x5A;
constexpr std::uint16_t kPadCircle = 0x2000;  // raw pad bits, bytes swapped as the game reads
constexpr int kBootFrameLimit = 1500;
constexpr int kFieldFrameLimit = 8;  // host frames a field frame may take at most

// Game memory that keeps what is written into one window (the overlay's image) and drops the
// rest (the digests, which go into the booted game's memory).
class WindowMemory final : public qel_core::memory::GameMemory {
 public:
  using Span = qel_core::memory::GameMemory::Bytes;
  WindowMemory(u32 start, u32 end) : start_(start), bytes_(end - start, 0) {}

  std::expected<void, qel_core::memory::OutOfBounds> read(u32 address,
                                                          std::span<std::uint8_t> out) override {
    for (std::size_t k = 0; k < out.size(); ++k) {
      out[k] = inside(address + k) ? bytes_[address + k - start_] : 0;
    }
    return {};
  }
  std::expected<void, qel_core::memory::OutOfBounds> write(
      u32 address, std::span<const std::uint8_t> in) override {
    for (std::size_t k = 0; k < in.size(); ++k) {
      if (inside(address + k)) bytes_[address + k - start_] = in[k];
    }
    return {};
  }
  std::expected<void, qel_core::memory::OutOfBounds> with_bytes(
      u32 address, std::uint64_t len, qel_core::FunctionRef<void(Span)> fn) override {
    auto b = bytes(address, len);
    if (!b) return std::unexpected(qel_core::memory::OutOfBounds{address, len});
    fn(*b);
    return {};
  }
  std::optional<Span> bytes(u32 address, std::uint64_t len) override {
    if (!inside(address) || address - start_ + len > bytes_.size()) return std::nullopt;
    return Span(bytes_.data() + (address - start_), len);
  }
  std::expected<u32, qel_core::memory::OutOfBounds> read_u32(u32 address) override {
    std::uint8_t b[4];
    (void)read(address, b);
    return static_cast<u32>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
  }
  std::expected<void, qel_core::memory::OutOfBounds> write_u32(u32 address, u32 v) override {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 24)};
    return write(address, b);
  }

  const std::vector<std::uint8_t>& image() const { return bytes_; }

 private:
  bool inside(std::uint64_t a) const { return a >= start_ && a - start_ < bytes_.size(); }
  u32 start_;
  std::vector<std::uint8_t> bytes_;
};

const kit::FieldOverlay& field_overlay() {
  static const kit::FieldOverlay o = [] {
    auto loaded = kit::FieldOverlay::load();
    return loaded.value_or(kit::FieldOverlay{});
  }();
  return o;
}

// The kit's overlay tables, the music wave table and the text images' places, and made-up code
// at the field's entry.
std::expected<Bytes, std::string> overlay_image(const std::optional<OwnScene>& own) {
  WindowMemory image(kOverlayArea, kOverlayDataEnd);
  if (own) {
    for (const auto& [address, bytes] : own->overlay_data) (void)image.write(address, bytes);
  }
  if (auto put = field_overlay().install(image); !put) return std::unexpected(put.error());
  auto music = kit::FieldMusic::load();
  if (!music) return std::unexpected(music.error());
  if (auto put = music->install(image); !put) return std::unexpected(put.error());
  const Bytes entry_code = boot_disc::kit::pattern(kCheckedBytes, 82);
  (void)image.write(kFieldEntry, entry_code);
  // Rows 0-7: each text image at its own place in the lower half, clear of the draw buffers and
  // the screen captures at x 512 and 704; palettes on line 480 + i.
  for (u32 i = 0; i < 8; ++i) {
    const std::int16_t row[6] = {static_cast<std::int16_t>(kTextImagesX + 16 * i),
                                 256,
                                 0,
                                 static_cast<std::int16_t>(480 + i),
                                 16,
                                 1};
    for (u32 k = 0; k < 6; ++k) {
      (void)image.write(kTextImagePlaces + 12 * i + 2 * k,
                        {reinterpret_cast<const std::uint8_t*>(&row[k]), 2});
    }
  }
  // The three direction tables: entry k of each is octant k's angle.
  for (u32 t = 0; t < 3; ++t) {
    for (u32 k = 0; k < 8; ++k) {
      const std::int16_t angle = static_cast<std::int16_t>(512 * k);
      (void)image.write(kDirectionTables + 16 * t + 2 * k,
                        {reinterpret_cast<const std::uint8_t*>(&angle), 2});
    }
  }
  // The two d-pad heading tables: right, up, left and down walk +x, +z, -x and -z while the
  // camera's yaw is 0; any other press asks for no movement.
  for (u32 table : {kDpadHeadings, kDpadAltHeadings}) {
    for (u32 k = 0; k < 16; ++k) {
      const std::int16_t heading = dpad_heading(k);
      (void)image.write(table + 2 * k, {reinterpret_cast<const std::uint8_t*>(&heading), 2});
    }
  }
  return image.image();
}

// The song: a sine note every 48 ticks, looped.
sound::Music song() {
  namespace op = sound::op;
  using sound::operator+;
  const Bytes rest = {op::kRest, 48};
  const Bytes notes =
      Bytes{op::kInstrument, 0, op::kRate, 64, op::kGate, 8, op::kPan, 0x40, op::kLoopPoint} +
      sound::note(0, 48) + rest + sound::note(7, 48) + rest + Bytes{op::kEnd};
  return {.wave_bank = kBankKey, .channels = {{}, notes}};
}

// Silence after the sine, so that the bank is longer than the sectors the stream gathers before
// it opens the bank.
sound::WaveBank song_bank() {
  sound::Instrument sine = sound::sine_instrument();
  sine.envelope = 0x007FF000;
  return {.key = kBankKey, .sample_bytes = 16384, .instruments = {sine}};
}

Bytes effect_bank() {
  namespace op = sound::op;
  const sound::Effect none{.channels = {Bytes{op::kEnd}, {}}};
  return sound::write_effect_bank({.id = 0, .wave_bank = kBankKey, .effects = {none}}).bytes;
}

// Directory 28: the track's wave bank at 2w + 19 and its sequence at 2t + 20.
std::vector<Bytes> music_directory() {
  const u32 wave = kit::FieldMusic::track(kChosenTrack).wave_bank;
  std::vector<Bytes> files;
  for (u32 number = 1; number <= 2 * kChosenTrack + 20; ++number) {
    if (number == 2 * wave + 19) {
      files.push_back(sound::write_wave_bank(song_bank()).bytes);
    } else if (number == 2 * kChosenTrack + 20) {
      files.push_back(sound::write_music(song()).bytes);
    } else {
      files.push_back(Bytes(16, static_cast<std::uint8_t>(number)));
    }
  }
  return files;
}

// File 167: a count, then offsets of eight TIM images, each a 16x4 block of one colour.
Bytes text_images() {
  std::vector<Bytes> tims;
  for (u32 i = 0; i < 8; ++i) {
    kit::TimImage t;
    t.mode = 2;
    t.width = 16;
    t.height = 4;
    t.pixels.assign(16 * 4, static_cast<std::uint16_t>(0x0421 * (i + 1)));
    tims.push_back(kit::tim_bytes(t));
  }
  return kit::offset_table_section(tims);
}

// Actor 1's sequence, after the fade-in: it turns to face +z at its turn step; a boundary ends its
// walk (which the host starts) short of the mesh's edge; it turns two octants clockwise, which
// stops it; it shakes, takes other extents, frees its boundary and stops.
void actor_commands(kit::ScriptAssembler& a) {
  const auto wait = [&](std::int32_t n) { a.op("field_event_wait_countdown", {O::immediate(n)}); };
  wait(40);  // past the fade-in's frames
  a.op("field_event_set_turn_step", {O::immediate(128)});
  a.op("field_event_face_direction", {O::immediate(6)});
  wait(8);
  std::vector<O> corners;
  for (const std::int32_t v : kWalkBoundary) corners.push_back(O::selected_immediate(v));
  corners.push_back(O::flag_byte());
  a.op("field_event_set_boundary", corners);
  wait(24);
  a.op("field_event_turn_clockwise", {O::immediate(2)});
  wait(8);
  a.op("field_event_shake_actor", {O::immediate(32), O::immediate(5), O::immediate(1024)});
  wait(8);
  a.op("field_event_set_extents", {O::byte(4), O::byte(0), O::byte(12), O::byte(0)});
  a.op("field_event_free_boundary");
  a.op("field_event_stop");
  a.label("rest1");
  wait(30);
  a.op("field_event_jump", {O::label("rest1")});
}

// The player-control scene's scripts. Set-up runs: actor 0 becomes the controlled actor and
// every actor gets solid contacts (the talk target cannot be pushed) and the others their
// places; their main entries give them their heights (the targets stand tall, the raft is
// short enough to stand on) and radius 16. Actor 0 then takes its place (after the map's
// entry has placed the controlled actor) and runs player control every frame; the talk
// target's entry 2 and the touch target's entry 3 count in their variables.
std::expected<Bytes, std::string> player_control_scripts(const kit::FieldOverlay& o) {
  kit::ScriptAssembler a(o);
  const auto place = [&](const std::int32_t* xz) {
    a.op("field_event_place",
         {O::selected_immediate(xz[0]), O::selected_immediate(xz[1]), O::flag_byte()});
  };
  const auto count = [&](u32 v) {
    a.op("field_event_add_variable", {O::variable(v), O::selected_immediate(1), O::flag_byte()});
    a.op("field_event_return");
  };
  const auto rest = [&](const std::string& label) {
    a.label(label);
    a.op("field_event_wait_countdown", {O::immediate(30)});
    a.op("field_event_jump", {O::label(label)});
  };
  a.label("setup0");
  a.op("field_event_select_music_keep", {O::immediate(kChosenTrack)});
  a.op("field_event_set_controlled", {O::actor(kPlayer)});
  a.op("field_event_set_actor_flags", {O::immediate(0)});
  a.op("field_event_return");
  a.label("main0");
  place(kPlayerPlace);
  a.op("field_event_loop_player_control");
  // Heights after the sprites are made, which give every actor its sprite's.
  const auto stand = [&](const std::string& main, std::int32_t height) {
    a.label(main).op("field_event_set_extents",
                     {O::byte(8), O::byte(8), O::byte(height / 2), O::byte(8)});
    rest(main + "_rest");
  };
  a.label("setup1").op("field_event_set_actor_flags", {O::immediate(0x08)});
  place(kTalkTargetPlace);
  a.op("field_event_return");
  stand("main1", kTargetHeight);
  a.label("talk1");
  count(kTalks);
  a.label("setup2").op("field_event_set_actor_flags", {O::immediate(0)});
  place(kTouchTargetPlace);
  a.op("field_event_return");
  stand("main2", kTargetHeight);
  a.label("touch2");
  count(kTouches);
  a.label("setup3").op("field_event_set_actor_flags", {O::immediate(0)});
  place(kRaftPlace);
  a.op("field_event_return");
  stand("main3", kRaftHeight);
  a.label("nothing").op("field_event_return");
  // Every actor's set-up and main entries; its talk and touch entries do nothing but the two
  // the scene counts.
  std::vector<EntryLabel> entries;
  for (u32 i = 0; i < 4; ++i) {
    for (const auto& [entry, name] : {std::pair{0u, "setup"}, std::pair{1u, "main"}}) {
      entries.emplace_back(i, entry, std::string(name) + std::to_string(i));
    }
    for (u32 entry : {2u, 3u}) entries.emplace_back(i, entry, "nothing");
  }
  entries.emplace_back(kTalkTarget, 2, "talk1");
  entries.emplace_back(kTouchTarget, 3, "touch2");
  return labelled_package(a, 4, entries);
}

// The four actors' scripts. Actor 0 chooses the music in the set-up run, then counts frames;
// actor 1 counts every fourth frame and flips a toggle, or in the actor-command scene runs its
// sequence of commands; actor 2 steps itself along x every eight frames; actor 3 waits.
std::expected<Bytes, std::string> scripts(const kit::FieldOverlay& o, Scene scene) {
  if (scene == Scene::kPlayerControl) return player_control_scripts(o);
  kit::ScriptAssembler a(o);
  const auto set = [&](u32 v, std::int32_t n) {
    a.op("field_event_set_variable", {O::variable(v), O::selected_immediate(n), O::flag_byte()});
  };
  const auto add = [&](u32 v, std::int32_t n) {
    a.op("field_event_add_variable", {O::variable(v), O::selected_immediate(n), O::flag_byte()});
  };
  const auto wait = [&](std::int32_t n) { a.op("field_event_wait_countdown", {O::immediate(n)}); };
  a.label("setup0");
  a.op("field_event_select_music_keep", {O::immediate(kChosenTrack)});
  set(kSetUpVariable, 7);
  a.op("field_event_return");
  a.label("main0");
  add(kFrameCounter, 1);
  a.op("field_event_yield");
  a.op("field_event_jump", {O::label("main0")});
  a.label("setup1").op("field_event_return");
  a.label("main1");
  if (scene == Scene::kStandard) {
    wait(4);
    add(kSlowCounter, 1);
    a.op("field_event_xor_variable",
         {O::variable(kToggle), O::selected_immediate(1), O::flag_byte()});
    a.op("field_event_jump", {O::label("main1")});
  } else {
    actor_commands(a);
  }
  a.label("setup2").op("field_event_return");
  a.label("main2");
  wait(8);
  add(kMoverSteps, 1);
  a.op("field_event_set_position", {O::selected_variable(kMoverSteps), O::selected_immediate(20),
                                    O::selected_immediate(-40), O::flag_byte()});
  a.op("field_event_jump", {O::label("main2")});
  a.label("setup3").op("field_event_return");
  a.label("main3");
  wait(30);
  a.op("field_event_jump", {O::label("main3")});
  return setup_and_main_package(a, 4);
}

std::expected<std::string, std::string> read_text(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(std::string("cannot read ") + path);
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Directory 4: the text and compass images, the effect bank, the map's bundle and image.
std::expected<std::vector<Bytes>, std::string> field_directory(const kit::FieldOverlay& o,
                                                               Scene scene,
                                                               const std::optional<OwnScene>& own) {
  auto text = read_text(own ? own->map.c_str() : QEL_FIELD_RUN_MAP);
  if (!text) return std::unexpected(text.error());
  auto description = kit::read_map_description(*text);
  if (!description) return std::unexpected(description.error());
  if (own) {
    if (auto made = own->describe(*description, o); !made) return std::unexpected(made.error());
  } else {
    auto events = scripts(o, scene);
    if (!events) return std::unexpected(events.error());
    description->contents.event_package = std::move(*events);
  }
  if (description->map != kKitMap) return std::unexpected("the kit map has another number");
  auto bundle = kit::map_bundle(description->contents);
  if (!bundle) return std::unexpected(bundle.error());
  std::vector<Bytes> files(kit::map_image_file(kKitMap));
  files[kit::kTextImagesFile - 1] = text_images();
  files[kit::kEffectBankFile - 1] = effect_bank();
  files[kit::bundle_file(kKitMap) - 1] = std::move(*bundle);
  files[kit::map_image_file(kKitMap) - 1] = description->map_image;
  // The layer model files follow from file 1721 on, when the map has layer models.
  const auto& layers = description->layer_files;
  if (!layers.empty())
    files.resize(std::max<std::size_t>(files.size(), kit::kLayerModuleFile - 1 + layers.size()));
  for (std::size_t k = 0; k < layers.size(); ++k) files[kit::kLayerModuleFile - 1 + k] = layers[k];
  if (own) {
    for (const auto& [number, bytes] : own->field_files) {
      if (number == 0 || number > kMostFieldFiles) return std::unexpected("no such field file");
      if (number > files.size()) files.resize(number);
      files[number - 1] = bytes;
    }
  }
  return files;
}

// A new game's data on the kit map, every name empty, with an own scene's bytes.
Bytes game_data(const std::optional<OwnScene>& own) {
  Bytes data(kGameDataBytes, 0);
  for (u32 slot = 0; slot < 31; slot++) data[20 * slot] = 0x0F;
  data[kGameDataMap] = static_cast<std::uint8_t>(kKitMap);
  for (u32 slot = 0; slot < 3; ++slot) data[kGameDataParty + slot] = 0xFF;  // nobody in the party
  if (own) {
    for (const auto& [offset, bytes] : own->game_data) {
      for (std::size_t k = 0; k < bytes.size() && offset + k < data.size(); ++k) {
        data[offset + k] = bytes[k];
      }
    }
  }
  return data;
}

Bytes resident_mode(u32 entry) { return words({entry, 0x80080000, 0x80080400, 0}); }

}  // namespace

std::expected<Bytes, std::string> standard_scripts(const kit::FieldOverlay& o) {
  return scripts(o, Scene::kStandard);
}

std::expected<Bytes, std::string> labelled_package(const kit::ScriptAssembler& a, Bytes code,
                                                   u32 actors,
                                                   const std::vector<EntryLabel>& entries) {
  kit::EventPackageBuilder p(actors);
  for (const EntryLabel& e : entries) {
    auto pc = a.pc_of(e.label);
    if (!pc) return std::unexpected(pc.error());
    p.entry(e.actor, e.entry, *pc);
  }
  p.code(std::move(code));
  return p.build();
}

std::expected<Bytes, std::string> labelled_package(const kit::ScriptAssembler& a, u32 actors,
                                                   const std::vector<EntryLabel>& entries) {
  auto code = a.assemble();
  if (!code) return std::unexpected(code.error());
  return labelled_package(a, std::move(*code), actors, entries);
}

std::expected<Bytes, std::string> setup_and_main_package(const kit::ScriptAssembler& a,
                                                         u32 actors) {
  std::vector<EntryLabel> entries;
  for (u32 i = 0; i < actors; ++i) {
    entries.push_back({i, 0, "setup" + std::to_string(i)});
    entries.push_back({i, 1, "main" + std::to_string(i)});
  }
  return labelled_package(a, actors, entries);
}

FieldRun& walking_field_run() {
  static FieldRun run;
  static const bool started = [] {
    auto s = run.start();
    if (!s) std::fprintf(stderr, "the field did not start: %s\n", s.error().c_str());
    return s.has_value() && run.set_walking(3072).has_value();
  }();
  if (!started) std::abort();
  return run;
}

struct FieldRun::Disc {
  Disc(const boot_disc::DiscExtras& extras)
      : disc(qel_testkit::disc::TessaluneDisc::Tables::kInExecutable, extras) {}
  boot_disc::SyntheticDisc disc;
};

FieldRun::FieldRun(Scene scene) : scene_(scene) {}
FieldRun::FieldRun(OwnScene own) : scene_(Scene::kStandard), own_(std::move(own)) {}
FieldRun::~FieldRun() = default;

std::expected<void, std::string> FieldRun::start() {
  auto image = overlay_image(own_);
  if (!image) return std::unexpected(image.error());
  auto field_files = field_directory(field_overlay(), scene_, own_);
  if (!field_files) return std::unexpected(field_files.error());
  boot_disc::DiscExtras extras;
  extras.executable = {
      {kModeTable + 16 * kKernelMenu, resident_mode(kKernelMenuEntry)},
      {kModeTable + 16 * kMovie, resident_mode(kKernelMenuEntry)},
      {kModeTable + 16 * kField,
       words({kFieldEntry, kOverlayArea + static_cast<u32>(image->size()) - 4, kFieldAreaEnd, 1})},
      {kOverlayFiles + 4 * kField, words({kOverlayFile})}};
  // The libraries' and the mode kernel's data (the field reads its effect bank, file 168, itself).
  for (auto& row : boot_disc::library_rows()) extras.executable.push_back(std::move(row));
  // The geometry tables the field reads, in the executable as on a player's disc.
  for (auto& row : qel_testkit::geometry_tables::runs()) {
    extras.executable.emplace_back(row.first, std::move(row.second));
  }
  if (own_) {
    for (const auto& added : own_->executable) extras.executable.push_back(added);
  }
  extras.resident = {qel_testkit::lzss::pack(*image)};
  extras.replaced = {{6, qel_testkit::lzss::pack(Bytes(64, 0))},
                     {7, qel_testkit::lzss::pack(qel_testkit::text::system_text(
                             {{27, qel_testkit::text::code_table({{0, 'F'}})}}))}};
  std::vector<Bytes> music_files = music_directory();
  if (own_) {
    for (const auto& [number, bytes] : own_->music_files) {
      if (number == 0) return std::unexpected("no such music file");
      if (music_files.size() < number) music_files.resize(number, Bytes(16, 0));
      music_files[number - 1] = bytes;
    }
  }
  extras.directories = {{16, {Bytes(16, 1), Bytes(16, 2), game_data(own_)}},
                        {4, std::move(*field_files)},
                        {kMusicDirectory, std::move(music_files)}};
  if (own_) extras.add = own_->add_to_disc;
  disc_ = std::make_unique<Disc>(extras);
  auto result = disc_->disc.boot({.sound_output = true});
  if (!result) return std::unexpected(result.error());
  booted_.emplace(std::move(*result));
  auto& memory = runtime().memory();
  // The kernel menu; its first line enters the field.
  for (int n = 0; word(kKernelMenuRunning) != 1 || runtime().services().mode != kMovie; ++n) {
    if (n == kBootFrameLimit) return std::unexpected("the kernel menu never ran");
    if (auto ran = run_host_frame(); !ran) return ran;
  }
  if (!memory.write_u32(kKernelMenuCursor, 0)) return std::unexpected("no kernel menu cursor");
  runtime().services().pads.ports[0].buttons = kPadCircle;
  for (int n = 0; runtime().services().mode != kField; ++n) {
    if (n == kBootFrameLimit) return std::unexpected("the field was never entered");
    if (auto ran = run_host_frame(); !ran) return ran;
  }
  runtime().services().pads.ports[0].buttons = 0;
  for (int n = 0; frame_count() == 0; ++n) {
    if (n == kBootFrameLimit) return std::unexpected("the field's frame loop never ran");
    if (auto ran = run_host_frame(); !ran) return ran;
  }
  return {};
}

std::expected<void, std::string> FieldRun::run_host_frame() {
  auto report = runtime().run_frame();
  if (!report) return std::unexpected(report.error().message());
  runtime().services().devices.spu->take_output(audio_);
  return {};
}

std::expected<void, std::string> FieldRun::run_field_frames(u32 n) {
  const u32 goal = frame_count() + n;
  for (u32 host = 0; frame_count() < goal; ++host) {
    if (host == n * kFieldFrameLimit) return std::unexpected("the field's frames stopped");
    if (auto ran = run_host_frame(); !ran) return ran;
  }
  return {};
}

qel_game::boot::GameRuntime& FieldRun::runtime() { return booted_->game.runtime(); }

qel_core::devices::gpu::Gpu& FieldRun::gpu() {
  return static_cast<qel_core::devices::gpu::Gpu&>(*runtime().services().devices.gpu);
}

u32 FieldRun::word(u32 address) { return console_memory::word(runtime().memory(), address); }

std::int16_t FieldRun::variable(u32 index) {
  return static_cast<std::int16_t>(
      runtime().memory().read_u16(kEventVariables + 2 * index).value_or(0));
}

u32 FieldRun::frame_count() { return word(field_run_test::kFrameLog); }

std::vector<LoggedFrame> FieldRun::frames() {
  std::vector<LoggedFrame> out;
  const u32 n = std::min(frame_count(), field_run_test::kFrameLogCapacity);
  for (u32 k = 0; k < n; ++k) {
    const u32 entry = field_run_test::kFrameLog + 4 + 4 * field_run_test::kFrameLogWords * k;
    out.push_back({word(entry), word(entry + 4)});
  }
  return out;
}

u32 FieldRun::actor(u32 index) {
  return word(word(kViewDescriptors) + kDescriptorBytes * index + kDescriptorActor);
}

std::expected<void, std::string> FieldRun::set_walking(std::int16_t heading) {
  if (!runtime().memory().write_u16(actor(kWalker) + kActorHeading,
                                    static_cast<std::uint16_t>(heading))) {
    return std::unexpected("the walker is out of reach");
  }
  return {};
}

}  // namespace field_run
