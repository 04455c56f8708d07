// The achievements client's account over the stand-in: sign-in requests that cannot begin, the
// password and the user name as they go out, the kept account file at start and after each
// sign-in, the token tried again after a minute, sign-out, and the status and command replies.

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "achievements_fixture.h"
#include "client_callbacks.h"
#include "qel_core/json/json.h"
#include "qel_core/text/locale/encode.h"
#include "qel_testkit/files.h"

namespace qel_achievements::achievements_testing {
namespace {

namespace json = qel_core::json;

constexpr char kEnterBoth[] = "Enter your RetroAchievements user name and password.";

void put(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}
std::string jq(const std::string& filter, const fs::path& file) {
  std::string out;
  if (FILE* pipe = ::popen(("jq -r '" + filter + "' '" + file.string() + "' 2>&1").c_str(), "r")) {
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      out.append(buffer, n);
    }
    EXPECT_EQ(::pclose(pipe), 0) << out;
  }
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}
std::string plain_file(const std::string& user, const std::string& token) {
  return "{\n  \"username\": \"" + user + "\",\n  \"token\": \"" + token + "\"\n}";
}

using Account102 = ClientTest;

TEST_F(Account102, RequestsThatCannotBeginAnswerWhyAndChangeNothing) {
  struct Case {
    const char* name;
    json::Value request;
    std::string error;
  };
  const std::string nul_in_name = std::string("  A\0da", 6);
  const Case cases[] = {
      {"a name of spaces only",
       {{"cmd", "achievements_sign_in"}, {"username", " \t\u3000 "}, {"password", "secret"}},
       kEnterBoth},
      {"an empty password",
       {{"cmd", "achievements_sign_in"}, {"username", "Ada"}, {"password", ""}},
       kEnterBoth},
      {"no password", {{"cmd", "achievements_sign_in"}, {"username", "Ada"}}, kEnterBoth},
      {"a password that is no string",
       {{"cmd", "achievements_sign_in"}, {"username", "Ada"}, {"password", 7}},
       kEnterBoth},
      {"a NUL in the name, counted without its spaces",
       {{"cmd", "achievements_sign_in"}, {"username", nul_in_name}, {"password", "secret"}},
       "nul byte found in provided data at position: 1"},
      {"a NUL in the password",
       {{"cmd", "achievements_sign_in"},
        {"username", "Ada"},
        {"password", std::string("sec\0ret", 7)}},
       "nul byte found in provided data at position: 3"},
  };
  client = make();
  sign_in();
  const std::string kept = qel_testkit::read_text(kept_file());
  ASSERT_FALSE(kept.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = client->command(c.request);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, (json::Value{{"error", c.error}}));
    EXPECT_EQ(account(), State::SignedIn);
    EXPECT_EQ(client->status().error, std::nullopt);
    EXPECT_EQ(qel_testkit::read_text(kept_file()), kept);
    EXPECT_EQ(service.requests().size(), 1u);
  }
}

TEST_F(Account102, ThePasswordGoesOutWithItsSpacesAndTheNameWithoutItsOwn) {
  client = make();
  kit::serve(service, kPlayer, two_achievements(), {});
  const auto reply = client->command(
      {{"cmd", "achievements_sign_in"}, {"username", " \tAda\u00a0 "}, {"password", "  s3 cret "}});
  EXPECT_EQ(reply,
            (json::Value{{"ok", true}, {"message", "Signing in to RetroAchievements\u2026"}}));
  EXPECT_EQ(account(), State::SigningIn);
  ASSERT_TRUE(until([&] { return account() == State::SignedIn; }));
  const auto seen = service.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].form("u"), "Ada");
  EXPECT_EQ(seen[0].form("p"), "  s3 cret ");
}

// A service whose certificate no authority signed is not the service, however well it answers:
// the sign-in fails on the certificate and nothing of the answer is taken.
TEST_F(Account102, ASignInToAServiceWithAnUnsignedCertificateFails) {
  const testing::UnsignedTlsService tls(testing::json_answer(kit::login_answer(kPlayer)));
  ASSERT_TRUE(tls.ready());
  ::setenv(kHostVariable, tls.host().c_str(), 1);
  client = make();
  ASSERT_EQ(client->sign_in(kPlayer.user, "secret"), std::nullopt);
  ASSERT_TRUE(
      until([&] { return client->status().error.has_value() || account() == State::SignedIn; }));
  EXPECT_NE(account(), State::SignedIn);
  const Status status = client->status();
  ASSERT_TRUE(status.error);
  EXPECT_TRUE(status.error->starts_with("Sign-in failed: RetroAchievements could not be reached ("))
      << *status.error;
  EXPECT_NE(status.error->find("SSL certificate problem"), std::string::npos) << *status.error;
  EXPECT_FALSE(fs::exists(kept_file()));
}

TEST_F(Account102, SigningInWhileSignedInDeletesTheKeptFileFirst) {
  client = make();
  sign_in();
  ASSERT_TRUE(fs::exists(kept_file()));
  service.answer_r("login",
                   {.body = kit::login_answer({.user = "Bea", .token = "second"}), .held = true});
  ASSERT_EQ(client->sign_in("Bea", "other"), std::nullopt);
  EXPECT_FALSE(fs::exists(kept_file())) << "signed out before the new sign-in began";
  EXPECT_EQ(account(), State::SigningIn);
  service.release();
  ASSERT_TRUE(until([&] { return account() == State::SignedIn; }));
  EXPECT_EQ(client->kept(), (Kept{"Bea", "second"}));
  EXPECT_EQ(jq(".username", kept_file()), "Bea");
}

TEST_F(Account102, TheKeptFileIsExactPrivateAndWithoutThePlainToken) {
  client = make();
  sign_in();
  const std::string text = qel_testkit::read_text(kept_file());
  const std::regex form(
      "\\{\n  \"username\": \"Ada\",\n  \"token\": \"protected:1:[A-Za-z0-9+/]+={0,2}\"\n\\}");
  EXPECT_TRUE(std::regex_match(text, form)) << text;
  EXPECT_EQ(text.find(kPlayer.token), std::string::npos);
  EXPECT_EQ(jq("keys_unsorted | join(\",\")", kept_file()), "username,token");
  EXPECT_TRUE(jq(".token", kept_file()).starts_with("protected:1:"));
  EXPECT_EQ(mode_of(kept_file()), 0600u);
  EXPECT_EQ(mode_of(key_file), 0600u);
  EXPECT_EQ(mode_of(key_file.parent_path()), 0700u);
  EXPECT_EQ(fs::file_size(key_file), protect::kKeySize);

  // The next start signs in with the token it opens.
  client = make();
  EXPECT_EQ(client->kept(), (Kept{"Ada", kPlayer.token}));
  ASSERT_TRUE(until([&] { return account() == State::SignedIn; }));
  const auto seen = service.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].form("u"), "Ada");
  EXPECT_EQ(seen[1].form("t"), kPlayer.token);
  EXPECT_EQ(seen[1].form("p"), std::nullopt);
  EXPECT_EQ(qel_testkit::read_text(kept_file()), text) << "the same account is not written again";
}

TEST_F(Account102, AKeptFileAtStartSignsInOrIsIgnored) {
  const std::string plain = plain_file("Ada", kPlayer.token);
  std::string padded_object = plain;
  padded_object.insert(padded_object.size() - 1, kKeptFileLimit - plain.size(), ' ');
  std::string too_large = padded_object;
  too_large.insert(too_large.size() - 1, 1, ' ');
  const std::string another_key = "{\"username\": \"Ada\", \"token\": \"" +
                                  std::string(protect::kMark) +
                                  "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\"}";
  struct Case {
    const char* name;
    std::string file;
    Service::Answer login;
    State at_start;
    State settled;
    std::string error;
    enum Left { Unchanged, Gone, Rewritten } left;
  };
  const kit::Player renewed{.user = "Ada", .token = "renewed", .score = 120};
  const Case cases[] = {
      {"a plain token, answered the same",
       plain,
       {.body = kit::login_answer(kPlayer)},
       State::SigningIn,
       State::SignedIn,
       "",
       Case::Unchanged},
      {"the array form",
       "[\"Ada\", \"" + kPlayer.token + "\"]",
       {.body = kit::login_answer(kPlayer)},
       State::SigningIn,
       State::SignedIn,
       "",
       Case::Unchanged},
      {"exactly at the limit",
       padded_object,
       {.body = kit::login_answer(kPlayer)},
       State::SigningIn,
       State::SignedIn,
       "",
       Case::Unchanged},
      {"a renewed token",
       plain,
       {.body = kit::login_answer(renewed)},
       State::SigningIn,
       State::SignedIn,
       "",
       Case::Rewritten},
      {"a token refused",
       plain,
       {.status = 401, .body = kit::refusal("Token expired")},
       State::SigningIn,
       State::SignedOut,
       "Sign-in failed: Token expired",
       Case::Gone},
      {"an empty file, as an interrupted write leaves",
       "",
       {},
       State::SignedOut,
       State::SignedOut,
       "",
       Case::Unchanged},
      {"a third member",
       "{\"username\": \"Ada\", \"token\": \"t\", \"x\": 1}",
       {},
       State::SignedOut,
       State::SignedOut,
       "",
       Case::Unchanged},
      {"a repeated member",
       "{\"username\": \"Ada\", \"username\": \"Bea\", \"token\": \"t\"}",
       {},
       State::SignedOut,
       State::SignedOut,
       "",
       Case::Unchanged},
      {"a token that is no string",
       "{\"username\": \"Ada\", \"token\": 5}",
       {},
       State::SignedOut,
       State::SignedOut,
       "",
       Case::Unchanged},
      {"text after the object",
       plain + " x",
       {},
       State::SignedOut,
       State::SignedOut,
       "",
       Case::Unchanged},
      {"one byte past the limit",
       too_large,
       {},
       State::SignedOut,
       State::SignedOut,
       "",
       Case::Unchanged},
      {"a token protected under another key",
       another_key,
       {},
       State::SignedOut,
       State::SignedOut,
       "",
       Case::Unchanged},
  };
  ASSERT_TRUE(protect::protect("a key to tell apart", key_file));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(kept_file(), c.file);
    service.answer_r("login", c.login);
    const std::size_t before = service.requests().size();
    client = make();
    EXPECT_EQ(account(), c.at_start);
    ASSERT_TRUE(until([&] { return account() != State::SigningIn; }));
    EXPECT_EQ(account(), c.settled);
    EXPECT_EQ(client->status().error.value_or(""), c.error);
    EXPECT_EQ(service.requests().size(), before + (c.at_start == State::SigningIn ? 1 : 0));
    switch (c.left) {
      case Case::Unchanged:
        EXPECT_EQ(qel_testkit::read_text(kept_file()), c.file);
        break;
      case Case::Gone:
        EXPECT_FALSE(fs::exists(kept_file()));
        break;
      case Case::Rewritten:
        EXPECT_EQ(jq(".username", kept_file()), "Ada");
        EXPECT_TRUE(jq(".token", kept_file()).starts_with("protected:1:"));
        EXPECT_EQ(client->kept(), (Kept{"Ada", "renewed"}));
        break;
    }
    client.reset();
  }
}

TEST_F(Account102, AnUnreachableServiceIsTriedAgainAMinuteLaterAndTheLoadWaits) {
  put(kept_file(), plain_file("Ada", kPlayer.token));
  kit::serve(service, kPlayer, two_achievements(), {});
  service.answer_r("login", {.body = "{}", .cut_after = 0});
  client = make();
  client->boot(std::string(kHash));
  ASSERT_TRUE(until([&] { return client->status().error.has_value(); }));
  Status status = client->status();
  EXPECT_EQ(status.account.state, State::SigningIn);
  ASSERT_TRUE(status.error);
  EXPECT_TRUE(status.error->starts_with("Sign-in failed: RetroAchievements could not be reached ("))
      << *status.error;
  EXPECT_TRUE(status.error->ends_with("); trying again in a minute.")) << *status.error;
  EXPECT_TRUE(fs::exists(kept_file()));

  service.answer_r("login", {.body = kit::login_answer(kPlayer)});
  now += 59s;
  for (int i = 0; i < 20; i++) client->update(nullptr, false);
  EXPECT_EQ(requests_so_far().size(), 1u) << "not before the minute is up";
  EXPECT_EQ(load(), Load::State::Pending) << "no load without the account";
  EXPECT_EQ(client->status().game, "Loading the game's achievements\u2026");
  now += 1s;
  ASSERT_TRUE(until([&] { return load() == Load::State::Loaded; }));
  EXPECT_EQ(calls_seen(), (std::vector<std::string>{"login", "", "login", "gameid", "patch",
                                                    "postactivity", "unlocks"}))
      << "the marker's badge between the two sign-ins";
  EXPECT_EQ(client->status().error, std::nullopt) << "the load clears it";
}

TEST_F(Account102, ATokenSignInsRefusalDropsTheKeptFileAndAnyOtherFailureKeepsIt) {
  struct Case {
    const char* name;
    int result;
    State settled;
    std::string error;
    bool kept;
  };
  const Case cases[] = {
      {"wrong credentials", rc::kWrongCredentials, State::SignedOut,
       "Sign-in failed: the user name or password is wrong", false},
      {"an expired token", rc::kExpiredToken, State::SignedOut,
       "Sign-in failed: the session expired; sign in again", false},
      {"no answer", rc::kNoResponse, State::SigningIn,
       "Sign-in failed: error -32; trying again in a minute.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(kept_file(), plain_file("Ada", kPlayer.token));
    service.answer_r("login", {.body = kit::login_answer(kPlayer), .held = true});
    client = make();
    client->update(nullptr, false);
    ASSERT_EQ(account(), State::SigningIn);
    // The token sign-in's end, as rcheevos gives it for that result.
    completed(c.result, nullptr, client->rc_client(),
              reinterpret_cast<void*>(client->generation(Call::Login) * 4));
    client->update(nullptr, false);
    EXPECT_EQ(account(), c.settled);
    EXPECT_EQ(client->status().error, c.error);
    EXPECT_EQ(fs::exists(kept_file()), c.kept);
    EXPECT_EQ(client->kept().has_value(), c.kept);
    // The held answer is never completed: the client goes first.
    service.release();
    client.reset();
  }
}

TEST_F(Account102, AKeptFileThatCannotBeWrittenStillSignsIn) {
  // A folder that is not empty where the file goes: neither removed nor replaced.
  put(kept_file() / "inside", "");
  client = make();
  sign_in();
  const auto error = client->status().error;
  ASSERT_TRUE(error);
  EXPECT_TRUE(
      error->starts_with("Signed in, but the account could not be kept for the next start: "))
      << *error;
  EXPECT_EQ(client->kept(), (Kept{"Ada", kPlayer.token}));
}

TEST_F(Account102, ASignOutVoidsTheRunningSignInAndDeletesTheFile) {
  client = make();
  sign_in();
  client->boot(std::string(kHash));
  ASSERT_EQ(client->sign_in("Ada", "secret"), std::nullopt);
  const std::uint64_t running = client->generation(Call::Login);
  EXPECT_EQ(client->command({{"cmd", "achievements_sign_out"}}),
            (json::Value{{"ok", true}, {"message", "Signed out of RetroAchievements."}}));
  // The running sign-in's end, as rcheevos gives it once the sign-out cancelled it.
  completed(rc::kAborted, "the sign-in was cancelled", client->rc_client(),
            reinterpret_cast<void*>(running * 4));
  client->update(nullptr, false);
  const Status status = client->status();
  EXPECT_EQ(status.account.state, State::SignedOut);
  EXPECT_EQ(status.error, std::nullopt) << "the cancelled sign-in is not an error";
  EXPECT_EQ(status.game, "Sign in to load the game's achievements.");
  EXPECT_FALSE(fs::exists(kept_file()));
}

TEST_F(Account102, NoLogLineCarriesThePasswordOrTheToken) {
  const std::string password = "p&ss w=rd";
  ::testing::internal::CaptureStderr();
  client = make();
  kit::serve(service, kPlayer, two_achievements(), {});
  service.answer_r("login", {.status = 401, .body = kit::refusal("Wrong password")});
  ASSERT_EQ(client->sign_in("Ada", password), std::nullopt);
  ASSERT_TRUE(until([&] { return client->status().error.has_value(); }));
  load_set();
  Ram ram;
  client->evaluate(ram.memory());
  ram.set(0x10, 1);
  client->evaluate(ram.memory());
  client = make();
  ASSERT_TRUE(until([&] { return account() == State::SignedIn; }));
  client.reset();
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("qel-achievements: Signing in Ada with a token\n"), std::string::npos)
      << logged;
  for (const std::string& secret : {password, std::string("p%26ss"), std::string("secret"),
                                    kPlayer.token, std::string("tok%2Ben"), std::string("&t=")}) {
    EXPECT_EQ(logged.find(secret), std::string::npos) << secret << " in\n" << logged;
  }
  for (const std::string_view line : qel_core::locale::lines_of(logged)) {
    if (!line.empty()) {
      EXPECT_TRUE(line.starts_with("qel-achievements: ")) << line;
    }
  }
}

TEST_F(Account102, TheStatusAndItsCommandInTheirJsonForms) {
  client = make();
  const auto before = client->command({{"cmd", "achievements"}});
  ASSERT_TRUE(before);
  EXPECT_EQ(
      json::write_compact(*before),
      R"({"account":"SignedOut","error":null,"game":"No game: play a disc to load its achievements."})");
  sign_in();
  const auto after = client->command({{"cmd", "achievements"}, {"extra", 1}});
  ASSERT_TRUE(after);
  EXPECT_EQ(json::write_compact(*after),
            R"({"account":{"SignedIn":{"score":120,"softcore_score":15,"user":"Ada"}},)"
            R"("error":null,"game":"No game: play a disc to load its achievements."})");
  for (const json::Value& other :
       {json::Value{{"cmd", "status"}}, json::Value{{"cmd", 3}}, json::Value{{"x", 1}},
        json::Value("achievements"), json::Value::array({"achievements"})}) {
    EXPECT_EQ(client->command(other), std::nullopt) << json::write_compact(other);
  }
}

}  // namespace
}  // namespace qel_achievements::achievements_testing
