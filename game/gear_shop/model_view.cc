// The gear shop's model view: the gear's two model files read from the model directory and its
// actor made from them with the gear's settings; the camera planner (per axis the direction and
// the 16.16 step, the distance and height in proportion so both arrive together, their frames
// counted by replaying the frame's advance, the model's turn spread over the slower of the two;
// divisions are the console's) and the switch to the next or previous member who owns a gear
// (refused while the camera moves or with one member; the member scan stays inside the sixteen
// bytes).
#include "gear_model/gear_model.h"
#include "gear_shop/gear_shop.h"
#include "menu/screens/gear_shop.h"
#include "models/models.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/system.h"

namespace {

using namespace menu::screens;

constexpr s32 kOneUnit = 65536;
// A replay stops counting here: a move the frame needs more frames for never arrives in play.
constexpr u32 kMostCountedFrames = 0x10000;

// The axis's direction and distance, as its sign and absolute step.
void set_direction(GearShopCameraMove& m, u32 axis) {
  const s32 d = static_cast<s32>(static_cast<u32>(m.to[axis]) - static_cast<u32>(m.from[axis]));
  m.negative[axis] = m.to[axis] < m.from[axis] ? 1 : 0;
  m.step[axis] = d < 0 ? static_cast<s32>(0u - static_cast<u32>(d)) : d;
}

s32 scaled(s32 distance) {
  return static_cast<s32>(static_cast<u32>(distance) * static_cast<u32>(kOneUnit));
}

// The frames before the axis arrives, kept as 8 bits.
u8 count_frames(GearShopCameraMove& m, u32 axis) {
  u8 count = 0;
  for (u32 n = 0; n < kMostCountedFrames; n++) {
    camera_axis_advance(m, axis, m.frames);
    if (!camera_axis_short(m, axis, camera_axis_value(m, axis))) break;
    count = static_cast<u8>(count + 1);
    qel_loop_poll();
  }
  return count;
}

// The character of the (index + 1)-th present member, or none past the sixteen bytes.
constexpr u32 kNoMember = 0xFF;
u32 present_member(s32 index) {
  const MenuState& s = menu::state();
  s32 seen = 0;
  for (u32 c = 0; c < kMembers; c++) {
    if (s.member_available[c] == 0) continue;
    if (seen == index) return c;
    seen++;
  }
  return kNoMember;
}

constexpr s32 kModelSlot = 1;
// Where the model files lie and the directory the shop's own files are read from.
constexpr u32 kModelGroup = 4, kShopGroup = 16;
constexpr s32 kReadWhole = 128;
// The actor's image places in video memory.
constexpr s16 kImageX = 576, kImageY = 0, kPaletteY = 449;
// The model faces the view and sits a little lower.
constexpr s16 kTurnToView = 1024, kTilt = 32;

// A disc file read whole into a block of its size.
u32 read_whole_file(s32 file) {
  const s32 size = cd_get_aligned_file_size(file);
  const u32 block = heap_alloc(static_cast<u32>(size), heap::kFirstFit);
  cd_read_file(file, block, 0, kReadWhole);
  cd_sync_reads(0);
  return block;
}

// A gear number past the tables' seventeen entries reads their first.
u32 table_gear(s32 gear) {
  const u32 g = static_cast<u32>(gear);
  return g < kGearCameraGears ? g : 0;
}

}  // namespace

extern "C" {

void gear_shop_model_read_files(s32 gear) {
  cd_select_directory(kModelGroup, 0);
  const s32 first = at<u16>(kGearModelFileIds + 2 * table_gear(gear));
  GearModelFiles& r = gear_model_files();
  r.script = read_whole_file(first);
  r.model = read_whole_file(first + 1);
  cd_select_directory(kShopGroup, 0);
}

void gear_shop_model_load_gear(s32 gear) {
  const u32 g = table_gear(gear);
  GearModelFiles& r = gear_model_files();
  gear_model_create_actor(kModelSlot, r.script, r.model, kImageX, kImageY, kPaletteY,
                          address_of(&r.start_values));
  GearModelActor& a = gear_model::actor(gear_model::actor_slot(kModelSlot));
  a.ground_y = static_cast<s16>(at<u16>(kGearModelField60Values + 2 * g));
  a.scale = static_cast<s16>(at<u16>(kGearModelField1cValues + 2 * g));
  ModelNode& n = gear_model::node(a.nodes);
  n.angles[1] = static_cast<s16>(n.angles[1] - kTurnToView);
  at<s32>(models::kOtDepthShift) = 0;
  n.angles[0] = static_cast<s16>(n.angles[0] - kTilt);
  gear_model_select_and_call_entry(kModelSlot, 0, at<u8>(kGearModelVariants + g));
  heap_free(r.model);
  r.shown = 1;
  gear_shop_layout_gear_values();
  flag_byte(kFlagGearValuesShown) = 1;
}

// With both counts 0 the turn takes its whole distance at once (a divisor of 1), so it arrives
// in the first frame as the other two do.
void gear_shop_camera_plan_move() {
  GearShopCameraMove& m = camera_move();
  for (s32& o : m.offset) o = 0;
  set_direction(m, 0);
  set_direction(m, 1);
  const s32 a = m.step[0], b = m.step[1];
  if (a < b) {
    m.step[0] = qel_mips_div(scaled(a), b);
    m.step[1] = kOneUnit;
  } else {
    m.step[1] = qel_mips_div(scaled(b), a);
    m.step[0] = kOneUnit;
  }
  const u8 count0 = count_frames(m, 0);
  const u8 count1 = count_frames(m, 1);
  set_direction(m, 2);
  for (s32& o : m.offset) o = 0;
  const u8 slower = count0 > count1 ? count0 : count1;
  m.step[2] = qel_mips_div(scaled(m.step[2]), slower == 0 ? 1 : slower);
}

}  // extern "C"

extern "C" void gear_shop_switch_member(s32 direction) {
  const s32 m = member_count();
  if (menu::state().view_zoom != 0 || m < 2) return;
  s32& i = at<s32>(kGearMemberIndex);
  if (direction != 0) {
    i = i <= 0 || i > m ? m - 1 : i - 1;
  } else {
    i = i + 1 >= m || i < 0 ? 0 : i + 1;
  }
  const u32 c = present_member(i);
  if (c == kNoMember) return;
  gear_shop_run_frame();
  gear_model_files().shown = 0;
  gear_model_free_actor(kModelSlot);
  gear_shop_run_frame();
  const u8 gear = character(c).gearId;
  gear_shop_model_read_files(gear);
  edited_gear() = gear;
  gear_shop_model_load_gear(gear);
  gear_shop_run_frame();
}
