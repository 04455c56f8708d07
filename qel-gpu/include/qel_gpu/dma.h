#pragma once

// The graphics processor's DMA channel as seen from console RAM: block transfers of words in
// either direction and linked lists of command packets. Console addresses fold into the 2 MiB
// of RAM; runs of words wrap from its end to its start. A list walk has a word budget and
// detects loops, so that no RAM content can keep a list running.

#include <cstdint>
#include <span>
#include <string>

namespace qel_gpu::dma {

inline constexpr std::uint32_t kRamBytes = 0x200000;
inline constexpr std::uint32_t kWordMask = 0x1FFFFC;

// RAM as the channel reads it. Unreadable words read as 0.
class Memory {
 public:
  virtual ~Memory() = default;
  virtual std::uint32_t read_u32(std::uint32_t address) = 0;
  // Word i of the run from (address + 4 i), folded.
  virtual void read_words(std::uint32_t address, std::span<std::uint32_t> out) = 0;
  // The first words of the run of `count` from `address` where they lie together in memory,
  // for reading in place; empty where they do not (the run is read with read_words).
  virtual std::span<const std::uint32_t> words_in_place(std::uint32_t address,
                                                        std::uint64_t count) {
    (void)address;
    (void)count;
    return {};
  }
};

// RAM as the channel writes it. Unwritable words are skipped.
class MemoryMut {
 public:
  virtual ~MemoryMut() = default;
  virtual void write_u32(std::uint32_t address, std::uint32_t value) = 0;
};

// A direct view of the 2 MiB of RAM, for when game memory lends it whole.
class Ram final : public Memory {
 public:
  // `ram` holds exactly kRamBytes bytes.
  explicit Ram(std::span<const std::uint8_t> ram) : ram_(ram) {}
  std::uint32_t read_u32(std::uint32_t address) override;
  void read_words(std::uint32_t address, std::span<std::uint32_t> out) override;
  // Up to the end of RAM.
  std::span<const std::uint32_t> words_in_place(std::uint32_t address,
                                                std::uint64_t count) override;

 private:
  std::span<const std::uint8_t> ram_;
};

// A linked list walked to its end.
struct ListDone {
  std::uint32_t nodes = 0;
  std::uint32_t words = 0;
  bool operator==(const ListDone&) const = default;
};

// A linked list refused part-way: the nodes before `node` have been written.
struct DmaError {
  enum class Kind { Loop, Budget };
  Kind kind = Kind::Loop;
  std::uint32_t node = 0;
  std::uint32_t nodes = 0;
  std::uint32_t words = 0;

  std::string message() const;
  bool operator==(const DmaError&) const = default;
};

}  // namespace qel_gpu::dma
