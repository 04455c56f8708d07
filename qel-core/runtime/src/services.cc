// The imports answered: each routed by its prefix to its device or taken by the host, with the
// host's own yields, stops and files.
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

using qel_imports::Import;

// Who answers an import: the device its name's prefix names, or the host itself.
enum class Route : std::uint8_t { Host, Gpu, Cd, Mdec, Spu, Card };

// The order must follow `Route` after `Host`, because a prefix's index plus one is cast to its
// route, and `unnumbered` goes back from route to prefix by subtracting one.
constexpr std::array<std::string_view, 5> kDevicePrefixes = {"gpu_", "cd_", "mdec_", "spu_",
                                                             "card_"};

// "spu_" is at index 3 and so gives route 4, `Spu`. A name with no listed prefix belongs to the
// host.
constexpr Route route_of(std::string_view name) {
  for (std::size_t i = 0; i < kDevicePrefixes.size(); ++i) {
    if (name.starts_with(kDevicePrefixes[i])) return static_cast<Route>(i + 1);
  }
  return Route::Host;
}

// By import number, made from the game's table when this is compiled.
constexpr std::array<Route, qel_imports::kCount> kRoutes = [] {
  std::array<Route, qel_imports::kCount> routes{};
  for (std::size_t i = 0; i < routes.size(); ++i) routes[i] = route_of(qel_imports::kTable[i].name);
  return routes;
}();

// Null means either the host's route or a device that is not fitted; callers that have already
// ruled out the host can read it as the latter.
devices::Device* device_of(const Devices& devices, Route route) {
  switch (route) {
    case Route::Gpu:
      return devices.gpu.get();
    case Route::Cd:
      return devices.cd.get();
    case Route::Mdec:
      return devices.mdec.get();
    case Route::Spu:
      return devices.spu.get();
    case Route::Card:
      return devices.card.get();
    case Route::Host:
      break;
  }
  return nullptr;
}

constexpr std::uint32_t kSheetGroup = 4;
// Sheet n is file 5 + n of the group, so sheets 0 to 10 are files 5 to 15.
constexpr std::uint32_t kFirstSheetFile = 5;
constexpr std::uint32_t kLastSheet = 10;
// The longest packed file a sheet may come from, in whole sectors since a file's entry may
// count them; a larger entry is a corrupt one and is not read.
constexpr std::uint64_t kPackedSheetMost =
    (presentation::lzss_input_most(memory::kFullSpriteSheetSize) + 2'047) / 2'048 * 2'048;

// Values go straight to `snprintf`, so their types must match the format exactly: 64-bit values
// are cast to `unsigned long long` by the callers, and strings are passed as C pointers. Results
// over 159 characters are cut.
std::string formatted(const char* format, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// Null tells `describe_stop` to print the raw number instead of a name.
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

// Raw 2 becomes the kind numbered 2, with `other` left at 0. Raw 0 or 7 becomes `Other` and keeps
// its number there for the messages.
YieldReason YieldReason::from_raw(std::uint32_t raw) {
  if (raw >= 1 && raw <= 3) return {static_cast<Kind>(raw), 0};
  return {Kind::Other, raw};
}

// Nested states read from the outside in: a yield with raw reason 7 gives
// "Some(Stop(Yield(Other(7))))".
std::string describe(const std::optional<Pending>& pending) {
  if (!pending) return "None";
  if (const auto* s = std::get_if<Switch>(&*pending)) {
    return formatted("Some(Switch { fiber: %u, stack_top: %u })", s->fiber, s->stack_top);
  }
  return "Some(" + describe_stop(std::get<Stop>(*pending)) + ")";
}

// The trap result carries no text, so the message waits in `pending_error` for whoever handles the
// trap. It replaces an earlier message.
ImportResult Services::trap_with(std::string message) {
  pending_error = std::move(message);
  return ImportResult::trap();
}

// Numbered imports find their route by index, with no string comparison in the call. The host's
// are answered in `answer_here`; a device's go to the device by number, and its answer passes
// through `answered`.
ImportResult Services::import(const ImportCall& call, memory::GameMemory& memory) {
  const auto index = static_cast<std::uint32_t>(call.number);
  // Must come before the table lookup, which has only `kCount` entries.
  if (index >= qel_imports::kCount) return unnumbered(call, memory);
  const Route route = kRoutes[index];
  if (route == Route::Host) return answer_here(call, memory);
  devices::Device* device = device_of(devices, route);
  // A device that is not fitted makes its imports unknown, which stops the game; they do not
  // answer 0.
  if (!device) return trap_with("unknown import qel." + std::string(call.name));
  auto lent = context(memory);
  return answered(device->import(call.number, call.args, lent), call);
}

// A name outside the game's table (the test kit's fake devices have their own): to the device
// its prefix names, by name.
ImportResult Services::unnumbered(const ImportCall& call, memory::GameMemory& memory) {
  // The host answers nothing by name, so a name without a device prefix traps just as a missing
  // device does.
  const Route route = route_of(call.name);
  devices::Device* device = route == Route::Host ? nullptr : device_of(devices, route);
  if (!device) return trap_with("unknown import qel." + std::string(call.name));
  const std::string_view prefix = kDevicePrefixes[static_cast<std::size_t>(route) - 1];
  auto lent = context(memory);
  // The device sees the name without its prefix: "cd_test" arrives as "test".
  return answered(device->import(call.name.substr(prefix.size()), call.args, lent), call);
}

ImportResult Services::answered(std::expected<std::uint32_t, devices::ImportFailed> answer,
                                const ImportCall& call) {
  if (!answer) {
    // A message already pending is more exact than this general one, so it is kept.
    if (!pending_error) pending_error = "unknown import qel." + std::string(call.name);
    return ImportResult::trap();
  }
  return ImportResult::done(*answer);
}

ImportResult Services::answer_here(const ImportCall& call, memory::GameMemory& memory) {
  // Taken once for the many cases that use the first argument; the others ignore it.
  const std::uint32_t a = call.arg(0);
  switch (call.number) {
    case Import::actor_view:
      return ImportResult::done(actor_view);
    case Import::attack_page:
      return ImportResult::done(attack_page);
    case Import::bad_call:
      return bad_call(call, memory);
    case Import::debug_break:
      debug_log.push_back(formatted("break %u", a));
      return ImportResult::done();
    case Import::full_sprite:
      return full_sprite(a, memory);
    case Import::input_read:
      input_reads += 1;
      return ImportResult::done();
    case Import::missing:
      return missing(call);
    case Import::mode:
      // Marks `mode` as valid. Until this is set, `mode` may be left from before a reset.
      mode_announced = 1;
      mode = a;
      // Counts announcements, so announcing the same mode again also adds one.
      mode_changes += 1;
      return ImportResult::done();
    case Import::movie_skip:
      return ImportResult::done(movie_skip);
    case Import::pad_read:
      return pad_read(call, memory);
    case Import::pause_reached:
      pause_reached = true;
      return ImportResult::done();
    case Import::pause_requested:
      // Answers 1 from the host's request until the game reports `pause_reached`, then 0, so one
      // request is not acted on twice.
      return ImportResult::done(pause_wanted && !pause_reached ? 1 : 0);
    case Import::poll_now:
      return poll_now(memory);
    case Import::present:
      return present(call, memory);
    case Import::random_battles:
      return random_battles(a);
    case Import::rcnt_read:
    case Import::rcnt_set:
    case Import::rcnt_start:
    case Import::rcnt_stop:
      return counter(call);
    case Import::restart:
      // Suspending only says that the call did not finish; `pending` says why, so it is set first.
      // `task_switch` and `yield` work the same way.
      pending = Stop{Restart{a, call.arg(1)}};
      return ImportResult::suspend();
    case Import::reward_scale:
      return ImportResult::done(half_encounters + 1u);
    case Import::sound_mode:
      return ImportResult::done(wanted_sound_mode.value_or(kNoSoundMode));
    case Import::sound_mode_change:
      // A change is reported once: the first question after it clears the flag, and later ones get
      // `kNoSoundMode` until another change is flagged.
      if (!sound_mode_change_pending) return ImportResult::done(kNoSoundMode);
      sound_mode_change_pending = false;
      return ImportResult::done(wanted_sound_mode.value_or(kNoSoundMode));
    case Import::sound_mode_chosen:
      return sound_mode_chosen(a);
    case Import::task_switch:
      pending = Switch{a, call.arg(1)};
      return ImportResult::suspend();
    case Import::text_speed:
      return text_speed_answer(memory);
    case Import::yield:
      return yield(call);
    default:
      return trap_with("unknown import qel." + std::string(call.name));
  }
}

// Indexed by the mode number: 3 is "world map", and 7 or more has no name.
std::optional<std::string_view> mode_name(std::uint32_t mode) {
  static constexpr std::array<std::string_view, 7> kNames{
      "kernel menu", "field", "battle", "world map", "battling", "menu", "movie"};
  if (mode >= kNames.size()) return std::nullopt;
  return kNames[mode];
}

// Where the call was made from, so that a stop says which mode ran and what it looked for.
ImportResult Services::bad_call(const ImportCall& call, memory::GameMemory& memory) {
  // If renewing the digests succeeds, the call is answered as done and no error is raised. The
  // message is built only when that fails or no hook is set.
  if (renew_code_digests && renew_code_digests(call.arg(0), memory)) return ImportResult::done();
  std::string text = formatted("indirect call to 0x%08x (signature #%u) found no loaded function",
                               call.arg(0), call.arg(1));
  const auto running = game_mode();
  // The mode and overlay parts are added only if known, so the text still names the address and
  // signature early in a run.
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

// Codes from 0x10000 number the inline assembly: 0x10003 is "#3". Lower codes index the stub
// names, and one past the list or with an empty name is shown by number.
std::string Services::stub_name(std::uint32_t code) const {
  if (code >= 0x10000) return formatted("unmapped inline assembly #%u", code - 0x10000);
  if (code < stub_names.size() && !stub_names[code].empty()) return stub_names[code];
  return formatted("stub #%u", code);
}

ImportResult Services::missing(const ImportCall& call) {
  // Recorded before the trap, so the list still holds the code after the message has been dealt
  // with.
  missing_codes.push_back(call.arg(0));
  return trap_with("called " + stub_name(call.arg(0)) + ", which the port does not define");
}

ImportResult Services::pad_read(const ImportCall& call, memory::GameMemory& memory) {
  const auto written = pads.write_receive_buffer(call.arg(0), call.arg(1), call.arg(2), memory);
  if (!written) return trap_with(written.error().message());
  return ImportResult::done();
}

// Lets a game that waits in a loop go forward: time jumps to the earliest device event and that
// event is run. 1 means something happened, 0 that no device has anything scheduled and the clock
// has not moved.
ImportResult Services::poll_now(memory::GameMemory& memory) {
  const auto event = next_device_event();
  if (!event) return ImportResult::done(0);
  clock.advance_to(*event);
  // The devices are brought up to the new time before events run, so handlers do not see a picture
  // or sound state from before the jump.
  if (auto caught_up = each_device(memory); !caught_up) return trap_with(caught_up.error());
  run_device_events(memory);
  // Running events returns nothing, so a failure inside one shows only as a pending message.
  if (pending_error) return ImportResult::trap();
  return ImportResult::done(1);
}

ImportResult Services::present(const ImportCall& call, memory::GameMemory& memory) {
  // The GPU may be absent here; `presentation::present` then skips the trace and still stores the
  // record.
  const auto presented = presentation::present(presentation, devices.gpu.get(), memory, call.arg(0),
                                               call.arg(1), call.arg(2));
  if (!presented) return trap_with(presented.error());
  return ImportResult::done();
}

ImportResult Services::random_battles(std::uint32_t map) const {
  // The range check comes before the narrowing, or map 0x10005 would be taken for map 5. The
  // binary search needs `battle_free_maps` sorted in ascending order.
  const bool battle_free =
      map <= 0xFFFF && std::binary_search(battle_free_maps.begin(), battle_free_maps.end(),
                                          static_cast<std::uint16_t>(map));
  // 0 turns battles off for the map; otherwise the answer is 1, or 2 with halved encounters, the
  // same number `reward_scale` gives.
  return ImportResult::done(battle_free ? 0 : half_encounters + 1u);
}

ImportResult Services::sound_mode_chosen(std::uint32_t chosen) {
  // An empty `wanted_sound_mode` differs from every number, so the first valid choice is always
  // taken. Values above 2 are ignored.
  if (chosen <= 2 && chosen != wanted_sound_mode) {
    wanted_sound_mode = chosen;
    chosen_sound_mode = chosen;
  }
  // Cleared even for an ignored or repeated choice: the game has now settled the mode itself, so
  // an older request must not be reported to it later.
  sound_mode_change_pending = false;
  return ImportResult::done();
}

// 0 stands both for no speed set and for a page the reader says is counted out; the reader is
// asked only when a speed is set.
ImportResult Services::text_speed_answer(memory::GameMemory& memory) {
  if (text_speed == 0) return ImportResult::done(0);
  if (readers.page_counted_out && readers.page_counted_out(memory, mode_announced, mode)) {
    return ImportResult::done(0);
  }
  return ImportResult::done(text_speed);
}

ImportResult Services::yield(const ImportCall& call) {
  const YieldReason reason = YieldReason::from_raw(call.arg(0));
  // Both forms are kept: the kind alone cannot tell one `Other` reason from another, and the raw
  // value can.
  last_yield = static_cast<std::uint32_t>(reason.kind);
  last_yield_raw = call.arg(0);
  pending = Stop{Yield{reason}};
  return ImportResult::suspend();
}

ImportResult Services::counter(const ImportCall& call) {
  // Brings any number into the three counters, so 4 means counter 1 and the clock gets no index
  // above 2.
  const std::uint32_t c = call.arg(0) % 3;
  switch (call.number) {
    case Import::rcnt_read:
      return ImportResult::done(clock.read_counter(c));
    case Import::rcnt_set:
      clock.set_counter(c, call.arg(1), call.arg(2));
      break;
    case Import::rcnt_start:
      clock.start_counter(c);
      break;
    // Only the four `rcnt_` imports are sent here, so what is left is `rcnt_stop`.
    default:
      clock.stop_counter(c);
      break;
  }
  return ImportResult::done();
}

// Gives the address of a sheet's unpacked data, or 0 if it cannot be had. The first use reads the
// file from the disc, unpacks it and writes it to the sheet's own slot in game memory; later calls
// find it there.
ImportResult Services::full_sprite(std::uint32_t sheet, memory::GameMemory& memory) {
  if (sheet > kLastSheet) return ImportResult::done(0);
  const std::uint32_t slot = memory::kFullSpriteSheets + sheet * memory::kFullSpriteSheetSize;
  // A non-zero first word marks a filled slot. This comes before the unavailable check, so sheets
  // already loaded stay usable after a later one fails.
  if (const auto first = memory.read_u32(slot); first && *first != 0) {
    return ImportResult::done(slot);
  }
  // Once set, the flag stops further disc reads for all sheets, not just the one that failed.
  if (full_sprites_unavailable || !devices.cd) return ImportResult::done(0);
  const FileRead file =
      devices.cd->read_file(kSheetGroup, kFirstSheetFile + sheet, kPackedSheetMost);
  if (file.status != FileRead::Status::Ready) {
    // A file not yet fetched may come later; a failed disc read will not.
    full_sprites_unavailable = file.status == FileRead::Status::Failed;
    return ImportResult::done(0);
  }
  // The unpacking limit is the slot size, so a sheet cannot spill into the next slot.
  const auto unpacked = readers.unpack_lzss
                            ? readers.unpack_lzss(file.bytes, memory::kFullSpriteSheetSize)
                            : std::nullopt;
  // An unpacked size below 4 would not fill the word that marks the slot as loaded. Asking again
  // would give the same bytes, so every failure here is final.
  if (!unpacked || unpacked->size() < 4 || !memory.write(slot, *unpacked)) {
    full_sprites_unavailable = true;
    return ImportResult::done(0);
  }
  return ImportResult::done(slot);
}

// The earliest cycle at which any fitted device has something to do, or nothing if none has. It
// only looks; `run_device_events` does the work.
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

// Runs what is due at the clock's present cycle, in a fixed order of devices. Each is asked for
// its next event only at its turn, so one that an earlier device has just scheduled on a later
// device can still run in this pass.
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
    // Decoded pictures are kept only while a trace wants them. Set before they are passed to the
    // GPU, and also with no GPU, when it turns keeping off.
    devices.mdec->keep_decoded(devices.gpu && devices.gpu->trace_on());
    if (devices.gpu) devices.mdec->pass_decoded(*devices.gpu);
  }
}

// Returns the reason for refusing a jump in time too large to replay, or nothing if the devices
// may catch up. It changes no state.
std::optional<std::string> Services::catch_up_refusal() const {
  constexpr std::uint64_t kMaxBlanks = kMaxCatchUpCycles / clock::kFrameCycles;
  const std::uint64_t due = clock.cycles / clock::kFrameCycles;
  // The values are unsigned, so "ahead of the GPU" is tested before subtracting; a GPU already
  // past `due` would otherwise give a huge difference and be refused.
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

// Brings the GPU and then the sound device up to the clock. The refusal comes first, so a refused
// jump leaves both where they were.
std::expected<void, std::string> Services::each_device(memory::GameMemory& memory) {
  if (auto refused = catch_up_refusal()) return std::unexpected(*refused);
  if (devices.gpu) catch_up_vblanks(*devices.gpu, clock.cycles);
  if (devices.spu) {
    auto lent = context(memory);
    devices.spu->advance_with(lent);
    clock.audio_clock = devices.spu->audio_clock();
  }
  // After the audio clock is copied, so that the sound tick is rebased on the new value.
  if (clock.music_detached) clock.rebase_sound_tick();
  return {};
}

void Services::route_cd_audio() {
  if (!devices.cd) return;
  // What the sound device's CD input has no room for stays with the drive for the next step;
  // without a sound device the audio has nowhere to go and is dropped.
  const std::size_t room = devices.spu ? devices.spu->cd_audio_room() : SIZE_MAX;
  // Asking for the room first limits what is taken: samples taken from the drive are no longer
  // there to ask for again.
  const std::vector<std::int16_t> audio = devices.cd->take_audio(room);
  if (devices.spu && !audio.empty()) devices.spu->push_cd_audio(audio);
}

void Services::insert_disc(std::uint8_t number,
                           std::unique_ptr<qel_disc::source::SectorSource> source) {
  // The number is recorded even without a drive. It is the disc last inserted from outside, and
  // can differ from the one the drive holds.
  disc_number = number;
  if (devices.cd) devices.cd->insert_disc(number, std::move(source));
}

// Leaves `disc_number` alone, unlike `insert_disc`: the disc is handed to the drive without
// becoming the inserted one.
void Services::add_disc(std::uint8_t number,
                        std::unique_ptr<qel_disc::source::SectorSource> source) {
  if (devices.cd) devices.cd->add_disc(number, std::move(source));
}

void Services::sync_sound(memory::GameMemory& memory) {
  // The drive goes first, so sectors due by now are in before the sound device is synced.
  if (devices.cd) devices.cd->pull_in_sectors(clock.cycles);
  if (devices.spu) {
    auto lent = context(memory);
    devices.spu->sync(lent);
    clock.audio_clock = devices.spu->audio_clock();
  }
  if (clock.music_detached) clock.rebase_sound_tick();
}

std::expected<void, std::string> Services::set_playback_speed(std::uint32_t speed) {
  // The clock decides whether the speed is valid. The sound device is told only after that, so a
  // refused speed leaves the two in agreement.
  if (auto set = clock.set_audio_speed(speed); !set) return set;
  if (devices.spu) devices.spu->set_speed(speed);
  return {};
}

// The clock and the sound device must change together: the clock's flag makes `each_device` and
// `sync_sound` rebase the tick.
void Services::set_music_detached(bool detached) {
  clock.set_music_detached(detached);
  if (devices.spu) devices.spu->set_live_music(detached);
}

// Clears what the last run left pending and powers on the drive and sound device. Settings such as
// the sound mode and text speed are kept, and the cycle count is not changed here.
void Services::reset(memory::GameMemory& memory) {
  pending.reset();
  pending_error.reset();
  pending_interrupts.clear();
  mode_announced = 0;
  last_yield = kNoYield;
  // A pause asked for before the reset is withdrawn, so the new run does not stop for it.
  if (pause_wanted) {
    pause_wanted = false;
    pause_reached = false;
  }
  clock.counters = {};
  if (devices.cd) devices.cd->power_on();
  const std::vector<std::uint8_t> zeros(memory::kSoundRegisterWindowSize, 0);
  // The sound registers are zeroed before the sound device powers on with this memory. A failed
  // write leaves a message but does not end the reset.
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
  // A movie counts as playing for `kMovieAudioCycles` after the last decoded output, which bridges
  // the gaps between pictures. An output cycle later than the clock is ruled out first, as the
  // unsigned subtraction would wrap.
  return last && *last <= clock.cycles && clock.cycles - *last < clock::kMovieAudioCycles;
}

void Services::update_binaural(memory::GameMemory& memory) {
  // Returns before the mode and movie state are worked out when there is no presenter to use them.
  if (!devices.spu || !devices.spu->binaural_presenter()) return;
  devices.spu->update_binaural_scene(memory, game_mode(), movie_playing());
}

// Reports no status, whatever the slot and time.
std::optional<devices::card::CardStatus> CardPort::slot_status(std::uint32_t /*slot*/,
                                                               std::uint64_t /*now*/) const {
  return std::nullopt;
}

}  // namespace qel_core::runtime
