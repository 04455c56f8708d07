// The dialogue prompt of the field's windows and the test for a script parked on its text loop.
#include "qel_core/readers/dialogue.h"

#include <algorithm>

#include "context/game_memory.h"
#include "qel_core/json/json.h"

namespace qel_core::dialogue {

namespace {

using memory::GameMemory;
using namespace context::game;

constexpr std::uint16_t kPageWaits = 0x0008;
constexpr std::uint8_t kOpensChoice = 0xA9;
constexpr std::uint8_t kTextStep = 0x26;  // three bytes long
constexpr std::uint8_t kJump = 0x01;
constexpr std::uint8_t kJumpToo = 0x05;
constexpr std::uint8_t kFlagTest = 0x31;
constexpr std::uint16_t kCountedOutFlag = 0x0020;
constexpr std::uint32_t kTextStepsScanned = 16;
constexpr std::uint32_t kFreeSlot = 0xF;  // all four priority bits

// The field's event script, addressed by 16-bit offsets that wrap. Its bytes are looked at in
// place when game memory lends them all (a word read at the last offset takes one byte past);
// read one by one otherwise, with the same answers.
class Script {
 public:
  Script(GameMemory& memory, std::uint32_t base)
      : memory_(memory), base_(base), view_(memory.bytes(base, 0x10001)) {}

  std::optional<std::uint8_t> byte(std::uint16_t offset) const {
    if (view_) return (*view_)[offset];
    return u8_at(memory_, base_ + offset);
  }
  std::optional<std::uint16_t> word(std::uint16_t offset) const {
    if (view_) return static_cast<std::uint16_t>((*view_)[offset] | (*view_)[offset + 1u] << 8);
    return u16_at(memory_, base_ + offset);
  }

 private:
  GameMemory& memory_;
  std::uint32_t base_;
  std::optional<GameMemory::Bytes> view_;
};

std::uint16_t after(std::uint16_t offset, std::uint16_t bytes) {
  return static_cast<std::uint16_t>(offset + bytes);
}

// Whether the script stands on a run of text steps and then a flag test that a jump sends back
// onto itself; none when a read is refused.
std::optional<bool> on_text_loop(const Script& script, std::uint16_t pc) {
  const auto first = script.byte(pc);
  if (!first) return std::nullopt;
  if (*first != kTextStep) return false;
  std::uint16_t q = pc;
  for (std::uint32_t step = 1; step <= kTextStepsScanned; step++) {
    q = after(pc, static_cast<std::uint16_t>(3 * step));
    if (step == kTextStepsScanned) break;
    const auto b = script.byte(q);
    if (!b) return std::nullopt;
    if (*b != kTextStep) break;
  }
  auto op = script.byte(q);
  if (!op) return std::nullopt;
  if (*op == kJump || *op == kJumpToo) {
    const auto target = script.word(after(q, 1));
    if (!target) return std::nullopt;
    q = *target;
    op = script.byte(q);
    if (!op) return std::nullopt;
  }
  if (*op != kFlagTest) return false;
  const auto flag = script.word(after(q, 1));
  if (!flag) return std::nullopt;
  if ((*flag & kCountedOutFlag) == 0) return false;
  const auto loop = script.word(after(q, 3));
  const auto back = loop ? script.byte(*loop) : std::nullopt;
  const auto to = loop ? script.word(after(*loop, 1)) : std::nullopt;
  if (!back || !to) return std::nullopt;
  return *back == kJump && *to == q;
}

struct RunningSlot {
  std::uint16_t resume_pc = 0;
  bool free = false;
};

// The actor's running script slot; none when a read is refused.
std::optional<RunningSlot> running_slot(GameMemory& memory, std::uint32_t actor) {
  const auto slot = u8_at(memory, actor + kActorSlot);
  if (!slot) return std::nullopt;
  const std::uint32_t at = actor + kActorSlots + kScriptSlotSize * (*slot & 7);
  const auto pc = u16_at(memory, at);
  const auto word = u32_at(memory, at + kSlotWord);
  if (!pc || !word) return std::nullopt;
  return RunningSlot{*pc, ((*word >> 18) & 0xF) == kFreeSlot};
}

// A window that shows a page: not busy, not timed, not fading.
std::optional<bool> window_shown(GameMemory& memory, std::uint32_t at) {
  const auto busy = u16_at(memory, at + kWindowBusy);
  const auto timer = u16_at(memory, at + kWindowTimer);
  const auto held = u16_at(memory, at + kWindowHeld);
  const auto age = u16_at(memory, at + kWindowAge);
  if (!busy || !timer || !held || !age) return std::nullopt;
  return *busy == 0 && *timer == 0 && !(*held == 0 && *age != 0);
}

}  // namespace

Prompt prompt(GameMemory& memory, context::Mode mode) {
  if (mode != context::kFieldMode) return {};
  const auto request = u8_at(memory, kFieldMenuRequest);
  const auto open = u16_at(memory, kFieldOpenWindows);
  if (request != 0xFF || !open || *open == 0) return {};
  Prompt waiting;
  for (std::uint32_t w = 0; w < kDialogueWindowCount; w++) {
    const std::uint32_t at = dialogue_window(w);
    const auto shown = window_shown(memory, at);
    if (!shown) return {};
    if (!*shown) continue;
    const auto status = u16_at(memory, at + kChoiceStatus);
    const auto style = u8_at(memory, at + kWindowStyle);
    const auto flags = u16_at(memory, at + kWindowFlags);
    if (!status || !style || !flags) return {};
    if (*status == 0) return {Prompt::Kind::Choice};
    if ((*flags & kPageWaits) == 0 || *style < 1 || *style > 3) continue;
    if (*style == 1) {
      // The speaker's script opens a choice next: the page is about to become one.
      const auto owner = u16_at(memory, at + kWindowOwner);
      if (!owner) return {};
      if (next_instruction(memory, *owner) == kOpensChoice) return {Prompt::Kind::Choice};
    }
    waiting = {Prompt::Kind::Waiting, *style};
  }
  return waiting;
}

std::optional<std::uint8_t> next_instruction(GameMemory& memory, std::uint16_t owner) {
  const auto count = u32_at(memory, kFieldDescriptorCount);
  if (!count || (owner & 0x8000) || owner >= std::min(*count, kMaxDescriptors)) {
    return std::nullopt;
  }
  const auto descriptors = pointer_at(memory, kFieldDescriptors);
  const auto actor =
      descriptors ? pointer_at(memory, *descriptors + kDescriptorSize * owner + kDescriptorActor)
                  : std::nullopt;
  if (!actor) return std::nullopt;
  const auto slot = running_slot(memory, *actor);
  const auto bytecode = pointer_at(memory, kFieldEventBytecode);
  if (!slot || !bytecode) return std::nullopt;
  return u8_at(memory, *bytecode + slot->resume_pc);
}

bool page_counted_out(GameMemory& memory, context::Mode mode) {
  if (mode != context::kFieldMode) return false;
  const auto count = u32_at(memory, kFieldDescriptorCount);
  const auto descriptors = pointer_at(memory, kFieldDescriptors);
  const auto bytecode = pointer_at(memory, kFieldEventBytecode);
  if (!count || !descriptors || !bytecode || *count == 0) return false;
  const Script script(memory, *bytecode);
  for (std::uint32_t k = 0; k < std::min(*count, kMaxDescriptors); k++) {
    const auto actor = pointer_at(memory, *descriptors + kDescriptorSize * k + kDescriptorActor);
    if (!actor) continue;
    const auto slot = running_slot(memory, *actor);
    if (!slot) return false;
    if (slot->free) continue;
    const auto parked = on_text_loop(script, slot->resume_pc);
    if (!parked) return false;
    if (*parked) return true;
  }
  return false;
}

json::OrderedValue to_json(const Prompt& prompt) {
  json::OrderedValue out = json::OrderedValue::object();
  switch (prompt.kind) {
    case Prompt::Kind::None:
      out["kind"] = "none";
      break;
    case Prompt::Kind::Waiting:
      out["kind"] = "waiting";
      out["wait"] = prompt.wait;
      break;
    case Prompt::Kind::Choice:
      out["kind"] = "choice";
      break;
  }
  return out;
}

std::string to_compact(const Prompt& prompt) { return json::write_compact(to_json(prompt)); }

}  // namespace qel_core::dialogue
