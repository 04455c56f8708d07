// The achievements client's set over the stand-in: the memory reader's windows, the user agent
// and the host, the load by disc hash and its outcomes, boots and disc changes and the calls
// they void, the idle work of an update, and the kept unlocks' file across a restart.

#include <algorithm>
#include <cstring>
#include <fstream>
#include <utility>

#include "achievements_fixture.h"
#include "client_callbacks.h"
#include "qel_achievements/kept.h"
#include "qel_core/json/json.h"
#include "qel_storage/storage.h"

namespace qel_achievements::achievements_testing {
namespace achievements_test {
namespace {

using qel_core::memory::OutOfBounds;

// Game memory that records every read and fills it with each address's low byte; it has
// nothing else.
struct RecordingMemory final : qel_core::memory::GameMemory {
  // The read is recorded before it can be refused, so a test also sees the attempts that failed.
  std::expected<void, OutOfBounds> read(std::uint32_t address,
                                        std::span<std::uint8_t> out) override {
    reads.emplace_back(address, out.size());
    // The sum is made in 64 bits. In 32 bits, address 0xFFFFFFFF with a length of 4 would wrap
    // round to 3 and pass the check.
    if (fail || address + std::uint64_t{out.size()} > qel_core::memory::kModuleMemorySize) {
      return std::unexpected(OutOfBounds{address, out.size()});
    }
    // The content is derived from the address, so the buffer alone shows where a read went: a byte
    // from 0x1F8003FF is 0xFF.
    for (std::size_t i = 0; i < out.size(); i++) out[i] = static_cast<std::uint8_t>(address + i);
    return {};
  }
  // This and the overrides below refuse whatever they are asked, so code under test that used
  // another way than read() would get no bytes.
  std::expected<void, OutOfBounds> write(std::uint32_t address,
                                         std::span<const std::uint8_t> in) override {
    return std::unexpected(OutOfBounds{address, in.size()});
  }
  std::expected<void, OutOfBounds> with_bytes(std::uint32_t address, std::uint64_t len,
                                              qel_core::FunctionRef<void(Bytes)>) override {
    return std::unexpected(OutOfBounds{address, len});
  }
  std::optional<Bytes> bytes(std::uint32_t, std::uint64_t) override { return std::nullopt; }
  std::expected<std::uint32_t, OutOfBounds> read_u32(std::uint32_t address) override {
    return std::unexpected(OutOfBounds{address, 4});
  }
  std::expected<void, OutOfBounds> write_u32(std::uint32_t address, std::uint32_t) override {
    return std::unexpected(OutOfBounds{address, 4});
  }

  std::vector<std::pair<std::uint32_t, std::size_t>> reads;
  bool fail = false;
};

// Checks how read_memory maps rcheevos's flat addresses to the console's and clips a read to the
// window it starts in. The result is the number of bytes delivered, which may be less than the
// count asked for.
TEST(ReadMemory, DeliversWhatLiesInTheWindowOfTheAddress) {
  struct Case {
    const char* name;
    std::uint32_t address;
    std::uint32_t count;
    std::uint32_t delivered;
    std::uint32_t console;  // where the read went; 0: no read
  };
  // In rcheevos's addresses the scratchpad follows RAM directly at 0x200000, but on the console it
  // lies at 0x1F800000. Four bytes from 0x1FFFFE therefore give only the 2 left in RAM instead of
  // running on into the scratchpad, and four from 0x2003FF give 1.
  const Case cases[] = {
      {"RAM", 0x000010, 4, 4, 0x80000010},
      {"the end of RAM", 0x1FFFFE, 4, 2, 0x801FFFFE},
      {"the scratchpad", 0x200000, 2, 2, 0x1F800000},
      {"the scratchpad's last byte", 0x2003FF, 4, 1, 0x1F8003FF},
      {"past the scratchpad", 0x200400, 1, 0, 0},
      {"far past", 0xFFFFFFFF, 4, 0, 0},
  };
  Inner inner{.requests = http::spawn("qel-test").requests};
  rc::rc_client_t* client = rc::rc_client_create(read_memory, nullptr);
  // read_memory gets nothing but the client, so it finds the lent memory through the client's user
  // data.
  rc::rc_client_set_userdata(client, &inner);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingMemory memory;
    inner.memory = &memory;
    std::uint8_t buffer[8] = {};
    EXPECT_EQ(read_memory(c.address, buffer, c.count, client), c.delivered);
    if (c.console == 0) {
      EXPECT_TRUE(memory.reads.empty());
      continue;
    }
    // One read of the clipped length is expected. Passing on the full count would reach past the
    // window, and the recorded size would show it.
    ASSERT_EQ(memory.reads.size(), 1u);
    EXPECT_EQ(memory.reads[0], std::make_pair(c.console, std::size_t{c.delivered}));
    for (std::uint32_t i = 0; i < c.delivered; i++) {
      EXPECT_EQ(buffer[i], static_cast<std::uint8_t>(c.console + i));
    }
  }
  // Three separate ways to get 0 bytes: the memory refuses, no memory is lent, and the client has
  // no user data. The last must be noticed before inner is looked at.
  RecordingMemory failing;
  failing.fail = true;
  inner.memory = &failing;
  std::uint8_t buffer[4] = {};
  EXPECT_EQ(read_memory(0x10, buffer, 4, client), 0u) << "a read the memory refuses";
  inner.memory = nullptr;
  EXPECT_EQ(read_memory(0x10, buffer, 4, client), 0u) << "no memory lent";
  rc::rc_client_set_userdata(client, nullptr);
  EXPECT_EQ(read_memory(0x10, buffer, 4, client), 0u) << "no user data";
  rc::rc_client_destroy(client);
}

// A message from rcheevos wins over the result code. Only when it is empty does the code choose
// the words, and a code without words of its own is shown as its number.
TEST(Reason, IsRcheevossMessageOrTheWordsForItsResult) {
  EXPECT_EQ(reason(-34, "Bad password"), "Bad password");
  EXPECT_EQ(reason(-35, ""), "the session expired; sign in again");
  EXPECT_EQ(reason(-34, ""), "the user name or password is wrong");
  EXPECT_EQ(reason(-32, ""), "error -32");
}

using Achievements101 = ClientTest;

TEST_F(Achievements101, RequestsCarryTheUserAgentAndGoWhereTheVariableSays) {
  client = make();
  EXPECT_EQ(client->user_agent(), "TessaluneOstravel/1.23 (Linux) rcheevos/10.6");
  sign_in();
  const auto seen = service.requests();
  // Signing in makes a single request, so seen[0] is the login.
  ASSERT_EQ(seen.size(), 1u) << "the variable's host is the stand-in";
  EXPECT_EQ(seen[0].header("User-Agent"), client->user_agent());

  // The host stands for badges too; a variable that cannot be a host leaves rcheevos's own.
  // A host that does not name its scheme would get the password over plain http: refused. One
  // that names http gets it, with a warning.
  struct Case {
    const char* name;
    std::optional<std::string> value;
    std::string address_start;
    // Left empty, it means that the variable must not be mentioned on standard error at all, which
    // also holds for the empty value and the one that is not UTF-8.
    const char* warning = "";
  };
  const Case cases[] = {
      {"set", "http://127.0.0.1:9", "http://127.0.0.1:9/", "the password goes to it in clear"},
      {"set with https", "https://127.0.0.1:9", "https://127.0.0.1:9/"},
      {"no scheme", "127.0.0.1:9", "https://media.retroachievements.org/",
       "it names neither https:// nor http://"},
      {"another scheme", "ftp://127.0.0.1:9", "https://media.retroachievements.org/",
       "it names neither https:// nor http://"},
      {"empty", "", "https://media.retroachievements.org/"},
      {"not UTF-8", "http://\xff:9", "https://media.retroachievements.org/"},
      {"unset", std::nullopt, "https://media.retroachievements.org/"},
  };
  client.reset();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The host is state of rcheevos that outlasts a client. Without this reset, a case whose
    // variable is turned down would still show the host set by the case before.
    rc::rc_client_set_host(nullptr, nullptr);
    if (c.value) {
      ::setenv(kHostVariable, c.value->c_str(), 1);
    } else {
      ::unsetenv(kHostVariable);
    }
    ::testing::internal::CaptureStderr();
    // The constructor reads the variable and prints the warning, so the capture surrounds just
    // this line.
    const Achievements made(data, kClientName, doors());
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (c.warning[0] != '\0') {
      EXPECT_NE(said.find(c.warning), std::string::npos) << said;
    } else {
      EXPECT_EQ(said.find(kHostVariable), std::string::npos) << said;
    }
    // A badge's address is built from the host without any request, which makes it a cheap way to
    // see which host is in force.
    const rc::rc_client_achievement_t badge{.badge_name = "00123"};
    char address[512] = {};
    ASSERT_EQ(rc::rc_client_achievement_get_image_url(&badge, rc::kAchievementUnlocked, address,
                                                      sizeof address),
              rc::kOk);
    EXPECT_TRUE(std::string(address).starts_with(c.address_start)) << address;
  }
}

// Runs the cases one after another on a single signed-in client, with the same hash each time. As
// the answers differ, each boot has to ask the service again for its outcome to be right.
TEST_F(Achievements101, TheLoadsOutcomeIsItsStateItsNoticeAndTheStatusLine) {
  struct Case {
    const char* name;
    Service::Answer gameid;
    Service::Answer patch;
    kit::GameSet set;
    Load::State state;
    std::optional<Notice> notice;
    std::string game_line;
  };
  kit::GameSet unofficial = two_achievements();
  // With flags 5 none of them counts as a core achievement, so the set still loads but is reported
  // as 0 of 0.
  for (auto& achievement : unofficial.achievements) achievement.flags = 5;
  const std::string refused = "Unknown game";
  const Case cases[] = {
      {"a set",
       {.body = kit::gameid_answer(77)},
       {.body = kit::patch_answer(two_achievements())},
       two_achievements(),
       Load::State::Loaded,
       Notice{.title = "Tessalune",
              .detail = "0 of 2 achievements unlocked",
              .kind = Kind::Information},
       "Tessalune: 0 of 2 achievements unlocked, 0 of 15."},
      {"a set without core achievements",
       {.body = kit::gameid_answer(77)},
       {.body = kit::patch_answer(unofficial)},
       unofficial,
       Load::State::Loaded,
       Notice{.title = "Tessalune", .detail = "No achievements yet", .kind = Kind::Information},
       "Tessalune: 0 of 0 achievements unlocked, 0 of 0."},
      {"no game by the hash",
       {.body = kit::gameid_answer(0)},
       {},
       two_achievements(),
       Load::State::NoSuchGame,
       std::nullopt,
       "RetroAchievements knows no game by this disc."},
      {"a refused set",
       {.body = kit::gameid_answer(77)},
       {.body = kit::refusal(refused)},
       two_achievements(),
       Load::State::Failed,
       Notice{.title = "Achievements did not load", .detail = refused, .kind = Kind::Problem},
       "The game's achievements did not load: " + refused},
  };
  client = make();
  sign_in();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)client->take_notices();
    // Both answers are in place before the boot, because the updates that follow send the
    // requests.
    service.answer_r("gameid", c.gameid);
    service.answer_r("patch", c.patch);
    client->boot(std::string(kHash));
    // The line changes with the boot itself, before any update has run.
    EXPECT_EQ(client->status().game, "Loading the game's achievements\u2026");
    // Waits for whichever end comes. Waiting for Loaded would run into the time bound in the cases
    // that end as NoSuchGame or Failed.
    ASSERT_TRUE(
        until([&] { return load() != Load::State::Pending && load() != Load::State::Loading; }));
    EXPECT_EQ(load(), c.state);
    EXPECT_EQ(client->status().game, c.game_line);
    // An outcome gives at most one notice. An unknown game gives none and is told by the status
    // line alone.
    const auto taken = client->take_notices();
    if (c.notice) {
      ASSERT_EQ(taken.size(), 1u);
      EXPECT_EQ(taken[0].title, c.notice->title);
      EXPECT_EQ(taken[0].detail, c.notice->detail);
      EXPECT_EQ(taken[0].kind, c.notice->kind);
    } else {
      EXPECT_TRUE(taken.empty());
    }
  }
}

TEST_F(Achievements101, ABootWithoutAHashFailsWithItsMessageAndLeavesTheError) {
  client = make();
  kit::serve(service, kPlayer, two_achievements(), {});
  service.answer_r("login", {.status = 401, .body = kit::refusal("Bad password")});
  // No value means only that the attempt was started; the service's refusal arrives during later
  // updates and is put in the status.
  ASSERT_EQ(client->sign_in("Ada", "wrong"), std::nullopt);
  ASSERT_TRUE(until([&] { return client->status().error.has_value(); }));
  // A boot may carry an error instead of a hash. It fails the load at once, without an update, and
  // leaves the earlier sign-in error standing.
  client->boot(std::unexpected(std::string("no disc in the drive")));
  const Status status = client->status();
  EXPECT_EQ(status.game,
            "The game's achievements did not load: The disc's RetroAchievements hash could not "
            "be made: no disc in the drive");
  EXPECT_EQ(status.error, "Sign-in failed: Bad password");
  client->boot(std::string(kHash));
  EXPECT_EQ(client->status().error, std::nullopt) << "a boot with a hash clears it";
  EXPECT_EQ(client->status().game, "Sign in to load the game's achievements.");
  client->end();
  EXPECT_EQ(client->status().game, "No game: play a disc to load its achievements.");
}

TEST_F(Achievements101, ALoadThatEndsAfterAnotherBootIsIgnoredAndTheNewLoadBegins) {
  client = make();
  sign_in();
  // The held answer keeps the first load under way while the second disc is booted.
  Service::Answer held{.body = kit::gameid_answer(77), .held = true};
  service.answer_r("gameid", held);
  client->boot(std::string(kHash));
  // Booting only marks the load as Pending; it is the update that begins it.
  client->update(nullptr, false);
  ASSERT_EQ(load(), Load::State::Loading);
  // The two arrivals are the login and the first gameid request.
  ASSERT_TRUE(service.wait_for_arrivals(2));

  // Taken before the second boot, which moves the generation on. The callback's pointer below
  // carries it as first * 4 + 1, so that a generation of 3 would give 13, and an outdated one is
  // recognized by it.
  const std::uint64_t first = client->generation(Call::LoadGame);
  client->boot(std::string(kOtherHash));
  EXPECT_EQ(load(), Load::State::Pending);
  // The first load's success, as if it had come just now: voided by the boot.
  completed(0, nullptr, client->rc_client(), reinterpret_cast<void*>(first * 4 + 1));
  client->update(nullptr, false);
  // Had the outdated success been accepted, the state would be Loaded and a notice would be
  // waiting.
  EXPECT_EQ(load(), Load::State::Loading) << "the new disc's load began";
  EXPECT_TRUE(client->take_notices().empty());

  // The plain answer is set before the release, so that the second gameid request, queued behind
  // the held one, is not held as well.
  service.answer_r("gameid", {.body = kit::gameid_answer(77)});
  service.release();
  ASSERT_TRUE(until([&] { return load() == Load::State::Loaded; }));
  // Counting starts after the login. Two gameid calls but a single patch show that the first load
  // went no further once its answer was let go.
  EXPECT_EQ(calls_seen(1),
            (std::vector<std::string>{"gameid", "gameid", "patch", "postactivity", "unlocks"}));
  const auto seen = service.requests();
  ASSERT_GE(seen.size(), 3u);
  // Request 0 is the login, 1 the first disc's gameid and 2 the second disc's.
  EXPECT_EQ(seen[2].form("m"), kOtherHash);
  const rc::rc_client_game_t* game = rc::rc_client_get_game_info(client->rc_client());
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(std::string(game->hash), kOtherHash);
}

// A disc change, unlike a boot, keeps the loaded set. Success is silent and shows only in the
// game's hash, while a disc of another game brings a notice.
TEST_F(Achievements101, AnotherDiscOfTheLoadedSetChangesMediaAndKeepsTheSet) {
  load_set();
  const std::size_t before = service.requests().size();
  client->change_disc(std::string(kHash));
  client->change_disc(std::unexpected(std::string("no disc in the drive")));
  client->update(nullptr, false);
  // requests_so_far leaves its own marker out of the result, so equal sizes mean that neither call
  // sent anything.
  EXPECT_EQ(requests_so_far().size(), before) << "the same hash, or none, changes nothing";

  struct Case {
    const char* name;
    const char* hash;
    std::uint32_t game_id;
    std::optional<std::string> warning;
  };
  // The order matters: the set was loaded with kHash, so kOtherHash has to come first for kHash to
  // count as a change again. The id 78 differs from the loaded 77 and so brings the warning.
  const Case cases[] = {
      {"a disc of the game", kOtherHash, 77, std::nullopt},
      {"a disc of another game", kHash, 78, "the disc is not one of the loaded game's"},
  };
  (void)notices(1);  // the marker's
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t sent = service.requests().size();
    service.answer_r("gameid", {.body = kit::gameid_answer(c.game_id)});
    client->change_disc(std::string(c.hash));
    // The state does not fall back to Loading while the new hash is being looked up.
    EXPECT_EQ(load(), Load::State::Loaded);
    ASSERT_TRUE(service.wait_for_finished(sent + 1));
    EXPECT_EQ(service.requests().back().form("m"), c.hash);
    std::vector<Notice> taken;
    const auto game_hash = [&] {
      const rc::rc_client_game_t* game = rc::rc_client_get_game_info(client->rc_client());
      return std::string(game != nullptr ? game->hash : "");
    };
    // Ends on either sign, the new hash or a notice, since a case shows one or the other.
    ASSERT_TRUE(until([&] {
      for (Notice& notice : client->take_notices()) taken.push_back(std::move(notice));
      return game_hash() == c.hash || !taken.empty();
    }));
    EXPECT_EQ(load(), Load::State::Loaded);
    if (c.warning) {
      ASSERT_EQ(taken.size(), 1u);
      EXPECT_EQ(taken[0].title, "Disc not recognized");
      EXPECT_EQ(taken[0].detail, *c.warning);
      EXPECT_EQ(taken[0].kind, Kind::Problem);
    } else {
      EXPECT_TRUE(taken.empty());
    }
  }
}

TEST_F(Achievements101, AnUpdateAfterFramesRanLeavesTheIdleWorkToTheFrames) {
  load_set();
  // The unlock gets no answer, so that it is kept and due again two seconds later.
  service.answer_r("awardachievement", {.body = "{}", .cut_after = 0});
  Ram ram;
  // rcheevos lets an achievement fire only after its condition has been false once, so a round
  // with the byte still 0 comes before the one that sets it.
  client->evaluate(ram.memory());
  ram.set(0x10, 1);
  client->evaluate(ram.memory());
  // The second notice also shows that the request has failed by now, so the unlock is being kept.
  const auto taken = notices(2);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].title, "First steps");
  EXPECT_EQ(taken[1].title, "RetroAchievements unreachable");
  const std::size_t before = service.requests().size();
  // Five seconds is past the two-second delay, so the kept unlock is due and only the missing idle
  // work holds it back.
  now += 5s;
  for (int i = 0; i < 20; i++) client->update(&ram.memory(), true);
  EXPECT_EQ(requests_so_far().size(), before) << "no idle call, so the kept unlock waits";
  client->update(&ram.memory(), false);
  // Two more arrivals: the marker sent by requests_so_far at index before, then the retried
  // unlock. The check below starts at before + 1 to skip the marker.
  ASSERT_TRUE(service.wait_for_arrivals(before + 2));
  EXPECT_EQ(calls_seen(before + 1), (std::vector<std::string>{"awardachievement"}));
}

// An unlock the service did not answer outlives the program: on file beside the account, its
// request (which carries the token) protected, and after a restart sent once, then off the file.
TEST_F(Achievements101, KeptUnlocksOutliveTheProgramAndAreSentOnceAfterARestart) {
  load_set();
  service.answer_r("awardachievement", {.body = "{}", .cut_after = 0});
  Ram ram;
  client->evaluate(ram.memory());
  ram.set(0x10, 1);
  client->evaluate(ram.memory());
  ASSERT_EQ(notices(2).size(), 2u);
  const fs::path file = data / std::string(kKeptUnlocksFileName);
  // Polled through the real reader while updates run, since the file need not be there yet when
  // the notices arrive.
  ASSERT_TRUE(until([&] { return read_kept_unlocks(file, key_file).size() == 1; }));
  const auto bytes = qel_storage::read(file, kKeptUnlocksFileLimit);
  ASSERT_TRUE(bytes);
  const std::string text(bytes->begin(), bytes->end());
  // In a request's form the token "tok+en/1&t=2" has its plus sign encoded as %2b, so this is how
  // it would appear if the request were stored in the open.
  EXPECT_EQ(text.find("tok%2ben"), std::string::npos) << text;
  EXPECT_EQ(text.find("awardachievement"), std::string::npos) << "the list is protected whole";
  // Masked with all permission bits, the value must be exactly read and write for the owner; one
  // more bit for anyone fails.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  client.reset();

  // Set before the new client exists, because it sends the kept unlock without being asked.
  service.answer_r("awardachievement", {.body = kit::award_answer({.achievement_id = 101})});
  // Leaves the failed attempts of the first client out of the count.
  const std::size_t before = service.requests().size();
  client = make();
  const auto awards = [&] {
    const auto seen = calls_seen(before);
    return std::ranges::count(seen, std::string("awardachievement"));
  };
  // Both must hold: the award was sent once, and its success took it off the file. Stopping at the
  // request alone could end the client before the file is rewritten.
  ASSERT_TRUE(until([&] { return awards() == 1 && read_kept_unlocks(file, key_file).empty(); }));
  now += 600s;
  for (int i = 0; i < 20; i++) client->update(nullptr, false);
  // A second restart shows that the file does not bring the unlock back. The client signs in here
  // without a password, from the account kept in the data directory.
  client.reset();
  client = make();
  ASSERT_TRUE(until([&] { return client->status().account.state == State::SignedIn; }));
  // Ten minutes are skipped in each run so that a retry still waiting would become due and be
  // counted.
  now += 600s;
  for (int i = 0; i < 20; i++) client->update(nullptr, false);
  requests_so_far();  // everything queued has arrived
  EXPECT_EQ(awards(), 1) << "sent once, never again";
}

// The file is hostile input: what is not a kept list is none, and a list longer than the client
// keeps is cut to it.
TEST(KeptUnlocks, AFileThatIsNoKeptListGivesNoneAndALongOneIsCut) {
  qel_testkit::TempDir root;
  const fs::path file = root.path() / "unlocks.json";
  const std::optional<fs::path> key = root.path() / "key";
  std::string many = "[";
  // The loop includes its bound, so the list has kKeptLimit + 1 pairs, one too many.
  for (std::size_t i = 0; i <= rc::kKeptLimit; i++)
    many += (i ? "," : "") + std::string("[\"u\",\"p\"]");
  many += "]";
  // The list is stored as a JSON string inside the JSON file, so its own quotation marks need
  // escaping: [["u","p"]] is written as "[[\"u\",\"p\"]]".
  const auto quoted = [](const std::string& t) {
    return qel_core::json::write_compact(qel_core::json::Value(t));
  };
  struct Case {
    const char* name;
    std::optional<std::string> text;  // none: no file
    std::size_t unlocks;
  };
  // A bare list is accepted as well as a protected one, as the one-pair case shows. A pair with
  // three entries makes it no kept list.
  const Case cases[] = {
      {"no file", std::nullopt, 0},
      {"an empty file, as an interrupted write leaves", "", 0},
      {"not JSON", "{\"unlocks\": ", 0},
      {"another member", "{\"kept\": \"[]\"}", 0},
      {"a damaged protected list", "{\"unlocks\": \"protected:1:AAAA\"}", 0},
      {"a pair of three", "{\"unlocks\": " + quoted("[[\"u\",\"p\",\"x\"]]") + "}", 0},
      {"one pair", "{\"unlocks\": " + quoted("[[\"u\",\"p\"]]") + "}", 1},
      {"one more than the client keeps", "{\"unlocks\": " + quoted(many) + "}", rc::kKeptLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    // Each case starts without the file of the one before. The error is ignored because there may
    // be nothing to remove.
    fs::remove(file, ignored);
    // The stream ends with this block, which flushes and closes the file before it is read.
    if (c.text) {
      std::ofstream out(file, std::ios::binary);
      out << *c.text;
    }
    EXPECT_EQ(read_kept_unlocks(file, key).size(), c.unlocks);
  }
  // A round trip through the protected form, with = and & in the bodies; the comparison covers the
  // order as well.
  const std::vector<rc::rc_client_kept_unlock_t> two = {{"https://a/1", "r=1&t=x"},
                                                        {"https://a/2", "r=2"}};
  ASSERT_TRUE(write_kept_unlocks(file, two, key));
  EXPECT_EQ(read_kept_unlocks(file, key), two);
}

}  // namespace
}  // namespace achievements_test
}  // namespace qel_achievements::achievements_testing
