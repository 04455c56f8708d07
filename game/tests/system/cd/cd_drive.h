// A scripted CD drive for the CD suite: answers the game's cd_* imports from a small model of
// the drive (commands answered at once, one sector per host step while reading), and the host
// side of the CD test module.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "cd_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"

namespace cd_test {

using u8 = std::uint8_t;
using u32 = std::uint32_t;

class CdDrive {
 public:
  struct Sent {
    u32 command;
    std::vector<u8> parameters;
    bool operator==(const Sent&) const = default;
  };

  explicit CdDrive(qel_testkit::ScriptedImports& imports);

  // Puts sector n's 2,340 bytes (header, subheader, data, error correction) in the buffer.
  void load_sector(u32 n);
  void load_buffer(std::vector<u8> bytes);
  void queue(u32 kind, std::vector<u8> response);
  bool pending() const { return !queue_.empty(); }
  // One host step: a reading drive delivers its next sector when nothing else is queued.
  bool step();

  std::vector<u32> commands() const;
  const std::vector<Sent>& sent() const { return sent_; }
  void clear() { sent_.clear(); }

  // Scripting.
  std::function<u8(u32 sector, u32 offset)> data = [](u32 s, u32 i) {
    return static_cast<u8>(s * 7 + i * 13 + (i >> 8));
  };
  u8 status = 0x02;
  u32 lid_open_answers = 0;              // the next status answers show the lid open
  std::map<u32, u32> failing_commands;   // command -> failures left (error acknowledge)
  std::map<u32, u32> failing_sectors;    // sector -> deliveries left that arrive with an error
  std::map<u32, u32> misplaced_sectors;  // sector -> deliveries left that carry another header
  bool silent = false;                   // commands get no answer at all
  std::function<void(u32 command)> on_command = [](u32) {};
  std::function<void(u32 kind, bool error)> on_take = [](u32, bool) {};  // each event taken
  std::function<void(u32 words)> on_copy = [](u32) {};                   // before each copy
  bool reading = false;
  u32 head = 0;
  u32 mode = 0xA0;

 private:
  struct Event {
    u32 kind;
    std::vector<u8> response;
    int sector = -1;
    int header_sector = -1;
  };
  void command(u32 code, std::vector<u8> parameters);
  u32 take(qel_core::memory::GameMemory& memory, u32 address);
  void copy(qel_core::memory::GameMemory& memory, u32 destination, u32 words);
  void fill(u32 sector, u32 header_sector);

  std::deque<Event> queue_;
  std::vector<Sent> sent_;
  std::vector<u8> buffer_;
  std::size_t position_ = 0;
  u32 target_ = 0;
};

u8 bcd(u32 value);

class CdSuite : public qel_testkit::ModuleTest {
 protected:
  CdSuite();

  // Runs an entry to its end, stepping the drive and delivering the CD interrupt at every
  // suspension as the frame loop would; `on_suspend` runs first at each.
  u32 run(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0);
  // Runs an entry up to its first suspension, for one that never ends.
  void run_to_first_wait(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0);
  // Host steps until the drive has nothing more to say.
  void settle(u32 limit = 100000);
  void deliver();

  std::vector<u32> log();
  void clear_log() { set(0x80001000, 0); }

  // A file table: file k (1-based) at `sectors[k-1]` with `sizes[k-1]`.
  void write_file_table(const std::vector<std::pair<u32, std::int32_t>>& files);

  CdDrive drive{imports};
  std::function<void()> on_suspend = [] {};
  u32 suspensions = 0;
};

}  // namespace cd_test
