// The battle's two number formats: a signed value as a counted string of a minus sign and digits
// (the popups turn each into a glyph), and an unsigned value split into nine places with the
// leading zeros blanked (the digit rows).
#include "battle/hud/hud.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

namespace {

using namespace battle::hud;

constexpr u32 kPowersOfTen = game_globals::battle_powers_of_ten;  // 10, 100, ... (disc data)
constexpr u8 kMinusSign = 45;
constexpr u32 kPositiveFirstPower = 5;  // 1,000,000: six digits kept
constexpr u32 kNegativeFirstPower = 4;  // 100,000: five digits after the sign
constexpr u32 kPlaceDivisors[kDecimalPlaces] = {100'000'000, 10'000'000, 1'000'000, 100'000, 10'000,
                                                1'000,       100,        10,        1};

// The table is disc data: a zero entry divides as the console does instead of trapping.
u32 power(u32 entry) { return at<u32>(kPowersOfTen + 4 * entry); }

}  // namespace

extern "C" {

void battle_format_decimal(s32 value, u32 buffer) {
  u32 write = buffer + 1;
  u8 count = 0;
  u32 first = kPositiveFirstPower;
  u32 magnitude = static_cast<u32>(value);
  if (value < 0) {
    at<u8>(write++) = kMinusSign;
    count = 1;
    magnitude = 0u - magnitude;
    first = kNegativeFirstPower;
  }
  u32 rest = qel_mips_remu(magnitude, power(first));
  bool started = false;
  for (u32 entry = first; entry-- > 0;) {
    const u32 d = power(entry);
    const u32 q = qel_mips_divu(rest, d);
    if (q != 0) started = true;
    if (started) {
      at<u8>(write++) = static_cast<u8>(q);
      ++count;
    }
    rest = qel_mips_remu(rest, d);
  }
  at<u8>(write) = static_cast<u8>(rest);
  at<u8>(buffer) = static_cast<u8>(count + 1);
}

void battle_split_decimal_digits(u32 value) {
  u8* places = &at<u8>(kDecimalDigits);
  for (u32 p = 0; p < kDecimalPlaces; ++p) {
    places[p] = static_cast<u8>(value / kPlaceDivisors[p]);
    value %= kPlaceDivisors[p];
  }
  for (u32 p = 0; p + 1 < kDecimalPlaces && places[p] == 0; ++p) places[p] = kBlankPlace;
}

}  // extern "C"
