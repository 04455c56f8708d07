// GP0 assembly into commands, polylines and loads; GP1.
#include <algorithm>
#include <array>

#include "lib/fields.h"

namespace qel_gpu {
namespace {

using fields::bit;
using fields::transfer_of;

constexpr std::size_t kCommandCapacity = 16;
// Tests the top four bits of both half-words, so the other 24 bits of a terminator are free.
constexpr std::uint32_t kTerminatorMask = 0xF000F000;
constexpr std::uint32_t kTerminator = 0x50005000;

// Must count the same words execute_polygon walks through. A flat, plain triangle has 3 + 0 + 1 =
// 4 words.
constexpr std::size_t polygon_length(std::uint32_t command) {
  const bool textured = bit(command, 26), quad = bit(command, 27), gouraud = bit(command, 28);
  const std::size_t vertices = quad ? 4 : 3;
  return (textured ? 2 : 1) * vertices + (gouraud ? vertices - 1 : 0) + 1;
}

// Reads only bits 24 to 31, which is what allows the table below to be built from the top byte
// alone. Keep it so when adding a command.
constexpr std::size_t length_of(std::uint32_t first_word) {
  const std::uint32_t command = first_word >> 24;
  if (command == 0x02) {
    return 3;
  }
  switch (command >> 5) {
    case 1:
      return polygon_length(first_word);
    case 2:
      return bit(first_word, 28) ? 4 : 3;
    case 3:
      return 2 + (bit(first_word, 26) ? 1 : 0) + (((first_word >> 27) & 3) == 0 ? 1 : 0);
    case 4:
      return 4;
    case 5:
    case 6:
      return 3;
    default:
      return 1;
  }
}

// A command's length depends on its top byte only: looked up, not worked out at every word.
constexpr auto kLengths = [] {
  std::array<std::uint8_t, 256> lengths{};
  for (std::uint32_t c = 0; c < 256; ++c) {
    // The longest command has 12 words, so a byte is enough. The table is filled at compile time.
    lengths[c] = static_cast<std::uint8_t>(length_of(c << 24));
  }
  return lengths;
}();

}  // namespace

std::size_t command_length(std::uint32_t first_word) { return kLengths[first_word >> 24]; }

// The capacity reserved here is what lets write_gp0 append on its short path; with none, each word
// would take the long one.
Gpu::Gpu() { partial.reserve(kCommandCapacity); }

void Gpu::write_gp0(std::uint32_t word) {
  // The common case in a few instructions: a word of a command, not tracing, with room in the
  // buffer. The rest, and the command once complete, are tail calls, so that this path saves
  // no registers.
  if (!std::holds_alternative<AwaitCommand>(receiver) || trace ||
      partial.size() == partial.capacity()) [[unlikely]] {
    return write_gp0_word(word);
  }
  if (partial.size() == partial.capacity()) {
    __builtin_unreachable();  // tested above: the append never reallocates here
  }
  partial.push_back(word);
  if (partial.size() == command_length(partial.front())) {
    return finish_command();
  }
}

// Handles what the short path leaves out: words for a running polyline or load, address recording,
// and a buffer without room. It tests the receiver again, so it is correct for any word.
void Gpu::write_gp0_word(std::uint32_t word) {
  if (auto* p = std::get_if<Polyline>(&receiver)) {
    write_polyline(*p, word);
    return;
  }
  if (auto* t = std::get_if<Transfer>(&receiver)) {
    load_image_words(*t, std::span<const std::uint32_t>(&word, 1));
    return;
  }
  partial.push_back(word);
  if (trace) {
    trace->word_addresses.push_back(trace->word_source);
  }
  if (partial.size() == command_length(partial.front())) {
    finish_command();
  }
}

void Gpu::finish_command() {
  // The words leave the buffer while they run, so a command they start finds it empty.
  std::vector<std::uint32_t> words = std::move(partial);
  run_in_place(words);
  words.clear();
  partial = std::move(words);
}

// Runs one complete command from wherever its words lie, either the gathered buffer or the
// caller's span, without copying them. The span must hold exactly command_length words and stay
// valid until the return. While tracing, word_addresses must already have an entry for each word.
void Gpu::run_in_place(std::span<const std::uint32_t> command) {
  if (!trace) {  // the hooks would do nothing
    return execute(command);
  }
  trace_before_command(command);
  execute(command);
  trace_command(command);
  if (trace) {
    trace->word_addresses.clear();
  }
}

void Gpu::write_gp0_words(std::span<const std::uint32_t> words) {
  while (!words.empty()) {
    if (auto* t = std::get_if<Transfer>(&receiver)) {
      words = words.subspan(load_image_words(*t, words));
      continue;
    }
    // A command whose words are all here runs from them at once: its length and handler are
    // decided once, not at every word.
    if (std::holds_alternative<AwaitCommand>(receiver) && partial.empty()) {
      const std::size_t length = command_length(words.front());
      if (length <= words.size()) {
        if (trace) {
          // These words bypass partial, so their addresses are filled in here, all with the same
          // source.
          trace->word_addresses.assign(length, trace->word_source);
        }
        run_in_place(words.first(length));
        // The receiver may have changed during the command, so the loop starts over and tests it
        // again. After an image load header, for instance, the following words go to the loader.
        words = words.subspan(length);
        continue;
      }
    }
    // Reached for polyline words and for a command cut off by the end of the span; the latter
    // waits in partial for the next call.
    write_gp0(words.front());
    words = words.subspan(1);
  }
}

void Gpu::write_polyline(Polyline& p, std::uint32_t word) {
  const bool terminator = (word & kTerminatorMask) == kTerminator;
  if (bit(p.command, 28)) {
    // A stored colour means this word is its vertex, whatever its bits; the end marker is
    // recognised only in the place of a colour.
    if (p.pending_colour) {
      const std::uint32_t colour = *p.pending_colour;
      const Polyline was = p;
      p = {p.command, colour, word, std::nullopt};
      draw_line(was.command, was.colour, was.vertex, colour, word);
    } else if (terminator) {
      receiver = AwaitCommand{};
    } else {
      p.pending_colour = word;
    }
    return;
  }
  if (terminator) {
    receiver = AwaitCommand{};
    return;
  }
  // Flat polylines store no pending colour, so every segment keeps the colour of the command.
  const std::uint32_t colour = p.pending_colour.value_or(p.colour);
  const Polyline was = p;
  p = {p.command, colour, word, std::nullopt};
  draw_line(was.command, was.colour, was.vertex, colour, word);
}

// Expects a complete command, as the handlers index their words without checking the length.
void Gpu::execute(std::span<const std::uint32_t> words) {
  const std::uint32_t command = words[0] >> 24;
  switch (command >> 5) {
    case 0:
      if (command == 0x02) {
        execute_fill(words);
      } else if (command == 0x1F) {
        irq = true;
      }
      break;
    case 1:
      execute_polygon(words);
      break;
    case 2:
      execute_line(words);
      break;
    case 3:
      execute_rectangle(words);
      break;
    case 4:
      execute_copy(words);
      break;
    case 5: {
      const Transfer t = transfer_of(words[1], words[2]);
      // Prepared once for the whole rectangle, before the first pixel word arrives;
      // load_image_words does not prepare it again.
      pixels.prepare_image(t.x, t.y, t.width, t.height, true);
      receiver = t;
      break;
    }
    case 6:
      read_transfer = transfer_of(words[1], words[2]);
      // Makes the next read prepare the new rectangle, even if an earlier transfer had already
      // been prepared.
      read_prepared = false;
      break;
    default:
      if (command >= 0xE1 && command <= 0xE6) {
        execute_environment(words[0]);
      }
      break;
  }
}

void Gpu::execute_environment(std::uint32_t word) {
  struct Register {
    std::uint32_t Gpu::*field;
    std::uint32_t mask;
  };
  // The order follows the command bytes 0xE1 to 0xE6, so the byte minus 0xE1 is the index: 0xE5
  // picks drawing_offset.
  static constexpr Register kRegisters[] = {
      {&Gpu::draw_mode, 0x3FFF},        {&Gpu::texture_window, 0xFFFFF},
      {&Gpu::area_top_left, 0x7FFFF},   {&Gpu::area_bottom_right, 0x7FFFF},
      {&Gpu::drawing_offset, 0x3FFFFF}, {&Gpu::mask_setting, 3}};
  const Register& r = kRegisters[(word >> 24) - 0xE1];
  this->*r.field = word & r.mask;
}

// Clears the addresses together with the words, so that the two lists stay the same length for the
// next command.
void Gpu::reset_command_buffer() {
  partial.clear();
  if (trace) {
    trace->word_addresses.clear();
  }
  receiver = AwaitCommand{};
  read_transfer.reset();
}

void Gpu::write_gp1(std::uint32_t word) {
  const std::uint32_t command = (word >> 24) & 0x3F;
  switch (command) {
    case 0x00:
      // A full reset includes the buffer reset of command 0x01, then puts the display and drawing
      // registers back to their starting values.
      reset_command_buffer();
      irq = false;
      odd_field = false;
      display_disabled = true;
      dma_direction = 0;
      display_start = 0;
      horizontal_range = kHorizontalRangeAtReset;
      vertical_range = kVerticalRangeAtReset;
      display_mode = 0;
      draw_mode = texture_window = area_top_left = area_bottom_right = 0;
      drawing_offset = mask_setting = 0;
      break;
    case 0x01:
      reset_command_buffer();
      break;
    case 0x02:
      irq = false;
      break;
    case 0x03:
      display_disabled = bit(word, 0);
      break;
    case 0x04:
      dma_direction = word & 3;
      break;
    case 0x05:
      display_start = word & 0x7FFFF;
      break;
    case 0x06:
      horizontal_range = word & 0xFFFFFF;
      break;
    case 0x07:
      vertical_range = word & 0xFFFFF;
      break;
    case 0x08:
      display_mode = word & 0xFF;
      break;
    case 0x09:
      texture_disable_allowed = bit(word, 0);
      break;
    default:
      if (command >= 0x10 && command < 0x20) {
        // Null entries mark indices without a register; for those gpuread keeps its old value,
        // except 7, which is handled first.
        static constexpr std::uint32_t Gpu::*kInformation[8] = {nullptr,
                                                                nullptr,
                                                                &Gpu::texture_window,
                                                                &Gpu::area_top_left,
                                                                &Gpu::area_bottom_right,
                                                                &Gpu::drawing_offset,
                                                                nullptr,
                                                                nullptr};
        const std::uint32_t which = word & 7;
        if (which == 7) {
          gpuread = 2;
        } else if (kInformation[which] != nullptr) {
          gpuread = this->*kInformation[which];
        }
      }
      break;
  }
}

}  // namespace qel_gpu
