// The game's C library: byte copies and fills, strings, the generator and the formatter, every
// byte through the address fold.
#include "system/clib.h"

#include "runtime/memory.h"

namespace {

// Returns a reference, so one helper serves both loads and stores.
u8& byte_at(u32 address) { return folded<u8>(address); }

struct Output {
  u32 cursor;
  void put(u8 c) { byte_at(cursor++) = c; }
  // A zero or negative count writes nothing; the padding code relies on this when the text is
  // wider than its field.
  void repeat(u8 c, s32 times) {
    for (s32 i = 0; i < times; i++) put(c);
  }
};

struct Spec {
  bool space = false;
  bool plus = false;
  bool left = false;
  bool zero = false;
  s32 width = 0;
  s32 precision = -1;  // none
};

bool is_digit(u8 c) { return c >= '0' && c <= '9'; }

u8 digit_char(u32 d, bool upper) {
  if (d < 10) return static_cast<u8>('0' + d);
  return static_cast<u8>((upper ? 'A' : 'a') + d - 10);
}

// A number's digits, least significant first, with the sign and fill the spec asks for.
void put_field(Output& out, const Spec& spec, const u8* digits, s32 count, u8 sign) {
  // The precision is a minimum digit count, and the width covers sign, zeros and digits together.
  // For "%+6.3d" with 42, count is 2, zeros is 1 and fill is 6 - 2 - 1 - 1 = 2, giving two spaces
  // and "+042".
  const s32 zeros = spec.precision > count ? spec.precision - count : 0;
  const s32 fill = spec.width - count - zeros - (sign ? 1 : 0);
  auto put_digits = [&] {
    out.repeat('0', zeros);
    for (s32 i = count - 1; i >= 0; i--) out.put(digits[i]);
  };
  // Tested first, so '-' overrides '0': zeros written after the digits would change the number.
  if (spec.left) {
    if (sign) out.put(sign);
    put_digits();
    out.repeat(' ', fill);
  } else if (!spec.zero) {
    out.repeat(' ', fill);
    if (sign) out.put(sign);
    put_digits();
  } else {
    // The sign goes before the zero fill: "%05d" with -42 has a fill of 2 and gives "-0042".
    if (sign) out.put(sign);
    out.repeat('0', fill);
    put_digits();
  }
}

void put_number(Output& out, const Spec& spec, u32 value, u32 base, bool upper, u8 sign) {
  u8 digits[12];
  s32 count = 0;
  // Testing after the first digit makes 0 print as "0". A u32 needs at most 11 digits in base 8,
  // the smallest base passed in, so 12 places are enough.
  do {
    digits[count++] = digit_char(value % base, upper);
    value /= base;
  } while (value != 0 && count < 12);
  put_field(out, spec, digits, count, sign);
}

void put_string(Output& out, const Spec& spec, u32 text) {
  static const char kNull[] = "(null)";
  if (text == 0) text = reinterpret_cast<u32>(kNull);
  // The whole text is measured before the precision clips it, so it needs its terminator even
  // under "%.4s".
  s32 length = libc_strlen(text);
  if (spec.precision >= 0 && spec.precision < length) length = spec.precision;
  const s32 fill = spec.width - length;
  if (!spec.left) out.repeat(' ', fill);
  for (s32 i = 0; i < length; i++) out.put(byte_at(text + static_cast<u32>(i)));
  if (spec.left) out.repeat(' ', fill);
}

class Format {
 public:
  Format(u32 format, u32 arguments) : cursor_(format), argument_(arguments) {}

  u8 next() { return byte_at(cursor_++); }
  u32 take_word() {
    // Each argument fills one 4-byte word, characters included, and is taken in format order; '*'
    // takes its word before the value.
    const u32 word = folded<u32>(argument_);
    argument_ += 4;
    return word;
  }

  // Flags, width, precision and length letters; returns the conversion character.
  u8 read_spec(Spec& spec) {
    u8 c;
    for (;;) {
      c = next();
      switch (c) {
        case ' ':
          spec.space = true;
          continue;
        case '+':
          spec.plus = true;
          continue;
        case '-':
          spec.left = true;
          continue;
        // Only a zero ahead of the width's first digit gets here: in "%10d" the '1' ends the loop
        // and the 0 belongs to the width.
        case '0':
          spec.zero = true;
          continue;
        case '*':
          // A negative width does not turn on left alignment; the fill becomes negative and no
          // padding is written.
          spec.width = static_cast<s32>(take_word());
          continue;
        default:
          break;
      }
      break;
    }
    for (; is_digit(c); c = next()) spec.width = spec.width * 10 + (c - '0');
    if (c == '.') {
      spec.precision = 0;
      for (c = next(); is_digit(c); c = next()) spec.precision = spec.precision * 10 + (c - '0');
    }
    while (c == 'h' || c == 'l') c = next();
    return c;
  }

  // One conversion after a '%'; false when the format ended inside it.
  bool convert(Output& out) {
    Spec spec;
    const u8 c = read_spec(spec);
    switch (c) {
      // The cursor is already past the terminator, so the caller has to stop instead of reading
      // on.
      case 0:
        return false;
      case 'd':
      case 'i': {
        const s32 value = static_cast<s32>(take_word());
        const u8 sign = value < 0 ? '-' : spec.plus ? '+' : spec.space ? ' ' : 0;
        // Negating as unsigned also covers the lowest value: 0x80000000 becomes 2147483648 with no
        // signed overflow.
        const u32 magnitude = value < 0 ? 0u - static_cast<u32>(value) : static_cast<u32>(value);
        put_number(out, spec, magnitude, 10, false, sign);
        break;
      }
      case 'u':
        put_number(out, spec, take_word(), 10, false, 0);
        break;
      case 'o':
        put_number(out, spec, take_word(), 8, false, 0);
        break;
      case 'x':
      case 'p':
        put_number(out, spec, take_word(), 16, false, 0);
        break;
      case 'X':
        put_number(out, spec, take_word(), 16, true, 0);
        break;
      case 'c': {
        const u8 character = static_cast<u8>(take_word());
        put_field(out, spec, &character, 1, 0);
        break;
      }
      case 's':
        put_string(out, spec, take_word());
        break;
      default:
        // Other characters are copied and take no argument, which is how "%%" yields "%".
        out.put(c);
        break;
    }
    return true;
  }

 private:
  u32 cursor_;
  u32 argument_;
};

}  // namespace

extern "C" {

// Copies upwards; libc_memmove depends on that order when the destination lies below an
// overlapping source.
u32 libc_memcpy(u32 destination, u32 source, s32 count) {
  for (s32 i = 0; i < count; i++) {
    byte_at(destination + static_cast<u32>(i)) = byte_at(source + static_cast<u32>(i));
  }
  return destination;
}

void libc_memmove(u32 destination, u32 source, s32 count) {
  if (count <= 0) return;
  if (destination < source) {
    libc_memcpy(destination, source, count);
    return;
  }
  // Works from the top down so that overlapping source bytes are read before they are overwritten.
  // Moving 4 bytes from 100 to 102 copies 103 to 105 first.
  for (s32 i = count - 1; i >= 0; i--) {
    byte_at(destination + static_cast<u32>(i)) = byte_at(source + static_cast<u32>(i));
  }
}

void libc_memset(u32 destination, s32 count) {
  for (s32 i = 0; i < count; i++) byte_at(destination + static_cast<u32>(i)) = 0;
}

void libc_strcpy(u32 destination, u32 source) {
  for (;;) {
    const u8 c = byte_at(source++);
    byte_at(destination++) = c;
    if (c == 0) return;
  }
}

void libc_strcat(u32 destination, u32 source) {
  libc_strcpy(destination + static_cast<u32>(libc_strlen(destination)), source);
}

s32 libc_strlen(u32 text) {
  s32 length = 0;
  while (byte_at(text + static_cast<u32>(length)) != 0) length++;
  return length;
}

s32 libc_rand() {
  u32& seed = at<u32>(clib::kRandSeed);
  // A linear congruential step modulo 2^32; the result is bits 16 to 30, so 0 to 32767. A seed of
  // 1 becomes 1103527590 and returns 16838.
  seed = seed * 1103515245u + 12345u;
  return static_cast<s32>((seed >> 16) & 0x7FFF);
}

void libc_sprintf(u32 out, u32 format, u32 arguments) {
  Output output{out};
  Format spec(format, arguments);
  for (;;) {
    const u8 c = spec.next();
    if (c == 0) break;
    if (c != '%') {
      output.put(c);
      continue;
    }
    if (!spec.convert(output)) break;
  }
  // Both ways out of the loop come here, so the output is terminated even when the format breaks
  // off inside a conversion.
  output.put(0);
}

}  // extern "C"
