// qel-desktop's achievements as a process: the control commands before any disc, over the
// stand-in service that QEL_RETROACHIEVEMENTS_HOST names, with the data directory and the
// configuration folder the suite's own.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "desktop_fixture.h"
#include "qel_core/json/json.h"
#include "qel_testkit/achievement_answers.h"
#include "qel_testkit/loopback_service.h"

// Starts the test program as a child process and speaks to it over two pipes, one JSON command and
// one reply line at a time, while the service it signs in to runs inside the test. The child takes
// its environment from environ, which POSIX leaves to the program to declare, at the moment it is
// spawned; so SetUp has to set the service's host and the folders before a Running is made. The
// sign-in's outcome is polled for, and the child is stopped before its kept file is read.
extern char** environ;

namespace qel_desktop::testing {
namespace {

using namespace std::chrono_literals;
namespace json = qel_core::json;
namespace answers = qel_testkit::achievements;

using qel_testkit::kPatience;

// The test build running with a pipe on its standard input and one on its standard output.
class Running {
 public:
  explicit Running(const std::vector<std::string>& arguments) {
    int in[2], out[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The actions run in the order they were added, so the copies onto 0 and 1 are made before the
    // originals close. A child that kept in[1] would hold its own input open and never see it end.
    for (const int fd : {in[0], in[1], out[0], out[1]}) {
      posix_spawn_file_actions_addclose(&actions, fd);
    }
    std::vector<std::string> words{QEL_DESKTOP_TEST_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers are taken once words is complete, since a growing vector may move its strings;
    // words must also outlive the spawn call.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // With the child's ends closed here, a read gives end of file once the child is gone instead
    // of waiting out the patience.
    input_ = in[1];
    output_ = out[0];
  }
  ~Running() {
    if (pid_ > 0) stop();
    ::close(input_);
    ::close(output_);
  }

  // Writes the command and reads its reply line; empty when none came.
  std::string ask(const std::string& line) {
    const std::string text = line + "\n";
    // Replies are matched to commands by order alone, so each command's reply should be read
    // before the next is sent.
    EXPECT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    return next_line();
  }
  // Ends the program as the window system would; its exit status.
  int stop() {
    ::kill(pid_, SIGTERM);
    // Waits without a limit for the child to end. Death by a signal gives -1, so a 0 means that
    // the program took SIGTERM and exited by itself.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Keeps the destructor from signalling a process that has already been reaped.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  std::string next_line() {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      // One read may bring more than a line: from "a\nb" this returns "a" and leaves "b" for the
      // next call to complete.
      if (const std::size_t end = buffered_.find('\n'); end != std::string::npos) {
        std::string line = buffered_.substr(0, end);
        buffered_.erase(0, end + 1);
        return line;
      }
      // Worked out afresh on each pass, so output that trickles in cannot push the deadline back.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      pollfd ready{.fd = output_, .events = POLLIN, .revents = 0};
      // The sign is checked first because poll takes a negative timeout as no timeout at all.
      if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return {};
      char chunk[4096];
      const ssize_t got = ::read(output_, chunk, sizeof chunk);
      if (got <= 0) return {};
      buffered_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffered_;
};

class DesktopAchievements : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    ::setenv("QEL_RETROACHIEVEMENTS_HOST", service_.host().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_.path() / "config").c_str(), 1);
    for (const char* proxy : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
      ::unsetenv(proxy);
    }
  }
  void TearDown() override {
    ::unsetenv("QEL_RETROACHIEVEMENTS_HOST");
    ::unsetenv("XDG_CONFIG_HOME");
    DesktopTest::TearDown();
  }
  qel_testkit::LoopbackService service_;
};

TEST_F(DesktopAchievements, TheCommandsAnswerBeforeAnyDiscAndTheSignInReachesTheService) {
  answers::serve(service_, {.user = "Ada", .token = "tok+en", .score = 120}, {}, {});
  Running running({"--control"});
  // Replies are compared as text, so key order and spacing count as well as the values.
  EXPECT_EQ(running.ask(R"({"cmd": "achievements"})"),
            R"({"account":"SignedOut","error":null,)"
            R"("game":"No game: play a disc to load its achievements."})");
  // This reply says only that the sign-in has begun; its result shows in later status replies.
  EXPECT_EQ(running.ask(R"({"cmd": "achievements_sign_in", "username": "Ada", "password": "pw"})"),
            "{\"message\":\"Signing in to RetroAchievements\u2026\",\"ok\":true}");
  ASSERT_TRUE(service_.wait_for_arrivals(1));
  const auto login = service_.requests().at(0);
  EXPECT_EQ(login.form("r"), "login");
  EXPECT_EQ(login.form("u"), "Ada");
  EXPECT_EQ(login.form("p"), "pw");
  EXPECT_EQ(login.header("User-Agent"), "TessaluneOstravel/1.23 (Linux) rcheevos/10.6");

  // The answer lands in the status and the account is kept in the data directory.
  std::string status;
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (status.find("SignedIn") == std::string::npos && std::chrono::steady_clock::now() < until) {
    status = running.ask(R"({"cmd": "achievements"})");
    // An empty reply means that the child ended or stayed silent; the comparison below then
    // reports it.
    if (status.empty()) break;
  }
  EXPECT_EQ(status, R"({"account":{"SignedIn":{"score":120,"softcore_score":0,"user":"Ada"}},)"
                    R"("error":null,"game":"No game: play a disc to load its achievements."})");
  EXPECT_EQ(running.stop(), 0);
  const std::string kept = qel_testkit::read_text(data_ / "retroachievements.json");
  EXPECT_TRUE(kept.starts_with("{\n  \"username\": \"Ada\",\n  \"token\": \"protected:1:")) << kept;
  EXPECT_EQ(kept.find("tok+en"), std::string::npos);
  // The key lies in the configuration folder, apart from the protected token in the data
  // directory.
  EXPECT_TRUE(fs::is_regular_file(root_.path() / "config" / "qel" / "achievements.key"));
}

}  // namespace
}  // namespace qel_desktop::testing
