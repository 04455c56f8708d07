// The control loop fed through a pipe, and the host's commands: order and passes, blank and
// broken lines, the host-level commands, the game's replies and the order of reply keys.

#include "qel_host/control.h"

#include <fcntl.h>
#include <unistd.h>

#include <limits>

#include "host_fixture.h"

namespace qel_desktop::testing {
namespace {

using namespace std::chrono_literals;
namespace json = qel_core::json;
using qel_host::Control;

using qel_testkit::kPatience;
// More lines than any text could hold, so a wait for this many can succeed only because the reader
// has ended.
constexpr std::size_t kUntilTheEnd = std::numeric_limits<std::size_t>::max();

// A control reader on a pipe, its replies in a memory stream.
class Pipe {
 public:
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_ = fds[0];
    write_ = fds[1];
    // The stream updates text_ and size_ only on a flush or close, and may move the buffer as it
    // grows.
    replies_ = open_memstream(&text_, &size_);
    control_.emplace(Control::spawn_reading(read_, replies_));
  }
  ~Pipe() {
    // Control goes first because it holds the reply stream, which must not be closed under it.
    // Unless close_input() ran, the write end is still open here, so the reader has seen no end of
    // input yet.
    control_.reset();
    if (write_ >= 0) ::close(write_);
    // Closing may still write to the buffer, so it is freed only afterwards; memory from
    // open_memstream belongs to the caller.
    std::fclose(replies_);
    std::free(text_);
  }

  // Writes the text at once and waits until the reader has sent `lines` lines.
  void send(const std::string& text, std::size_t lines) {
    // A failed ASSERT leaves only send(), and the calling test carries on. The text must fit the
    // pipe's buffer for one write to take it whole.
    ASSERT_EQ(::write(write_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ASSERT_TRUE(control_->wait_for(lines, kPatience));
    // This is the whole queue's length, not what this call added: blank and broken lines count,
    // and lines left by an earlier send would too.
    ASSERT_EQ(control_->waiting(), lines);
  }
  void close_input() {
    ::close(write_);
    // Keeps the destructor from closing the descriptor a second time.
    write_ = -1;
  }
  Control& control() { return *control_; }
  std::vector<std::string> replies() {
    // Without the flush, text_ and size_ could lag behind what was written. Nothing is cleared, so
    // a later call returns the earlier replies again.
    std::fflush(replies_);
    return qel_testkit::lines_of(std::string(text_, size_));
  }

 private:
  int read_ = -1, write_ = -1;
  char* text_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* replies_;
  // Optional, so that it can be made after the pipe and stream exist and dropped before the stream
  // closes.
  std::optional<Control> control_;
};

TEST(ControlLoop, LinesThatArriveTogetherAreAnsweredInOrderInOnePass) {
  Pipe pipe;
  // Five lines: a command ending in a carriage return, an empty line, three spaces, a tab with
  // U+2003, and a second command.
  pipe.send("{\"n\": 1}\r\n\n   \n\t\xE2\x80\x83\n{\"n\": 2}\n", 5);
  std::vector<json::Value> seen;
  bool active = false;
  pipe.control().poll(active, [&](const json::Value& command) {
    seen.push_back(command);
    // The command is already in seen, so "a" is 1, then 2. "z" is given first so that the sorting
    // shows.
    return json::Value{{"z", 1}, {"a", seen.size()}};
  });
  EXPECT_TRUE(active);
  EXPECT_EQ(seen, (std::vector<json::Value>{{{"n", 1}}, {{"n", 2}}}));
  // Blank lines, Unicode white space too, get no reply; keys come out ascending.
  EXPECT_EQ(pipe.replies(), (std::vector<std::string>{R"({"a":1,"z":1})", R"({"a":2,"z":1})"}));
  EXPECT_EQ(pipe.control().waiting(), 0u);
}

TEST(ControlLoop, BrokenLinesGetTheReadersReasonAndBlankOnesNothing) {
  Pipe pipe;
  // The first line is a whole value followed by another, the second a list cut short, and the
  // third is blank: three lines waiting, but two replies.
  pipe.send("{}{}\n[1\n   \n", 3);
  bool active = false;
  bool called = false;
  pipe.control().poll(active, [&](const json::Value&) {
    called = true;
    return json::Value::object();
  });
  // Broken lines never reach the handler and do not count as activity.
  EXPECT_FALSE(active);
  EXPECT_FALSE(called);
  const auto replies = pipe.replies();
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_TRUE(
      replies[0].starts_with(R"({"error":"not JSON: trailing characters at line 1 column )"))
      << replies[0];
  EXPECT_TRUE(replies[1].starts_with(R"({"error":"not JSON: EOF while parsing a list at line 1)"))
      << replies[1];
}

TEST(ControlLoop, TheReaderEndsAtTheEndOfInputAndALineNotUtf8) {
  Pipe pipe;
  // The byte FF occurs nowhere in UTF-8, so the reader stops there with the pipe still open. The
  // last {} is never queued, which leaves one line waiting.
  pipe.send("{}\n\xFF\n{}\n", 1);
  EXPECT_TRUE(pipe.control().wait_for(kUntilTheEnd, kPatience));
  EXPECT_TRUE(pipe.control().reader_ended());
  EXPECT_EQ(pipe.control().waiting(), 1u);
  Pipe ended;
  EXPECT_FALSE(ended.control().reader_ended());
  // This closes the pipe's only write end, so the reader meets the end of input.
  ended.close_input();
  EXPECT_TRUE(ended.control().wait_for(kUntilTheEnd, kPatience));
  EXPECT_TRUE(ended.control().reader_ended());
}

class HostCommands : public HostTest {
 protected:
  void play() {
    write_disc(data_ / "discs" / "game.bin");
    Options options;
    options.disc = data_ / "discs" / "game.bin";
    ASSERT_TRUE(make_host(options));
    for (int i = 0; i < 3; i++) ASSERT_TRUE(frame_after_a_period());
    ASSERT_EQ(frames(), 3u);
  }
  std::string reply(const std::string& line) {
    auto command = json::parse_value(line);
    EXPECT_TRUE(command) << line;
    // A line that does not parse has already failed the test; null is sent in its place so that no
    // empty result is dereferenced.
    return json::write_compact(host_->command(command.value_or(json::Value())));
  }
};

TEST_F(HostCommands, TwoStatusLinesAreAnsweredBeforeTheNextUpdate) {
  play();
  Pipe pipe;
  pipe.send("{\"cmd\": \"status\"}\n{\"cmd\": \"status\"}\n", 2);
  bool active = false;
  // One poll answers both lines with no frame run in between, so both replies must report the
  // three frames from play().
  pipe.control().poll(active, [this](const json::Value& c) { return host_->command(c); });
  EXPECT_TRUE(active);
  const auto replies = pipe.replies();
  ASSERT_EQ(replies.size(), 2u);
  const auto first = json::parse_value(replies[0]);
  const auto second = json::parse_value(replies[1]);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->contains("frames")) << replies[0];
  EXPECT_EQ((*first)["frames"], json::Value(3)) << replies[0];
  EXPECT_EQ((*first)["frames"], (*second)["frames"]);
  EXPECT_EQ((*first)["renderer"], (json::Value{{"movie", false}, {"subtitle", false}}));
}

TEST_F(HostCommands, TheHostLevelCommandsBeforeAnyGame) {
  ASSERT_TRUE(make_host(Options{}));
  struct Case {
    std::string command, reply;
  };
  // The cases share one host, so order matters: the third expects true because the second set it
  // and "no" is not a boolean. The j delimiter is needed where the text itself contains a
  // parenthesis followed by a quote.
  const std::vector<Case> cases = {
      {R"({"cmd": "panel"})", R"({"visible":false})"},
      {R"({"cmd": "panel", "visible": true})", R"({"visible":true})"},
      {R"({"cmd": "panel", "visible": "no"})", R"({"visible":true})"},
      {R"({"cmd": "import_disc"})", R"({"error":"import_disc needs path"})"},
      {R"({"cmd": "import_disc", "path": 5})", R"({"error":"import_disc needs path"})"},
      {R"({"cmd": "bios_import"})", R"({"error":"bios_import needs path"})"},
      {R"({"cmd": "status"})", R"j({"error":"no game: play a disc (--disc)"})j"},
      {R"({"cmd": 7})", R"j({"error":"no game: play a disc (--disc)"})j"},
      {R"([1])", R"j({"error":"no game: play a disc (--disc)"})j"},
      {R"({"cmd": "app", "request": {"Action": "ToggleFps"}})",
       R"({"message":"FPS display preference saved.","ok":true})"},
  };
  for (const Case& c : cases) EXPECT_EQ(reply(c.command), c.reply) << c.command;
  // The settings answer without a game.
  const auto settings = json::parse_value(reply(R"({"cmd": "settings"})"));
  ASSERT_TRUE(settings);
  EXPECT_FALSE(settings->contains("error")) << json::write_compact(*settings);
  EXPECT_FALSE(settings->empty());
  // A disc that is no disc: its error, shown on the panel too.
  const std::string missing = (root_.path() / "none.bin").string();
  // The path is pasted in unescaped, which works while it holds no quotes or backslashes.
  const std::string refused = reply(R"({"cmd": "import_disc", "path": ")" + missing + "\"}");
  EXPECT_TRUE(refused.starts_with(R"({"error":")")) << refused;
  EXPECT_TRUE(panel().properties().error.starts_with(missing + ": ")) << panel().properties().error;
}

TEST_F(HostCommands, TheGamesErrorComesBackAloneAndImportDiscPlays) {
  ASSERT_TRUE(make_host(Options{}));
  const fs::path disc = write_disc(root_.path() / "game.bin");
  EXPECT_EQ(reply(R"({"cmd": "import_disc", "path": ")" + disc.string() + "\"}"),
            R"({"status":"Playing )" + disc.string() + "\"}");
  ASSERT_NE(host_->game(), nullptr);
  const auto loaded = json::parse_value(
      reply(R"({"cmd": "state_load", "path": ")" + (root_.path() / "none").string() + "\"}"));
  ASSERT_TRUE(loaded && loaded->is_object());
  // A failed load must answer with "error" and no other key beside it.
  EXPECT_EQ(loaded->size(), 1u) << json::write_compact(*loaded);
  EXPECT_TRUE((*loaded)["error"].is_string());
  EXPECT_EQ(app_reply(qel_host::operations::Outcome::failure("no")),
            (json::Value{{"error", "no"}}));
}

}  // namespace
}  // namespace qel_desktop::testing
