// Where both shops put their notice and their details' attack and defence changes on the
// screen, and the states of the notice's total. Plain constants with no game routine behind
// them, so the shop suites read them here.
#pragma once

#include "runtime/types.h"

namespace menu::screens {

// The notice's panel: its left and top edges and its height; each shop gives its own width.
constexpr s32 kShopNoticeX = 66, kShopNoticeY = 70, kShopNoticeHeight = 64;
constexpr s32 kItemShopNoticeWidth = 188, kGearShopNoticeWidth = 192;
// The notice total's states in flags byte 91: drawn only while shown, which the notice's
// opening makes of a laid-out total.
constexpr u8 kNoticeTotalHidden = 0, kNoticeTotalShown = 1, kNoticeTotalLaidOut = 2;

// Portrait slot s's changes: its three digit places from x kChangeX + kChangeSlotStep * s on,
// kChangeDigitStep apart, the attack's on line kAttackChangeY and the defence's below it.
constexpr s32 kChangeX = 73, kChangeSlotStep = 26, kChangeDigitStep = 8;
constexpr s32 kAttackChangeY = 190, kDefenseChangeY = 198;

}  // namespace menu::screens
