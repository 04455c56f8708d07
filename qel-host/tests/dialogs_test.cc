/*
 * Runs FileDialogs against a shell script written into a temporary directory, so no real dialog is
 * shown. The script logs its arguments to a file, then its body prints a path or exits with a
 * status. The callback stores the answer under a mutex, and the test thread sleeps in wait() until
 * it is there. args() is read after wait(), when the script has written its log.
 */
#include "qel_host/dialogs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "qel_testkit/temp_dir.h"
#include "qel_testkit/time_limit.h"

namespace qel_host::sdl {
namespace {

// A scripted dialog program: it records its arguments and answers as told.
class Dialogs : public ::testing::Test {
 protected:
  std::string script(const std::string& body) {
    const std::filesystem::path path = dir_ / "dialog";
    // The stream is a temporary, so the file is closed before chmod and before anything runs it.
    // The arguments are logged ahead of the body, so even a body that exits at once leaves them
    // behind.
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > " +
                               (dir_ / "args").string() + "\n" + body + "\n";
    ::chmod(path.c_str(), 0755);
    return path.string();
  }

  // The callback's answer, and whether it came on another thread; bounded wait.
  DialogPaths wait() {
    // The answer stays in answer_ afterwards: a test that opens a second dialog resets it first,
    // or this would return the old one at once.
    std::unique_lock lock(mutex_);
    const bool came =
        done_.wait_for(lock, qel_testkit::kPatience, [&] { return answer_.has_value(); });
    EXPECT_TRUE(came);
    return answer_.value_or(std::unexpected("no answer"));
  }

  DialogCallback callback() {
    return [this](DialogPaths paths) {
      std::lock_guard lock(mutex_);
      other_thread_ = std::this_thread::get_id() != main_;
      answer_ = std::move(paths);
      done_.notify_all();
    };
  }

  std::string args() {
    std::ifstream in(dir_ / "args");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  qel_testkit::TempDir dir_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::optional<DialogPaths> answer_;
  bool other_thread_ = false;
  std::thread::id main_ = std::this_thread::get_id();
};

TEST_F(Dialogs, AChosenPathComesBackOnAnotherThread) {
  FileDialogs(script("echo /saves/one.qelstate"))
      .show_save(callback(), {{"Save states", "qelstate;bin"}}, "/saves/state.qelstate");
  const DialogPaths paths = wait();
  ASSERT_TRUE(paths) << paths.error();
  EXPECT_EQ(*paths, std::vector<std::string>{"/saves/one.qelstate"});
  EXPECT_TRUE(other_thread_);
  EXPECT_EQ(args(),
            "--file-selection\n--save\n--confirm-overwrite\n--filename=/saves/state.qelstate\n"
            "--file-filter=Save states | *.qelstate *.bin\n");
}

TEST_F(Dialogs, CancellingGivesAnEmptyListAndFailureItsText) {
  FileDialogs(script("exit 1")).show_open(callback(), {}, "");
  const DialogPaths cancelled = wait();
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(cancelled->empty());
  EXPECT_EQ(args(), "--file-selection\n");
  answer_.reset();
  const std::string failing = script("exit 5");
  // An exit status of 1 above counted as a cancel; 5 is reported as an error that names the
  // program.
  FileDialogs(failing).show_open(callback(), {}, "");
  EXPECT_EQ(wait().error(), failing + " failed with status 5");
  answer_.reset();
  FileDialogs((dir_ / "missing").string()).show_open(callback(), {}, "");
  EXPECT_EQ(wait().error(), (dir_ / "missing").string() + ": No such file or directory");
}

}  // namespace
}  // namespace qel_host::sdl
