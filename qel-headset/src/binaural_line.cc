// The binaural status line: what the presenter hears, compact and in a fixed key order, for
// scripts that read headset play's log back as JSON.

#include <cmath>

#include "qel_core/json/json.h"
#include "qel_headset/log.h"

namespace qel_headset {

namespace json = qel_core::json;

namespace {

// The float widened as it is, not its shortest float text: scripts compare doubles.
json::Value number(float value) {
  if (!std::isfinite(value)) return nullptr;
  return static_cast<double>(value);
}

json::Value facing(const std::optional<qel_core::binaural::Facing>& f) {
  if (!f) return nullptr;
  return json::Value::array({number(f->yaw), number(f->pitch)});
}

json::Value sources(const std::vector<qel_core::binaural::HeardSource>& list) {
  json::Value out = json::Value::array();
  for (const auto& s : list)
    out.push_back(json::Value::array(
        {static_cast<std::int64_t>(s.id), number(s.azimuth), number(s.elevation)}));
  return out;
}

}  // namespace

std::string heard_line(const qel_core::binaural::Heard& heard) {
  // The generic value keeps its keys in ascending order, whatever order they are set in.
  json::Value line = json::Value::object();
  line["at"] = heard.listener
                   ? json::Value::array({number((*heard.listener)[0]), number((*heard.listener)[1]),
                                         number((*heard.listener)[2])})
                   : json::Value(nullptr);
  line["effects"] = sources(heard.effects);
  line["head"] = facing(heard.head);
  line["music"] = sources(heard.music);
  line["view"] = facing(heard.view);
  return json::write_compact(line);
}

std::string binaural_line(const qel_core::devices::spu::Spu& spu) {
  const auto* presenter = spu.presenter();
  if (!presenter) return "-";
  return heard_line(presenter->heard());
}

}  // namespace qel_headset
