/*
 * Checks that the emulated GPU's state survives as bytes: what is loaded saves back unchanged,
 * malformed bytes are refused with an exact message, and a refused load changes nothing. Most
 * blobs are built by hand, with CoreBlob writing the processor part and device_blob putting a DMA
 * header in front, so the layout is pinned independently of the code that saves it. Other tests
 * bring a Harness into a busy state through its imports, save it and load it into a fresh Gpu. A
 * running device takes over such a loaded one through restore_state, which keeps its trace and
 * ring counts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gpu_fixture.h"
#include "qel_core/devices/gpu.h"

namespace qel_core::devices::gpu {
namespace gpu_state_test {
namespace {

using testing::Harness;
using testing::kRam;
using testing::xy;

// One MiB is 1024 by 512 pixels of two bytes. The offsets below count from the start of the core
// blob; in a device blob the same field lies 37 bytes further on.
constexpr std::size_t kVramBytes = 0x100000;
// Eight magic bytes and a four-byte version come before video memory.
constexpr std::size_t kRegistersAt = 12 + kVramBytes;
constexpr std::size_t kFlagsAt = kRegistersAt + 48;
// The byte here counts the partial words, and the words follow it.
constexpr std::size_t kPartialAt = kFlagsAt + 4;

// The low byte goes first whatever the host's byte order, so 0x1234 becomes 34 12. The wider
// writers and set_u32 keep the same order.
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_u64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Overwrites in place, so the blob must already reach at + 4; indexing does not grow it.
void set_u32(std::vector<std::uint8_t>& blob, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) blob[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A transfer record.
std::vector<std::uint8_t> transfer(std::uint16_t x, std::uint16_t y, std::uint16_t w,
                                   std::uint16_t h, std::uint32_t index) {
  // The record takes 12 bytes: four 16-bit fields, then the index of the next pixel to move.
  std::vector<std::uint8_t> out;
  for (std::uint16_t v : {x, y, w, h}) put_u16(out, v);
  put_u32(out, index);
  return out;
}

// The fields of a core blob, written out in the blob's layout.
struct CoreBlob {
  // The order is that of the register cases further down, from the draw mode at 0 to the display
  // mode at 10.
  std::array<std::uint32_t, 12> registers = {0, 0, 0, 0, 0, 0, 0, 0, 0xC00200, 0x40010, 0, 0};
  std::array<std::uint8_t, 4> flags = {1, 0, 0, 0};
  std::vector<std::uint32_t> partial;
  // The first byte is the kind: 0 waits for a command, 1 is a polyline and 2 an image load, the
  // last two followed by their own fields. Partial words may go only with kind 0.
  std::vector<std::uint8_t> receiver = {0};
  // A flag byte, followed by a transfer record when it is 1.
  std::vector<std::uint8_t> reading = {0};

  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out = {'Q', 'E', 'L', 'G', 'P', 'U', 0, 0};
    put_u32(out, 1);
    // The pattern 0, 7, 14 and so on makes neighbouring bytes differ, so bytes swapped or shifted
    // by one show in a comparison.
    for (std::size_t i = 0; i < kVramBytes; ++i) out.push_back(static_cast<std::uint8_t>(i * 7));
    for (std::uint32_t r : registers) put_u32(out, r);
    out.insert(out.end(), flags.begin(), flags.end());
    out.push_back(static_cast<std::uint8_t>(partial.size()));
    for (std::uint32_t w : partial) put_u32(out, w);
    out.insert(out.end(), receiver.begin(), receiver.end());
    out.insert(out.end(), reading.begin(), reading.end());
    return out;
  }
};

std::vector<std::uint8_t> polyline(std::uint32_t command, std::uint8_t pending,
                                   std::uint32_t colour) {
  // The colour is written even when `pending` is 0, so the record has one length, 18 bytes with
  // its kind.
  std::vector<std::uint8_t> out = {1};
  put_u32(out, command);
  put_u32(out, 0x00102030);
  put_u32(out, xy(4, 5));
  out.push_back(pending);
  put_u32(out, colour);
  return out;
}

std::vector<std::uint8_t> image(std::vector<std::uint8_t> record) {
  record.insert(record.begin(), 2);
  return record;
}

std::vector<std::uint8_t> with_reading(std::vector<std::uint8_t> record) {
  record.insert(record.begin(), 1);
  return record;
}

// The device header before a core blob.
std::vector<std::uint8_t> device_blob(const std::vector<std::uint8_t>& core,
                                      std::uint8_t pending = 0, std::uint64_t due = 0) {
  // The header takes 37 bytes: eight of magic, three 32-bit words, the pending byte at offset 20,
  // then two 64-bit values, the first being the cycle at which the completion is due.
  std::vector<std::uint8_t> out = {'Q', 'E', 'L', 'G', 'P', 'U', 'D', '1'};
  put_u32(out, 0x123456);
  put_u32(out, 0x00040010);
  put_u32(out, 0x01000401);
  out.push_back(pending);
  put_u64(out, due);
  put_u64(out, 42);
  out.insert(out.end(), core.begin(), core.end());
  return out;
}

// A blob that loads gives a text of its own, so one that is wrongly accepted shows up as a plain
// mismatch of messages.
std::string load_error(const std::vector<std::uint8_t>& blob) {
  Gpu device;
  auto loaded = device.load(blob);
  return loaded ? "<loaded>" : loaded.error();
}

TEST(GpuBlob, WrittenFieldsLoadAndSaveBackByteForByte) {
  const std::vector<CoreBlob> blobs = [] {
    std::vector<CoreBlob> all(4);
    // Each register holds the largest value its field can take. The refusals below go one higher,
    // such as 0x4000 against 0x3FFF for the draw mode.
    all[1].registers = {0x3FFF, 0xFFFFF, 0x7FFFF,  0x7FFFF, 0x3FFFFF, 3,
                        3,      0x7FFFF, 0xFFFFFF, 0xFFFFF, 0xFF,     0xFFFFFFFF};
    all[1].flags = {0, 1, 1, 1};
    // Command 0x3C takes 12 words, so 11 is the longest partial command there can be.
    all[1].partial = {0x3C000000, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    all[2].receiver = polyline(0x5A000000, 1, 0x00ABCDEF);
    // The extreme store: it starts at the last column and row, has the full size, and stands at
    // its last pixel, 1024 * 512 - 1 = 524,287.
    all[2].reading = with_reading(transfer(1023, 511, 1024, 512, 524287));
    // A 3 by 2 load has six pixels, so 5 is its last valid index; 6 is refused below.
    all[3].receiver = image(transfer(10, 20, 3, 2, 5));
    return all;
  }();
  for (const CoreBlob& fields : blobs) {
    const std::vector<std::uint8_t> blob = device_blob(fields.bytes(), 1, 9000);
    Gpu device;
    ASSERT_TRUE(device.load(blob)) << load_error(blob);
    EXPECT_TRUE(device.save() == blob);
  }
}

TEST(GpuBlob, SavedDeviceRoundTripsByteForByte) {
  Harness h;
  h.device.set_trace(true);  // draws are deferred: the save must draw them first
  // Command 0x38 takes eight words and these are six. The first two words of the next loop
  // complete it as its fourth colour and vertex.
  for (std::uint32_t w : {0xE3000000u, 0xE40FFFFFu, 0xE1000210u, 0x380000FFu, xy(10, 10),
                          0x0000FF00u, xy(300, 40), 0x00FF0000u, xy(80, 200)}) {
    h.value("gp0", {w});
  }
  // The 0x48 polyline takes vertices until the end word 0x55555555. The load after it covers 8 by
  // 4 pixels from (1020, 510), which crosses the right and bottom edges of video memory.
  for (std::uint32_t w : {0x02102030u, xy(512, 256), xy(64, 64), 0x48FFFFFFu, xy(0, 0), xy(100, 30),
                          xy(30, 100), 0x55555555u, 0xA0000000u, xy(1020, 510), xy(8, 4)}) {
    h.value("gp0", {w});
  }
  // Fills two of the load's 32 pixels, so the load is still open when the device is saved.
  h.value("gp0", {0x12345678});
  for (std::uint32_t w : {0x05000401u, 0x06C60260u, 0x07040010u, 0x08000037u, 0x04000002u}) {
    h.value("gp1", {w});
  }
  // Five cycles past the third frame boundary, so three blanks are counted, and the loaded device
  // must report them too.
  h.cycle = 3 * clock::kFrameCycles + 5;
  h.device.advance(h.cycle);
  // Nothing polls this transfer, so its completion is still pending at the save; the byte at
  // offset 20 shows it.
  h.value("dma", {kRam + 0x100, 1, 0x01000001});
  const std::vector<std::uint8_t> blob = h.device.save();
  // After the core's fixed part come an empty partial count, the receiver kind, the load's 12-byte
  // record and the flag for no open store.
  ASSERT_EQ(blob.size(), 37 + kPartialAt + 1 + 1 + 12 + 1);
  EXPECT_EQ(blob[20], 1);
  Gpu fresh;
  ASSERT_TRUE(fresh.load(blob)) << load_error(blob);
  EXPECT_TRUE(fresh.save() == blob);
  EXPECT_EQ(fresh.vblanks(), 3u);
  EXPECT_EQ(fresh.status(), h.device.status());
  EXPECT_TRUE(std::equal(fresh.core().pixels.deref().begin(), fresh.core().pixels.deref().end(),
                         h.device.core().pixels.deref().begin()));
  // save_into appends, so the blob must start after the byte already there.
  std::vector<std::uint8_t> appended = {0xEE};
  h.device.save_into(appended);
  EXPECT_TRUE(std::equal(blob.begin(), blob.end(), appended.begin() + 1));
}

TEST(GpuBlob, CorruptedBlobsAreRefusedWithTheirMessages) {
  const CoreBlob valid;
  // Changes the fields before they are written, which gives bad values in a well-formed blob.
  // `bytes` changes the finished core bytes instead, for wrong lengths and versions.
  const auto core = [&valid](std::function<void(CoreBlob&)> change) {
    CoreBlob fields = valid;
    change(fields);
    return device_blob(fields.bytes());
  };
  const auto bytes = [&valid](std::function<void(std::vector<std::uint8_t>&)> change) {
    std::vector<std::uint8_t> blob = valid.bytes();
    change(blob);
    return device_blob(blob);
  };
  const auto reg = [&core](std::size_t i, std::uint32_t v) {
    return core([i, v](CoreBlob& b) { b.registers[i] = v; });
  };
  const std::string length = "GPU snapshot has the wrong length";
  const std::string invalid = "GPU snapshot has an invalid ";
  // The magic is judged as soon as its eight bytes are present: a wrong one with nothing after it
  // gives the magic message, while seven correct bytes give the length message.
  const struct {
    const char* what;
    std::vector<std::uint8_t> blob;
    std::string message;
  } cases[] = {
      {"short device header",
       [] {
         // Leaves 36 bytes, one less than the header needs.
         auto b = device_blob({});
         b.pop_back();
         return b;
       }(),
       "not a GPU device snapshot"},
      {"device magic",
       [] {
         auto b = device_blob({});
         b[7] = '2';
         return b;
       }(),
       "not a GPU device snapshot"},
      {"bare header", device_blob({}), length},
      {"seven core bytes", device_blob({'Q', 'E', 'L', 'G', 'P', 'U', 0}), length},
      {"core magic", device_blob({'Q', 'E', 'L', 'G', 'P', 'X', 0, 0}), "not a GPU snapshot"},
      {"no version", device_blob({'Q', 'E', 'L', 'G', 'P', 'U', 0, 0, 1}), length},
      {"version 2", bytes([](auto& b) { set_u32(b, 8, 2); }),
       "unsupported GPU snapshot version 2, expected 1"},
      {"short VRAM", bytes([](auto& b) { b.resize(12 + kVramBytes - 1); }), length},
      {"short registers", bytes([](auto& b) { b.resize(kRegistersAt + 47); }), length},
      {"draw mode", reg(0, 0x4000), invalid + "draw mode"},
      {"texture window", reg(1, 0x100000), invalid + "texture window"},
      {"area top left", reg(2, 0x80000), invalid + "drawing area"},
      {"area bottom right", reg(3, 0x80000), invalid + "drawing area"},
      {"drawing offset", reg(4, 0x400000), invalid + "drawing offset"},
      {"mask setting", reg(5, 4), invalid + "mask setting"},
      {"DMA direction", reg(6, 4), invalid + "DMA direction"},
      {"display start", reg(7, 0x80000), invalid + "display start"},
      {"horizontal range", reg(8, 0x1000000), invalid + "horizontal range"},
      {"vertical range", reg(9, 0x100000), invalid + "vertical range"},
      {"display mode", reg(10, 0x100), invalid + "display mode"},
      {"irq byte", core([](CoreBlob& b) { b.flags[2] = 2; }), invalid + "flag"},
      {"thirteen partial words",
       core([](CoreBlob& b) { b.partial = std::vector<std::uint32_t>(13, 0x3C000000); }),
       invalid + "partial command"},
      {"complete partial command", core([](CoreBlob& b) {
         // Command 0x28 takes five words. With all five present it is no longer partial, so the
         // loader refuses it.
         b.partial = {0x28000000, 1, 2, 3, 4};
       }),
       invalid + "partial command"},
      {"short partial words", bytes([](auto& b) {
         // Three words need 12 bytes, and 11 are left.
         b[kPartialAt] = 3;
         b.resize(kPartialAt + 1 + 11);
       }),
       length},
      {"line without polyline bit",
       core([](CoreBlob& b) { b.receiver = polyline(0x40000000, 0, 0); }), invalid + "polyline"},
      {"polyline past its commands",
       core([](CoreBlob& b) { b.receiver = polyline(0x68000000, 0, 0); }), invalid + "polyline"},
      {"pending byte", core([](CoreBlob& b) { b.receiver = polyline(0x48000000, 2, 0); }),
       invalid + "flag"},
      {"polyline with a partial word", core([](CoreBlob& b) {
         // An open polyline takes every word itself, so no other command can be partly received
         // beside it.
         b.receiver = polyline(0x48000000, 0, 0);
         b.partial = {0x28000000};
       }),
       invalid + "receiver"},
      {"image with a partial word", core([](CoreBlob& b) {
         b.receiver = image(transfer(0, 0, 2, 2, 0));
         b.partial = {0x28000000};
       }),
       invalid + "receiver"},
      {"receiver kind", core([](CoreBlob& b) { b.receiver = {3}; }), invalid + "receiver"},
      {"load of width 0", core([](CoreBlob& b) { b.receiver = image(transfer(0, 0, 0, 2, 0)); }),
       invalid + "transfer"},
      {"load index at its end",
       core([](CoreBlob& b) { b.receiver = image(transfer(0, 0, 3, 2, 6)); }),
       invalid + "transfer"},
      {"store at column 1024",
       core([](CoreBlob& b) { b.reading = with_reading(transfer(1024, 0, 1, 1, 0)); }),
       invalid + "transfer"},
      {"store of height 513",
       core([](CoreBlob& b) { b.reading = with_reading(transfer(0, 0, 1, 513, 0)); }),
       invalid + "transfer"},
      {"store at row 512",
       core([](CoreBlob& b) { b.reading = with_reading(transfer(0, 512, 1, 1, 0)); }),
       invalid + "transfer"},
      {"load of width 1025",
       core([](CoreBlob& b) { b.receiver = image(transfer(0, 0, 1025, 1, 0)); }),
       invalid + "transfer"},
      {"transfer flag", core([](CoreBlob& b) { b.reading = {2}; }), invalid + "flag"},
      {"short store", bytes([](auto& b) {
         // The last byte is the store flag. Setting it to 1 calls for a 12-byte record, and only
         // 11 bytes follow.
         b.back() = 1;
         b.resize(b.size() + 11);
       }),
       length},
      {"trailing byte", bytes([](auto& b) { b.push_back(0); }), length},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(load_error(c.blob), c.message) << c.what;
  }
}

TEST(GpuBlob, APartialCommandShortOfItsLengthLoads) {
  CoreBlob fields;
  fields.partial = {0x28000000, 1, 2};
  Gpu device;
  ASSERT_TRUE(device.load(device_blob(fields.bytes())));
  EXPECT_EQ(device.core().partial, (std::vector<std::uint32_t>{0x28000000, 1, 2}));
  // With a command open the word counts as its next parameter, whatever its top byte says. Four of
  // the five words are then held.
  device.core().write_gp0(xy(8, 8));
  EXPECT_EQ(device.core().partial.size(), 4u);
}

TEST(GpuBlob, ARefusedBlobLeavesTheDeviceAsItWas) {
  Harness h;
  h.value("gp0", {0xE1000123});
  h.value("dma", {kRam, 1, 0x01000001});
  const std::vector<std::uint8_t> before = h.device.save();
  CoreBlob fields;
  // The header, video memory and the ten registers before the display mode are valid, so a loader
  // that stored fields as it read them would have changed the device before failing. The
  // completion now pending would be lost too, as this header has none.
  fields.registers[10] = 0x100;
  EXPECT_FALSE(h.device.load(device_blob(fields.bytes(), 0, 0)));
  EXPECT_TRUE(h.device.save() == before);
}

TEST(GpuBlob, APendingCompletionSurvivesALoad) {
  Harness h;
  h.cycle = 123'456;
  h.value("dma", {kRam, 1, 0x01000001});
  Harness loaded;
  // The cycle and the raised interrupts belong to the harness, not the device, so `loaded` starts
  // at cycle 0 with no interrupts.
  ASSERT_TRUE(loaded.device.load(h.device.save()));
  EXPECT_EQ(loaded.device.next_event(), 123'456u);
  EXPECT_EQ(loaded.device.chcr() & kBusy, kBusy);
  loaded.cycle = 123'456;
  loaded.run_events();
  EXPECT_EQ(loaded.device.chcr() & kBusy, 0u);
  EXPECT_EQ(loaded.pending, (std::vector<Interrupt>{{3, 2}}));
  EXPECT_EQ(loaded.device.next_event(), std::nullopt);
}

TEST(GpuRestore, SavedStateReplacesTheRunningOneButTheTraceAndRingsStay) {
  Harness h(true, true);
  // Fills the top left 32 by 4 pixels with white; this is what the blob holds at (0, 0).
  for (std::uint32_t w : {0x02FFFFFFu, xy(0, 0), xy(32, 4)}) h.value("gp0", {w});
  const std::vector<std::uint8_t> blob = h.device.save();
  const std::uint16_t saved = h.pixel(0, 0);
  // Trace on, rings counted, and a draw still queued over the saved pixels.
  h.device.set_trace(true);
  (void)h.memory.write_u32(memory::kProjectionRecords, 17);
  h.value("projections",
          {memory::kProjectionRecords, memory::kVertexLinks, memory::kWideViewSettings});
  // Opens the drawing area and queues a black 8 by 8 rectangle at (0, 0). If the queue were drawn
  // after the restore, the white pixel checked below would be black.
  for (std::uint32_t w : {0xE3000000u, 0xE40FFFFFu, 0x60000000u, xy(0, 0), xy(8, 8)}) {
    h.value("gp0", {w});
  }
  ASSERT_FALSE(h.device.core().pixels.pending().empty());
  // Loading into a separate device first means that a refused blob never touches the running one.
  Gpu loaded;
  ASSERT_TRUE(loaded.load(blob));
  h.device.restore_state(std::move(loaded));
  EXPECT_TRUE(h.device.trace_on());
  EXPECT_TRUE(h.device.core().pixels.pending().empty());
  EXPECT_EQ(h.pixel(0, 0), saved);
  EXPECT_EQ(h.device.ring_counts()[0], 17u);
  // The trace restarts from the loaded memory as one upload.
  const auto& ops = h.device.core().trace->ops;
  ASSERT_EQ(ops.size(), 1u);
  const auto* write = std::get_if<qel_gpu::trace::Write>(&ops[0]);
  ASSERT_NE(write, nullptr);
  EXPECT_TRUE(write->upload);
  EXPECT_EQ(write->rect, (qel_gpu::trace::VramRect{0, 0, 1024, 512}));
  EXPECT_EQ((*write->pixels)[0], saved);
}

TEST(GpuRestore, WithoutATraceNoneIsStarted) {
  Gpu running;
  Gpu loaded;
  ASSERT_TRUE(loaded.load(running.save()));
  // The running device decides whether there is a recorder, so a restore must not create one.
  running.restore_state(std::move(loaded));
  EXPECT_FALSE(running.trace_on());
}

TEST(GpuCoreBlob, LoadIntoTheRunningRecordKeepsItsRecorder) {
  qel_gpu::Gpu running;
  std::vector<std::uint8_t> blob;
  // Saved before the white fill, so pixel 0 is black in the blob.
  running.save_into(blob);
  running.set_trace(true);
  running.write_gp0(0x02FFFFFF);
  running.write_gp0(0);
  running.write_gp0(xy(16, 1));
  // This loads over a processor that is already tracing, without restore_state. The recorder must
  // live on, and the white fill must not show over the loaded pixels, whether it was drawn or
  // still queued.
  ASSERT_TRUE(running.load(blob));
  EXPECT_TRUE(running.tracing());
  EXPECT_EQ(running.pixels.deref()[0], 0);
}

}  // namespace
}  // namespace gpu_state_test
}  // namespace qel_core::devices::gpu
