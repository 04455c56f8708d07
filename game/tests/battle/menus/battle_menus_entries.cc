// The battle menus' test module's entries, from the argument block.
#include "battle/hud/hud.h"
#include "battle_menus_ids.h"
#include "hooks/hooks.h"
#include "runtime/memory.h"

using namespace battle_menus_test;

namespace {
// Argument word k lies at kArgs + 4 * k, so arg(3) reads 0x8018000C. The next word, 0x80180010, is
// kResult, so a fifth argument would overlap the result cell.
u32 arg(u32 k) { return at<u32>(kArgs + 4 * k); }
u8 slot() { return static_cast<u8>(arg(0)); }
}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  // The reference points straight into the cell the host reads. The two menu runs and the line
  // renderer assign it; the other entries leave the cell as it was, so its value after them says
  // nothing about that call.
  u32& result = at<u32>(kResult);
  switch (entry) {
    case kRunArtMenu:
      result = battle_art_menu_run(slot());
      break;
    case kRunItemMenu:
      result = battle_item_menu_run(slot());
      break;
    case kItemHide:
      battle_item_menu_hide_windows(arg(0));
      break;
    case kInitTarget:
      battle_attack_page_init_target(slot());
      break;
    case kFrameTarget:
      battle_attack_page_frame_target(slot());
      break;
    case kConfirmTarget:
      battle_attack_page_confirm_target(slot());
      break;
    case kEnterPage:
      battle_attack_page_enter(slot());
      break;
    case kApGlyphs:
      battle_attack_page_build_ap_glyphs();
      break;
    case kAmmoHide:
      battle_ammo_window_hide(slot(), arg(1));
      break;
    case kAmmoRelease:
      battle_ammo_window_release(slot());
      break;
    case kComboBuild:
      battle_combo_menu_build_page(slot(), kLists, kLists + 16);
      break;
    case kComboHide:
      battle_combo_menu_hide_windows(arg(0));
      break;
    case kUploadImage:
      battle_upload_image_and_wait(arg(0), arg(1));
      break;
    case kRenderLine:
      result = static_cast<u32>(
          window_render_text_line(arg(0), arg(1), static_cast<s16>(arg(2)), arg(3)));
      break;
    default:
      // An entry number outside the enum changes nothing and answers all ones; the benchmark's
      // 0xFFFF call takes this way.
      return 0xFFFFFFFF;
  }
  return 0;
}
