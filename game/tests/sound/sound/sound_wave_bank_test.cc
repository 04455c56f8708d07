// Wave banks: where the samples go, the header copy in the pool, the list in load order, the
// lookup by id, release, and the paths without room.
#include "qel_testkit/sound/wave_bank.h"
#include "sound_fixture.h"

namespace sound_test {
namespace sound_wave_bank_test {
namespace {

using qel_testkit::sound::WaveBank;
using qel_testkit::sound::WaveBankFile;
using qel_testkit::sound::write_wave_bank;

constexpr u32 kFiles = 0x80100000;  // one file every 64 KiB
constexpr u32 kFileStride = 0x10000;

// The queue is started before the logs are cleared, so the imports and errors a test counts come
// from its own calls. Each bank is placed as a file in RAM first and then loaded from that
// address.
class WaveBanks : public SoundModule {
 protected:
  void SetUp() override {
    SoundModule::SetUp();
    open_tick_event();
    call(kStartQueue);
    imports.clear();
    clear_logs();
  }

  // The bank written as file n; its memory address.
  u32 place(u32 n, const WaveBank& bank) {
    // The vector only grows. Growing can move its elements, so a reference to files[n] must not be
    // used after a later place with a higher number.
    files.resize(std::max<std::size_t>(files.size(), n + 1));
    files[n] = write_wave_bank(bank);
    const u32 address = kFiles + kFileStride * n;
    // A file longer than the stride of 0x10000 runs on into the next slots, so such a bank has to
    // be the last one placed.
    EXPECT_TRUE(module.memory().write(address, files[n].bytes));
    return address;
  }
  u32 load(u32 file) { return call(kLoadWaveBank, file); }
  u32 find(u32 id) { return call(kFindWaveBank, id); }
  void release(u32 copy) { call(kReleaseWaveBank, copy); }
  u32 spu_address(u32 copy) { return word(copy + 40); }

  // Follows the link at 44 of each header copy until it is 0. The limit of 16 ends the walk if the
  // links form a loop.
  std::vector<u32> listed() {
    std::vector<u32> out;
    for (u32 c = word(kWaveBankList); c != 0 && out.size() < 16; c = word(c + 44)) out.push_back(c);
    return out;
  }
  // The size of the taken block of sound memory at an address, 0 when none starts there.
  u32 taken(u32 address) {
    // Map entries are 16 bytes, with the state in the first byte, the address at 4 and the size at
    // 8. Entry 0 is passed over.
    for (u32 i = 1; i < 12; ++i) {
      const u32 e = kMap + 16 * i;
      if (byte(e) == 0x80 && word(e + 4) == address) return word(e + 8);
    }
    return 0;
  }
  // Walks the block links at 12 and returns the address after each 16-byte block header, which is
  // the form load returns, so the two can be compared directly.
  std::vector<u32> pool_blocks() {
    std::vector<u32> out;
    for (u32 b = word(kPoolHead + 12); b != 0 && out.size() < 64; b = word(b + 12)) {
      out.push_back(b + 16);
    }
    return out;
  }
  // Counts transfers sent to the host since the last clear; one still waiting in the queue doesn't
  // count.
  u32 uploads() { return imports.count("spu_transfer"); }

  std::vector<WaveBankFile> files;
};

TEST_F(WaveBanks, ABankLandsInTheLowestGapAndItsHeaderCopyIsListed) {
  const u32 file = place(0, {.key = 7,
                             .gap = 40,
                             .instruments = {qel_testkit::sound::sine_instrument(),
                                             qel_testkit::sound::square_instrument(),
                                             qel_testkit::sound::noise_instrument()}});
  const WaveBankFile& f = files[0];
  const u32 copy = load(file);
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(errors(), std::vector<u32>{});
  EXPECT_EQ(listed(), (std::vector<u32>{copy}));
  EXPECT_EQ(spu_address(copy), 0x1010u);
  EXPECT_EQ(taken(0x1010), f.size);
  // The upload of the samples from the file, started at once.
  ASSERT_EQ(imports.calls().back().name, "spu_transfer");
  // The source is the file itself and not the header copy, so the file's samples have to stay in
  // memory until the transfer is over.
  EXPECT_EQ(imports.calls().back().args, (std::vector<u32>{0x1010, file + f.offset, f.size, 0}));
  // The copy is the header as the file holds it, with the placed address, in a pool block of
  // exactly header_size bytes at the pool's high end.
  std::vector<u8> want(f.bytes.begin(), f.bytes.begin() + f.header_size);
  // The placed address 0x1010 is stored low byte first at 40. The other header bytes, the link at
  // 44 included, must equal the file's.
  want[40] = 0x10;
  want[41] = 0x10;
  EXPECT_EQ(bytes(copy, f.header_size), want);
  // The word at 8 of a block header is the block's end address, here exactly header_size past the
  // copy.
  EXPECT_EQ(word(copy - 16 + 8), copy + f.header_size);
  EXPECT_EQ(copy + f.header_size, kPoolEnd);
  // The file's filler after the header stays behind.
  EXPECT_EQ(bytes(kPoolEnd, 4), std::vector<u8>(4, 0));
  EXPECT_TRUE(tick_enabled());
}

TEST_F(WaveBanks, BanksWithTheSameIdAreFoundInLoadOrder) {
  const u32 a = load(place(0, {.key = 5, .sample_bytes = 0x2000}));
  const u32 b = load(place(1, {.key = 5, .sample_bytes = 0x2000}));
  const u32 c = load(place(2, {.key = 9, .sample_bytes = 0x2000}));
  EXPECT_EQ(listed(), (std::vector<u32>{a, b, c}));
  // The second bank follows the first without a gap: 0x1010 + 0x2000 = 0x3010.
  EXPECT_EQ(spu_address(b), 0x3010u);
  EXPECT_EQ(find(5), a);
  EXPECT_EQ(find(9), c);
  EXPECT_EQ(find(6), 0u);
  // The low half of 0x10005 is 5, so a lookup that cut the id to 16 bits would return the first
  // bank.
  EXPECT_EQ(find(0x10005), 0u);  // only ids of 16 bits match
  release(a);
  EXPECT_EQ(find(5), b);
  EXPECT_EQ(errors(), std::vector<u32>{});
}

TEST_F(WaveBanks, ReleasingTheMiddleBankKeepsTheOthersInOrderAndFreesItsMemory) {
  const u32 a = load(place(0, {.key = 1, .sample_bytes = 0x1000}));
  const u32 b = load(place(1, {.key = 2, .sample_bytes = 0x1000}));
  const u32 c = load(place(2, {.key = 3, .sample_bytes = 0x1000}));
  // The middle bank has a neighbour on both sides, so the release must join a's link to c. Its
  // samples lay at 0x1010 + 0x1000 = 0x2010.
  release(b);
  EXPECT_EQ(listed(), (std::vector<u32>{a, c}));
  EXPECT_EQ(taken(0x2010), 0u);
  EXPECT_EQ(taken(0x1010), 0x1000u);
  EXPECT_EQ(taken(0x3010), 0x1000u);
  const auto blocks = pool_blocks();
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), b), 0);
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), c), 1);
  EXPECT_EQ(errors(), std::vector<u32>{});
  EXPECT_TRUE(tick_enabled());
}

TEST_F(WaveBanks, ABankLoadedAgainReturnsToItsAddress) {
  const u32 file = place(0, {.key = 1, .sample_bytes = 0x2000});
  const u32 first = load(file);
  // The second bank occupies the memory right after the first, so the gap left by the release is
  // exactly 0x2000 bytes and the reload must fit it fully.
  load(place(1, {.key = 2, .sample_bytes = 0x2000}));
  release(first);
  const u32 again = load(file);
  EXPECT_EQ(spu_address(again), 0x1010u);
  EXPECT_EQ(errors(), std::vector<u32>{});
}

struct NoRoomCase {
  const char* name;
  std::int32_t fixed;  // 0 for first fit
  u32 bytes;
};

// One bank of 0x1000 bytes at 0x20000 is in place first. The list, the queue's write index and the
// map are then compared with their state before the failed load.
class WaveBanksNoRoom : public WaveBanks, public ::testing::WithParamInterface<NoRoomCase> {};

TEST_P(WaveBanksNoRoom, NoSoundMemoryQueuesAndListsNothing) {
  const u32 listed_bank = load(place(0, {.key = 1, .address = 0x20000, .sample_bytes = 0x1000}));
  // Drops the first bank's own transfer, so that the count of 0 below speaks for the failed load
  // alone.
  imports.clear();
  const u16 write = half(kWriteIndex);
  const auto map = bytes(kMap, kMapBytes);
  EXPECT_EQ(
      load(place(1, {.key = 2, .address = GetParam().fixed, .sample_bytes = GetParam().bytes})),
      0u);
  EXPECT_EQ(errors(), (std::vector<u32>{31}));
  EXPECT_EQ(listed(), (std::vector<u32>{listed_bank}));
  EXPECT_EQ(half(kWriteIndex), write);
  EXPECT_EQ(uploads(), 0u);
  EXPECT_EQ(bytes(kMap, kMapBytes), map);
}

// The second case ends at 0x1FFC0 + 0x80 = 0x20040 and so reaches 0x40 bytes into the listed bank.
// In the third, the listed bank splits the 0x80000 bytes of sound memory, and neither side has
// 0x70000 left.
INSTANTIATE_TEST_SUITE_P(Cases, WaveBanksNoRoom,
                         ::testing::Values(NoRoomCase{"FixedPlaceTaken", 0x20000, 0x40},
                                           NoRoomCase{"FixedPlaceOverlapping", 0x1FFC0, 0x80},
                                           NoRoomCase{"NoGapLargeEnough", 0, 0x70000}),
                         [](const auto& info) { return std::string(info.param.name); });

// The failed load has already sent its samples when the copy finds no room. The next bank gets the
// same sound address, so its upload must land after the old one or the wrong samples would remain.
TEST_F(WaveBanks, NoRoomForTheCopyFreesTheSoundMemoryAndTheNextBankEndsWithItsOwnBytes) {
  // A small sound memory of the host's: each upload lands when it is sent.
  std::vector<u8> sound(0x80000, 0);
  imports.on("spu_transfer",
             [&sound](const qel_core::module::ImportCall& c, qel_core::memory::GameMemory& memory) {
               std::vector<u8> data(c.arg(2));
               EXPECT_TRUE(memory.read(c.arg(1), data));
               std::copy(data.begin(), data.end(), sound.begin() + c.arg(0));
               return qel_core::module::ImportResult::done();
             });
  // Fill the pool to 64 bytes short of its end: no header copy fits.
  const u32 filler_data = ((word(kRingCell) + 160 + 15) & ~15u) + 16;
  const u32 filler = call(kAllocLow, kPoolEnd - filler_data - 64);
  // If the filler began elsewhere, the space left behind it would not be 64 bytes.
  ASSERT_EQ(filler, filler_data);

  WaveBank noise{
      .key = 1, .sample_bytes = 0x100, .instruments = {qel_testkit::sound::noise_instrument()}};
  WaveBank sine{
      .key = 2, .sample_bytes = 0x100, .instruments = {qel_testkit::sound::sine_instrument()}};
  const u32 first = place(0, noise);
  const u32 second = place(1, sine);
  // With equal sizes both banks cover the same range of sound memory, and only their contents tell
  // them apart.
  ASSERT_EQ(files[0].size, files[1].size);
  EXPECT_EQ(load(first), 0u);
  EXPECT_EQ(errors(), (std::vector<u32>{30}));
  EXPECT_EQ(taken(0x1010), 0u);
  EXPECT_EQ(listed(), std::vector<u32>{});
  // Giving the sound memory back doesn't recall a transfer already sent.
  EXPECT_EQ(uploads(), 1u);  // the first upload still runs

  call(kFree, filler);
  const u32 copy = load(second);
  EXPECT_EQ(spu_address(copy), 0x1010u);
  EXPECT_EQ(uploads(), 1u);  // waits behind the first
  // The first completion belongs to the failed bank's upload and the second to the new bank's.
  call(kTransferDone);
  call(kTransferDone);
  EXPECT_EQ(uploads(), 2u);
  const auto& samples = files[1].bytes;
  EXPECT_TRUE(std::equal(samples.begin() + files[1].offset, samples.end(), sound.begin() + 0x1010));
}

TEST_F(WaveBanks, AHeaderSizeBelowTheHeadStillGetsRoomForTheAddressAndTheLink) {
  const u32 file = place(0, {.key = 3, .sample_bytes = 0x800});
  set(file + 16, 20);
  set(kPoolEnd + 8, 0x5EA1ED00);
  set(kPoolEnd + 12, 0x5EA1ED01);
  const u32 copy = load(file);
  ASSERT_NE(copy, 0u);
  // The address at 40 and the link at 44 need 48 bytes, so the block is that long although the
  // header claims 20.
  EXPECT_EQ(word(copy - 16 + 8), copy + 48);
  EXPECT_EQ(bytes(copy, 20), bytes(file, 20));
  // The part of the copy between the claimed 20 bytes and the address word is cleared, not taken
  // from the file.
  EXPECT_EQ(bytes(copy + 20, 20), std::vector<u8>(20, 0));
  EXPECT_EQ(spu_address(copy), 0x1010u);
  EXPECT_EQ(word(copy + 44), 0u);
  // In a block of 32 bytes at the pool's end, the writes at 40 and 44 would land on these two
  // words past the pool.
  EXPECT_EQ(word(kPoolEnd + 8), 0x5EA1ED00u);
  EXPECT_EQ(word(kPoolEnd + 12), 0x5EA1ED01u);
}

TEST_F(WaveBanks, ReleasingACopyThatIsNotListedFreesNothing) {
  const u32 copy = load(place(0, {.key = 1, .sample_bytes = 0x1000}));
  const auto map = bytes(kMap, kMapBytes);
  const auto blocks = pool_blocks();
  // Lies inside the copy's block but isn't an entry of the list, so the release stops with error
  // 17 before it frees anything.
  release(copy + 16);
  release(0);
  EXPECT_EQ(errors(), (std::vector<u32>{17, 17}));
  EXPECT_EQ(listed(), (std::vector<u32>{copy}));
  EXPECT_EQ(bytes(kMap, kMapBytes), map);
  EXPECT_EQ(pool_blocks(), blocks);
  release(copy);
  // The first release took the copy off the list, so the repeat is refused like an unknown
  // address.
  release(copy);
  EXPECT_EQ(errors(), (std::vector<u32>{17, 17, 17}));
}

TEST_F(WaveBanks, ACopyWhoseSoundMemoryIsGoneIsUnlinkedAndFreedWithError36) {
  const u32 a = load(place(0, {.key = 1, .sample_bytes = 0x1000}));
  const u32 b = load(place(1, {.key = 2, .sample_bytes = 0x1000}));
  // Frees the samples behind the bank's back. The release of b then reports error 36 but still
  // goes on to unlink the copy and free its pool block.
  ASSERT_EQ(call(kFreeSpu, spu_address(b)), spu_address(b));
  release(b);
  EXPECT_EQ(errors(), (std::vector<u32>{36}));
  EXPECT_EQ(listed(), (std::vector<u32>{a}));
  const auto blocks = pool_blocks();
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), b), 0);
}

}  // namespace
}  // namespace sound_wave_bank_test
}  // namespace sound_test
