// Control mode as a new user's script drives it: the control test build on the synthetic disc,
// fed committed JSON-lines transcripts, each reply byte-equal to its golden reply.
#include "headless_fixture.h"

namespace qel_headless::testing {
namespace {

const fs::path kProgram = QEL_HEADLESS_CONTROL_PROGRAM;
const fs::path kDisc = fs::path(QEL_SYNTHETIC_DISC_DIR) / "tessalune.bin";
const fs::path kTranscripts = QEL_CONTROL_TRANSCRIPTS;

class ControlProgram : public ::testing::Test {
 protected:
  // The program in the scratch folder, so that the transcripts' relative paths land there.
  Ran control(const fs::path& input, const std::vector<std::string>& arguments = {}) {
    std::string command = "cd " + quoted(dir.path().string()) + " && " + quoted(kProgram.string()) +
                          " --disc " + quoted(kDisc.string()) + " --control";
    for (const std::string& a : arguments) command += " " + quoted(a);
    return shell(command + " <" + quoted(input.string()), dir.path());
  }
  // Every reply line against its golden line, and unchanged by jq's compact sorted form.
  void expect_replies(const Ran& ran, const fs::path& golden) {
    EXPECT_EQ(ran.code, 0) << ran.err;
    const auto replies = lines_of(ran.out);
    const auto expected = lines_of(read_text(golden));
    ASSERT_EQ(replies.size(), expected.size()) << ran.out;
    for (std::size_t k = 0; k < replies.size(); ++k) {
      EXPECT_EQ(replies[k], expected[k]) << "reply " << k + 1;
    }
    if (tool_available("jq")) {
      kit::write_text(dir / "replies", ran.out);
      const Ran sorted = shell("jq -c -S . " + quoted((dir / "replies").string()), dir.path());
      EXPECT_EQ(sorted.out, ran.out);
    }
  }

  TempDir dir;
};

TEST_F(ControlProgram, ATranscriptGetsItsGoldenReplies) {
  const Ran ran =
      control(kTranscripts / "transcript.jsonl", {"--screenshot", "end.png", "--vram", "end.bin"});
  expect_replies(ran, kTranscripts / "transcript.replies");
  EXPECT_EQ(ran.err,
            "kanji font: substitute glyphs for save titles (no BIOS image)\n"
            "disc 1 (SLUS-27301), SLUS_273.01;1\n");
  // The state loaded back runs the same 60 frames to the same memory.
  const auto replies = lines_of(ran.out);
  ASSERT_GE(replies.size(), 14u);
  EXPECT_TRUE(replies[10].starts_with("\"")) << replies[10];
  EXPECT_EQ(replies[10], replies[13]);
  // Only the lower-case ".bin" is the raw words; every picture is a PNG, `--vram` too.
  EXPECT_EQ(read_file(dir / "v.bin").size(), 1'048'576u);
  for (const char* name : {"v.BIN", "shot.png", "crlf.png", "end.png", "end.bin"}) {
    EXPECT_TRUE(header_data_end(png_chunks(read_file(dir / name)))) << name;
  }
  if (tool_available("ffmpeg")) {
    const auto decoded = ffmpeg_rgba(dir / "end.bin", dir.path());
    ASSERT_TRUE(decoded.has_value());
    const auto words = read_file(dir / "v.bin");
    ASSERT_EQ(decoded->size(), 2 * words.size());
    EXPECT_EQ(*decoded, *ffmpeg_rgba(dir / "v.BIN", dir.path()));
  }
}

TEST_F(ControlProgram, BadStatesAreRefusedAndTheNextLineIsAnswered) {
  kit::write_text(dir / "save.jsonl", "{\"cmd\":\"state_save\",\"path\":\"s.state\"}\n");
  ASSERT_EQ(control(dir / "save.jsonl").code, 0);
  auto state = read_file(dir / "s.state");
  ASSERT_GT(state.size(), 1000u);
  kit::write_file(dir / "truncated.state",
                  std::vector<std::uint8_t>(state.begin(), state.begin() + state.size() / 2));
  state[state.size() / 2] ^= 0x40;
  kit::write_file(dir / "changed.state", state);
  expect_replies(control(kTranscripts / "bad_states.jsonl"), kTranscripts / "bad_states.replies");
}

TEST_F(ControlProgram, InputThatIsNotUtf8EndsTheRunWithoutItsPictures) {
  kit::write_text(dir / "bad.jsonl", "{\"cmd\":\"display\"}\n\xFF\n{\"cmd\":\"display\"}\n");
  const Ran ran = control(dir / "bad.jsonl", {"--screenshot", "end.png", "--vram", "end.png"});
  EXPECT_EQ(ran.code, 1);
  EXPECT_EQ(lines_of(ran.out),
            std::vector<std::string>{R"({"height":240,"mode_width":256,"width":256,"x":0,"y":0})"});
  EXPECT_TRUE(ran.err.ends_with("error: standard input: a line is not UTF-8 text\n")) << ran.err;
  EXPECT_FALSE(fs::exists(dir / "end.png"));
}

}  // namespace
}  // namespace qel_headless::testing
