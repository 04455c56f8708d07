/*
 * Models a CD drive as a queue of events and drives the module under test against it. The game's
 * commands change the drive's state and queue answers, and a host step queues a sector while the
 * drive is reading. Taking an event hands over its response bytes and, for a sector, loads the
 * buffer that later copies consume. The suite's run loop ties this together: at each suspension it
 * steps the drive and then raises the interrupt, whose handler is expected to take what is queued.
 */
#include "cd_drive.h"

#include <algorithm>

namespace cd_test {

using qel_core::module::AsyncState;
using qel_core::module::ImportCall;
using qel_core::module::ImportResult;
using Memory = qel_core::memory::GameMemory;

namespace {

constexpr u32 kKindReady = 1;
constexpr u32 kKindComplete = 2;
constexpr u32 kKindAcknowledge = 3;
constexpr std::size_t kRawBytes = 2340;
constexpr std::size_t kUserBytes = 2048;
constexpr u32 kSuspensionLimit = 200000;

u32 from_bcd(u8 value) { return (value >> 4) * 10 + (value & 0x0F); }

}  // namespace

// Holds for 0 to 99, the range of two decimal digits: 59 becomes 5 * 16 + 9 = 0x59, and from_bcd
// turns it back.
u8 bcd(u32 value) { return static_cast<u8>(value / 10 * 16 + value % 10); }

// The handlers capture `this`, so the drive must stay at its address for as long as the imports
// can be called.
CdDrive::CdDrive(qel_testkit::ScriptedImports& imports) {
  imports.on("cd_command", [this](const ImportCall& call, Memory& memory) {
    // At most 16 parameter bytes are read, whatever count the game passes, and a count of zero
    // reads no memory.
    std::vector<u8> parameters(std::min<u32>(call.arg(2), 16));
    if (!parameters.empty()) (void)memory.read(call.arg(1), parameters);
    command(call.arg(0), std::move(parameters));
    return ImportResult::done();
  });
  imports.on("cd_interrupt", [this](const ImportCall& call, Memory& memory) {
    return ImportResult::done(take(memory, call.arg(0)));
  });
  imports.on("cd_get_sector", [this](const ImportCall& call, Memory& memory) {
    on_copy(call.arg(1));
    copy(memory, call.arg(0), call.arg(1));
    return ImportResult::done();
  });
  imports.on("cd_poll_now", [this](const ImportCall&, Memory&) {
    const bool had = pending();
    step();
    return ImportResult::done(had || pending() ? 1 : 0);
  });
  imports.on("cd_flush", [this](const ImportCall&, Memory&) {
    // Only queued events go; `reading` and `head` stay. As step() has already moved `head` past a
    // queued sector, a read continues after the dropped one.
    queue_.clear();
    return ImportResult::done();
  });
}

void CdDrive::queue(u32 kind, std::vector<u8> response) {
  queue_.push_back({kind, std::move(response)});
}

void CdDrive::command(u32 code, std::vector<u8> parameters) {
  sent_.push_back({code, parameters});
  // The hook runs after the command is recorded but before the script is consulted, so it can set
  // `silent` or a failure for this very command. Silent and failed commands still appear in
  // sent().
  on_command(code);
  if (silent) return;
  // A scripted failure returns before the switch, so the command leaves position, mode and reading
  // as they were. With status 0x02 the answer is 0x03, 0x20.
  if (auto it = failing_commands.find(code); it != failing_commands.end() && it->second > 0) {
    it->second--;
    queue(kKindAcknowledge, {static_cast<u8>(status | 0x01), 0x20});
    return;
  }
  u8 answer = status;
  if (code == kNop && lid_open_answers > 0) {
    lid_open_answers--;
    answer |= 0x10;
  }
  switch (code) {
    case kSetloc:
      // Minutes, seconds and frames arrive in BCD, 75 frames a second, and sector 0 lies at
      // 00:02:00: (0 * 60 + 2) * 75 + 0 - 150 = 0. Three parameters are required. Only the target
      // changes here; `head` moves on a later read or seek.
      target_ = (from_bcd(parameters[0]) * 60 + from_bcd(parameters[1])) * 75 +
                from_bcd(parameters[2]) - 150;
      break;
    case kReadN:
    case kReadS:
      head = target_;
      reading = true;
      break;
    case kSeekL:
      head = target_;
      break;
    case kPause:
    case kStop:
      // A sector already queued is still delivered, ahead of the acknowledge for this command.
      reading = false;
      break;
    case kSetmode:
      mode = parameters[0];
      break;
  }
  if (code == kGetTN) {
    queue(kKindAcknowledge, {answer, 1, 1});
    return;
  }
  queue(kKindAcknowledge, {answer});
  const bool second =
      code == kPause || code == kStop || code == kInit || code == kSeekL || code == kStandby;
  // The completion is a separate event behind the acknowledge, so the game needs two takes to see
  // both.
  if (second) queue(kKindComplete, {answer});
}

bool CdDrive::step() {
  // A sector is made only when the queue is empty, so command answers go first and sectors never
  // pile up while the game is slow to take them.
  if (queue_.empty() && reading) {
    Event event{kKindReady,
                {static_cast<u8>(status | 0x20)},
                static_cast<int>(head),
                static_cast<int>(head)};
    // The event keeps its sector number, so the buffer is still filled when it is taken; only the
    // response reports the error. The count is used up per delivery, so with one failure left a
    // second read of the same sector succeeds.
    if (auto it = failing_sectors.find(head); it != failing_sectors.end() && it->second > 0) {
      it->second--;
      event.response = {static_cast<u8>(status | 0x21), 0x40};
    }
    if (auto it = misplaced_sectors.find(head); it != misplaced_sectors.end() && it->second > 0) {
      it->second--;
      // The header names the next sector while the data stays that of `head`, so only a check of
      // the header can notice the difference.
      event.header_sector = static_cast<int>(head + 1);
    }
    queue_.push_back(event);
    head++;
  }
  return pending();
}

// The sector enters the buffer here and not when it was queued, so the previous one stays readable
// until this call. The hook before it still sees the old buffer.
u32 CdDrive::take(Memory& memory, u32 address) {
  if (queue_.empty()) return 0;
  Event event = queue_.front();
  queue_.pop_front();
  on_take(event.kind, !event.response.empty() && (event.response[0] & 0x01) != 0);
  if (event.sector >= 0)
    fill(static_cast<u32>(event.sector), static_cast<u32>(event.header_sector));
  // The game always gets 8 bytes, padded with zeros, while the result carries the true length
  // above the kind: a two-byte acknowledge returns 0x0203.
  std::vector<u8> bytes = event.response;
  bytes.resize(8);
  (void)memory.write(address, bytes);
  return static_cast<u32>(event.response.size()) << 8 | event.kind;
}

void CdDrive::fill(u32 sector, u32 header_sector) {
  // The inverse of the Setloc sum: sector 1000 gives m = 1150, hence 0 minutes, 15 seconds, 25
  // frames, stored as 0x00, 0x15, 0x25. Bytes 4 to 11 and those after the user data stay zero.
  const u32 m = header_sector + 150;
  std::vector<u8> raw(kRawBytes, 0);
  raw[0] = bcd(m / 4500);
  raw[1] = bcd(m / 75 % 60);
  raw[2] = bcd(m % 75);
  raw[3] = 2;
  for (u32 i = 0; i < kUserBytes; i++) raw[12 + i] = data(sector, i);
  // The mode is read when the sector is taken, so a Setmode sent while it was queued already
  // applies. The initial mode 0xA0 has this bit set and gives the raw sector.
  if (mode & 0x20) {
    load_buffer(std::move(raw));
  } else {
    load_buffer(std::vector<u8>(raw.begin() + 12, raw.begin() + 12 + kUserBytes));
  }
}

void CdDrive::load_sector(u32 n) { fill(n, n); }

void CdDrive::load_buffer(std::vector<u8> bytes) {
  buffer_ = std::move(bytes);
  position_ = 0;
}

// Copies continue where the last one stopped: on a raw sector, 3 words take the 12 bytes before
// the data and the next 512 words take the 2,048 data bytes. Past the buffer's end the destination
// gets zeros.
void CdDrive::copy(Memory& memory, u32 destination, u32 words) {
  std::vector<u8> bytes(4 * static_cast<std::size_t>(words), 0);
  for (std::size_t i = 0; i < bytes.size() && position_ < buffer_.size(); i++) {
    bytes[i] = buffer_[position_++];
  }
  (void)memory.write(destination, bytes);
}

std::vector<u32> CdDrive::commands() const {
  std::vector<u32> codes;
  for (const Sent& s : sent_) codes.push_back(s.command);
  return codes;
}

CdSuite::CdSuite() {
  set(kIntrMask, 0xFFFFFFFF);
  set(kIntrCallbacks + 8, 0x80042CA8);
  // These tables hold one word per command code, so the entry for a code lies at 4 * code.
  for (u32 command = 0; command < 32; command++) {
    set(kChecksStatus + 4 * command, 1);
  }
  set(kParameterCount + 4 * kSetloc, 3);
  set(kParameterCount + 4 * kSetmode, 1);
  set(kParameterCount + 4 * 13, 2);
  for (u32 command : {kStandby, kStop, kPause, kInit, kSeekL}) {
    set(kHasSecondResponse + 4 * command, 1);
  }
  for (u32 command : {kReadN, kReadS}) set(kClearsReady + 4 * command, 1);
  for (u32 command : {kReadN, kReadS, kSeekL}) set(kPositionFirst + 4 * command, 1);
  set_byte(kSyncStatus, 2);
  set(kFileIndexCell, kFileTable);
  set(kDirectoryTableCell, kDirectoryTable);
  set(kPcFileDescriptor, 0xFFFFFFFF);
}

// Raises one interrupt however many events are queued. The handler must finish without suspending,
// which the second assertion checks.
void CdSuite::deliver() {
  if (!drive.pending()) return;
  const auto result = module.interrupt(2, 0);
  ASSERT_TRUE(result.has_value()) << result.error().text;
  ASSERT_EQ(module.async_state(), AsyncState::Normal);
}

u32 CdSuite::run(u32 entry, u32 a, u32 b, u32 c) {
  // The hook comes first so that a test can change the drive's script before the step that will
  // use it. `suspensions` adds up over all runs of a test.
  auto result = qel_testkit::call_test_resumed(module, entry, a, b, c, kSuspensionLimit, [this] {
    suspensions++;
    on_suspend();
    drive.step();
    deliver();
  });
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
  return result.value_or(0xDEADDEAD);
}

void CdSuite::run_to_first_wait(u32 entry, u32 a, u32 b, u32 c) {
  const auto result = qel_testkit::call_test(module, entry, a, b, c);
  ASSERT_TRUE(result.has_value()) << result.error().text;
  ASSERT_EQ(module.async_state(), AsyncState::Unwinding);
  // Drops the suspended call so the module can be entered again; whatever the entry wrote to
  // memory before its wait remains.
  module.stop_unwind();
}

void CdSuite::settle(u32 limit) {
  // The limit matters when the game leaves events untaken: step() then keeps returning true.
  for (u32 i = 0; i < limit && drive.step(); i++) deliver();
}

std::vector<u32> CdSuite::log() {
  std::vector<u32> words;
  // The cap bounds the read if the count word has been overwritten.
  const u32 count = std::min<u32>(word(0x80001000), 4096);
  for (u32 i = 0; i < count; ++i) words.push_back(word(0x80001004 + 4 * i));
  return words;
}

void CdSuite::write_file_table(const std::vector<std::pair<u32, std::int32_t>>& files) {
  for (std::size_t k = 0; k < files.size(); k++) {
    // Entries are packed in 7 bytes, little-endian: 3 for the sector, 4 for the size. Sector 1000
    // with size 5001 becomes E8 03 00 89 13 00 00. Higher sector bits are dropped, a negative size
    // keeps its bit pattern, and nothing is written after the last entry.
    const u32 entry = kFileTable + 7 * static_cast<u32>(k);
    const u32 sector = files[k].first;
    const u32 size = static_cast<u32>(files[k].second);
    set_bytes(entry,
              {static_cast<u8>(sector), static_cast<u8>(sector >> 8), static_cast<u8>(sector >> 16),
               static_cast<u8>(size), static_cast<u8>(size >> 8), static_cast<u8>(size >> 16),
               static_cast<u8>(size >> 24)});
  }
}

}  // namespace cd_test
