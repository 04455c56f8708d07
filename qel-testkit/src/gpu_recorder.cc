/*
 * Stands in for the GPU imports of a module and records the port writes, projection calls and DMA
 * starts as lines of text in trace. Status, busy state and read data come from the recorder's own
 * members, which a test can set beforehand.
 */
#include "qel_testkit/gpu_recorder.h"

#include <cstdio>

namespace qel_testkit {

using qel_core::module::ImportResult;

namespace {
constexpr std::uint32_t kTransferStart = 0x01000000;
constexpr std::uint32_t kBlockToGpu = 0x01000201;
constexpr std::uint32_t kListToGpu = 0x01000401;
constexpr std::uint32_t kListEnd = 0xFFFFFF;
constexpr std::uint32_t kListSteps = 100000;  // a looping list ends the line rather than the test
}  // namespace

std::string hex_word(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// The handlers keep a pointer to this recorder, so it must stay at the same address for as long as
// the imports may be called.
void GpuRecorder::install(ScriptedImports& imports) {
  auto port = [this](const char* name) {
    return [this, name](const auto& call, auto&) {
      trace.push_back(std::string(name) + " " + hex_word(call.arg(0)));
      return ImportResult::done();
    };
  };
  imports.on("gpu_gp0", port("gp0"));
  imports.on("gpu_gp1", port("gp1"));
  imports.on("gpu_projections", [this](const auto&, auto&) {
    trace.push_back("projections");
    return ImportResult::done();
  });
  imports.on("gpu_dma", [this](const auto& call, auto& memory) {
    trace.push_back(describe_dma(call.arg(0), call.arg(1), call.arg(2), memory));
    // Nothing here clears busy again, so gpu_dma_control keeps reporting a running transfer until
    // the owner resets it.
    if (transfers_make_busy && (call.arg(2) & kTransferStart)) busy = true;
    return ImportResult::done();
  });
  imports.on("gpu_dma_control",
             [this](const auto&, auto&) { return ImportResult::done(busy ? kTransferStart : 0); });
  imports.on("gpu_status", [this](const auto&, auto&) { return ImportResult::done(status); });
  imports.on("gpu_read", [this](const auto&, auto&) {
    std::uint32_t value = 0;
    if (!reads.empty()) {
      value = reads.front();
      reads.pop_front();
    }
    return ImportResult::done(value);
  });
}

std::string GpuRecorder::describe_dma(std::uint32_t address, std::uint32_t blocks,
                                      std::uint32_t control, qel_core::memory::GameMemory& memory) {
  std::string text = "dma " + hex_word(address) + " " + hex_word(blocks) + " " + hex_word(control);
  // An unreadable address shows up in the trace as BAD0BAD0 instead of ending the line.
  auto read = [&](std::uint32_t at) { return memory.read_u32(at).value_or(0xBAD0BAD0); };
  if (control == kBlockToGpu) {
    text += ":";
    // The high half is the number of blocks and the low half the words in each: 0x00020010 records
    // 2 * 16 = 32 words.
    for (std::uint32_t i = 0; i < (blocks >> 16) * (blocks & 0xFFFF); ++i) {
      text += " " + hex_word(read(address + 4 * i));
    }
  } else if (control == kListToGpu) {
    text += ":";
    for (std::uint32_t packet = address, steps = 0; steps < kListSteps; ++steps) {
      const std::uint32_t tag = read(packet);
      // The tag's top byte counts the words after it and the rest addresses the next packet:
      // 0x03001000 records three words and goes on at 0x80001000. The end is tested afterwards, so
      // the last packet's words are recorded too.
      for (std::uint32_t i = 1; i <= tag >> 24; ++i) text += " " + hex_word(read(packet + 4 * i));
      if ((tag & kListEnd) == kListEnd) break;
      packet = 0x80000000 | (tag & kListEnd);
    }
  }
  return text;
}

}  // namespace qel_testkit
