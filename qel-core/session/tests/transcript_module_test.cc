// A committed transcript of command lines played through the command layer over the session
// test module: requests and their golden replies on alternate lines. The replies are compact
// with their keys in byte order, so jq's sorted compact form leaves each one as it is.
//
// After a deliberate change of the replies, run this test with QEL_TRANSCRIPT_UPDATE=1 to write
// the new replies into the transcript, and read the difference before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "json/tests/jq.h"
#include "qel_core/devices/card.h"
#include "qel_core/devices/mdec.h"
#include "qel_core/devices/spu.h"
#include "qel_core/session/device_kinds.h"
#include "qel_core/session/session.h"
#include "qel_game/native.h"

namespace qel_core::control {
namespace transcript_module_test {
namespace {

using qel_game::native::NativeModule;
using Game = runtime::Runtime<NativeModule>;

// The module's cells, by the names the transcript's conditions use.
inspect::Schema module_schema() {
  inspect::Schema s;
  s.types = {inspect::Type::base("unsigned int", 4, "unsigned"),
             inspect::Type::base("unsigned short", 2, "unsigned")};
  s.globals["frames_seen"] = {0x80000004, std::nullopt, 0};
  s.globals["pad_seen"] = {0x8000000C, std::nullopt, 1};
  return s;
}

Session<NativeModule> make_session() {
  runtime::Devices devices;
  devices.spu = std::make_unique<devices::spu::Spu>();
  devices.mdec = std::make_unique<devices::mdec::Mdec>();
  devices.card = std::make_unique<devices::card::Card>();
  Game game(NativeModule::create(), std::move(devices));
  game.identity.disc = "session-test";
  return Session<NativeModule>(std::move(game), snapshot::standard_kinds(), module_schema(),
                               [] { return rewind::Time{}; });
}

struct Exchange {
  std::string request;
  std::string reply;
};

std::vector<Exchange> read_transcript(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::vector<Exchange> exchanges;
  std::string request;
  std::string reply;
  while (std::getline(in, request)) {
    EXPECT_TRUE(std::getline(in, reply)) << "a request without its reply: " << request;
    exchanges.push_back({request, reply});
  }
  return exchanges;
}

TEST(Transcript, PadsFramesAndConditionsReplyAsRecorded) {
  const std::vector<Exchange> exchanges = read_transcript(QEL_SESSION_TRANSCRIPT);
  ASSERT_GE(exchanges.size(), 10u);
  Session<NativeModule> session = make_session();
  std::string replies;
  std::string rewritten;
  for (const Exchange& e : exchanges) {
    const auto request = json::parse_value(e.request);
    ASSERT_TRUE(request) << e.request;
    const std::string reply = json::write_compact(session.execute(*request));
    EXPECT_EQ(reply, e.reply) << e.request;
    replies += reply + "\n";
    rewritten += e.request + "\n" + reply + "\n";
  }
  EXPECT_EQ(qel_core::testing::jq("-c -S .", replies) + "\n", replies);
  if (std::getenv("QEL_TRANSCRIPT_UPDATE")) std::ofstream(QEL_SESSION_TRANSCRIPT) << rewritten;
}

}  // namespace
}  // namespace transcript_module_test
}  // namespace qel_core::control
