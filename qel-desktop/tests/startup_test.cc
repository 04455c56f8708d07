// Start-up where the data directory cannot be written: the program in a folder it may not
// write, with neither HOME nor XDG_DATA_HOME to name the user's own, ends at once with a text
// that says how to name another; a folder the player named by QEL_DATA_DIR is refused plainly.
// Run as root, the program runs as the unprivileged user, for whom the folder is closed.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop_fixture.h"

namespace qel_desktop::testing {
namespace {

constexpr uid_t kNobody = 65534;

// The program with exactly these variables and its standard error in `log`.
Ran run_as_user(const fs::path& program, const std::vector<std::string>& environment,
                const fs::path& log) {
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  std::string path = program.string(), frames = "--exit-after-frames", zero = "0";
  char* argv[] = {path.data(), frames.data(), zero.data(), nullptr};
  const pid_t child = ::fork();
  if (child == 0) {
    const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (err < 0 || ::dup2(err, 2) < 0) ::_exit(101);
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(100);
    ::execve(argv[0], argv, envp.data());
    ::_exit(102);
  }
  Ran ran;
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
    ran.code = WEXITSTATUS(status);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  ran.err = text.str();
  return ran;
}

TEST(Startup, AFolderThatCannotBeWrittenNamesQelDataDir) {
  TempDir root;
  const fs::path folder = root.path() / "program";
  fs::create_directories(folder);
  const fs::path program = folder / "qel-desktop";
  fs::copy_file(QEL_DESKTOP_TEST_PROGRAM, program);
  ASSERT_EQ(::chmod(root.path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  struct Case {
    std::vector<std::string> environment;
    std::string error;
  };
  const std::string refused = "qel-desktop: " + folder.string() + ": Permission denied";
  const Case cases[] = {
      {{}, refused + "; set QEL_DATA_DIR to a folder that can be written\n"},
      {{"QEL_DATA_DIR=" + folder.string()}, refused + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment.empty() ? "beside the program" : c.environment[0]);
    const Ran ran = run_as_user(program, c.environment, root.path() / "err.txt");
    ASSERT_NE(ran.code, 100) << "the unprivileged user could not be taken";
    EXPECT_EQ(ran.code, 1) << ran.err;
    EXPECT_EQ(ran.err, c.error);
  }
  ::chmod(folder.c_str(), 0755);
}

}  // namespace
}  // namespace qel_desktop::testing
