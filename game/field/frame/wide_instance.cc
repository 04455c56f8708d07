// The model instance pass's visibility test with the host's widened view: the field's public
// instance test decides, and an instance that only the widened view shows is drawn at once for
// the host alone (the model replay), with the register file as it stood before the test, so the
// pass does not draw it into the console picture.
#include "field/frame/drawing.h"
#include "hooks/reveals.h"
#include "hooks/scene.h"

using namespace field_drawing;

namespace {

// The scene table, or the backdrop table when any descriptor of the instance asks for it.
u32 table_of(u32 instance) {
  const s32 n = field::view().components.descriptor_count;
  FieldDrawBlock& block = field::current_draw_block();
  for (s32 i = 0; i < n; ++i) {
    const FieldDescriptor& d = descriptor(i);
    if (d.instance == instance && (d.flags & kDescriptorSecondOt)) {
      return address_of(block.ot2);
    }
  }
  return address_of(block.ot);
}

}  // namespace

extern "C" {

u32 field_test_instance_visibility(u32 instance) {
  scene::GteCopy before = {};
  switch (reveal::field_instance_sight(instance, before)) {
    case reveal::InstanceSight::kOnScreen:
      return kInstanceVisible;
    case reveal::InstanceSight::kOffScreen:
      return kInstanceOffScreen;
    case reveal::InstanceSight::kWidenedOnly:
      break;
  }
  const FieldInstance& record = folded<FieldInstance>(instance);
  qel_reveal_model(record.mesh, record.packets[field::draw_buffer_index()], table_of(instance),
                   static_cast<u32>(static_cast<s32>(record.mode)), address_of(&before));
  return kInstanceDrawnAlready;
}

}  // extern "C"
