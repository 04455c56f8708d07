// Commands, responses, interrupts and their timings.
#include "cd_fixture.h"

namespace qel_core::devices::cd::testing {
namespace {

constexpr std::uint64_t kT = 1'000'000;  // the moment commands are sent

// A blank disc of 1'000 sectors is in the drive and the motor is off. Commands file their
// responses as events with a due time; running time to that point moves them to the queue, from
// where they are taken.
class CdCommands : public ::testing::Test {
 protected:
  void SetUp() override { h.cd.insert_disc(1, std::make_unique<BlankSource>(1'000)); }
  // The time and bytes of the only response of a kind filed so far.
  std::pair<std::uint64_t, Bytes> filed(Irq kind) const {
    // The search covers scheduled events, not the queue, so call it before time runs past the
    // response. Two of the same kind fail it, which is why tests clear the events between
    // commands.
    std::vector<std::pair<std::uint64_t, Bytes>> found;
    for (const Scheduled& s : h.cd.events) {
      if (const auto* r = std::get_if<Respond>(&s.event); r && r->response.kind == irq(kind)) {
        found.emplace_back(s.time, r->response.bytes);
      }
    }
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? std::pair<std::uint64_t, Bytes>{} : found.front();
  }
  Harness h;
};

TEST_F(CdCommands, GetstatWithTheLidOpenMovesTheClosingAndTheShellBitOutlivesIt) {
  // change(0) leaves the lid open with a closing scheduled, and a Getstat moves that closing to
  // one frame after itself; of the three below, the last, at kT + 200, counts.
  h.cd.change(0);
  ASSERT_TRUE(h.cd.lid_open);
  for (std::uint64_t t : {kT, kT + 100, kT + 200}) h.command(0x01, {}, t);
  ASSERT_EQ(h.count_events(kCloseEvent), 1u);
  EXPECT_EQ(h.first_event(kCloseEvent)->time, kT + 200 + kFrame);
  h.run_to(kT + 200 + kFrame);
  EXPECT_FALSE(h.cd.lid_open);
  EXPECT_TRUE(h.cd.motor_on);
  while (h.cd.take_interrupt()) {
  }
  const std::uint64_t later = kT + 2 * kFrame;
  h.command(0x01, {}, later);
  h.command(0x01, {}, later + 1);
  const auto rs = h.responses_by(later + 1 + kAck);
  ASSERT_EQ(rs.size(), 2u);
  // 0x10 reports that the shell was opened and 0x02 that the motor runs. The first answer clears
  // the shell bit, so the second is 0x02.
  EXPECT_EQ(rs[0].second, Bytes{0x12});
  EXPECT_EQ(rs[1].second, Bytes{0x02});
}

TEST_F(CdCommands, SetlocBeforeTheFirstSectorClampsToZero) {
  // 0:01:50 would be (0 * 60 + 1) * 75 + 50 - 150 = -25, which an unsigned sector number cannot
  // hold.
  h.command(0x02, msf(0, 1, 50));
  EXPECT_EQ(h.cd.setloc, 0u);
  h.command(0x02, msf(1, 2, 3));
  EXPECT_EQ(h.cd.setloc, (60u + 2) * 75 + 3 - 150);
}

TEST_F(CdCommands, FastRawReadDeliversItsFirstSectorBeforeTheAcknowledgement) {
  h.cd.fast_disc = true;
  h.command(0x0E, {0xA0});
  while (h.cd.take_interrupt()) {
  }
  // The Setmode acknowledgement must go, or it would be counted among the read's responses.
  h.cd.events.clear();
  h.command(0x06, {}, kT);
  const auto rs = h.responses_by(kT + kAck);
  ASSERT_GE(rs.size(), 2u);
  EXPECT_EQ(rs[0].first, irq(Irq::DataReady));
  EXPECT_EQ(rs[1].first, irq(Irq::Acknowledge));
}

TEST_F(CdCommands, ResponsesDueTogetherQueueInFilingOrderAndRaiseOneInterrupt) {
  h.command(0x01, {}, kT);
  h.command(0x13, {}, kT);
  h.run_to(kT + kAck);
  EXPECT_EQ(h.pending, (std::vector<Interrupt>{{2, 0}}));
  ASSERT_EQ(h.cd.responses.size(), 2u);
  EXPECT_EQ(h.cd.responses[0].bytes.size(), 1u);
  EXPECT_EQ(h.cd.responses[1].bytes, (Bytes{0x00, 0x01, 0x01}));
  // One of two responses is taken, so the queue is not empty when the next arrives and no second
  // interrupt is raised. A game must therefore drain the queue.
  h.cd.take_interrupt();
  h.command(0x01, {}, kT + kAck);
  h.run_to(kT + 2 * kAck);
  EXPECT_EQ(h.pending.size(), 1u) << "a response behind others raises nothing";
}

TEST_F(CdCommands, FlushKeepsAPendingSeekWhichStillCompletes) {
  h.command(0x15, {}, kT);
  h.run_to(kT + kAck);
  ASSERT_EQ(h.import("flush", {}).value(), 0u);
  EXPECT_TRUE(h.cd.responses.empty());
  ASSERT_EQ(h.count_events(kSeekEvent), 1u);
  const auto rs = h.responses_by(h.first_event(kSeekEvent)->time);
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs[0], (std::pair<std::uint8_t, Bytes>{irq(Irq::Complete), {0x02}}));
  EXPECT_TRUE(h.cd.idle());
}

TEST_F(CdCommands, GetlocPAfterPowerOnReportsTheFirstPosition) {
  // Power-on must set this position back to 0. Sector 0 is track 1, index 1, at 0:00:00 in the
  // track and 0:02:00 on the disc.
  h.cd.location = 5;
  h.cd.power_on();
  h.command(0x11);
  EXPECT_EQ(filed(Irq::Acknowledge).second, (Bytes{0x01, 0x01, 0, 0, 0, 0, 0x02, 0}));
}

TEST_F(CdCommands, GetlocLAnswersTheLastHeader) {
  h.cd.header = {1, 2, 3, 4, 5, 6, 7, 8};
  h.command(0x10);
  EXPECT_EQ(filed(Irq::Acknowledge).second, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(CdCommands, UnknownCommandsAndTheLidGate) {
  struct Case {
    std::uint8_t code;
    bool lid_open;
    std::uint8_t reason;
  };
  // An open lid wins over an unknown code: 0x03 gives reason 0x40 with the lid closed but 0x80
  // with it open. The response's first byte is the status with the error bit 0x01 set.
  for (const Case c : {Case{0x03, false, 0x40}, Case{0x03, true, 0x80}, Case{0x1F, false, 0x40},
                       Case{0x06, true, 0x80}, Case{0x12, false, 0x40}}) {
    Harness fresh;
    fresh.cd.insert_disc(1, std::make_unique<BlankSource>(10));
    fresh.cd.lid_open = c.lid_open;
    fresh.cd.command(c.code, Bytes{}, kT);
    ASSERT_EQ(fresh.cd.events.size(), 1u) << int(c.code);
    const auto& r = std::get<Respond>(fresh.cd.events[0].event).response;
    EXPECT_EQ(fresh.cd.events[0].time, kT + kAck);
    EXPECT_EQ(r.kind, irq(Irq::Error));
    EXPECT_EQ(r.bytes, (Bytes{0x01, c.reason})) << int(c.code);
  }
  Harness empty;
  empty.cd.command(0x1A, Bytes{}, kT);
  EXPECT_EQ(std::get<Respond>(empty.cd.events.at(0).event).response.bytes, (Bytes{0x01, 0x80}));
  empty.cd.command(0x0E, Bytes{0x20}, kT);
  EXPECT_EQ(empty.cd.mode, 0x20) << "Setmode needs no disc";
}

TEST_F(CdCommands, SecondResponseTimings) {
  struct Case {
    const char* what;
    std::uint8_t mode;
    bool reading;
    bool motor;
    bool fast;
    std::uint8_t code;
    std::uint64_t delay;
  };
  const Case cases[] = {
      {"stop, double speed", 0x80, false, true, false, 0x08, 25'845'878},
      {"stop, single speed", 0x00, false, true, false, 0x08, 13'863'626},
      {"stop, motor off", 0x80, false, false, false, 0x08, 7'666},
      {"stop, fast disc", 0x80, false, true, true, 0x08, 7'666},
      {"pause, double speed reading", 0x80, true, true, false, 0x09, 1'097'107},
      {"pause, single speed reading", 0x00, true, true, false, 0x09, 2'168'860},
      {"pause, idle", 0x80, false, true, false, 0x09, 7'666},
      {"motor on", 0x00, false, false, false, 0x07, 33'868'800},
      {"motor on, fast disc", 0x00, false, false, true, 0x07, 7'666},
      {"get id", 0x00, false, true, false, 0x1A, 18'944},
      {"read toc", 0x00, false, true, false, 0x1E, 33'868'800},
  };
  for (const Case& c : cases) {
    Harness t;
    t.cd.insert_disc(1, std::make_unique<BlankSource>(1'000));
    t.cd.mode = c.mode;
    t.cd.motor_on = c.motor;
    t.cd.fast_disc = c.fast;
    // Reading begins at 0 so that the pause at kT stops a running read, whose delay depends on the
    // speed: 1'097'107 at double speed, 2'168'860 at single, against 7'666 when idle.
    if (c.reading) t.cd.command(0x06, Bytes{}, 0);
    // Drops the read's acknowledgement but keeps its sector event, so the drive goes on reading
    // and the later list holds responses to the tested command.
    t.cd.events.erase(
        std::remove_if(t.cd.events.begin(), t.cd.events.end(),
                       [](const Scheduled& s) { return std::holds_alternative<Respond>(s.event); }),
        t.cd.events.end());
    t.cd.command(c.code, Bytes{}, kT);
    std::vector<std::uint64_t> times;
    for (const Scheduled& s : t.cd.events) {
      if (const auto* r = std::get_if<Respond>(&s.event); r && r->response.kind == 2) {
        times.push_back(s.time);
      }
    }
    ASSERT_EQ(times.size(), 1u) << c.what;
    // The delay counts from the acknowledgement, not from the command.
    EXPECT_EQ(times[0], kT + kAck + c.delay) << c.what;
  }
}

TEST_F(CdCommands, SeekTimesByDistanceAndMotor) {
  struct Case {
    std::uint32_t target;
    bool motor;
    std::uint64_t seek;
  };
  // Distances count from sector 0. The time grows with distance but is at least 20'000, and at
  // 2'250 sectors it jumps from 235'095 to 10'395'840. A stopped motor adds 33'868'800 to spin up.
  for (const Case c :
       {Case{100, true, 20'000}, Case{2'250, true, 10'395'840}, Case{2'249, true, 235'095},
        Case{100, false, 20'000 + 33'868'800}, Case{2'250, false, 10'395'840 + 33'868'800}}) {
    Harness t;
    t.cd.insert_disc(1, std::make_unique<BlankSource>(10'000));
    t.cd.motor_on = c.motor;
    t.cd.setloc = c.target;
    t.cd.command(0x06, Bytes{}, kT);
    EXPECT_EQ(t.cd.drive.seek_end, kT + c.seek) << c.target;
    EXPECT_EQ(t.first_event(kReadEvent)->time, kT + c.seek + 451'584);
    EXPECT_EQ(t.cd.location, c.target);
    EXPECT_FALSE(t.cd.setloc);
  }
}

TEST_F(CdCommands, SeekCommandsTakeAtLeastTheirFloor) {
  h.cd.motor_on = true;
  h.cd.setloc = 100;
  h.command(0x15, {}, kT);
  // A read over 100 sectors would seek in 20'000; the seek command raises that to 50'402, and a
  // fast disc gets the same floor below.
  EXPECT_EQ(h.first_event(kSeekEvent)->time, kT + 50'402);
  EXPECT_EQ(filed(Irq::Acknowledge).second, Bytes{0x42});
  h.cd.fast_disc = true;
  h.cd.setloc = 900;
  h.command(0x16, {}, kT);
  EXPECT_EQ(h.count_events(kSeekEvent), 1u) << "a new seek cancels the running one";
  EXPECT_EQ(h.first_event(kSeekEvent)->time, kT + 50'402);
}

TEST_F(CdCommands, StatusShowsSeekingThenReading) {
  h.cd.motor_on = true;
  h.command(0x06, {}, kT);
  EXPECT_EQ(filed(Irq::Acknowledge).second, Bytes{0x42});
  // The state flips exactly at the seek's end: 0x40 gives way to 0x20 there, with the motor bit
  // 0x02 set in both.
  EXPECT_EQ(h.cd.status(h.cd.drive.seek_end - 1), 0x42);
  EXPECT_EQ(h.cd.status(h.cd.drive.seek_end), 0x22);
}

TEST_F(CdCommands, GetTdAnswersTrackPositions) {
  Harness big;
  // 300'000 sectors plus the offset of 150 are 300'150 / 75 = 4'002 seconds, or 66 minutes and 42
  // seconds, answered in BCD as 0x66 0x42; frames are left out.
  big.cd.insert_disc(1, std::make_unique<BlankSource>(300'000));
  big.cd.command(0x14, Bytes{0x00}, kT);
  EXPECT_EQ(std::get<Respond>(big.cd.events.at(0).event).response.bytes, (Bytes{0x00, 0x66, 0x42}));
  h.command(0x14, {0x01});
  EXPECT_EQ(filed(Irq::Acknowledge).second, (Bytes{0x00, 0x00, 0x02}));
  h.cd.events.clear();
  h.command(0x14, {0x02}, kT);
  ASSERT_EQ(h.cd.events.size(), 1u) << "no acknowledgement for a missing track";
  EXPECT_EQ(filed(Irq::Error), (std::pair<std::uint64_t, Bytes>{kT + kAck, {0x01, 0x10}}));
}

TEST_F(CdCommands, MotorOnWhileRunningIsAnError) {
  h.cd.motor_on = true;
  h.command(0x07, {}, kT);
  // 0x03 is the motor bit 0x02 with the error bit 0x01. The error is the sole event: neither
  // acknowledgement nor completion is filed.
  EXPECT_EQ(filed(Irq::Error).second, (Bytes{0x03, 0x20}));
  EXPECT_EQ(h.cd.events.size(), 1u);
}

TEST_F(CdCommands, InitResetsModeAndSpinsUp) {
  h.cd.mode = 0x48;
  h.cd.muted = true;
  h.command(0x06, {}, 0);
  // Clearing the events leaves the drive's reading state in place, so the idle check at the end
  // shows that Init itself stops the read.
  h.cd.events.clear();
  h.command(0x0A, {}, kT);
  EXPECT_EQ(h.cd.mode, 0x20);
  EXPECT_EQ(h.cd.xa.mode, 0x20);
  EXPECT_FALSE(h.cd.muted);
  EXPECT_TRUE(h.cd.motor_on);
  EXPECT_EQ(filed(Irq::Acknowledge), (std::pair<std::uint64_t, Bytes>{kT + 81'102, {0x02}}));
  EXPECT_EQ(filed(Irq::Complete), (std::pair<std::uint64_t, Bytes>{kT + 81'102 + 61'968, {0x02}}));
  EXPECT_TRUE(h.cd.idle());
}

TEST_F(CdCommands, ModeFilterAndParameters) {
  h.command(0x0E, {0xC8});
  h.command(0x0D, {3, 7});
  // The XA decoder holds its own copy of mode and filter, which Setmode and Setfilter must keep in
  // step with the drive.
  EXPECT_EQ(h.cd.xa.mode, 0xC8);
  EXPECT_EQ(h.cd.xa.file, 3);
  EXPECT_EQ(h.cd.xa.channel, 7);
  h.cd.events.clear();
  h.command(0x0F);
  EXPECT_EQ(filed(Irq::Acknowledge).second, (Bytes{0x00, 0xC8, 0x00, 3, 7}));
  h.cd.events.clear();
  h.command(0x1A);
  EXPECT_EQ(filed(Irq::Complete).second, (Bytes{0x00, 0x00, 0x20, 0x00, 'S', 'C', 'E', 'A'}));
  h.command(0x0B);
  EXPECT_TRUE(h.cd.muted);
  h.command(0x0C);
  EXPECT_FALSE(h.cd.muted);
}

TEST_F(CdCommands, CommandImportReadsItsParametersFromMemory) {
  h.memory.put(kRam + 16, msf(0, 2, 10));
  ASSERT_EQ(h.import("command", {0x02, kRam + 16, 3}).value(), 0u);
  EXPECT_EQ(h.cd.setloc, 10u);
  // With one parameter, 0 minutes, the seconds and sectors default to 0 and the result of -150
  // clamps to 0.
  ASSERT_EQ(h.import("command", {0x02, kRam + 16, 1}).value(), 0u);
  EXPECT_EQ(h.cd.setloc, 0u) << "the missing parameters count as 0";
  const auto events = h.cd.events.size();
  const auto failed = h.import("command", {0x02, 0x70000000, 3});
  EXPECT_FALSE(failed);
  EXPECT_EQ(h.error, "cd_command: game memory access 0x70000000+0x3 is out of bounds");
  EXPECT_EQ(h.cd.events.size(), events) << "a failed read leaves the device unchanged";
}

TEST_F(CdCommands, InterruptImportHandsOutResponsesWithTheirBytes) {
  // The 0xEE fill shows which bytes the import writes: none while nothing is queued, then 8, with
  // the three-byte answer padded by zeros.
  h.memory.put(kRam, std::vector<std::uint8_t>(8, 0xEE));
  EXPECT_EQ(h.import("interrupt", {kRam}).value(), 0u);
  EXPECT_EQ(h.memory.at(kRam, 8), std::vector<std::uint8_t>(8, 0xEE)) << "nothing written";
  h.command(0x13, {}, 0);
  h.run_to(kAck);
  // The second byte is the answer's length and the low byte its kind, here 3 and 3.
  EXPECT_EQ(h.import("interrupt", {kRam}).value(), (3u << 8) | 3u);
  EXPECT_EQ(h.memory.at(kRam, 8), (std::vector<std::uint8_t>{0, 1, 1, 0, 0, 0, 0, 0}));
  h.command(0x01, {}, kAck);
  h.run_to(2 * kAck);
  EXPECT_FALSE(h.import("interrupt", {0x70000000}));
  EXPECT_EQ(h.error, "cd_interrupt: game memory access 0x70000000+0x8 is out of bounds");
  EXPECT_TRUE(h.cd.responses.empty()) << "the response was taken before the write";
}

TEST_F(CdCommands, MixImportAndUnknownNames) {
  h.memory.put(kRam, std::vector<std::uint8_t>{0x40, 0x10, 0x20, 0x30});
  ASSERT_TRUE(h.import("mix", {kRam}));
  EXPECT_EQ(h.cd.mix, (std::array<std::uint8_t, 4>{0x40, 0x10, 0x20, 0x30}));
  EXPECT_FALSE(h.import("mix", {0}));
  EXPECT_EQ(h.error, "cd_mix: game memory access 0x00000000+0x4 is out of bounds");
  EXPECT_EQ(h.cd.mix, (std::array<std::uint8_t, 4>{0x40, 0x10, 0x20, 0x30}));
  EXPECT_FALSE(h.import("play", {}));
  EXPECT_EQ(h.error, "unknown import qel.cd_play");
}

TEST_F(CdCommands, PollNowRunsTheEarliestEventAtOnce) {
  EXPECT_EQ(h.import("poll_now", {}).value(), 0u);
  // Getstat is sent second but due 10 earlier, so the order goes by due time. The import runs it
  // at time 5, long before it is due, and leaves the other scheduled.
  h.command(0x13, {}, kT);
  h.command(0x01, {}, kT - 10);
  EXPECT_EQ(h.import("poll_now", {}, 5).value(), 1u);
  ASSERT_EQ(h.cd.responses.size(), 1u);
  EXPECT_EQ(h.cd.responses[0].bytes.size(), 1u) << "the Getstat answer was due first";
  EXPECT_EQ(h.pending, (std::vector<Interrupt>{{2, 0}}));
  EXPECT_EQ(h.cd.next_event(), kT + kAck);
}

TEST_F(CdCommands, PowerOnKeepsTheDiscsAndTheHostSettings) {
  // The fields get values unlike their power-on ones, so the checks can tell what was kept from
  // what was reset.
  h.cd.add_disc(2, std::make_unique<BlankSource>(5));
  h.cd.fast_disc = true;
  h.cd.trace.emplace();
  h.cd.wanted = 3;
  h.cd.lid_open = true;
  h.cd.shell_opened = true;
  h.cd.xa_decoded = 4;
  h.cd.mode = 0x80;
  h.cd.setloc = 9;
  h.cd.mix = {1, 2, 3, 4};
  h.cd.muted = true;
  h.cd.motor_on = true;
  h.cd.read_stalled = true;
  h.cd.xa.queue.push(qel_media::xa::make_pair(5, 5));
  h.cd.buffer = Bytes(2'048, 1);
  h.cd.buffer_pos = 12;
  h.command(0x01, {}, kT);
  // Numbering goes on across a power-on, so the number is taken after the command above has used
  // one.
  const std::uint64_t seq = h.cd.next_seq;
  h.cd.power_on();
  EXPECT_TRUE(h.cd.disc);
  EXPECT_EQ(h.cd.disc_number, 1);
  EXPECT_EQ(h.cd.discs.size(), 1u);
  EXPECT_TRUE(h.cd.fast_disc);
  EXPECT_TRUE(h.cd.trace);
  EXPECT_EQ(h.cd.wanted, 3);
  EXPECT_TRUE(h.cd.lid_open);
  EXPECT_TRUE(h.cd.shell_opened);
  EXPECT_EQ(h.cd.xa_decoded, 4u);
  EXPECT_EQ(h.cd.next_seq, seq);
  EXPECT_TRUE(h.cd.events.empty());
  EXPECT_EQ(h.cd.mode, 0);
  EXPECT_FALSE(h.cd.setloc);
  EXPECT_EQ(h.cd.mix, (std::array<std::uint8_t, 4>{0x80, 0, 0x80, 0}));
  EXPECT_FALSE(h.cd.muted);
  EXPECT_FALSE(h.cd.motor_on);
  EXPECT_FALSE(h.cd.stalled());
  EXPECT_TRUE(h.cd.xa.queue.empty());
  EXPECT_TRUE(h.cd.buffer.empty());
  EXPECT_EQ(h.cd.buffer_pos, 0u);
}

}  // namespace
}  // namespace qel_core::devices::cd::testing
