// The voice side of the presenter: voices tagged at key-on with the effect or music part they
// play, routed to their sources in the renderer, turned with the listener's head and view.
#include <algorithm>
#include <cmath>

#include "game_memory.h"
#include "qel_core/binaural/presenter.h"

namespace qel_core::binaural {

namespace {

using memory::GameMemory;
using qel_binaural::render::Direction;
using qel_binaural::render::SourcePosition;
using qel_binaural::render::Stage;

// Stands in for a missing mode in the keys of coverage_gaps; status() turns the same value back
// into null.
constexpr std::uint32_t kNoMode = 0xFFFFFFFF;
// With 24 voices this is 0xFFFFFF. The shift needs kVoices to stay below 32.
constexpr std::uint32_t kAllVoices = (1u << kVoices) - 1;

// Bypass counts the same as disabled for the renderer. configure() and reset() both go through
// here so that they cannot disagree.
bool mix_on(const Config& config) { return config.enabled && !config.bypass; }

// The channel of the sequence record at `record` whose channel state is `owner`, when it is
// one of its first `count`.
std::optional<std::uint32_t> channel_of(std::uint32_t record, std::uint32_t owner,
                                        std::uint32_t count) {
  // The lower bound is tested first because the unsigned subtraction would wrap for an owner below
  // the first channel. An owner inside a channel state, not at its start, is rejected. One at
  // first + 2 * kSeqChannelSize is channel 2, accepted when count is at least 3.
  const std::uint32_t first = record + game::kSeqChannelState;
  if (owner < first || (owner - first) % game::kSeqChannelSize != 0) return std::nullopt;
  const std::uint32_t channel = (owner - first) / game::kSeqChannelSize;
  if (channel >= count) return std::nullopt;
  return channel;
}

// Compared as f32, so a NaN is never equal.
bool same_rotation(const Rotation& a, const Rotation& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    // A rotation that holds a NaN therefore counts as changed at each call, and set_head and
    // set_view then update the sources each time.
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

bool same_view(const View& a, const View& b) {
  return same_rotation(a.outer, b.outer) && same_rotation(a.inner, b.inner);
}

template <class T, class Same>
bool unchanged(const std::optional<T>& stored, const std::optional<T>& next, Same same) {
  // Two empty values are equal; one empty and one filled are a change.
  if (!stored && !next) return true;
  return stored && next && same(*stored, *next);
}

}  // namespace

Rotation head_axes(const std::array<float, 4>& orientation) {
  const auto [qx, qy, qz, qw] = orientation;
  // The lower limit avoids a division by zero. An all-zero quaternion gives x = y = z = w = 0 and
  // so ends up as the identity rotation.
  const float n = std::max(std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw), 0x1p-23f);
  const float x = qx / n;
  const float y = qy / n;
  const float z = qz / n;
  const float w = qw / n;
  const float r00 = 1 - 2 * (y * y + z * z);
  const float r01 = 2 * (x * y - z * w);
  const float r02 = 2 * (x * z + y * w);
  const float r10 = 2 * (x * y + z * w);
  const float r11 = 1 - 2 * (x * x + z * z);
  const float r12 = 2 * (y * z - x * w);
  const float r20 = 2 * (x * z - y * w);
  const float r21 = 2 * (y * z + x * w);
  const float r22 = 1 - 2 * (x * x + y * y);
  // This is the transpose of the matrix above, with the sign flipped where exactly one of the two
  // indices is 0. The quaternion (0, 0, 0, 1) gives the identity. A quarter turn about y has r02 =
  // 1 and r20 = -1, so the third row returned is (-1, 0, 0).
  return {r00, -r10, -r20, -r01, r11, r21, -r02, r12, r22};
}

Presenter::Presenter(const Config& config) : config(config) {
  renderer.set_enabled(mix_on(config));
}

void Presenter::configure(const Config& next) {
  // Compared before config is overwritten, since afterwards there would be nothing to compare
  // with. The on/off state needs no comparison and is handed to the renderer each time.
  const bool changed = next.spatial_music != config.spatial_music ||
                       next.positional_effects != config.positional_effects ||
                       next.music_immersion != config.music_immersion;
  config = next;
  renderer.set_enabled(mix_on(config));
  if (changed) update_sources();
}

// Voices, source numbers and scene start afresh, while config, head, view and songs are left
// alone. Songs may stay because read_song checks header and fingerprint against memory before it
// reuses one.
void Presenter::reset() {
  renderer.reset();
  renderer.set_enabled(mix_on(config));
  tags.fill(std::nullopt);
  ids.clear();
  scene = Scene{};
  pending_effects.fill(PendingEffect{});
  sprite_identities.clear();
  battle_centre.reset();
  // The tags are gone although voices may still be sounding; the flag stays up until a key-on or
  // retag() has tagged voices again.
  retag_pending = true;
}

void Presenter::effect_started(GameMemory& memory, std::uint8_t first_channel, std::uint32_t effect,
                               std::uint32_t source) {
  // A failed read counts as a stereo effect.
  std::uint32_t n = u32_at(memory, game::kChannelsPerEffect).value_or(2);
  // The count ends up between 1 and 4, and the range is cut at the last voice: a first channel of
  // 22 with a count of 4 marks channels 22 and 23.
  if (n == 0) n = 1;
  n = std::min<std::uint32_t>(n, 4);
  // A source that is not a RAM address is kept as 0, which effect_tag reads as no sprite.
  const std::uint32_t kept = ram(source).value_or(0);
  const std::uint32_t end = std::min<std::uint32_t>(first_channel + n, kVoices);
  for (std::uint32_t c = first_channel; c < end; ++c) pending_effects[c] = {true, effect, kept};
}

// --- Tagging at key-on ---------------------------------------------------------------------------

void Presenter::key_on(GameMemory& memory, std::uint32_t mask) {
  // The work runs in three passes over the masked voices: tag them all, resolve emitters against
  // the scene read after that, then count gaps and route. Bits above the last voice are dropped.
  mask &= kAllVoices;
  const auto in_mask = [mask](std::size_t v) { return (mask >> v) & 1; };
  bool any_effect = false;
  // Memory holds still during the pass, so each song is read once however many voices play it.
  SongsRead read;
  for (std::size_t v = 0; v < kVoices; ++v) {
    if (!in_mask(v)) continue;
    // tag_voice returns a tag in every case, so the later passes may dereference the tags of
    // masked voices without a check.
    tags[v] = tag_voice(memory, v, read);
    any_effect |= std::holds_alternative<tag::Effect>(*tags[v]);
  }
  // The new effects' sprites join the scene.
  if (any_effect) read_scene(memory, scene.mode, scene.movie);
  // This has to follow the scene read; earlier, the lookup would go through the emitters of the
  // previous scene.
  for (std::size_t v = 0; v < kVoices; ++v) {
    if (!in_mask(v)) continue;
    if (auto* effect = std::get_if<tag::Effect>(&*tags[v])) resolve_emitter(*effect);
  }
  for (std::size_t v = 0; v < kVoices; ++v) {
    if (!in_mask(v)) continue;
    if (const auto* effect = std::get_if<tag::Effect>(&*tags[v]);
        effect && !place_effect(*tags[v])) {
      // Counted once per voice, so an effect that starts on two voices adds 2 under its mode and
      // number.
      ++coverage_gaps[{scene.mode.value_or(kNoMode), effect->id}];
    }
    // No fade here: a voice that has just been keyed on is heard at its place from the start.
    // Voices already sounding go through update_sources, which does fade.
    route(v, false);
  }
  retag_pending = false;
}

void Presenter::retag(GameMemory& memory, std::uint32_t mask) {
  key_on(memory, mask);
  retag_pending = false;
}

Tag Presenter::tag_voice(GameMemory& memory, std::size_t voice, SongsRead& read) {
  // Each voice has a four-byte owner pointer. One that cannot be read or is not a RAM address
  // leaves the voice with owner 0.
  const auto owner =
      u32_at(memory, game::kVoiceOwners + 4 * static_cast<std::uint32_t>(voice)).and_then(ram);
  if (!owner) return tag::Other{0};
  // Effects are tried before music. If their record cannot be found, the music search still runs.
  const auto effects = u32_at(memory, game::kEffectChannels).and_then(ram);
  if (effects) {
    if (auto effect = effect_tag(memory, *effects, *owner)) return *effect;
  }
  if (auto music = music_tag(memory, effects, *owner, read)) return *music;
  return tag::Other{*owner};
}

std::optional<Tag> Presenter::effect_tag(GameMemory& memory, std::uint32_t effects,
                                         std::uint32_t owner) {
  using namespace game;
  const std::uint32_t count =
      std::min<std::uint32_t>(u32_at(memory, kEffectChannelCount).value_or(0), kVoices);
  // A failed read of the count gives 0, so no channel can match and the voice is not taken for an
  // effect.
  const auto channel = channel_of(effects, owner, count);
  if (!channel) return std::nullopt;
  const std::uint32_t at = effects + kSeqChannelSize * *channel;
  const std::uint32_t id = u32_at(memory, at + kSeqEffectId).value_or(0);
  const std::uint32_t stamp = u32_at(memory, at + kSeqEffectStamp).value_or(0);
  const PendingEffect& pending = pending_effects[*channel];
  // The note left by effect_started counts only while the channel still plays that same effect.
  // Otherwise it belongs to an earlier one, and its sprite would be given to the wrong sound.
  const std::uint32_t source = pending.set && pending.effect == id ? pending.source : 0;
  // The identity is read when an address is first met; while it is in the map, later key-ons keep
  // the stored one.
  if (source != 0 && !sprite_identities.contains(source)) {
    sprite_identities[source] = sprite_identity(memory, source);
  }
  // The emitter stays empty at this stage, and resolve_emitter fills it in once the scene has been
  // read.
  return tag::Effect{.emitter = std::nullopt,
                     .id = id,
                     .stamp = stamp,
                     .source = source,
                     .channel = static_cast<std::uint8_t>(*channel)};
}

std::optional<Tag> Presenter::music_tag(GameMemory& memory, std::optional<std::uint32_t> effects,
                                        std::uint32_t owner, SongsRead& read) {
  using namespace game;
  auto link = u32_at(memory, kPlayingSequences);
  // The step limit ends the walk even if the list links back to itself. It also stops at a link
  // that cannot be read or lies outside RAM.
  for (std::uint32_t k = 0; k < kSequenceSearch && link && ram(*link); ++k) {
    const std::uint32_t record = *link;
    // The effects' own record may turn up in this list; passing over it keeps an effect channel
    // from being tagged as a music part.
    if (record != effects) {
      const auto count = u8_at(memory, record + kSeqChannelCount);
      if (const auto part = count ? channel_of(record, owner, *count) : std::nullopt) {
        // The first voice of a sequence calls read_song, and the others in the same pass take the
        // fingerprint from the list.
        const auto known = std::ranges::find(read, record, &SongsRead::value_type::first);
        const std::uint64_t fingerprint =
            known != read.end() ? known->second
                                : read.emplace_back(record, read_song(memory, record)).second;
        return tag::Music{fingerprint, record, static_cast<std::uint8_t>(*part)};
      }
    }
    link = u32_at(memory, record + kSeqNext);
  }
  return std::nullopt;
}

void Presenter::resolve_emitter(tag::Effect& effect) const {
  const auto found = std::ranges::find_if(
      scene.emitters, [&](const Emitter& e) { return e.plays(effect.channel, effect.id); });
  // No match clears the emitter. The index is stored, not a pointer into scene.emitters.
  effect.emitter = found == scene.emitters.end() ? std::nullopt : std::optional(found->index);
}

// --- Routes --------------------------------------------------------------------------------------

void Presenter::route(std::size_t voice, bool fade) {
  // Keeps the tag and route lookups below in range. A voice that has no tag, or one that is
  // neither effect nor music, falls through to the end and loses its route.
  if (voice >= kVoices) return;
  const auto& t = tags[voice];
  if (t && std::holds_alternative<tag::Effect>(*t)) {
    const std::uint32_t n = source_id(*key_of(*t));
    const auto placed = place_effect(*t);
    if (!placed) {
      // An effect that loses its place keeps the source it feeds, heard from where it was.
      if (renderer.requested()[voice] == n) {
        // Only the placed state is refreshed and no new position is given.
        renderer.set_placed(n, config.positional_effects);
      } else {
        unroute(voice);
      }
      return;
    }
    const Vec3& d = placed->direction;
    place_source(voice, n, Direction{d[0], d[1], d[2]}, config.positional_effects, fade);
    return;
  }
  if (const auto* music = t ? std::get_if<tag::Music>(&*t) : nullptr) {
    const std::uint32_t n = source_id(*key_of(*t));
    const auto target = music_target(music->sequence, music->part);
    // The song is not in the cache or has no such part, so there is no position to give and the
    // voice loses its source.
    if (!target) {
      unroute(voice);
      return;
    }
    place_source(voice, n, *target, config.spatial_music, fade);
    return;
  }
  unroute(voice);
}

void Presenter::place_source(std::size_t voice, std::uint32_t id, const SourcePosition& position,
                             bool on, bool fade) {
  const auto current = renderer.requested()[voice];
  // A voice already on this source keeps its route even when placing is switched off; only the
  // source's position and state are updated. The voice is unrouted for "off" only if it was not on
  // this source.
  if (current == id) {
    renderer.set_source(id, position, on);
    return;
  }
  if (!on) {
    unroute(voice);
    return;
  }
  // The source gets its position before the voice is routed to it, so the voice does not arrive at
  // a source that has none.
  if (fade) {
    renderer.fade_in_source(id, position);
  } else {
    renderer.set_source(id, position, true);
  }
  // The voice is one of the 24, which the renderer always takes.
  (void)renderer.set_route(voice, id);
}

void Presenter::unroute(std::size_t voice) {
  // Nothing is sent to the renderer for a voice that has no source requested already.
  if (renderer.requested()[voice]) (void)renderer.set_route(voice, std::nullopt);
}

void Presenter::update_sources() {
  ++source_updates;
  // Without a head pose, or with head tracking off for music, the stage gets the identity and so
  // does not turn.
  renderer.set_stage_rotation(head && config.head_tracked_music ? *head
                                                                : qel_binaural::render::kIdentity);
  for (std::size_t v = 0; v < kVoices; ++v) {
    // These voices may be in the middle of a note, so one that moves to a new source is faded in.
    if (tags[v]) route(v, true);
  }
}

std::optional<Stage> Presenter::music_target(std::uint32_t sequence, std::uint8_t part) const {
  const auto song = songs.find(sequence);
  if (song == songs.end() || part >= song->second.arrangement.size()) return std::nullopt;
  const auto& p = song->second.arrangement[part];
  // The setting is a percentage: 50 gives 0.5, and values above 100 are held at 1. Azimuth,
  // elevation and spread depend on it, while home_pan does not.
  const float k = std::min(1.0f, static_cast<float>(config.music_immersion) / 100);
  const auto place = p.at(k);
  return Stage{place.azimuth, place.elevation, p.home_pan, place.spread};
}

void Presenter::set_head(const std::optional<Rotation>& next) {
  // An equal pose returns early, which spares a pass over all voices. Losing the pose counts as a
  // change and puts the stage back to the identity.
  if (unchanged(head, next, same_rotation)) return;
  head = next;
  update_sources();
}

void Presenter::set_view(const std::optional<View>& next) {
  if (unchanged(view, next, same_view)) return;
  view = next;
  update_sources();
}

// --- Sound ---------------------------------------------------------------------------------------

void Presenter::render(std::span<const qel_spu::TapFrame> frames, std::deque<std::int16_t>& out) {
  // The buffer is a member reused between calls. Unless it is cleared first, the samples of the
  // previous call would be appended to the output again.
  mix_buffer.clear();
  for (const auto& frame : frames) renderer.push(frame, mix_buffer);
  out.insert(out.end(), mix_buffer.begin(), mix_buffer.end());
}

void Presenter::finish(std::deque<std::int16_t>& out) {
  // render() leaves its last samples in this buffer, so it is emptied before the flush as well.
  mix_buffer.clear();
  renderer.flush_original(mix_buffer);
  out.insert(out.end(), mix_buffer.begin(), mix_buffer.end());
}

}  // namespace qel_core::binaural
