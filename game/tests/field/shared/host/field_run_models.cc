/*
 * Puts an OwnScene together in two parts. The map's contents wait in a describe callback that
 * fills the description from the overlay it is handed, while the primitive type table is built at
 * once in scratch memory and copied into the executable's bytes.
 */
#include "field_run_models.h"

#include <utility>

#include "qel_testkit/window_memory.h"

namespace field_run {

OwnScene models_scene(std::string map, std::vector<qel_testkit::models::Model> models) {
  namespace models_kit = qel_testkit::models;
  OwnScene a;
  a.map = std::move(map);
  // The callback owns the models, since it is run after this function has returned.
  a.describe = [models = std::move(models)](
                   qel_testkit::field::MapDescription& d,
                   const qel_testkit::field::FieldOverlay& o) -> std::expected<void, std::string> {
    auto events = standard_scripts(o);
    if (!events) return std::unexpected(events.error());
    d.contents.event_package = std::move(*events);
    d.contents.geometry_groups = {models_kit::build_group(models).bytes};
    return {};
  };
  const u32 table_bytes = models_kit::kPrimitiveTypeBytes * models_kit::kPrimitiveTypeCount;
  qel_testkit::WindowMemory table(models_kit::kPrimitiveTypes, table_bytes);
  (void)models_kit::install_primitive_types(table);
  auto bytes = table.bytes(models_kit::kPrimitiveTypes, table_bytes);
  a.executable = {{models_kit::kPrimitiveTypes, Bytes(bytes->begin(), bytes->end())}};
  return a;
}

}  // namespace field_run
