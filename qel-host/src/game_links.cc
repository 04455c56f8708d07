// What the driver hands on: the frame's picture and draw trace, the binaural listener and head,
// discs, the achievements client's game, and the game's own choice of sound mode.
#include "qel_core/devices/card.h"
#include "qel_core/devices/gpu.h"
#include "qel_host/game.h"

namespace qel_host::game {

namespace {

// Null both when there is no GPU and when the port is some other implementation, so callers need
// one test.
qel_core::devices::gpu::Gpu* gpu_device(qel_core::runtime::Services& services) {
  return dynamic_cast<qel_core::devices::gpu::Gpu*>(services.devices.gpu.get());
}

// Writes only when the presenter's present value differs, so handing over the same value on every
// update costs one read and does not refresh the sources. The door's read and write must both be
// set for anything to happen; update_sources may be empty.
template <class Value>
void hand_to_presenter(bool exists, const std::function<std::optional<Value>()>& read,
                       const std::function<void(const std::optional<Value>&)>& write,
                       const std::function<void()>& update_sources,
                       const std::optional<Value>& value) {
  if (!exists || !read || !write || read() == value) return;
  write(value);
  if (update_sources) update_sources();
}

qel_core::devices::card::Card* card_device(qel_core::runtime::Services& services) {
  return dynamic_cast<qel_core::devices::card::Card*>(services.devices.card.get());
}

}  // namespace

GameFrame Game::take_frame(bool restart, const std::optional<qel_gpu::trace::Reveals>& reveals) {
  GameFrame frame;
  frame.scene = session_->scene();
  qel_core::runtime::GpuPort* gpu = services().devices.gpu.get();
  if (!gpu) return frame;
  // A restart sets the trace on even when it is already on; otherwise that happens only if it was
  // off, so a running trace is not disturbed.
  if (restart || !gpu->trace_on()) gpu->set_trace(true);
  gpu->set_reveals(reveals);
  // The reveals are set before the trace is taken. Without a GPU the early return above leaves a
  // frame with its scene alone.
  frame.trace = gpu->take_trace(true);
  frame.display = display_info();
  return frame;
}

std::optional<qel_gpu::Rgba8Picture> Game::display() {
  auto* gpu = gpu_device(services());
  if (!gpu) return std::nullopt;
  return gpu->display_rgba8();
}

std::optional<qel_gpu::DisplayInfo> Game::display_info() {
  const auto* gpu = gpu_device(services());
  if (!gpu) return std::nullopt;
  return gpu->core().display();
}

void Game::stop_trace() {
  qel_core::runtime::GpuPort* gpu = services().devices.gpu.get();
  if (gpu && gpu->trace_on()) gpu->set_trace(false);
}

// Runs on every update, after the settings have reached the session, so a listener stored while no
// presenter existed is handed over once one does.
void Game::sync_binaural(const qel_settings::Settings& settings) {
  session_->set_binaural(settings.binaural);
  const BinauralDoor& door = doors_.binaural;
  hand_to_presenter(presenter_exists(), door.listener, door.set_listener, door.update_sources,
                    listener_);
}

void Game::set_listener_view(const std::optional<Listener>& listener) {
  // Stored before the hand-over, which may do nothing; sync_binaural then tries again with this
  // value.
  listener_ = listener;
  const BinauralDoor& door = doors_.binaural;
  hand_to_presenter(presenter_exists(), door.listener, door.set_listener, door.update_sources,
                    listener_);
}

// Unlike the listener, the head is not kept: a pose given while no presenter exists is lost, and
// the caller has to give it again.
void Game::set_head(const std::optional<HeadPose>& head) {
  const BinauralDoor& door = doors_.binaural;
  hand_to_presenter(presenter_exists(), door.head, door.set_head, door.update_sources, head);
}

void Game::add_disc(std::uint8_t number, std::unique_ptr<qel_disc::source::SectorSource> source) {
  if (qel_core::runtime::CdPort* cd = services().devices.cd.get()) {
    // Ownership goes to the drive. With no drive the source is destroyed when this method returns.
    cd->add_disc(number, std::move(source));
  }
}

qel_core::runtime::Subtitle Game::subtitle() { return session_->runtime().subtitle(); }

std::optional<qel_core::subtitles::Picture> Game::subtitle_picture(
    const qel_core::runtime::Subtitle& subtitle) {
  return session_->runtime().subtitle_picture(subtitle);
}

std::optional<std::vector<std::uint8_t>> Game::card_image(std::uint32_t slot) {
  const auto* card = card_device(services());
  // The slot is checked before image() sees it; only 0 and 1 pass. The caller gets its own vector,
  // which later writes to the card do not change.
  if (slot > 1 || !card || !card->image(slot)) return std::nullopt;
  return *card->image(slot);
}

std::expected<std::string, std::string> Game::import_card(std::uint32_t slot,
                                                          std::span<const std::uint8_t> bytes,
                                                          std::string_view name) {
  auto* card = card_device(services());
  if (!card) return std::unexpected(std::string("no memory card device"));
  // The console's cycle count goes along as the time of the import.
  return card->import_file(slot, name, bytes, services().clock.cycles);
}

std::optional<std::string> Game::retry_storage() {
  auto* card = card_device(services());
  // No card device gives the same empty answer as a retry with nothing to report.
  if (!card) return std::nullopt;
  return card->retry_writes();
}

std::expected<void, std::string> Game::install_bios(std::span<const std::uint8_t> bios) {
  // The runtime records the font and clears the kanji-font notice once the image passes.
  return session_->runtime().install_kanji_font(std::optional(bios));
}

achievements::DiscHash Game::disc_hash(achievements::Client& client) {
  qel_core::runtime::CdPort* cd = services().devices.cd.get();
  if (!cd || cd->disc_in_drive() == 0) {
    return std::unexpected(std::string("no disc in the drive"));
  }
  return client.disc_hash(*cd);
}

// The client must not be null. A new client gets a new observer and a boot with the present disc's
// hash; the same client with another disc in the drive gets only change_disc. The update at the
// end runs in every case.
void Game::follow_achievements(const std::shared_ptr<achievements::Client>& client,
                               bool ran_frames) {
  const qel_core::runtime::CdPort* cd = services().devices.cd.get();
  const std::uint8_t disc = cd ? cd->disc_in_drive() : 0;
  if (achievements_ != client) {
    auto evaluate = std::make_unique<achievements::Evaluate>(client);
    // Attached before evaluate_ is replaced: the assignment destroys the old observer, and the
    // session must not point at it by then.
    session_->attach(evaluate.get());
    evaluate_ = std::move(evaluate);
    client->boot(disc_hash(*client));
  } else if (disc != achievements_disc_) {
    client->change_disc(disc_hash(*client));
  }
  achievements_ = client;
  achievements_disc_ = disc;
  client->update(&memory(), ran_frames);
}

void Game::follow_sound_mode(qel_settings::SettingsService& settings) {
  // Taking the choice also clears it, which lets push_options apply the sound mode from the
  // settings again. Until then the game's choice holds that step back.
  const auto chosen = std::exchange(services().chosen_sound_mode, std::nullopt);
  if (!chosen) return;
  const auto output = qel_settings::audio_output_from_game_mode(*chosen);
  // A mode with no matching output setting is dropped here, and the settings stay as they are.
  if (!output) return;
  // A refusal leaves the settings as they were; the game keeps the mode it chose.
  (void)settings.apply({qel_settings::SettingChange::AudioOutput{*output}});
}

}  // namespace qel_host::game
