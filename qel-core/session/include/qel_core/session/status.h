#pragma once

// The status reply, the one object that describes a running session at a glance, and the scene
// text the renderer picks its lighting by. Both only read: the session hands over what it holds
// itself, the runtime's services and game memory give the rest.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qel_core/commands/fast_forward.h"
#include "qel_core/json/json.h"
#include "qel_core/memory/memory.h"
#include "qel_core/runtime/services.h"

namespace qel_core::control {

// What the session itself holds for the status reply.
struct SessionFacts {
  std::uint64_t frames = 0;
  bool japanese = false;
  bool fast_forward = false;
  time::FastForwardRate fast_forward_rate;
  std::optional<std::uint32_t> fast_forward_pace;
  bool inspecting = false;
  bool recording = false;
  std::uint32_t auto_advance = 0;
  std::uint32_t auto_advance_waited = 0;
  std::optional<std::string> stopped;
  std::vector<std::string> snapshots;
  json::Value rewind;
  // Of duties that report through optional readers: null while none reports.
  json::Value assist;
  json::Value assist_outcome;
  json::Value binaural;
};

// The kanji font in use: "bios", "substitute", or null before one is installed.
json::Value kanji_font_json(std::uint8_t kind);

// The 35-key status object. It cannot fail: what cannot be read gives its null or short form.
json::Value status_reply(const runtime::Services& services, memory::GameMemory& memory,
                         SessionFacts facts);

// The dialogue prompt in its JSON form: {"kind": "none"}, {"kind": "waiting", "wait": n} or
// {"kind": "choice"}.
json::Value prompt_json(const runtime::DialoguePrompt& prompt);

// "boot", "kernel", "field:{map}" (":opening" on map 2 early in the story), "battle:{n}",
// "worldmap", "arena", "menu" or "movie". The cache keeps the field map last trusted, so that
// while the game leaves a map for the next one the scene still names the map being left.
std::string scene_text(memory::GameMemory& memory, std::optional<std::uint32_t> mode,
                       std::optional<std::int32_t>& cache);

}  // namespace qel_core::control
