// The GPU's DMA channel: block transfers and linked lists of command packets.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "qel_gpu/gpu.h"

namespace qel_gpu {

namespace dma {

std::uint32_t Ram::read_u32(std::uint32_t address) {
  std::uint32_t word;
  std::memcpy(&word, ram_.data() + (address & kWordMask), 4);
  return word;
}

// The run is copied at once when it ends within RAM. Otherwise each word's address is masked
// again, so the run goes on from the start of RAM. The 64-bit sum keeps a long run from wrapping
// past the test.
void Ram::read_words(std::uint32_t address, std::span<std::uint32_t> out) {
  const std::uint32_t start = address & kWordMask;
  if (start + 4 * std::uint64_t{out.size()} <= kRamBytes) {
    std::memcpy(out.data(), ram_.data() + start, 4 * out.size());
    return;
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = read_u32(start + 4 * static_cast<std::uint32_t>(i));
  }
}

// A view into RAM itself, not a copy, so later writes to RAM show through it. It stops at the end
// of RAM and may therefore be shorter than count; callers must go by its size. It is empty when
// the host address is not aligned for 32-bit reads.
std::span<const std::uint32_t> Ram::words_in_place(std::uint32_t address, std::uint64_t count) {
  const std::uint32_t start = address & kWordMask;
  const std::uint8_t* const first = ram_.data() + start;
  if (reinterpret_cast<std::uintptr_t>(first) % alignof(std::uint32_t) != 0) return {};
  const std::uint64_t n = std::min<std::uint64_t>(count, (kRamBytes - start) / 4);
  return {reinterpret_cast<const std::uint32_t*>(first), static_cast<std::size_t>(n)};
}

std::string DmaError::message() const {
  // Room enough: with ten-digit counts the longer message stays below 100 characters.
  char text[120];
  if (kind == Kind::Loop) {
    std::snprintf(text, sizeof text, "GPU DMA list loops back to %06x after %u nodes and %u words",
                  node, nodes, words);
  } else {
    std::snprintf(text, sizeof text,
                  "GPU DMA list node %06x exceeds the word budget after %u nodes and %u words",
                  node, nodes, words);
  }
  return text;
}

}  // namespace dma

namespace {

constexpr std::uint32_t kRamBase = 0x80000000;
constexpr std::size_t kChunkWords = 256;
constexpr std::uint32_t kListEnd = 0x800000;  // a next address with bit 23 set ends a list
constexpr std::uint32_t kAddressMask = 0xFFFFFF;

// The console address of word `i` of a packet.
std::uint32_t word_address(std::uint32_t node, std::size_t i) {
  // The header takes the node's first word, so word 2 of a packet at 0x100 lies at 0x10C.
  return (node + 4 + 4 * static_cast<std::uint32_t>(i)) & 0xFFFFFC;
}

}  // namespace

void Gpu::dma_block_read(dma::MemoryMut& memory, std::uint32_t address, std::uint64_t words) {
  for (std::uint64_t i = 0; i < words; ++i) {
    // The address is masked for every word, so a transfer that runs past the end of RAM continues
    // at its start.
    memory.write_u32((address & dma::kWordMask) | kRamBase, read_gpuread());
    address += 4;
  }
}

void Gpu::dma_block_write(dma::Memory& memory, std::uint32_t address, std::uint64_t words) {
  std::array<std::uint32_t, kChunkWords> chunk;
  for (std::uint64_t done = 0; done < words;) {
    // Words lying together in RAM go to the GPU as they lie, without a copy between.
    const std::uint32_t from = address + static_cast<std::uint32_t>(4 * done);
    // Fewer words than asked for may come back, as at the end of RAM; the loop then asks again
    // from the next address. The chunk copy below serves memory that gives none in place.
    if (const auto direct = memory.words_in_place(from, words - done); !direct.empty()) {
      write_gp0_words(direct);
      done += direct.size();
      continue;
    }
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkWords, words - done));
    const std::span<std::uint32_t> run(chunk.data(), n);
    memory.read_words(from, run);
    write_gp0_words(run);
    done += n;
  }
  pixels.start_drawing();
}

// Each header holds the packet's word count in its top byte and the next address in the low 24
// bits. Packets run as they are met, so those before an error have already taken effect. A budget
// error leaves the refused node out of its counts; a loop error includes the node just run.
std::expected<dma::ListDone, dma::DmaError> Gpu::dma_linked_list(dma::Memory& memory,
                                                                 std::uint32_t start,
                                                                 std::uint32_t budget) {
  std::uint32_t addr = start & kAddressMask;
  if (addr >= kListEnd) {
    return dma::ListDone{};
  }
  // Brent's cycle detection: the mark jumps ahead at every power of two of steps.
  std::uint32_t mark = addr, power = 1, steps = 0;
  std::uint32_t nodes = 0, words = 0;
  std::array<std::uint32_t, 255> buffer;
  for (;;) {
    const std::uint32_t header = memory.read_u32(addr);
    const std::uint32_t n = header >> 24;
    const std::uint32_t node = addr & 0x7FFFFC;
    const std::uint64_t total = std::uint64_t{words} + n;
    // The sum is 64-bit so that it cannot wrap, and clamped so that a budget of 0xFFFFFFFF never
    // refuses a node.
    if (std::min<std::uint64_t>(total, 0xFFFFFFFF) > budget) {
      return std::unexpected(dma::DmaError{dma::DmaError::Kind::Budget, node, nodes, words});
    }
    // While tracing, empty nodes go through too, because their address alone may be a place the
    // trace is waiting for. A count of at most 255 always fits the buffer.
    if (n > 0 || tracing()) {
      const std::span<std::uint32_t> body(buffer.data(), n);
      memory.read_words(addr + 4, body);
      // Checked here: a list has thousands of nodes and the trace is mostly off.
      if (trace) trace_source(node);
      write_node(node, body);
      if (trace) trace_source(0);
    }
    nodes += 1;
    words += n;
    const std::uint32_t next = header & kAddressMask;
    // For a list A, B, A the mark moves to B after the first node, and the loop is reported when A
    // leads to B again, after three nodes. A node pointing to itself is caught after one.
    if (next == mark) {
      return std::unexpected(dma::DmaError{dma::DmaError::Kind::Loop, mark, nodes, words});
    }
    if (++steps == power) {
      steps = 0;
      mark = next;
      // Doubling stops at the largest value, since 0x80000000 times 2 would wrap to 0.
      power = power > 0x7FFFFFFF ? 0xFFFFFFFF : power * 2;
    }
    if (next >= kListEnd) {
      pixels.start_drawing();
      return dma::ListDone{nodes, words};
    }
    addr = next;
  }
}

// Feeds a packet by three routes: image data in bulk, whole commands where they lie, and the rest
// word by word. The receiver is looked at again on every turn because a command can change it, as
// a polyline does.
void Gpu::write_node(std::uint32_t node_address, std::span<const std::uint32_t> words) {
  std::size_t i = 0;
  while (i < words.size()) {
    const std::span<const std::uint32_t> rest = words.subspan(i);
    if (auto* t = std::get_if<Transfer>(&receiver)) {
      i += load_image_words(*t, rest);
      continue;
    }
    const std::size_t length = command_length(rest.front());
    // Running in place needs no command begun earlier and all words of this one within the packet;
    // a command split between nodes is gathered by write_gp0 instead.
    if (std::holds_alternative<AwaitCommand>(receiver) && partial.empty() &&
        length <= rest.size()) {
      const std::span<const std::uint32_t> command = rest.first(length);
      if (trace) {
        trace->word_addresses.clear();
        for (std::size_t k = 0; k < length; ++k) {
          trace->word_addresses.push_back(word_address(node_address, i + k));
        }
      }
      run_in_place(command);
      i += length;
      continue;
    }
    if (trace) {
      trace->word_source = word_address(node_address, i);
    }
    write_gp0(rest.front());
    ++i;
  }
  if (trace) {
    // Cleared so that words arriving later by another way are not given an address from this
    // packet.
    trace->word_source = 0;
  }
}

}  // namespace qel_gpu
