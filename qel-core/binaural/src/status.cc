// The presenter explains itself: the status report of what is heard from where, the short form
// for the headset's status line, and the renderer's journal handed through to the tap capture.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include "qel_core/binaural/presenter.h"
#include "qel_core/json/json.h"

namespace qel_core::binaural {

namespace {

using json::Value;
using qel_binaural::render::SourceStatus;

// Key under which key_on counts a gap when the scene has no mode. It has to equal the constant of
// the same name in voices.cc, or status() would print the number instead of null.
constexpr std::uint32_t kNoMode = 0xFFFFFFFF;
constexpr float kDegrees = 57.29578f;

constexpr std::string_view kNoListener =
    "none: no world positions in this mode (music and original mixes only)";
constexpr std::string_view kGone = "gone: keeps its last direction";

// "0x" and lowercase digits without leading zeros: 0x1f, 0x0.
std::string hex_text(std::uint32_t value) {
  // Room for "0x", eight digits and the terminating zero.
  char text[11];
  std::snprintf(text, sizeof text, "0x%" PRIx32, value);
  return text;
}

// Exactly 16 lowercase digits, no prefix.
std::string fingerprint_text(std::uint64_t value) {
  // Sixteen digits and the terminating zero.
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

Value vector_json(const Vec3& v) {
  return Value::array({json::f32(v[0]), json::f32(v[1]), json::f32(v[2])});
}

// Where the third row of a rotation looks.
Facing facing_of(const Rotation& r) {
  const float x = r[6];
  const float y = r[7];
  const float z = r[8];
  // The first angle is 0 along +z and 90 along +x. The second negates y, so a row of (0, -1, 1)
  // gives +45. As std::hypot is never negative, the second angle stays within -90 to 90. The row
  // need not have unit length, since both angles depend on ratios only.
  return {std::atan2(x, z) * kDegrees, std::atan2(-y, std::hypot(x, z)) * kDegrees};
}

Value facing_json(const std::optional<Rotation>& rotation) {
  // A missing rotation becomes JSON null, so the key stays in the report.
  if (!rotation) return nullptr;
  const Facing f = facing_of(*rotation);
  return {{"pitch", json::f32(f.pitch)}, {"yaw", json::f32(f.yaw)}};
}

Value optional_f32(const std::optional<float>& value) {
  return value ? json::f32(*value) : Value(nullptr);
}

std::string_view listener_text(const Scene& scene) {
  // Both a mode and a listener position are needed. A mode without a case below gets the same text
  // as no listener at all.
  if (!scene.mode || !scene.listener) return kNoListener;
  switch (*scene.mode) {
    case kModeField:
      return "field: the controlled character, the camera's orientation";
    case kModeBattle:
      return "battle: the centre of the formation, the camera's orientation";
    case kModeArena:
      return "arena: the player's Gear, the camera's orientation";
    default:
      return kNoListener;
  }
}

std::string_view cd_text(const Scene& scene, const Config& config) {
  // A movie takes precedence over the music setting, so this test has to come first.
  if (scene.movie) return "original (a movie plays)";
  if (config.spatial_music) return "estimated arrangement (premixed music)";
  return "original";
}

bool same_effect(const Tag& tag, const key::Effect& key) {
  // Masking the lowest bit makes a pair of neighbouring channels match one key: channels 6 and 7
  // both belong to key channel 6. The stamp tells two starts of the same effect apart.
  const auto* effect = std::get_if<tag::Effect>(&tag);
  return effect && (effect->channel & 0xFE) == key.channel && effect->stamp == key.stamp &&
         effect->id == key.id;
}

}  // namespace

Value Presenter::status() const {
  Value gaps = Value::array();
  for (const auto& [at, key_ons] : coverage_gaps) {
    const auto [mode, effect] = at;
    gaps.push_back({{"effect", hex_text(effect)},
                    {"key_ons", key_ons},
                    {"mode", mode == kNoMode ? Value(nullptr) : Value(mode)}});
  }
  Value sources = Value::array();
  for (const SourceStatus& source : renderer.sources()) sources.push_back(source_status(source));
  Value voices = Value::array();
  for (std::size_t v = 0; v < kVoices; ++v) {
    // Voices without a tag, as after reset(), are left out, which is also what lets voice_status
    // dereference the tag unchecked.
    if (tags[v]) voices.push_back(voice_status(v));
  }
  // "presenting" looks at both the gain and its target, so it is already true when a fade-in
  // starts from 0 and stays true through a fade-out until the gain reaches 0.
  return {{"cd", cd_text(scene, config)},
          {"config", json::generic(config_json(config))},
          {"coverage_gaps", std::move(gaps)},
          {"first_person", facing_json(view ? std::optional(view->outer) : std::nullopt)},
          {"head", facing_json(head)},
          {"listener", listener_text(scene)},
          {"listening_position", scene.listener ? vector_json(*scene.listener) : Value(nullptr)},
          {"presenting", renderer.gain() != 0.0f || renderer.target() != 0.0f},
          {"sources", std::move(sources)},
          {"voices", std::move(voices)}};
}

std::optional<SourceKey> Presenter::key_numbered(std::uint32_t id) const {
  // The map runs from key to number, so the way back is a linear search over its values.
  const auto found = std::ranges::find(ids, id, &decltype(ids)::value_type::second);
  if (found == ids.end()) return std::nullopt;
  return found->first;
}

Value Presenter::source_status(const SourceStatus& source) const {
  Value target = nullptr;
  // The target stays null for a source that has none, while the plain azimuth and elevation are
  // reported either way.
  if (source.target) {
    target = {{"azimuth", json::f32(source.target->azimuth)},
              {"elevation", json::f32(source.target->elevation)}};
  }
  Value out = {{"azimuth", json::f32(source.azimuth)},
               {"elevation", json::f32(source.elevation)},
               {"gain", json::f32(source.gain)},
               {"id", source.id},
               {"level_db", optional_f32(source.level_db)},
               {"pan", optional_f32(source.pan)},
               {"placed", json::f32(source.placed)},
               {"target", std::move(target)},
               {"voices", source.voices}};
  // A source whose voices all went to other sources has no key any more; it only fades out.
  const auto key = key_numbered(source.id);
  if (!key) return out;
  // Whatever is not an effect is taken as music. A further kind of key would need its own branch
  // here, since std::get throws on a mismatch.
  if (const auto* effect = std::get_if<key::Effect>(&*key)) {
    add_effect_source(*effect, out);
  } else {
    add_music_source(std::get<key::Music>(*key), out);
  }
  return out;
}

void Presenter::add_effect_source(const key::Effect& key, Value& out) const {
  out["kind"] = "effect";
  out["effect"] = hex_text(key.id);
  out["start"] = key.stamp;
  out["channels"] = Value::array({key.channel, key.channel + 1});
  // Set first as the answer for both early returns below: no voice carries this effect any more,
  // or the effect can no longer be placed. The label replaces it only when a place is found.
  out["emitter"] = kGone;
  // One matching voice is enough to place the source, so the first is taken. The double
  // dereference below goes through the iterator and then the optional, which the predicate has
  // checked.
  const auto voice = std::ranges::find_if(
      tags, [&](const std::optional<Tag>& t) { return t && same_effect(*t, key); });
  if (voice == tags.end()) return;
  const auto placed = place_effect(**voice);
  if (!placed) return;
  out["emitter"] = placed->label;
  const bool sprite = placed->label == "sprite";
  // For a sprite this is the key into scene.sprites, printed in hex; for other emitters it is a
  // plain number.
  out["follows"] = sprite ? Value(hex_text(placed->follows)) : Value(placed->follows);
  // The position is added only for a sprite that the scene still holds. Otherwise the key is
  // absent from the report, not null.
  if (const auto at = scene.sprites.find(placed->follows); sprite && at != scene.sprites.end()) {
    out["position"] = vector_json(at->second);
  }
}

void Presenter::add_music_source(const key::Music& key, Value& out) const {
  out["kind"] = "music";
  out["song"] = fingerprint_text(key.fingerprint);
  out["part"] = key.part;
  // The role stays null when the song is not in the cache or has no such part. The size check
  // matters because read_song replaces the song stored for a sequence, possibly with one of fewer
  // parts.
  out["role"] = nullptr;
  if (const auto song = songs.find(key.sequence);
      song != songs.end() && key.part < song->second.arrangement.size()) {
    out["role"] = qel_binaural::music::role_name(song->second.arrangement[key.part].role);
  }
  // Without a target on the stage the "placement" key is left out.
  if (const auto stage = music_target(key.sequence, key.part)) {
    out["placement"] = {{"azimuth", json::f32(stage->azimuth)},
                        {"elevation", json::f32(stage->elevation)},
                        {"home_pan", json::f32(stage->home_pan)},
                        {"spread", json::f32(stage->spread)}};
  }
}

Value Presenter::route_of(std::size_t voice) const {
  // The field is either a source number or the word "original", for a voice with no source
  // requested.
  const auto id = renderer.requested()[voice];
  return id ? Value(*id) : Value("original");
}

Value Presenter::voice_status(std::size_t voice) const {
  // The caller must have checked that this voice has a tag.
  const Tag& t = *tags[voice];
  if (const auto* music = std::get_if<tag::Music>(&t)) {
    return {{"music_part", music->part}, {"route", route_of(voice)}, {"voice", voice}};
  }
  if (const auto* effect = std::get_if<tag::Effect>(&t)) {
    // The placement is worked out anew for the report. On failure its error text fills
    // "unresolved"; on success that field is null.
    const auto placed = place_effect(t);
    return {{"effect", hex_text(effect->id)},
            {"effect_channel", effect->channel},
            {"route", route_of(voice)},
            {"sprite", effect->source == 0 ? Value(nullptr) : Value(hex_text(effect->source))},
            {"start", effect->stamp},
            {"unresolved", placed ? Value(nullptr) : Value(placed.error())},
            {"voice", voice}};
  }
  // The remaining kind of tag. An owner of 0x0 means that tag_voice could not read a usable owner
  // for the voice.
  return {{"owner", hex_text(std::get<tag::Other>(t).owner)},
          {"route", route_of(voice)},
          {"voice", voice}};
}

Heard Presenter::heard() const {
  Heard out;
  if (head) out.head = facing_of(*head);
  if (view) out.view = facing_of(view->outer);
  out.listener = scene.listener;
  for (const SourceStatus& source : renderer.sources()) {
    // A source without a target, or one whose number no longer has a key, is skipped, so a source
    // that is only fading out does not show up here although status() still lists it.
    if (!source.target) continue;
    const auto key = key_numbered(source.id);
    if (!key) continue;
    const HeardSource heard{source.id, source.target->azimuth, source.target->elevation};
    (std::holds_alternative<key::Music>(*key) ? out.music : out.effects).push_back(heard);
  }
  return out;
}

void Presenter::start_journal() { renderer.start_journal(); }

std::optional<qel_binaural::render::Journal> Presenter::take_journal() {
  return renderer.take_journal();
}

TapJournal tap_journal(const qel_binaural::render::Journal& journal) {
  // The lead is the block position at which the journal starts, or 0 when it has no start.
  TapJournal out{
      .frames = journal.frames.size(),
      .truncated = journal.full,
      .lead = static_cast<std::uint32_t>(journal.start ? journal.start->block_position() : 0)};
  for (const auto& block : journal.block_routes()) {
    // The entry is added before its sources are read, so a block without sources still takes its
    // place and the list index remains the block index.
    auto& pairs = out.block_routes.emplace_back();
    for (const auto& source : block) pairs.emplace_back(source.id, source.mask);
  }
  return out;
}

}  // namespace qel_core::binaural
