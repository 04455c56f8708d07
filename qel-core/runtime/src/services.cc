#include "qel_core/runtime/services.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "qel_core/runtime/presentation.h"

namespace qel_core::runtime {

using module::ImportCall;
using module::ImportResult;

namespace {

enum class Host {
  ActorView,
  AttackPage,
  BadCall,
  DebugBreak,
  FullSprite,
  InputRead,
  Missing,
  Mode,
  MovieSkip,
  PadRead,
  PauseReached,
  PauseRequested,
  PollNow,
  Present,
  RandomBattles,
  RcntRead,
  RcntSet,
  RcntStart,
  RcntStop,
  Restart,
  RewardScale,
  SoundMode,
  SoundModeChange,
  SoundModeChosen,
  TaskSwitch,
  TextSpeed,
  Yield,
};

struct HostImport {
  std::string_view name;
  Host host;
};

// Sorted by name for the binary search.
constexpr std::array<HostImport, 27> kHostImports = {{
    {"actor_view", Host::ActorView},
    {"attack_page", Host::AttackPage},
    {"bad_call", Host::BadCall},
    {"debug_break", Host::DebugBreak},
    {"full_sprite", Host::FullSprite},
    {"input_read", Host::InputRead},
    {"missing", Host::Missing},
    {"mode", Host::Mode},
    {"movie_skip", Host::MovieSkip},
    {"pad_read", Host::PadRead},
    {"pause_reached", Host::PauseReached},
    {"pause_requested", Host::PauseRequested},
    {"poll_now", Host::PollNow},
    {"present", Host::Present},
    {"random_battles", Host::RandomBattles},
    {"rcnt_read", Host::RcntRead},
    {"rcnt_set", Host::RcntSet},
    {"rcnt_start", Host::RcntStart},
    {"rcnt_stop", Host::RcntStop},
    {"restart", Host::Restart},
    {"reward_scale", Host::RewardScale},
    {"sound_mode", Host::SoundMode},
    {"sound_mode_change", Host::SoundModeChange},
    {"sound_mode_chosen", Host::SoundModeChosen},
    {"task_switch", Host::TaskSwitch},
    {"text_speed", Host::TextSpeed},
    {"yield", Host::Yield},
}};

static_assert(std::is_sorted(kHostImports.begin(), kHostImports.end(),
                             [](const HostImport& a, const HostImport& b) {
                               return a.name < b.name;
                             }));

constexpr std::array<std::string_view, 5> kDevicePrefixes = {"gpu_", "cd_", "mdec_", "spu_",
                                                              "card_"};

// Device calls are routed before the host's names are searched: no name may look like one.
static_assert(std::none_of(kHostImports.begin(), kHostImports.end(), [](const HostImport& e) {
  return std::any_of(kDevicePrefixes.begin(), kDevicePrefixes.end(),
                     [&](std::string_view prefix) { return e.name.starts_with(prefix); });
}));

// By hand: it runs on every import, where a library compare would cost a call.
bool has_prefix(std::string_view name, std::string_view prefix) {
  if (name.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (name[i] != prefix[i]) return false;
  }
  return true;
}

std::optional<Host> host_import(std::string_view name) {
  const auto it =
      std::lower_bound(kHostImports.begin(), kHostImports.end(), name,
                       [](const HostImport& e, std::string_view n) { return e.name < n; });
  if (it == kHostImports.end() || it->name != name) return std::nullopt;
  return it->host;
}

constexpr std::uint32_t kSheetGroup = 4;
constexpr std::uint32_t kFirstSheetFile = 5;
constexpr std::uint32_t kLastSheet = 10;
// The longest packed file a sheet may come from, in whole sectors since a file's entry may
// count them; a larger entry is a corrupt one and is not read.
constexpr std::uint64_t kPackedSheetMost =
    (presentation::lzss_input_most(memory::kFullSpriteSheetSize) + 2'047) / 2'048 * 2'048;

std::string formatted(const char* format, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

const char* yield_text(const YieldReason& reason) {
  switch (reason.kind) {
    case YieldReason::Kind::VSync:
      return "VSync";
    case YieldReason::Kind::DrawSync:
      return "DrawSync";
    case YieldReason::Kind::Poll:
      return "Poll";
    case YieldReason::Kind::Other:
      return nullptr;
  }
  return nullptr;
}

std::string describe_stop(const Stop& stop) {
  if (const auto* y = std::get_if<Yield>(&stop)) {
    const char* text = yield_text(y->reason);
    return text ? formatted("Stop(Yield(%s))", text)
                : formatted("Stop(Yield(Other(%u)))", y->reason.other);
  }
  if (const auto* r = std::get_if<Restart>(&stop)) {
    return formatted("Stop(Restart { kind: %u, arg: %u })", r->kind, r->arg);
  }
  return "Stop(Returned)";
}

}  // namespace

YieldReason YieldReason::from_raw(std::uint32_t raw) {
  if (raw >= 1 && raw <= 3) return {static_cast<Kind>(raw), 0};
  return {Kind::Other, raw};
}

std::string describe(const std::optional<Pending>& pending) {
  if (!pending) return "None";
  if (const auto* s = std::get_if<Switch>(&*pending)) {
    return formatted("Some(Switch { fiber: %u, stack_top: %u })", s->fiber, s->stack_top);
  }
  return "Some(" + describe_stop(std::get<Stop>(*pending)) + ")";
}

ImportResult Services::trap_with(std::string message) {
  pending_error = std::move(message);
  return ImportResult::trap();
}

ImportResult Services::import(const ImportCall& call, memory::GameMemory& memory) {
  // Device calls, by far the most frequent, are routed by prefix before the host's own names
  // are searched.
  const std::array<devices::Device*, 5> routes = {devices.gpu.get(), devices.cd.get(),
                                                  devices.mdec.get(), devices.spu.get(),
                                                  devices.card.get()};
  for (std::size_t i = 0; i < routes.size(); ++i) {
    const std::string_view prefix = kDevicePrefixes[i];
    if (routes[i] && has_prefix(call.name, prefix)) {
      return to_device(routes[i], call.name.substr(prefix.size()), call, memory);
    }
  }
  bool answered = false;
  const ImportResult here = answer_here(call, memory, answered);
  if (answered) return here;
  return trap_with("unknown import qel." + std::string(call.name));
}

ImportResult Services::to_device(devices::Device* device, std::string_view suffix,
                                 const ImportCall& call, memory::GameMemory& memory) {
  auto lent = context(memory);
  const auto answer = device->import(suffix, call.args, lent);
  if (!answer) {
    if (!pending_error) pending_error = "unknown import qel." + std::string(call.name);
    return ImportResult::trap();
  }
  return ImportResult::done(*answer);
}

ImportResult Services::answer_here(const ImportCall& call, memory::GameMemory& memory,
                                   bool& answered) {
  const auto host = host_import(call.name);
  answered = host.has_value();
  if (!host) return {};
  const std::uint32_t a = call.arg(0);
  switch (*host) {
    case Host::ActorView:
      return ImportResult::done(actor_view);
    case Host::AttackPage:
      return ImportResult::done(attack_page);
    case Host::BadCall:
      return bad_call(call, memory);
    case Host::DebugBreak:
      debug_log.push_back(formatted("break %u", a));
      return ImportResult::done();
    case Host::FullSprite:
      return full_sprite(a, memory);
    case Host::InputRead:
      input_reads += 1;
      return ImportResult::done();
    case Host::Missing:
      return missing(call);
    case Host::Mode:
      mode_announced = 1;
      mode = a;
      mode_changes += 1;
      return ImportResult::done();
    case Host::MovieSkip:
      return ImportResult::done(movie_skip);
    case Host::PadRead:
      return pad_read(call, memory);
    case Host::PauseReached:
      pause_reached = true;
      return ImportResult::done();
    case Host::PauseRequested:
      return ImportResult::done(pause_wanted && !pause_reached ? 1 : 0);
    case Host::PollNow:
      return poll_now(memory);
    case Host::Present:
      return present(call, memory);
    case Host::RandomBattles:
      return random_battles(a);
    case Host::RcntRead:
    case Host::RcntSet:
    case Host::RcntStart:
    case Host::RcntStop:
      return counter(call);
    case Host::Restart:
      pending = Stop{Restart{a, call.arg(1)}};
      return ImportResult::suspend();
    case Host::RewardScale:
      return ImportResult::done(half_encounters + 1u);
    case Host::SoundMode:
      return ImportResult::done(wanted_sound_mode.value_or(kNoSoundMode));
    case Host::SoundModeChange:
      if (!sound_mode_change_pending) return ImportResult::done(kNoSoundMode);
      sound_mode_change_pending = false;
      return ImportResult::done(wanted_sound_mode.value_or(kNoSoundMode));
    case Host::SoundModeChosen:
      return sound_mode_chosen(a);
    case Host::TaskSwitch:
      pending = Switch{a, call.arg(1)};
      return ImportResult::suspend();
    case Host::TextSpeed:
      return text_speed_answer(memory);
    case Host::Yield:
      return yield(call);
  }
  return {};
}

std::optional<std::string_view> mode_name(std::uint32_t mode) {
  static constexpr std::array<std::string_view, 7> kNames{
      "kernel menu", "field", "battle", "world map", "battling", "menu", "movie"};
  if (mode >= kNames.size()) return std::nullopt;
  return kNames[mode];
}

// Where the call was made from, so that a stop says which mode ran and what it looked for.
ImportResult Services::bad_call(const ImportCall& call, memory::GameMemory& memory) {
  if (renew_code_digests && renew_code_digests(call.arg(0), memory)) return ImportResult::done();
  std::string text = formatted("indirect call to 0x%08x (signature #%u) found no loaded function",
                               call.arg(0), call.arg(1));
  const auto running = game_mode();
  if (running) {
    const auto name = mode_name(*running);
    text += formatted(" in %s (mode %u)", name ? std::string(*name).c_str() : "an unknown mode",
                      *running);
  }
  if (overlay_looked_for) {
    if (const auto overlay = overlay_looked_for(call.arg(0), running, memory)) {
      text += ", looking for the " + *overlay + " overlay";
    }
  }
  return trap_with(text);
}

std::string Services::stub_name(std::uint32_t code) const {
  if (code >= 0x10000) return formatted("unmapped inline assembly #%u", code - 0x10000);
  if (code < stub_names.size() && !stub_names[code].empty()) return stub_names[code];
  return formatted("stub #%u", code);
}

ImportResult Services::missing(const ImportCall& call) {
  missing_codes.push_back(call.arg(0));
  return trap_with("called " + stub_name(call.arg(0)) + ", which the port does not define");
}

ImportResult Services::pad_read(const ImportCall& call, memory::GameMemory& memory) {
  const auto written = pads.write_receive_buffer(call.arg(0), call.arg(1), call.arg(2), memory);
  if (!written) return trap_with(written.error().message());
  return ImportResult::done();
}

ImportResult Services::poll_now(memory::GameMemory& memory) {
  const auto event = next_device_event();
  if (!event) return ImportResult::done(0);
  clock.advance_to(*event);
  if (auto caught_up = each_device(memory); !caught_up) return trap_with(caught_up.error());
  run_device_events(memory);
  if (pending_error) return ImportResult::trap();
  return ImportResult::done(1);
}

ImportResult Services::present(const ImportCall& call, memory::GameMemory& memory) {
  const auto presented = presentation::present(presentation, devices.gpu.get(), memory,
                                               call.arg(0), call.arg(1), call.arg(2));
  if (!presented) return trap_with(presented.error());
  return ImportResult::done();
}

ImportResult Services::random_battles(std::uint32_t map) const {
  const bool battle_free =
      map <= 0xFFFF && std::binary_search(battle_free_maps.begin(), battle_free_maps.end(),
                                          static_cast<std::uint16_t>(map));
  return ImportResult::done(battle_free ? 0 : half_encounters + 1u);
}

ImportResult Services::sound_mode_chosen(std::uint32_t chosen) {
  if (chosen <= 2 && chosen != wanted_sound_mode) {
    wanted_sound_mode = chosen;
    chosen_sound_mode = chosen;
  }
  sound_mode_change_pending = false;
  return ImportResult::done();
}

ImportResult Services::text_speed_answer(memory::GameMemory& memory) {
  if (text_speed == 0) return ImportResult::done(0);
  if (readers.page_counted_out && readers.page_counted_out(memory, mode_announced, mode)) {
    return ImportResult::done(0);
  }
  return ImportResult::done(text_speed);
}

ImportResult Services::yield(const ImportCall& call) {
  const YieldReason reason = YieldReason::from_raw(call.arg(0));
  last_yield = static_cast<std::uint32_t>(reason.kind);
  last_yield_raw = call.arg(0);
  pending = Stop{Yield{reason}};
  return ImportResult::suspend();
}

ImportResult Services::counter(const ImportCall& call) {
  const std::uint32_t c = call.arg(0) % 3;
  if (call.name == "rcnt_read") return ImportResult::done(clock.read_counter(c));
  if (call.name == "rcnt_set") {
    clock.set_counter(c, call.arg(1), call.arg(2));
  } else if (call.name == "rcnt_start") {
    clock.start_counter(c);
  } else {
    clock.stop_counter(c);
  }
  return ImportResult::done();
}

ImportResult Services::full_sprite(std::uint32_t sheet, memory::GameMemory& memory) {
  if (sheet > kLastSheet) return ImportResult::done(0);
  const std::uint32_t slot = memory::kFullSpriteSheets + sheet * memory::kFullSpriteSheetSize;
  if (const auto first = memory.read_u32(slot); first && *first != 0) {
    return ImportResult::done(slot);
  }
  if (full_sprites_unavailable || !devices.cd) return ImportResult::done(0);
  const FileRead file =
      devices.cd->read_file(kSheetGroup, kFirstSheetFile + sheet, kPackedSheetMost);
  if (file.status != FileRead::Status::Ready) {
    // A file not yet fetched may come later; a failed disc read will not.
    full_sprites_unavailable = file.status == FileRead::Status::Failed;
    return ImportResult::done(0);
  }
  const auto unpacked = readers.unpack_lzss
                            ? readers.unpack_lzss(file.bytes, memory::kFullSpriteSheetSize)
                            : std::nullopt;
  if (!unpacked || unpacked->size() < 4 || !memory.write(slot, *unpacked)) {
    full_sprites_unavailable = true;
    return ImportResult::done(0);
  }
  return ImportResult::done(slot);
}

std::optional<std::uint64_t> Services::next_device_event() const {
  const std::array<const devices::Device*, 5> all = {devices.gpu.get(), devices.cd.get(),
                                                     devices.mdec.get(), devices.spu.get(),
                                                     devices.card.get()};
  std::optional<std::uint64_t> earliest;
  for (const devices::Device* device : all) {
    if (!device) continue;
    if (const auto e = device->next_event(); e && (!earliest || *e < *earliest)) earliest = e;
  }
  return earliest;
}

void Services::run_device_events(memory::GameMemory& memory) {
  const std::array<devices::Device*, 5> in_order = {devices.gpu.get(), devices.cd.get(),
                                                    devices.mdec.get(), devices.spu.get(),
                                                    devices.card.get()};
  for (devices::Device* device : in_order) {
    if (!device) continue;
    if (const auto e = device->next_event(); e && *e <= clock.cycles) {
      auto lent = context(memory);
      device->run_events(lent);
    }
  }
  if (devices.mdec) {
    devices.mdec->keep_decoded(devices.gpu && devices.gpu->trace_on());
    if (devices.gpu) devices.mdec->pass_decoded(*devices.gpu);
  }
}

std::optional<std::string> Services::catch_up_refusal() const {
  constexpr std::uint64_t kMaxBlanks = kMaxCatchUpCycles / clock::kFrameCycles;
  const std::uint64_t due = clock.cycles / clock::kFrameCycles;
  if (devices.gpu && due > devices.gpu->vblanks() && due - devices.gpu->vblanks() > kMaxBlanks) {
    return formatted(
        "the GPU would catch up %llu vertical blanks at once, more than ten seconds "
        "of console time",
        static_cast<unsigned long long>(due - devices.gpu->vblanks()));
  }
  if (devices.spu && clock.cycles > devices.spu->last_cycle() &&
      clock.cycles - devices.spu->last_cycle() > kMaxCatchUpCycles) {
    return formatted(
        "the sound device would catch up %llu cycles at once, more than ten seconds "
        "of console time",
        static_cast<unsigned long long>(clock.cycles - devices.spu->last_cycle()));
  }
  return std::nullopt;
}

std::expected<void, std::string> Services::each_device(memory::GameMemory& memory) {
  if (auto refused = catch_up_refusal()) return std::unexpected(*refused);
  if (devices.gpu) catch_up_vblanks(*devices.gpu, clock.cycles);
  if (devices.spu) {
    auto lent = context(memory);
    devices.spu->advance_with(lent);
    clock.audio_clock = devices.spu->audio_clock();
  }
  if (clock.music_detached) clock.rebase_sound_tick();
  return {};
}

void Services::route_cd_audio() {
  if (!devices.cd) return;
  // What the sound device's CD input has no room for stays with the drive for the next step;
  // without a sound device the audio has nowhere to go and is dropped.
  const std::size_t room = devices.spu ? devices.spu->cd_audio_room() : SIZE_MAX;
  const std::vector<std::int16_t> audio = devices.cd->take_audio(room);
  if (devices.spu && !audio.empty()) devices.spu->push_cd_audio(audio);
}

void Services::insert_disc(std::uint8_t number,
                           std::unique_ptr<qel_disc::source::SectorSource> source) {
  disc_number = number;
  if (devices.cd) devices.cd->insert_disc(number, std::move(source));
}

void Services::add_disc(std::uint8_t number,
                        std::unique_ptr<qel_disc::source::SectorSource> source) {
  if (devices.cd) devices.cd->add_disc(number, std::move(source));
}

void Services::sync_sound(memory::GameMemory& memory) {
  if (devices.cd) devices.cd->pull_in_sectors(clock.cycles);
  if (devices.spu) {
    auto lent = context(memory);
    devices.spu->sync(lent);
    clock.audio_clock = devices.spu->audio_clock();
  }
  if (clock.music_detached) clock.rebase_sound_tick();
}

std::expected<void, std::string> Services::set_playback_speed(std::uint32_t speed) {
  if (auto set = clock.set_audio_speed(speed); !set) return set;
  if (devices.spu) devices.spu->set_speed(speed);
  return {};
}

void Services::set_music_detached(bool detached) {
  clock.set_music_detached(detached);
  if (devices.spu) devices.spu->set_live_music(detached);
}

void Services::reset(memory::GameMemory& memory) {
  pending.reset();
  pending_error.reset();
  pending_interrupts.clear();
  mode_announced = 0;
  last_yield = kNoYield;
  if (pause_wanted) {
    pause_wanted = false;
    pause_reached = false;
  }
  clock.counters = {};
  if (devices.cd) devices.cd->power_on();
  const std::vector<std::uint8_t> zeros(memory::kSoundRegisterWindowSize, 0);
  if (auto zeroed = memory.write(memory::kSoundRegisterWindow, zeros); !zeroed) {
    pending_error = zeroed.error().message();
  }
  if (devices.spu) {
    auto lent = context(memory);
    devices.spu->power_on(lent);
  }
}

bool Services::movie_playing() const {
  const auto last = devices.mdec ? devices.mdec->last_output_cycle() : std::nullopt;
  return last && *last <= clock.cycles && clock.cycles - *last < clock::kMovieAudioCycles;
}

void Services::update_binaural(memory::GameMemory& memory) {
  if (!devices.spu || !devices.spu->binaural_presenter()) return;
  devices.spu->update_binaural_scene(memory, game_mode(), movie_playing());
}

std::optional<devices::card::CardStatus> CardPort::slot_status(std::uint32_t /*slot*/,
                                                               std::uint64_t /*now*/) const {
  return std::nullopt;
}

}  // namespace qel_core::runtime
