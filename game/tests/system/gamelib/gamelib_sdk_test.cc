// The sound, movie-decoder and card library calls inside the gamelib test module: the sound
// library's register image, the decoder's waits and reset, the card calls and their waits.
#include "gamelib_fixture.h"
#include "sound/global_addresses.h"
#include "system/global_addresses.h"

namespace gamelib_test {
namespace gamelib_sdk_test {
namespace {

constexpr u32 kWindow = 0x1F801C00;
constexpr u32 kWindowPointer = game_globals::system_window_pointer;
// An offset into the register window, to be used with reg and set_reg, not an address of its own.
constexpr u32 kControl = 0x1AA;
constexpr u32 kReverbType = game_globals::system_reverb_type;
constexpr u32 kReverbWorkStart = game_globals::system_reverb_work_start_state;
constexpr u32 kDepthLeft = game_globals::sound_reverb_depth_left;
constexpr u32 kDelay = game_globals::system_reverb_delay;
constexpr u32 kFeedback = game_globals::system_reverb_feedback;
constexpr u32 kTransferEvent = game_globals::system_transfer_event;
constexpr u32 kTransferFlag = game_globals::system_transfer_flag;
constexpr u32 kAddressShift = game_globals::system_address_shift;
constexpr u32 kTransferCallback = game_globals::system_transfer_callback;
constexpr u32 kIrqCallback = game_globals::system_irq_callback;
constexpr u32 kDirection = game_globals::system_transfer_direction;
constexpr u32 kAllocatorTable = game_globals::system_allocator_table;
constexpr u32 kWorkTable = game_globals::system_reverb_work_table;
constexpr u32 kPresets = game_globals::system_reverb_presets;
constexpr u32 kAttr = game_globals::sound_volumes;
constexpr u32 kZeros = game_globals::system_zeros;
constexpr u32 kName = 0x80004000;
constexpr u32 kOtherName = 0x80004040;

class Sound : public Gamelib {
 protected:
  void SetUp() override {
    Gamelib::SetUp();
    set(kWindowPointer, kWindow);
    set(kAddressShift, 3);
    // Fills both tables with values that name their origin. Type 3 starts its work area at unit
    // 0xF300, and its preset item 5 is 0x305, so a wrong type or a shifted item shows in the
    // value. With the address shift of 3 a unit is eight bytes.
    for (u32 t = 0; t < 10; ++t) {
      set(kWorkTable + 4 * t, 0xF000 + 0x100 * t);
      for (u32 i = 0; i < 32; ++i) set_half(preset_value(t, i), static_cast<u16>(0x100 * t + i));
    }
  }
  // Each preset takes 68 bytes, a word followed by 32 halfwords. Item 5 of type 3 is at 204 + 4 +
  // 10 = 218 bytes from the table.
  static u32 preset_value(u32 type, u32 i) { return kPresets + 68 * type + 4 + 2 * i; }
  u16 reg(u32 offset) { return half(kWindow + offset); }
  void set_reg(u32 offset, u16 value) { set_half(kWindow + offset, value); }
  // The sound transfer event as an open entry; a yield makes it ready.
  void open_transfer_event() {
    set(kTransferEvent, 0xF1000002);
    set(kEvents + 28 * 2 + 16, 1);
    // The handle 0xF1000002 selects entry 2 of the 28-byte event records. Writing its word at byte
    // 24 during the yield lets the waiting loop find the transfer finished on its next look.
    imports.on("yield", [](const auto&, auto& memory) {
      EXPECT_TRUE(memory.write_u32(kEvents + 28 * 2 + 24, 1));
      return ImportResult::done();
    });
  }
};

TEST_F(Sound, CommonAttributesWithMaskZeroWriteEveryItem) {
  // A mask of 0 selects all items. The second word holds left volume 200 and right volume -1, the
  // third left mode 3 and right mode 0. Left becomes a sweep, clamped to 127: 0xA07F. Right is a
  // plain volume with the top bit removed: 0x7FFF.
  const u32 attr[] = {0, 0xFFFF00C8, 0x00000003, 0, 0x22221111, 1, 0, 0x44443333, 0, 5};
  for (u32 i = 0; i < 10; ++i) set(kAttr + 4 * i, attr[i]);
  set_reg(kControl, 0x0001);
  call(kSpuSetCommonAttr);
  EXPECT_EQ(reg(0x180), 0xA07Fu);
  EXPECT_EQ(reg(0x182), 0x7FFFu);
  EXPECT_EQ(reg(0x1B0), 0x1111u);
  EXPECT_EQ(reg(0x1B2), 0x2222u);
  EXPECT_EQ(reg(0x1B4), 0x3333u);
  EXPECT_EQ(reg(0x1B6), 0x4444u);
  EXPECT_EQ(reg(kControl), 0x0006u);  // CD reverb and external mix on, CD mix off
  // Attributes are plain register writes, so the host hears no import from this call.
  EXPECT_TRUE(imports.calls().empty());
}

TEST_F(Sound, MainVolumesAreSweepsOnlyForSelectedModesOneToSeven) {
  struct Case {
    std::int16_t value;
    std::int16_t mode;
    u32 mask;
    u16 expected;
  };
  // A sweep is 0x8000 plus 0x1000 for each mode above 1, with the volume clamped to 0 to 127: 50
  // in mode 1 gives 0x8032, -5 in mode 2 gives 0x9000. Mode 8 is out of range and acts as a plain
  // volume. Mask 0x1 selects the volume without its mode, so 200 stays 0x00C8 even though the mode
  // cell holds 3.
  const Case cases[] = {
      {200, 3, 0, 0xA07F}, {-1, 0, 0, 0x7FFF},  {50, 1, 0, 0x8032},    {0, 7, 0, 0xE000},
      {-5, 2, 0, 0x9000},  {127, 8, 0, 0x007F}, {200, 3, 0x5, 0xA07F}, {200, 3, 0x1, 0x00C8},
  };
  for (const Case& c : cases) {
    set(kAttr, c.mask);
    set_half(kAttr + 4, static_cast<u16>(c.value));
    set_half(kAttr + 8, static_cast<u16>(c.mode));
    // Marks both registers so that an untouched one can be told from one written with 0. The masks
    // 0x1 and 0x5 leave out the right channel, which must keep its mark.
    set_reg(0x180, 0x5555);
    set_reg(0x182, 0x5555);
    call(kSpuSetCommonAttr);
    EXPECT_EQ(reg(0x180), c.expected) << c.value << " " << c.mode << " " << c.mask;
    if (c.mask == 0x1 || c.mask == 0x5) {
      EXPECT_EQ(reg(0x182), 0x5555u);
    }
  }
}

TEST_F(Sound, InterruptEnableModesAndTheReArm) {
  struct Case {
    std::int32_t mode;
    u16 before;
    u16 after;
    std::size_t syncs;
  };
  // Bit 0x40 is the interrupt enable. Mode 0 clears it and mode 1 sets it, with one sync each;
  // mode 3 clears it and sets it again, hence two syncs. Modes 2 and 4 change nothing and do not
  // sync.
  const Case cases[] = {{0, 0x40, 0x00, 1},
                        {1, 0x00, 0x40, 1},
                        {3, 0x40, 0x40, 2},
                        {2, 0x40, 0x40, 0},
                        {4, 0x00, 0x00, 0}};
  for (const Case& c : cases) {
    imports.clear();
    set_reg(kControl, c.before);
    call(kSpuSetIrq, static_cast<u32>(c.mode));
    EXPECT_EQ(reg(kControl), c.after) << c.mode;
    EXPECT_EQ(imports.count("spu_sync"), c.syncs) << c.mode;
  }
  // A device that reports the enable still set after the clear is not armed again.
  imports.clear();
  // The 32-bit write at 0x1A8 covers the control register in its upper half, so 0x00400000 puts
  // 0x0040 back there during the first sync. The missing second sync shows that the call gave up
  // before setting the bit.
  imports.on("spu_sync", [](const auto&, auto& memory) {
    EXPECT_TRUE(memory.write_u32(kWindow + 0x1A8, 0x00400000));
    return ImportResult::done();
  });
  call(kSpuSetIrq, 3);
  EXPECT_EQ(imports.count("spu_sync"), 1u);
}

TEST_F(Sound, CallbacksAndTheNoiseClock) {
  // The callback is kept in the library's own cell and also installed in interrupt slot 9.
  call(kSpuSetIrqCallback, 0x80101234);
  EXPECT_EQ(word(kIrqCallback), 0x80101234u);
  EXPECT_EQ(word(kIntrCallbacks + 4 * 9), 0x80101234u);
  set(kIntrCallbacks + 4 * 9, 0);
  call(kSpuSetIrqCallback, 0x80101234);  // unchanged: the slot is not written
  EXPECT_EQ(word(kIntrCallbacks + 4 * 9), 0u);

  set(kTransferCallback, 0x80105678);
  // The setter hands back the callback it replaces, which lets a caller restore it later.
  EXPECT_EQ(call(kSpuSetTransferCallback, 0x80109ABC), 0x80105678u);
  EXPECT_EQ(word(kTransferCallback), 0x80109ABCu);

  // The clock is clamped to 0 to 63 and placed in bits 8 to 13, and the other control bits stay.
  // From 0xC081, clock 62 adds 0x3E00 to give 0xFE81, 0x40 is held at 63, and -7 acts as 0.
  const std::pair<std::int32_t, u16> clocks[] = {{0x40, 0xFF81}, {62, 0xFE81}, {63, 0xFF81},
                                                 {1, 0xC181},    {0, 0xC081},  {-7, 0xC081}};
  for (auto [clock, expected] : clocks) {
    set_reg(kControl, 0xC081);
    call(kSpuSetNoiseClock, static_cast<u32>(clock));
    EXPECT_EQ(reg(kControl), expected) << clock;
  }
  EXPECT_TRUE(imports.calls().empty());
}

TEST_F(Sound, ReverbTypesOutOfRangeChangeNothing) {
  set(kReverbType, 4);
  // Types run from 0 to 9, and bit 0x100 asks for clearing. 0x10A is therefore type 10 with
  // clearing, and must be refused before a transfer starts or a register changes.
  for (u32 argument : {10u, 0x10Au, 0xFFFFFFFFu}) {
    call(kSpuSetReverbType, argument);
    EXPECT_EQ(word(kReverbType), 4u);
    EXPECT_EQ(reg(0x1C0), 0u);
  }
  EXPECT_TRUE(imports.calls().empty());
}

TEST_F(Sound, AReverbTypeWithClearingZerosItsWorkAreaChunkByChunk) {
  open_transfer_event();
  set(kTransferCallback, 0x80101111);
  set(kTransferFlag, 1);
  set_reg(kControl, 0x0080);  // reverb on
  set_reg(0x184, 0x1234);
  std::vector<std::pair<u32, u32>> during;
  // Records the callback and flag as they stand while a transfer runs. The call has to set both
  // aside, or the caller's callback could be run for these internal transfers.
  imports.on("spu_transfer", [&](const auto&, auto& memory) {
    during.emplace_back(memory.read_u32(kTransferCallback).value(),
                        memory.read_u32(kTransferFlag).value());
    return ImportResult::done();
  });
  // Type 3 with the clearing bit. The type has a work area from unit 0xF300, which is byte
  // 0x79800.
  call(kSpuSetReverbType, 0x103);

  EXPECT_EQ(word(kReverbType), 3u);
  EXPECT_EQ(word(kReverbWorkStart), 0xF300u);
  EXPECT_EQ(reg(0x1A2), 0xF300u);
  EXPECT_EQ(reg(0x184), 0u);
  EXPECT_EQ(half(kDepthLeft), 0u);
  for (u32 i = 0; i < 32; ++i) EXPECT_EQ(reg(0x1C0 + 2 * i), 0x300 + i);
  // 0xF300 units to the end of sound memory: 26 KiB in 26 chunks, each waited for.
  std::vector<std::vector<u32>> transfers;
  for (const auto& c : imports.calls()) {
    if (c.name == "spu_transfer") transfers.push_back(c.args);
  }
  // From 0x79800 to the end at 0x80000 is 0x6800 bytes, or 26 times 1024. The last chunk starts at
  // 0x7FC00, which is unit 0xFF80, the value left in the address register at the end of the test.
  ASSERT_EQ(transfers.size(), 26u);
  EXPECT_EQ(transfers.front(), (std::vector<u32>{0x79800, kZeros, 1024, 0}));
  EXPECT_EQ(transfers.back(), (std::vector<u32>{0x7FC00, kZeros, 1024, 0}));
  EXPECT_EQ(imports.count("yield"), 26u);
  // One wait per chunk: each transfer needs a single yield before its event is ready. A higher
  // count would mean that a wait went round again.
  EXPECT_EQ(word(kWaitCount), 26u);
  EXPECT_EQ(during.front(), (std::pair<u32, u32>{0, 0}));
  // The caller's callback and flag are back after the last chunk, although both read 0 during the
  // first.
  EXPECT_EQ(word(kTransferCallback), 0x80101111u);
  EXPECT_EQ(word(kTransferFlag), 1u);
  EXPECT_EQ(reg(kControl), 0x00A0u);  // write mode; reverb on again after the last sync
  EXPECT_EQ(reg(0x1A6), 0xFF80u);
}

TEST_F(Sound, TypeZeroClearsTheLastSixteenUnitsAndTheDelayTypesSetTheirState) {
  open_transfer_event();
  call(kSpuSetReverbType, 0x100);
  ASSERT_EQ(imports.count("spu_transfer"), 1u);
  for (const auto& c : imports.calls()) {
    if (c.name == "spu_transfer") {
      // Sixteen units of eight bytes are 128 bytes, and 0x80000 - 128 is 0x7FF80. The start in the
      // table, 0xF000, would have meant clearing 32 KiB.
      EXPECT_EQ(c.args, (std::vector<u32>{0x7FF80, kZeros, 128, 0}));
    }
  }
  EXPECT_EQ(imports.count("spu_sync"), 2u);  // reverb was off: no sync around it

  // Type 7 starts with delay and feedback at 127 and type 8 with a delay of 127 alone. Type 2
  // comes last so that the values left by type 8 must be reset to 0.
  const std::tuple<u32, u32, u32> states[] = {{7, 127, 127}, {8, 127, 0}, {2, 0, 0}};
  for (auto [type, delay, feedback] : states) {
    call(kSpuSetReverbType, type);
    EXPECT_EQ(word(kDelay), delay);
    EXPECT_EQ(word(kFeedback), feedback);
  }
}

TEST_F(Sound, AnAllocatedBlockInTheWorkAreaLeavesTheTypeAlone) {
  set(kAllocatorTable, 0x80005000);
  // Pairs of address and size. The first block is allocated but far below the work area, the
  // second is free, marked by the top bit of its address, and 0x40000000 ends the list. Type 3's
  // area from 0x79800 lies inside the free block, so the type is accepted.
  const u32 table[] = {0x1000, 0x100, 0x80079000, 0x1000, 0x40000000, 0};
  for (u32 i = 0; i < 6; ++i) set(0x80005000 + 4 * i, table[i]);
  call(kSpuSetReverbType, 3);  // the free block at 0x79000 does not count
  EXPECT_EQ(word(kReverbType), 3u);

  set(0x80005008, 0x79F00);  // allocated, reaching into type 4's area at 0x7A000
  set(0x8000500C, 0x200);
  // The allocated block now runs from 0x79F00 to 0x7A100 and overlaps type 4's area by 0x100
  // bytes. The call must leave both the type and the preset registers as type 3 set them.
  call(kSpuSetReverbType, 4);
  EXPECT_EQ(word(kReverbType), 3u);
  EXPECT_EQ(reg(0x1C0), 0x300u);
}

TEST_F(Sound, DepthDelayAndFeedbackRegisters) {
  // The right depth travels as 0xFFFFFFFE and is narrowed to -2, so register and state cell both
  // hold 0xFFFE.
  call(kSpuSetReverbDepth, 0x1234, static_cast<u32>(-2));
  EXPECT_EQ(reg(0x184), 0x1234u);
  EXPECT_EQ(reg(0x186), 0xFFFEu);
  EXPECT_EQ(half(kDepthLeft), 0x1234u);
  EXPECT_EQ(half(kDepthLeft + 2), 0xFFFEu);

  set(kReverbType, 3);
  // Type 3 is not one of the delay types. Both calls leave the registers alone, and the delay
  // state reads 0 instead of the 127 passed in.
  call(kSpuSetReverbDelay, 127);
  call(kSpuSetReverbFeedback, 127);
  EXPECT_EQ(reg(0x1C0 + 2 * 10), 0u);
  EXPECT_EQ(reg(0x1CE), 0u);
  EXPECT_EQ(word(kDelay), 0u);

  set(kReverbType, 7);
  call(kSpuSetReverbDelay, 127);
  // Preset item i of type 7, as SetUp stored it.
  auto p = [](u32 i) { return 0x700 + i; };
  // A delay of 127 is full scale: 8192 for this register and 4096 for the others checked here. The
  // first two subtract a preset item and the rest add one, so this register holds 8192 - 0x700 =
  // 6400. The item is not always the register's own: register 12 uses item 13.
  EXPECT_EQ(reg(0x1C0 + 2 * 10), static_cast<u16>(8192 - p(0)));
  EXPECT_EQ(reg(0x1C0 + 2 * 11), static_cast<u16>(4096 - p(1)));
  EXPECT_EQ(reg(0x1C0 + 2 * 12), static_cast<u16>(4096 + p(13)));
  EXPECT_EQ(reg(0x1C0 + 2 * 16), static_cast<u16>(4096 + p(17)));
  EXPECT_EQ(reg(0x1C0 + 2 * 26), static_cast<u16>(4096 + p(28)));
  EXPECT_EQ(reg(0x1C0 + 2 * 27), static_cast<u16>(4096 + p(29)));
  EXPECT_EQ(word(kDelay), 127u);
  set(kReverbType, 8);
  call(kSpuSetReverbDelay, 50);
  // The division truncates: 50 * 4096 / 127 is 1612, and 1612 - 0x801 is -437, stored as 0xFE4B.
  // Rounding first or dividing later would miss the expected value by one.
  EXPECT_EQ(reg(0x1C0 + 2 * 11), static_cast<u16>(50 * 0x1000 / 127 - 0x801));
  call(kSpuSetReverbFeedback, 100);
  // 100 * 0x8100 / 127 truncates to 26003, or 0x6593. The feedback goes to 0x1CE, which is
  // register 7 of the preset block.
  EXPECT_EQ(reg(0x1CE), static_cast<u16>(100 * 0x8100 / 127));
  EXPECT_EQ(word(kFeedback), 100u);
  EXPECT_TRUE(imports.calls().empty());
}

TEST_F(Sound, DecodedDataIsReadFromTheChosenHalf) {
  struct Case {
    std::int32_t which;
    std::vector<u32> transfer;
    u16 transfer_address;
  };
  // Selector 5 reads the first 2048 bytes and 6 the second 2048, placed 2048 bytes further on in
  // the destination too. Selector 0 reads both halves in one transfer of 4096. The address
  // register counts units of eight bytes, so byte 2048 becomes 256.
  const Case cases[] = {{5, {0, 0x80010000, 2048, 1}, 0},
                        {6, {2048, 0x80010800, 2048, 1}, 256},
                        {0, {0, 0x80010000, 4096, 1}, 0}};
  for (const Case& c : cases) {
    imports.clear();
    set_reg(kControl, 0x0001);
    set_reg(0x1AE, 0x0800);
    call(kSpuReadDecoded, 0x80010000, static_cast<u32>(c.which));
    // Two syncs precede the transfer and one follows it, so the mode and address have reached the
    // device before data moves. The transfer is therefore call 2 in the list.
    EXPECT_EQ(import_names(),
              (std::vector<std::string>{"spu_sync", "spu_sync", "spu_transfer", "spu_sync"}));
    EXPECT_EQ(imports.calls()[2].args, c.transfer);
    EXPECT_EQ(reg(0x1A6), c.transfer_address);
    // Bits 0x30 select reading from sound memory; bit 0x0001, set beforehand, must survive.
    EXPECT_EQ(reg(kControl), 0x0031u);
    EXPECT_EQ(word(kDirection), 1u);
  }
  // The result comes from bit 0x0800 of the register at 0x1AE and not from the selector. With that
  // bit set it is 1; 0xF7FF has the other fifteen bits set and gives 0.
  EXPECT_EQ(call(kSpuReadDecoded, 0x80010000, 5), 1u);
  set_reg(0x1AE, 0xF7FF);
  EXPECT_EQ(call(kSpuReadDecoded, 0x80010000, 5), 0u);
}

// ---- The movie decoder ----

// Waits yield and go on at once, unless a test scripts otherwise.
class MovieDecoder : public Gamelib {
 protected:
  void SetUp() override {
    Gamelib::SetUp();
    imports.answer("yield", 0);
  }
};

TEST_F(MovieDecoder, AnInputSyncWithNothingPendingOnlyAsksTheStatus) {
  call(kMdecInSync);
  EXPECT_EQ(import_names(), std::vector<std::string>{"mdec_status"});
}

TEST_F(MovieDecoder, OutputWaitsYieldingUntilEarlierOutputIsDone) {
  // Two busy answers cost two yields. The new output must not start until the third query reports
  // the earlier one done, so mdec_out comes last in the list.
  answer_in_turn("mdec_out_busy", {1, 1, 0});
  call(kDecDctOut, 0x80020000, 0x1000);
  EXPECT_EQ(import_names(), (std::vector<std::string>{"mdec_out_busy", "yield", "mdec_out_busy",
                                                      "yield", "mdec_out_busy", "mdec_out"}));
  EXPECT_EQ(imports.calls().back().args, (std::vector<u32>{0x80020000, 0x1000}));
  EXPECT_EQ(imports.calls()[1].args, std::vector<u32>{3});
  EXPECT_EQ(word(kWaitCount), 2u);
}

TEST_F(MovieDecoder, TheOutputCallbackIsTransferChannelOnes) {
  call(kDecDctOutCallback, 0x80101000);
  // Slot 1 of the transfer callbacks, one word each. Passing 0 below empties the slot again.
  EXPECT_EQ(word(kDmaCallbacks + 4), 0x80101000u);
  call(kDecDctOutCallback, 0);
  EXPECT_EQ(word(kDmaCallbacks + 4), 0u);
}

TEST_F(MovieDecoder, ResetSendsTheTwoTableBlocksAndClearsCallbacksOnlyOnce) {
  const u32 kResetFlag = game_globals::gpu_callbacks_reset;
  set(kIntrCallbacks + 4 * 10, 0x80101000);
  set(kDmaCallbacks + 4 * 6, 0x80101004);
  set(kVsyncCallback, 0x80101008);
  set(kVblankCount, 99);
  set(game_globals::gpu_vsync_base_count, 5);
  // 0x20000000 is the busy answer. The first table block waits through one yield, and the final 0
  // repeats, so the wait before the second block passes at its first query.
  answer_in_turn("mdec_status", {0x20000000, 0});
  call(kDecDctReset);
  EXPECT_EQ(import_names(), (std::vector<std::string>{
                                "mdec_control", "mdec_stop_dma", "mdec_control", "mdec_status",
                                "yield", "mdec_status", "mdec_in", "mdec_status", "mdec_in"}));
  EXPECT_EQ(imports.calls()[0].args, std::vector<u32>{0x80000000});
  EXPECT_EQ(imports.calls()[2].args, std::vector<u32>{0x60000000});
  EXPECT_EQ(imports.calls()[6].args, (std::vector<u32>{game_globals::system_table_block0, 32}));
  EXPECT_EQ(imports.calls()[8].args, (std::vector<u32>{game_globals::system_table_block1, 32}));
  for (u32 cell : {kIntrCallbacks + 40, kDmaCallbacks + 24, kVsyncCallback, kVblankCount,
                   game_globals::gpu_vsync_base_count}) {
    EXPECT_EQ(word(cell), 0u) << std::hex << cell;
  }
  // The flag records that the callbacks have been cleared. It keeps a later decoder reset from
  // wiping handlers installed in the meantime, which the second call checks with the vertical
  // blank callback.
  EXPECT_EQ(half(kResetFlag), 1u);

  set(kVsyncCallback, 0x80101008);
  call(kDecDctReset);
  EXPECT_EQ(word(kVsyncCallback), 0x80101008u);
}

TEST_F(MovieDecoder, ADecoderThatNeverTakesItsInputIsResetAfterTheLastPass) {
  CountingImports counting;
  counting.busy = "mdec_status";
  counting.busy_answer = 0x20000000;
  module.set_handler(&counting);
  call(kMdecInSync);
  // The wait allows 2 to the 20th passes, each with a yield, and one query more than that, because
  // the status is asked before the first pass. Counters hold the more than two million calls.
  EXPECT_EQ(counting.yields, 1048576u);
  EXPECT_EQ(counting.busy_queries, 1048577u);
  // The same three calls that open a decoder reset, but without the table blocks that DecDCTReset
  // sends afterwards.
  EXPECT_EQ(counting.others,
            (std::vector<std::string>{"mdec_control", "mdec_stop_dma", "mdec_control"}));
  EXPECT_EQ(word(kWaitCount), 1048576u);
}

// ---- Memory cards ----

class Card : public Gamelib {
 protected:
  void SetUp() override {
    Gamelib::SetUp();
    imports.answer("yield", 0);
    set_text(kName, "bu10:");
    set_text(kOtherName, "bu00:SAVE");
  }
};

TEST_F(Card, StartUpCallsRunInsideACriticalSectionAndLeaveItOpen) {
  std::vector<u32> critical_during;
  for (const char* name : {"card_init", "card_start"}) {
    imports.on(name, [&](const auto&, auto& memory) {
      // The cell is a single byte read here as part of a word, so the mask drops its neighbours.
      critical_during.push_back(memory.read_u32(kCritical).value() & 0xFF);
      return ImportResult::done();
    });
  }
  // Set before the call so that a 0 afterwards proves that the routine cleared it. The handlers,
  // which see 1, show that this happens after the import and not before it.
  set_byte(kCritical, 1);
  call(kInitCard);
  EXPECT_EQ(byte(kCritical), 0u);
  set_byte(kCritical, 1);
  call(kStartCard);
  EXPECT_EQ(byte(kCritical), 0u);
  EXPECT_EQ(critical_during, (std::vector<u32>{1, 1}));
  EXPECT_EQ(import_names(), (std::vector<std::string>{"card_init", "card_start"}));
  EXPECT_EQ(imports.calls()[0].args, std::vector<u32>{1});
}

TEST_F(Card, NamesWithoutTheCardPrefixReachNoDevice) {
  // The prefix is compared with its case, so "Bu00:" and "bU00:" fail, as do a name of one letter
  // and an empty one. Open reports failure as 0xFFFFFFFF, while format and rename report 0.
  for (const char* bad : {"cdrom:", "Bu00:", "bU00:", "b", ""}) {
    set_text(kName, bad);
    EXPECT_EQ(call(kFormat, kName), 0u) << bad;
    EXPECT_EQ(call(kOpen, kName, 3), 0xFFFFFFFFu) << bad;
    EXPECT_EQ(call(kRename, kName, kOtherName), 0u) << bad;
    // The first name is valid here, so this refusal comes from checking the second name as well.
    EXPECT_EQ(call(kRename, kOtherName, kName), 0u) << bad;
    call(kDelete, kName);
  }
  EXPECT_TRUE(imports.calls().empty());
}

// One card call: the entry and its arguments, the import it makes with its arguments, the
// device's answer.
struct CardCall {
  // The module entry to call; the next three fields are passed to it as they stand.
  Entry entry;
  u32 a;
  u32 b;
  u32 c;
  const char* import;
  std::vector<u32> args;
  u32 answer;
  bool returns = true;  // close and delete drop the device's result
};

TEST_F(Card, EachFileCallReturnsTheDevicesResultOnceItIsNoLongerBusy) {
  const CardCall cases[] = {
      {kFormat, kName, 0, 0, "card_format", {kName}, 1, true},
      {kOpen, kOtherName, 0x00020200, 0, "card_open", {kOtherName, 0x00020200}, 4, true},
      {kRead, 4, 0x80010000, 256, "card_read", {4, 0x80010000, 256}, 256, true},
      {kWrite, 4, 0x80010000, 512, "card_write", {4, 0x80010000, 512}, 512, true},
      {kWrite, 4, 0x80010000, 512, "card_write", {4, 0x80010000, 512}, 0xFFFFFFFF, true},
      {kRename, kOtherName, kName, 0, "card_rename", {kOtherName, kName}, 1, true},
      {kClose, 4, 0, 0, "card_close", {4}, 0x7E57, false},
      {kDelete, kOtherName, 0, 0, "card_delete", {kOtherName}, 0x7E57, false},
  };
  for (const CardCall& c : cases) {
    imports.clear();
    set(kWaitCount, 0);
    imports.answer(c.import, c.answer);
    // The import itself comes first and the device is asked afterwards. Three busy answers give
    // three yields and four queries, and each case installs a fresh list, so the sequence starts
    // again.
    answer_in_turn("card_busy", {1, 1, 1, 0});
    const u32 result = call(c.entry, c.a, c.b, c.c);
    // The device's answer passes through untouched, including 0xFFFFFFFF from a failed write. For
    // close and delete the answer 0x7E57 must not show through, and the entry gives 0.
    EXPECT_EQ(result, c.returns ? c.answer : 0u) << c.import;
    EXPECT_EQ(import_names(),
              (std::vector<std::string>{c.import, "card_busy", "yield", "card_busy", "yield",
                                        "card_busy", "yield", "card_busy"}))
        << c.import;
    EXPECT_EQ(imports.calls()[0].args, c.args) << c.import;
    EXPECT_EQ(imports.calls()[2].args, std::vector<u32>{3});
    EXPECT_EQ(word(kWaitCount), 3u);
  }
}

// The card check and the directory search answer at once: one import each, its value
// returned, no wait on the device.
TEST_F(Card, TheCheckAndTheSearchAskTheDeviceOnceAndReturnItsAnswer) {
  const CardCall cases[] = {
      {kCardInfo, 0x10, 0, 0, "card_info", {0x10}, 1},
      {kCardInfo, 0x00, 0, 0, "card_info", {0x00}, 0},
      {kFirstFile, kName, 0x80010000, 0, "card_firstfile", {kName, 0x80010000}, 1},
      {kNextFile, 0x80010000, 0, 0, "card_nextfile", {0x80010000}, 0},
      {kNextFile, 0x80010040, 0, 0, "card_nextfile", {0x80010040}, 1},
  };
  for (const CardCall& c : cases) {
    imports.clear();
    imports.answer(c.import, c.answer);
    // A busy script is ready although it should stay unused: if one of these calls did wait,
    // card_busy and yield would appear in the list of imports.
    answer_in_turn("card_busy", {1, 0});
    EXPECT_EQ(call(c.entry, c.a, c.b), c.answer) << c.import;
    EXPECT_EQ(import_names(), std::vector<std::string>{c.import}) << c.import;
    EXPECT_EQ(imports.calls()[0].args, c.args) << c.import;
  }
}

TEST_F(Card, ADeviceAlreadyIdleIsAskedOnce) {
  call(kClose, 3);
  EXPECT_EQ(import_names(), (std::vector<std::string>{"card_close", "card_busy"}));
}

TEST_F(Card, OutsideInterruptsTheWaitSuspendsAndResumesWhereItWas) {
  answer_in_turn("card_write", {512});
  answer_in_turn("card_busy", {1, 0});
  // Suspending here unwinds the call in the middle of its wait, after the card has already been
  // asked to write.
  imports.on("yield", [](const auto&, auto&) { return ImportResult::suspend(); });
  call_until_suspended(kWrite, 4, 0x80010000, 512);
  EXPECT_EQ(import_names(), (std::vector<std::string>{"card_write", "card_busy", "yield"}));
  // The resumed call returns the 512 obtained before the suspension. The list gains one card_busy
  // and no second card_write: the entry goes on inside its wait instead of running from the top,
  // which would write the data twice.
  EXPECT_EQ(resume(kWrite), 512u);
  EXPECT_EQ(import_names(),
            (std::vector<std::string>{"card_write", "card_busy", "yield", "card_busy"}));
}

TEST_F(Card, InsideAnInterruptOneEventResetsTheStallCount) {
  set(kInInterrupt, 1);
  set(kStuckPolls, 0xFFFFF);
  answer_in_turn("card_busy", {1, 0});
  // A nonzero answer means that the poll delivered something. It clears the stall count, which
  // stood at 0xFFFFF, one below the limit of 0x100000. Inside an interrupt the wait polls and does
  // not yield.
  imports.answer("poll_now", 1);
  call(kClose, 3);
  EXPECT_EQ(word(kStuckPolls), 0u);
  EXPECT_EQ(imports.count("yield"), 0u);
  EXPECT_EQ(imports.count("bad_call"), 0u);

  // One short of the limit, a poll that runs nothing reports the stall at once.
  imports.clear();
  set(kStuckPolls, 0xFFFFF);
  answer_in_turn("card_busy", {1});
  imports.answer("poll_now", 0);
  // The call is expected to fail: the count reaches the limit with this one poll, and bad_call is
  // the last import made.
  EXPECT_FALSE(qel_testkit::call_test(module, kClose, 3));
  EXPECT_EQ(imports.calls().back().args, (std::vector<u32>{0xFFFFFFFF, 3}));
}

TEST_F(Card, InsideAnInterruptABusyDeviceIsReportedAfterExactlyAMillionPolls) {
  CountingImports counting;
  counting.busy = "card_busy";
  module.set_handler(&counting);
  set(kInInterrupt, 1);
  // Starting from a count of zero, each poll answers 0 and nothing resets it, so the stall is
  // reported after 1048576 polls. The handler traps on bad_call, which is why the call has no
  // result. card_format was sent once, before the wait.
  EXPECT_FALSE(qel_testkit::call_test(module, kFormat, kName));
  EXPECT_EQ(counting.polls, 1048576u);
  EXPECT_EQ(counting.yields, 0u);
  EXPECT_EQ(counting.bad_call, (std::vector<u32>{0xFFFFFFFF, 3}));
  EXPECT_EQ(counting.others, std::vector<std::string>{"card_format"});
  EXPECT_EQ(word(kWaitCount), 1048576u);
}

}  // namespace
}  // namespace gamelib_sdk_test
}  // namespace gamelib_test
