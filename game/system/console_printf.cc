// The console's own small printf: flags, width, precision and eleven conversions, each character
// handed to the console's output routine.
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/console.h"

namespace {

// Flag bits of a conversion.
constexpr u32 kLeft = 0x1;
constexpr u32 kPlus = 0x2;
constexpr u32 kZero = 0x4;
// Tells a precision given in the format from the one that came with the defaults.
constexpr u32 kPrecision = 0x8;

// Digits of a 32-bit binary value, with room for the largest precision kept.
constexpr s32 kDigitCapacity = 64;

// Matches the 16-byte defaults record in game memory, so its layout must not change. A sign of 0
// means none; otherwise it is the character to print.
struct FormatSpec {
  u8 flags;
  u8 sign;
  u8 unused[2];
  s32 width;
  s32 precision;
  u32 base;
};
static_assert(sizeof(FormatSpec) == 16);

struct Printer {
  u32 format;
  u32 arguments;
  u32 count;

  // Only peeks: callers advance format themselves, unlike next_argument, which steps past what it
  // reads.
  u8 next_char() { return folded<u8>(format); }
  u32 next_argument() {
    const u32 value = folded<u32>(arguments);
    arguments += 4;
    return value;
  }
  void put(u8 c) {
    // The sign extension turns bytes from 0x80 up into negative codes for the output routine.
    console_output_char(static_cast<s8>(c));
    qel_loop_poll();
    count += 1;
  }
  void spaces(s32 n) {
    for (s32 i = 0; i < n; i++) put(' ');
  }
};

bool is_digit(u8 c) { return c >= '0' && c <= '9'; }

void read_flags(Printer& p, FormatSpec& spec) {
  // Here continue runs the loop's increment, while return leaves format on the first character
  // that is not a flag.
  for (;; p.format++) {
    switch (p.next_char()) {
      case ' ':
        spec.sign = ' ';
        continue;
      case '+':
        spec.flags |= kPlus;
        continue;
      case '-':
        spec.flags |= kLeft;
        continue;
      case '0':
        spec.flags |= kZero;
        continue;
      case '*': {
        const s32 width = static_cast<s32>(p.next_argument());
        // A negative width means left alignment: -8 becomes width 8 with kLeft set.
        if (width < 0) {
          spec.width = -width;
          spec.flags |= kLeft;
        } else {
          spec.width = width;
        }
        // Returning skips the loop's increment, so the '*' is stepped over by hand.
        p.format++;
        return;
      }
      default:
        return;
    }
  }
}

void read_width_and_precision(Printer& p, FormatSpec& spec) {
  for (; is_digit(p.next_char()); p.format++) spec.width = spec.width * 10 + (p.next_char() - '0');
  if (p.next_char() == '.') {
    p.format++;
    if (p.next_char() == '*') {
      spec.precision = static_cast<s32>(p.next_argument());
      p.format++;
    } else {
      for (; is_digit(p.next_char()); p.format++) {
        spec.precision = spec.precision * 10 + (p.next_char() - '0');
      }
    }
    // A negative precision from '*' counts as not given.
    if (spec.precision >= 0) spec.flags |= kPrecision;
  }
  // Left alignment cancels zero fill, which convert_number would otherwise turn into leading
  // digits up to the width.
  if (spec.flags & kLeft) spec.flags &= ~kZero;
}

// Writes the converted characters in reverse into `digits`; returns their number.
s32 convert_number(const FormatSpec& spec, u32 value, bool hex, bool upper, u8* digits) {
  s32 minimum;
  if (spec.flags & kPrecision) {
    minimum = spec.precision;
  } else if (spec.flags & kZero) {
    // Zero fill is done as a minimum digit count, with one place kept for the sign. "%05d" with
    // -42 has a minimum of 4 and comes out as "-0042".
    minimum = spec.width - (!hex && spec.sign ? 1 : 0);
  } else {
    minimum = spec.precision;
  }
  // Makes 0 print as "0". An explicit precision of 0 skips this, so the value 0 then produces no
  // digits.
  if (!(spec.flags & kPrecision) && minimum < 1) minimum = 1;
  // Leaves one place free for the sign: 63 digits and the sign exactly fill the 64-byte buffer.
  if (minimum > kDigitCapacity - 1) minimum = kDigitCapacity - 1;
  s32 n = 0;
  while (value != 0) {
    u32 digit;
    if (hex) {
      digit = value & 15;
      value >>= 4;
    } else {
      digit = qel_mips_remu(value, spec.base);
      value = qel_mips_divu(value, spec.base);
    }
    digits[n++] = static_cast<u8>(digit < 10 ? '0' + digit : (upper ? 'A' : 'a') + digit - 10);
  }
  while (n < minimum) digits[n++] = '0';
  // Added last because the buffer is written out backwards, which puts the sign first. Hexadecimal
  // output has no sign.
  if (!hex && spec.sign) digits[n++] = spec.sign;
  return n;
}

void pad_and_put_reversed(Printer& p, const FormatSpec& spec, const u8* digits, s32 n) {
  if (n < spec.width && !(spec.flags & kLeft)) p.spaces(spec.width - n);
  for (s32 i = n - 1; i >= 0; i--) p.put(digits[i]);
  // When the text is wider than the field the count is negative and spaces writes nothing.
  if (spec.flags & kLeft) p.spaces(spec.width - n);
}

void put_text(Printer& p, const FormatSpec& spec, u32 text) {
  s32 n = 0;
  while (folded<u8>(text + static_cast<u32>(n)) != 0) n++;
  if ((spec.flags & kPrecision) && n > spec.precision) n = spec.precision;
  if (n < spec.width && !(spec.flags & kLeft)) p.spaces(spec.width - n);
  for (s32 i = 0; i < n; i++) p.put(folded<u8>(text + static_cast<u32>(i)));
  if (spec.flags & kLeft) p.spaces(spec.width - n);
}

// One conversion; false ends the output.
bool convert(Printer& p, FormatSpec& spec, u8 conversion) {
  u8 digits[kDigitCapacity];
  bool hex = false, upper = false;
  u32 value = 0;
  switch (conversion) {
    case '%':
      p.put('%');
      return true;
    case 'c':
      digits[0] = static_cast<u8>(p.next_argument());
      pad_and_put_reversed(p, spec, digits, 1);
      return true;
    case 's':
      put_text(p, spec, p.next_argument());
      return true;
    case 'd':
    case 'i': {
      const s32 signed_value = static_cast<s32>(p.next_argument());
      value = static_cast<u32>(signed_value);
      if (signed_value < 0) {
        // Unsigned negation also handles the lowest value, 0x80000000, which prints as 2147483648
        // after the '-'.
        value = 0u - value;
        spec.sign = '-';
      } else if (spec.flags & kPlus) {
        spec.sign = '+';
      }
      spec.base = 10;
      break;
    }
    case 'u':
    case 'b':
      value = p.next_argument();
      // Discards a sign character that a ' ' flag may have set, since these values are unsigned.
      spec.sign = 0;
      spec.base = conversion == 'u' ? 10 : 2;
      break;
    case 'p':
      // Pointers are printed as upper-case hexadecimal with at least eight digits: 0x1234 gives
      // "00001234".
      spec.precision = 8;
      spec.flags |= kPrecision;
      [[fallthrough]];
    case 'X':
      upper = true;
      [[fallthrough]];
    case 'x':
      hex = true;
      value = p.next_argument();
      break;
    case 'n':
      // Stores the number of characters put so far at the address given as the argument, and
      // prints nothing.
      folded<u32>(p.next_argument()) = p.count;
      return true;
    default:
      // Also reached when the format ends inside a conversion; the caller has then stepped past
      // the terminator and must not read on.
      return false;
  }
  // The inner call fills digits before the outer one reads them.
  pad_and_put_reversed(p, spec, digits, convert_number(spec, value, hex, upper, digits));
  return true;
}

}  // namespace

extern "C" {

s32 console_vprintf(u32 format, u32 arguments) {
  Printer p{format, arguments, 0};
  for (;;) {
    const u8 c = p.next_char();
    p.format++;
    if (c == 0) return 0;
    if (c != '%') {
      p.put(c);
      continue;
    }
    // Each conversion starts from a fresh copy, so flags and width do not carry over to the next.
    FormatSpec spec = at<FormatSpec>(console::kFormatDefaults);
    read_flags(p, spec);
    read_width_and_precision(p, spec);
    const u8 conversion = p.next_char();
    p.format++;
    if (!convert(p, spec, conversion)) return 0;
  }
}

// Output is dropped when no console is open; console_vprintf does not make this test itself. The
// result is 0, not a character count.
s32 console_printf(u32 format, u32 arguments) {
  if (at<u32>(console::kCurrent) != 0) console_vprintf(format, arguments);
  return 0;
}

}  // extern "C"
