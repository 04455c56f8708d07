#pragma once

// The binaural presenter joins the running game to the binaural renderer. Once per frame it
// reads the scene out of game memory; when voices key on it tags each with the sound effect or
// music part it plays; and it keeps each tagged voice routed to a source that the renderer places
// at the effect's direction or on the music stage, turned with the listener's head and view.
// Everything runs on the main thread; game memory is only read.

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qel_binaural/render.h"
#include "qel_core/binaural/config.h"
#include "qel_core/binaural/scene.h"
#include "qel_core/binaural/song.h"
#include "qel_core/binaural/tap_journal.h"
#include "qel_core/json/json_fwd.h"
#include "qel_core/memory/memory.h"

namespace qel_core::binaural {

inline constexpr std::size_t kVoices = qel_binaural::render::kVoices;

// The last effect the game reported started on an effect channel, and the object it came from.
struct PendingEffect {
  bool set = false;
  std::uint32_t effect = 0;
  std::uint32_t source = 0;
  bool operator==(const PendingEffect&) const = default;
};

// The listener view the picture supplies; effect directions are turned by outer · (inner · u).
struct View {
  Rotation outer{};
  Rotation inner{};
};

// The centre of a battle formation, kept while the formation stays.
struct BattleCentre {
  std::uint32_t formation = 0;
  Vec3 centre{};
};

// A source with a target, as the headset's status line shows it: its number and the azimuth and
// elevation it aims at, in degrees.
struct HeardSource {
  std::uint32_t id = 0;
  float azimuth = 0;
  float elevation = 0;
  bool operator==(const HeardSource&) const = default;
};

// Yaw and pitch of a facing, in degrees.
struct Facing {
  float yaw = 0;
  float pitch = 0;
  bool operator==(const Facing&) const = default;
};

// What is heard from where, in short.
struct Heard {
  std::vector<HeardSource> effects;
  std::vector<HeardSource> music;
  std::optional<Vec3> listener;
  std::optional<Facing> head;
  std::optional<Facing> view;
  bool operator==(const Heard&) const = default;
};

// The rotation of a head orientation quaternion (x, y, z, w) that turns directions into the
// head's frame: the transpose of its matrix with the x axis mirrored on both sides.
Rotation head_axes(const std::array<float, 4>& orientation);

// The fields are the presenter's whole state, read by the status report; only the presenter's
// own operations change them.
struct Presenter {
  // A new renderer, its mix on when the configuration is enabled and not bypassed.
  explicit Presenter(const Config& config);

  // --- The scene ---
  // Reads the scene and brings every route up to date; after every frame, with the runtime's
  // game mode and movie flag.
  void update_scene(memory::GameMemory& memory, std::optional<std::uint32_t> mode, bool movie);
  // Replaces `scene`, keeping `battle_centre` and `sprite_identities` up to date.
  void read_scene(memory::GameMemory& memory, std::optional<std::uint32_t> mode, bool movie);
  // Where an effect voice is heard from, or why it cannot be placed (a fixed text).
  std::expected<EffectPlacement, std::string_view> place_effect(const Tag& tag) const;
  // The key's number, giving the next one (never 0) to a key that has none.
  std::uint32_t source_id(const SourceKey& key);

  // --- Songs ---
  // Brings `songs` up to date for the sequence record at `sequence`; gives its fingerprint.
  std::uint64_t read_song(memory::GameMemory& memory, std::uint32_t sequence);

  // --- Voices and routes ---
  void configure(const Config& next);
  // Forgets the game's voices and scene (power-on, a restored state, a runtime reset).
  void reset();
  // The game started an effect on `first_channel` and the ones after it, as many as the sound
  // driver gives one effect.
  void effect_started(memory::GameMemory& memory, std::uint8_t first_channel, std::uint32_t effect,
                      std::uint32_t source);
  // Tags and routes the voices of the mask (bit v for voice v).
  void key_on(memory::GameMemory& memory, std::uint32_t mask);
  void retag(memory::GameMemory& memory, std::uint32_t mask);
  void route(std::size_t voice, bool fade);
  // Sets the stage rotation and routes every tagged voice again, fading.
  void update_sources();
  // Where a music part stands now.
  std::optional<qel_binaural::render::Stage> music_target(std::uint32_t sequence,
                                                          std::uint8_t part) const;
  void set_head(const std::optional<Rotation>& next);
  void set_view(const std::optional<View>& next);
  // Passes the sound processor's frames through the renderer; appends what it gives.
  void render(std::span<const qel_spu::TapFrame> frames, std::deque<std::int16_t>& out);
  // Appends the unfinished block as the console produced it.
  void finish(std::deque<std::int16_t>& out);

  // --- The report ---
  // What is heard from where: the settings, the listener, the head and view, every renderer
  // source with what it belongs to, every tagged voice with its route, and the effects that
  // could not be placed. Keys in ascending order, as the JSON writer lists them.
  json::Value status() const;
  Heard heard() const;
  // A new journal on the renderer, dropping any it held; taking it detaches it.
  void start_journal();
  std::optional<qel_binaural::render::Journal> take_journal();

  qel_binaural::render::Renderer renderer;
  Scene scene;
  std::vector<std::int16_t> mix_buffer;
  std::optional<Rotation> head;
  std::array<PendingEffect, kVoices> pending_effects{};
  std::array<std::optional<Tag>, kVoices> tags{};
  std::unordered_map<SourceKey, std::uint32_t, SourceKeyHash> ids;
  std::unordered_map<std::uint32_t, Song> songs;
  std::unordered_map<std::uint32_t, std::array<std::uint32_t, 4>> sprite_identities;
  // Key-ons of effects that could not be placed, by (mode or 0xFFFFFFFF, effect id).
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint64_t> coverage_gaps;
  std::optional<View> view;
  std::optional<BattleCentre> battle_centre;
  std::uint32_t next_id = 1;
  Config config;
  bool retag_pending = true;
  // How often `update_sources` and `update_scene` ran, for the tests.
  std::uint64_t source_updates = 0;
  std::uint64_t scene_updates = 0;

 private:
  // The fingerprints of the songs read during one key-on pass, by sequence address.
  using SongsRead = std::vector<std::pair<std::uint32_t, std::uint64_t>>;

  void read_battle(memory::GameMemory& memory, Scene& next);
  void read_field(memory::GameMemory& memory, Scene& next) const;
  void read_arena(memory::GameMemory& memory, Scene& next) const;
  void read_sprites(memory::GameMemory& memory, Scene& next);
  Vec3 direction_from(const Vec3& position, const Rotation& turn) const;
  Tag tag_voice(memory::GameMemory& memory, std::size_t voice, SongsRead& read);
  std::optional<Tag> effect_tag(memory::GameMemory& memory, std::uint32_t effects,
                                std::uint32_t owner);
  std::optional<Tag> music_tag(memory::GameMemory& memory, std::optional<std::uint32_t> effects,
                               std::uint32_t owner, SongsRead& read);
  void resolve_emitter(tag::Effect& effect) const;
  void place_source(std::size_t voice, std::uint32_t id,
                    const qel_binaural::render::SourcePosition& position, bool on, bool fade);
  void unroute(std::size_t voice);
  void forget_unheard_ids();
  std::optional<SourceKey> key_numbered(std::uint32_t id) const;
  json::Value source_status(const qel_binaural::render::SourceStatus& source) const;
  void add_effect_source(const key::Effect& key, json::Value& out) const;
  void add_music_source(const key::Music& key, json::Value& out) const;
  json::Value voice_status(std::size_t voice) const;
  json::Value route_of(std::size_t voice) const;
};

// The tap summary's reading of a renderer journal.
TapJournal tap_journal(const qel_binaural::render::Journal& journal);

}  // namespace qel_core::binaural
