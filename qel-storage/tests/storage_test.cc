/*
 * Checks the storage functions on real files in a temporary folder: the choice of the data folder,
 * the move of older data into it, reads with a size limit, and file replacement through a
 * temporary and a rename. A test builds the files, links or special nodes it needs, calls one of
 * the functions, then compares contents, modes, error texts and whole folder listings, which also
 * show a temporary left behind. Syncs pass through a wrapper that records them in a list shared by
 * all threads and tests. Some tests fork, to get the id of an ended process, a write cut off
 * halfway or a process of another user.
 */
#include "qel_storage/storage.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "qel_testkit/temp_dir.h"

// The test program is linked with fsync wrapped, so that a test sees what the writes sync: the
// file each sync names and its size then.
namespace {
struct Synced {
  std::string path;
  off_t size = 0;
};
// Writers on several threads sync at once.
std::mutex synced_lock;
std::vector<Synced> synced;
}  // namespace

// With the linker's wrap option, calls to fsync land in `__wrap_fsync` and this name reaches the
// system's own. Both need C linkage, because the linker matches the plain symbol names.
extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
  char link[4096] = {};
  // The link under /proc/self/fd gives the name the open file has at this moment, so a sync made
  // before a rename is recorded under the temporary's name.
  const std::string fd_path = "/proc/self/fd/" + std::to_string(fd);
  // readlink writes no terminating zero, so the string below is built from the returned length. A
  // failed call gives -1 and is recorded as an empty path.
  const ssize_t length = ::readlink(fd_path.c_str(), link, sizeof link - 1);
  struct stat status {};
  ::fstat(fd, &status);
  // Held until the function returns, so the real sync runs under the lock too and syncs from
  // several threads go one after another.
  const std::lock_guard hold(synced_lock);
  synced.push_back(
      {length > 0 ? std::string(link, static_cast<std::size_t>(length)) : "", status.st_size});
  // The real result goes back to the caller, so the code under test still syncs and still sees a
  // failure.
  return __real_fsync(fd);
}

namespace qel_storage {
namespace {
namespace fs = std::filesystem;

class Storage : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. With an empty root, `root_ / "bin"`
  // would be a relative path and the tests would write into the current directory.
  void SetUp() override { ASSERT_FALSE(temp_.path().empty()); }

  // Makes the missing parent folders first and cuts an existing file to nothing before writing, so
  // a test can lay out a tree or overwrite a file with one call.
  void put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // A missing file reads as an empty string, so a comparison with text that is not empty also
  // proves that the file exists.
  std::string get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Lists one level only, hidden names included, so temporaries that start with a dot show up.
  // Sorted, because directory iteration has no set order.
  std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  static std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
  }

  qel_testkit::TempDir temp_;
  // Must stay declared after `temp_`: members are initialised in the order of declaration, and
  // this one reads the path from it.
  const fs::path root_ = temp_.path();
};

TEST_F(Storage, DataDirectoryVariableIsMadeAbsoluteAndEmptyIsIgnored) {
  // A relative value is joined to the current directory, not to the program's folder, and is
  // accepted although the folder does not exist.
  const auto relative = locate("some/data", root_ / "bin" / "qel");
  ASSERT_TRUE(relative);
  EXPECT_EQ(*relative, fs::current_path() / "some/data");

  fs::create_directories(root_ / "bin");
  // An empty value counts as unset, so the choice falls to the program's own folder.
  const auto ignored = locate("", root_ / "bin" / "qel");
  ASSERT_TRUE(ignored);
  EXPECT_EQ(*ignored, root_ / "bin");
}

TEST_F(Storage, ApplicationDirectoryReadsTheVariable) {
  ::setenv("QEL_DATA_DIR", root_.c_str(), 1);
  // The environment belongs to the whole process. The variable is unset before the first
  // assertion, because a failing ASSERT returns at once and would leave it set for later tests.
  const auto found = application_directory();
  ::unsetenv("QEL_DATA_DIR");
  ASSERT_TRUE(found) << found.error().text;
  EXPECT_EQ(*found, root_);

  ::setenv("QEL_DATA_DIR", "", 1);
  const auto beside = application_directory();
  ::unsetenv("QEL_DATA_DIR");
  ASSERT_TRUE(beside);
  EXPECT_EQ(*beside, fs::read_symlink("/proc/self/exe").parent_path());
}

TEST_F(Storage, BesideTheProgramRules) {
  fs::create_directories(root_ / "plain");
  fs::create_directories(root_ / "with" / "recompdata");
  fs::create_directories(root_ / "linked");
  fs::create_directory_symlink(root_ / "with" / "recompdata", root_ / "linked" / "recompdata");
  fs::create_directories(root_ / "Tessalune.app" / "Contents" / "MacOS");
  fs::create_directories(root_ / "dotted" / ".app");
  struct Case {
    fs::path program;
    fs::path directory;
  };
  // A real "recompdata" folder beside the program wins over the program's folder. Inside a bundle
  // the answer is the folder that holds the bundle: from Tessalune.app/Contents/MacOS it goes up
  // three levels to `root_`. In the last case the ending is on the program file itself, not on a
  // folder around it, so the plain rule applies.
  const Case cases[] = {
      {root_ / "plain" / "qel-desktop", root_ / "plain"},
      {root_ / "with" / "qel-desktop", root_ / "with" / "recompdata"},
      // a link named "recompdata" is not the data folder
      {root_ / "linked" / "qel-desktop", root_ / "linked"},
      {root_ / "Tessalune.app" / "Contents" / "MacOS" / "qel-desktop", root_},
      // ".app" has no extension, so it is no bundle
      {root_ / "dotted" / ".app" / "qel-desktop", root_ / "dotted" / ".app"},
      {root_ / "plain" / "Tessalune.APP", root_ / "plain"},
  };
  for (const auto& c : cases) {
    const auto found = locate(std::nullopt, c.program);
    ASSERT_TRUE(found) << c.program;
    EXPECT_EQ(*found, c.directory) << c.program;
  }
}

TEST_F(Storage, AFolderThatCannotBeWrittenGivesTheUsersFolder) {
  fs::create_directories(root_ / "bin");
  const fs::path program = root_ / "bin" / "qel-desktop";
  const fs::path user = root_ / "home" / ".local" / "share" / "qel";
  struct Case {
    std::optional<std::string_view> variable;
    bool beside_writable;
    std::optional<fs::path> user_folder;
    fs::path chosen;
  };
  const Case cases[] = {
      {std::nullopt, true, user, root_ / "bin"},
      {std::nullopt, false, user, user},
      // nowhere else to go: the folder beside the program, whose writes then fail
      {std::nullopt, false, std::nullopt, root_ / "bin"},
      // a folder the player named is kept even where it cannot be written
      {root_.c_str(), false, user, root_},
  };
  for (const auto& c : cases) {
    std::vector<fs::path> asked;
    // The check for writing is passed in, so the outcome does not hang on the real permissions,
    // which would not stop a run as root.
    const auto chosen =
        data_directory_from(c.variable, program, c.user_folder, [&](const fs::path& folder) {
          asked.push_back(folder);
          return c.beside_writable;
        });
    ASSERT_TRUE(chosen) << chosen.error().text;
    EXPECT_EQ(*chosen, c.chosen) << c.beside_writable;
    // Where both folders are possible, the check is asked exactly once and only about the folder
    // beside the program. The user's folder is taken without being asked about.
    if (!c.variable && c.user_folder) {
      EXPECT_EQ(asked, std::vector<fs::path>{root_ / "bin"});
    }
  }
  EXPECT_TRUE(writable(root_));
  // A folder that does not exist counts as not writable.
  EXPECT_FALSE(writable(root_ / "missing"));
}

TEST_F(Storage, TheUsersDataFolder) {
  struct Case {
    std::optional<std::string_view> xdg, home;
    std::optional<fs::path> folder;
  };
  // An absolute first value gets "qel" appended; an empty, relative or unset one is passed over
  // for the home folder, so "relative/data" with "/home/p" gives /home/p/.local/share/qel. A
  // relative home is no use either, and then there is no folder at all.
  const Case cases[] = {
      {"/x/data", "/home/p", fs::path("/x/data/qel")},
      {"", "/home/p", fs::path("/home/p/.local/share/qel")},
      {"relative/data", "/home/p", fs::path("/home/p/.local/share/qel")},
      {std::nullopt, "/home/p", fs::path("/home/p/.local/share/qel")},
      {std::nullopt, "relative", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(user_data_folder(c.xdg, c.home), c.folder) << c.xdg.value_or("-");
  }
}

TEST_F(Storage, ProgramWithoutParentIsRefused) {
  // The parent path of "/" is "/" again and not empty, so the root needs a refusal of its own
  // besides the one for an empty path.
  const auto found = locate(std::nullopt, "/");
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().text, "the executable has no parent directory");
  EXPECT_FALSE(locate(std::nullopt, ""));
}

// Each name shows one rule of the move. The older settings file replaces the newer one, while an
// existing bios.bin stays and the older copy is left where it was. A folder moves only as a whole:
// into "cards", which is empty, but not into "saves", which already holds something, so the two
// are not merged.
TEST_F(Storage, OlderDataMovesInOnce) {
  const fs::path data = root_ / "recompdata";
  put(root_ / "settings.json", "old settings");
  put(data / "settings.json", "new settings");
  put(root_ / "bios.bin", "old bios");
  put(data / "bios.bin", "kept bios");
  put(root_ / "cards" / "card1.mcd", "old card");
  fs::create_directories(data / "cards");  // empty: the older cards replace it
  put(root_ / "saves" / "a.state", "old save");
  put(data / "saves" / "b.state", "kept save");
  fs::create_directories(root_ / "retroachievements.json");  // an empty folder holds nothing

  // The result is a message on failure, so nullopt means that the move went through.
  EXPECT_EQ(move_into(data), std::nullopt);
  EXPECT_EQ(get(data / "settings.json"), "old settings");
  EXPECT_EQ(get(data / "bios.bin"), "kept bios");
  EXPECT_EQ(get(root_ / "bios.bin"), "old bios");
  EXPECT_EQ(get(data / "cards" / "card1.mcd"), "old card");
  EXPECT_FALSE(fs::exists(root_ / "cards"));
  EXPECT_EQ(names(data / "saves"), std::vector<std::string>{"b.state"});
  EXPECT_FALSE(fs::exists(data / "retroachievements.json"));
  // The empty marker file records that the move is done. The second call below finds it and leaves
  // the settings file written since then outside.
  EXPECT_TRUE(fs::exists(data / ".moved-in"));
  EXPECT_EQ(fs::file_size(data / ".moved-in"), 0u);

  put(root_ / "settings.json", "newer still");
  EXPECT_EQ(move_into(data), std::nullopt);
  EXPECT_EQ(get(data / "settings.json"), "old settings");
}

// The name of the target folder decides: for "data" the call moves nothing, reports no failure and
// does not even create the folder.
TEST_F(Storage, NoMoveOutsideARecompdataFolder) {
  put(root_ / "settings.json", "old");
  EXPECT_EQ(move_into(root_ / "data"), std::nullopt);
  EXPECT_FALSE(fs::exists(root_ / "data"));
}

TEST_F(Storage, AFailedMoveIsReportedAndTriedAgain) {
  const fs::path data = root_ / "recompdata";
  put(root_ / "settings.json", "old");
  // This makes a folder named settings.json with a file in it. The system refuses to rename a file
  // over a folder, which is the error text expected below.
  put(data / "settings.json" / "inside", "blocks the rename");
  const auto message = move_into(data);
  ASSERT_TRUE(message);
  EXPECT_EQ(*message, "not moved into " + data.string() + ": " +
                          (root_ / "settings.json").string() + ": Is a directory");
  // Without the marker the next call tries again, as it does once the blocking folder is gone.
  EXPECT_FALSE(fs::exists(data / ".moved-in"));

  fs::remove_all(data / "settings.json");
  EXPECT_EQ(move_into(data), std::nullopt);
  EXPECT_EQ(get(data / "settings.json"), "old");
}

TEST_F(Storage, ReadKeepsToTheLimit) {
  put(root_ / "f", "12345");
  // The limit is inclusive: five bytes pass with a limit of 5 and fail with 4, without a shortened
  // result.
  const auto exact = read(root_ / "f", 5);
  ASSERT_TRUE(exact);
  EXPECT_EQ(*exact, bytes("12345"));
  const auto over = read(root_ / "f", 4);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text, "file exceeds size limit");
  // Callers can tell a file that is absent from one that is there but cannot be used; only the
  // missing path below answers true.
  EXPECT_FALSE(over.error().not_found());

  const auto missing = read(root_ / "none", 5);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().not_found());
  EXPECT_EQ(missing.error().text, "No such file or directory");
  EXPECT_FALSE(read(root_, 5));
}

TEST_F(Storage, ReadRefusesAFifoWithoutWaitingForAWriter) {
  const fs::path fifo = root_ / "settings.json";
  // A plain open of a FIFO for reading waits until some process opens it for writing. None does
  // here, so a read that waited would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto got = read(fifo, 5);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text, "not a regular file");
}

TEST_F(Storage, HoldsData) {
  fs::create_directories(root_ / "empty");
  put(root_ / "full" / "x", "");
  put(root_ / "file", "");
  // The link leads nowhere, and a check that follows links would call it absent. It still counts
  // as data, as does an empty file; an empty folder does not.
  fs::create_symlink(root_ / "nowhere", root_ / "link");
  struct Case {
    const char* name;
    bool holds;
  };
  const Case cases[] = {
      {"empty", false}, {"full", true}, {"file", true}, {"link", true}, {"missing", false}};
  for (const auto& c : cases) EXPECT_EQ(holds(root_ / c.name), c.holds) << c.name;
}

TEST_F(Storage, ReplaceCreatesFoldersAndOverwrites) {
  const fs::path target = root_ / "a" / "b" / "card1.mcd";
  ASSERT_TRUE(replace(target, bytes("first")));
  ASSERT_TRUE(replace(target, bytes("second")));
  EXPECT_EQ(get(target), "second");
  EXPECT_EQ(names(target.parent_path()), std::vector<std::string>{"card1.mcd"});

  // The trailing slash leaves the path with an empty file name, so there is nothing to name the
  // temporary or the target after.
  const auto nameless = replace(root_ / "a" / "", bytes("x"));
  ASSERT_FALSE(nameless);
  EXPECT_EQ(nameless.error().text, "missing file name");
}

TEST_F(Storage, APrivateReplacementIsTheOwnersAloneEvenOverASharedFile) {
  const fs::path target = root_ / "keep" / "account.json";
  put(target, "old");
  fs::permissions(target, fs::perms(0644));
  // Nothing masked off, so that the mode the file is made with shows.
  const mode_t mask = ::umask(0);
  // The old file has mode 0644 and the new one must have 0600, so the mode is not taken over from
  // the file replaced. The mask is put back before the assertions, since it holds for the whole
  // process.
  const bool replaced = replace_private(target, bytes("new")).has_value();
  const bool shared = replace(root_ / "shared.json", bytes("x")).has_value();
  ::umask(mask);
  ASSERT_TRUE(replaced);
  ASSERT_TRUE(shared);
  EXPECT_EQ(get(target), "new");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0600));
  EXPECT_EQ(fs::status(root_ / "shared.json").permissions(), fs::perms(0644));
  EXPECT_EQ(names(target.parent_path()), std::vector<std::string>{"account.json"});
}

// A link leads to the file replaced, relative links from the link's own folder, and the file
// keeps its mode; a missing file is made as `replace` makes it.
TEST_F(Storage, AReplacementInPlaceKeepsLinksAndModes) {
  const fs::path real = root_ / "elsewhere" / "settings.json";
  put(real, "old");
  fs::permissions(real, fs::perms(0600));
  fs::create_directories(root_ / "data");
  const fs::path link = root_ / "data" / "settings.json";
  // The chain is data/settings.json to data/middle.json to elsewhere/settings.json. The second
  // link's "../elsewhere" is only right when read from the folder that link lies in.
  fs::create_symlink("middle.json", link);
  fs::create_symlink("../elsewhere/settings.json", root_ / "data" / "middle.json");
  const fs::path plain = root_ / "data" / "shared.json";
  put(plain, "old");
  fs::permissions(plain, fs::perms(0664));
  // With this mask a file created with 0664 would come out as 0644. Finding 0664 below therefore
  // shows that the old mode is set again and not merely asked for at creation.
  const mode_t mask = ::umask(022);
  const bool through_links = replace_in_place(link, bytes("new"), nullptr).has_value();
  const bool kept_mode = replace_in_place(plain, bytes("new"), nullptr).has_value();
  const bool made = replace_in_place(root_ / "data" / "made.json", bytes("x"), nullptr).has_value();
  ::umask(mask);
  ASSERT_TRUE(through_links && kept_mode && made);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_symlink(root_ / "data" / "middle.json"));
  EXPECT_EQ(get(real), "new");
  EXPECT_EQ(fs::status(real).permissions(), fs::perms(0600));
  EXPECT_EQ(names(real.parent_path()), std::vector<std::string>{"settings.json"});
  EXPECT_EQ(get(plain), "new");
  EXPECT_EQ(fs::status(plain).permissions(), fs::perms(0664));
  EXPECT_EQ(fs::status(root_ / "data" / "made.json").permissions(), fs::perms(0644));
}

// The three replacements, each of which follows links and refuses what is not a plain file.
using Replacement = std::function<Result<void>(const fs::path&, std::span<const std::uint8_t>)>;
// The lambdas bring the three to one signature with two arguments, so that the tests below can
// loop over them and name the failing one.
const std::pair<const char*, Replacement> kReplacements[] = {
    {"replace", [](const fs::path& p, auto b) { return replace(p, b); }},
    {"replace_private", [](const fs::path& p, auto b) { return replace_private(p, b); }},
    {"replace_in_place", [](const fs::path& p, auto b) { return replace_in_place(p, b, nullptr); }},
};

// A link at the path is written through, as the system would open it: the file it leads to,
// through links relative to their own folders, gets the bytes with its temporary beside it, and
// every link stays a link; a link to no file makes that file.
TEST_F(Storage, EveryReplacementWritesThroughALink) {
  for (const auto& [replacement, write] : kReplacements) {
    SCOPED_TRACE(replacement);
    // Each replacement gets a tree of its own, so files and links left by one cannot make the next
    // one pass.
    const fs::path top = root_ / replacement;
    const fs::path kept = top / "kept" / "card1.mcd";
    put(kept, "old");
    fs::create_directories(top / "cards");
    fs::create_symlink(kept, top / "cards" / "card1.mcd");
    fs::create_symlink("card1.mcd", top / "cards" / "via.mcd");
    // The target kept/made.mcd does not exist yet; the write through this link has to create it.
    fs::create_symlink("../kept/made.mcd", top / "cards" / "card2.mcd");
    struct Case {
      const char* name;
      fs::path path, written;
    };
    const Case cases[] = {
        {"an absolute link", top / "cards" / "card1.mcd", kept},
        {"a relative link to a link", top / "cards" / "via.mcd", kept},
        {"a link to no file", top / "cards" / "card2.mcd", top / "kept" / "made.mcd"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // The text carries the case's name because two cases write the same file: bytes left by the
      // first would not satisfy the second.
      ASSERT_TRUE(write(c.path, bytes(std::string("new ") + c.name)));
      EXPECT_EQ(get(c.written), std::string("new ") + c.name);
      EXPECT_TRUE(fs::is_symlink(c.path));
    }
    // Nothing extra in the folder of the links nor in the folder of the files means that no
    // temporary was left in either.
    EXPECT_EQ(names(top / "cards"),
              (std::vector<std::string>{"card1.mcd", "card2.mcd", "via.mcd"}));
    EXPECT_EQ(names(top / "kept"), (std::vector<std::string>{"card1.mcd", "made.mcd"}));
  }
}

// A FIFO, a device, a socket or a folder at the path, or at the end of its links, is refused with
// a message that names it, and stays as it was with nothing beside it.
TEST_F(Storage, EveryReplacementRefusesWhatIsNotAPlainFile) {
  ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
  fs::create_directories(root_ / "folder" / "inside");
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (root_ / "socket").string();
  // A socket address has a short, fixed room for the path. The strict comparison leaves a byte for
  // the terminating zero, which the zeroed structure supplies.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
  // Binding is what creates the socket's node in the folder.
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // A device node of the test's own (the numbers of /dev/full), where the system lets it be made.
  const bool device = ::mknod((root_ / "full").c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
  // Made even where the device node could not be; it then leads nowhere, and its case is left out
  // below.
  fs::create_symlink("full", root_ / "device");
  fs::create_symlink("fifo", root_ / "to-fifo");
  struct Case {
    const char* name;
    fs::path path;
    std::string message;
  };
  const std::string refused = ", not a plain file: nothing was written";
  // For a link the message names both the link's final target, as a full path even though the link
  // is relative, and what kind of thing it is.
  std::vector<Case> cases = {
      {"a FIFO", root_ / "fifo", "a FIFO" + refused},
      {"a folder", root_ / "folder", "a directory" + refused},
      {"a socket", root_ / "socket", "a socket" + refused},
      {"a link to a FIFO", root_ / "to-fifo",
       "a link to " + (root_ / "fifo").string() + ", a FIFO" + refused},
  };
  if (device) {
    cases.push_back({"a device", root_ / "full", "a character device" + refused});
    cases.push_back({"a link to a device", root_ / "device",
                     "a link to " + (root_ / "full").string() + ", a character device" + refused});
  }
  // Taken before the first attempt, so the comparison after the loops covers every replacement and
  // every case together.
  const auto before = names(root_);
  for (const auto& [replacement, write] : kReplacements) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(replacement) + ", " + c.name);
      const auto written = write(c.path, bytes("new"));
      ASSERT_FALSE(written);
      EXPECT_EQ(written.error().text, c.message);
    }
  }
  ::close(listening);
  EXPECT_EQ(names(root_), before);
  EXPECT_EQ(fs::symlink_status(root_ / "fifo").type(), fs::file_type::fifo);
  EXPECT_EQ(fs::symlink_status(root_ / "socket").type(), fs::file_type::socket);
  EXPECT_EQ(names(root_ / "folder"), std::vector<std::string>{"inside"});
  EXPECT_TRUE(fs::is_symlink(root_ / "device"));
  EXPECT_TRUE(fs::is_symlink(root_ / "to-fifo"));
  if (device) {
    EXPECT_EQ(fs::symlink_status(root_ / "full").type(), fs::file_type::character);
  }
}

// A loop of links is refused and changes nothing.
TEST_F(Storage, EveryReplacementRefusesALoopOfLinks) {
  fs::create_symlink("b", root_ / "a");
  fs::create_symlink("a", root_ / "b");
  for (const auto& [replacement, write] : kReplacements) {
    SCOPED_TRACE(replacement);
    const auto looped = write(root_ / "a", bytes("x"));
    ASSERT_FALSE(looped);
    // The error code is compared, not the text, because the refusal is the system's standard one
    // for too many links.
    EXPECT_EQ(looped.error().code, std::errc::too_many_symbolic_link_levels);
  }
  EXPECT_EQ(names(root_), (std::vector<std::string>{"a", "b"}));
}

TEST_F(Storage, AFailureAtAnyStepLeavesTheOldFileWhole) {
  const fs::path target = root_ / "settings.json";
  put(target, "old contents");
  // Every step in the list is made to fail in turn. Whichever it is, even the rename with the
  // temporary already complete, the old contents stay and the temporary is removed.
  for (Step failing : {Step::create_parent, Step::create_temporary, Step::write, Step::flush,
                       Step::close, Step::rename}) {
    const auto injected = std::make_error_code(std::errc::no_space_on_device);
    const auto result =
        replace(target, bytes("new contents"), [&](Step step) -> std::optional<std::error_code> {
          // The hook runs as each step is reached; an error returned from it stands for that
          // step's failure, and nullopt lets the step go on.
          if (step == failing) return injected;
          return std::nullopt;
        });
    ASSERT_FALSE(result) << static_cast<int>(failing);
    EXPECT_EQ(result.error().text, injected.message());
    EXPECT_EQ(get(target), "old contents");
    EXPECT_EQ(names(root_), std::vector<std::string>{"settings.json"});
  }
}

TEST_F(Storage, ACrashBeforeTheRenameLeavesOnlyAPartialFile) {
  const fs::path target = root_ / "card1.mcd";
  put(target, "old");
  // The statement runs in a child process, whose files this process can inspect afterwards.
  // `_exit` ends the child at once without running destructors, so nothing cleans up, as in a
  // crash.
  EXPECT_EXIT(
      {
        (void)replace(target, bytes("new"), [](Step step) -> std::optional<std::error_code> {
          if (step == Step::rename) ::_exit(0);
          return std::nullopt;
        });
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(get(target), "old");
  const auto found = names(root_);
  ASSERT_EQ(found.size(), 2u);
  // A dot sorts before a letter, so the temporary comes first in the list and card1.mcd second.
  EXPECT_TRUE(found[0].starts_with(".card1.mcd.") && found[0].ends_with(".partial")) << found[0];
}

TEST_F(Storage, TheReplacementSyncsItsWholeTemporaryBeforeTheRename) {
  // The list also holds the syncs of earlier tests run in this process.
  synced.clear();
  ASSERT_TRUE(replace(root_ / "card1.mcd", bytes("twelve bytes")));
  ASSERT_EQ(synced.size(), 1u);
  // A sync after the rename would have been recorded under the name card1.mcd. The size of 12, the
  // length of "twelve bytes", shows that the whole contents were written by then.
  EXPECT_TRUE(synced[0].path.ends_with(".partial")) << synced[0].path;
  EXPECT_EQ(synced[0].size, 12);
}

TEST_F(Storage, StaleTemporariesOfEndedProcessesAreRemoved) {
  // The child ends at once and is waited for, which frees its id. Until then it would remain as a
  // zombie, and a signal sent to it would still find a process.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string ended = std::to_string(child), ours = std::to_string(::getpid());
  // The names have the form dot, target, owner's process id, counter, ".partial". Two of them
  // belong to the ended child and go. The rest stay: the owner runs, the owner part is no number,
  // the entry is a folder, or it lies one level down.
  put(root_ / (".card1.mcd." + ended + ".3.partial"), "cut short");
  put(root_ / (".settings.json." + ended + ".0.partial"), "cut short");
  put(root_ / (".card2.mcd." + ours + ".4.partial"), "being written");
  put(root_ / ".notes.partial", "not a temporary");
  put(root_ / (".card1.mcd.x" + ended + ".3.partial"), "not a temporary");
  put(root_ / "card1.mcd", "kept");
  fs::create_directories(root_ / (".saves." + ended + ".1.partial"));
  put(root_ / "saves" / (".s.mcd." + ended + ".1.partial"), "below: not looked at");

  EXPECT_EQ(remove_stale_temporaries(root_), 2u);
  EXPECT_EQ(names(root_),
            (std::vector<std::string>{".card1.mcd.x" + ended + ".3.partial",
                                      ".card2.mcd." + ours + ".4.partial", ".notes.partial",
                                      ".saves." + ended + ".1.partial", "card1.mcd", "saves"}));
  // A missing folder is nothing to clean, not an error.
  EXPECT_EQ(remove_stale_temporaries(root_ / "missing"), 0u);
}

// One target's scan takes only the temporaries `replace` wrote beside that target: its name,
// then an ended owner and a counter.
TEST_F(Storage, OneTargetsStaleTemporariesAloneAreRemoved) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string ended = std::to_string(child), ours = std::to_string(::getpid());
  struct Case {
    std::string name;
    bool removed;
  };
  // What follows ".card1.mcd." must be a process id and a counter and nothing more. For "bak"
  // followed by the id and 3 there is a part too many, so the file belongs to another target;
  // where the dot before the id is missing, the name does not match at all.
  const Case cases[] = {
      {".card1.mcd." + ended + ".3.partial", true},
      {".card1.mcd." + ended + ".12.partial", true},
      {".card1.mcd." + ours + ".4.partial", false},       // being written
      {".card2.mcd." + ended + ".3.partial", false},      // another target's
      {".card1.mcd.x." + ended + ".3.partial", false},    // another name's
      {".card1.mcd.bak." + ended + ".3.partial", false},  // ".card1.mcd.bak"'s
      {".card1.mcd" + ended + ".3.partial", false},
      {"card1.mcd", false},
  };
  for (const Case& c : cases) put(root_ / c.name, "bytes");
  EXPECT_EQ(remove_stale_temporaries_of(root_ / "card1.mcd"), 2u);
  std::vector<std::string> left;
  for (const Case& c : cases)
    if (!c.removed) left.push_back(c.name);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(names(root_), left);
  EXPECT_EQ(remove_stale_temporaries_of(root_ / "missing" / "card1.mcd"), 0u);
}

// A writer that runs as another user answers the null signal with EPERM: it still runs, so its
// temporary stays while an ended writer's goes. Run as root, the scan runs in a child that took
// the unprivileged user, for which this process is such a writer; run as a user, pid 1 is one
// when another user owns it.
TEST_F(Storage, TheTemporaryOfAWriterRunningAsAnotherUserStays) {
  constexpr uid_t kNobody = 65534;
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const bool root = ::geteuid() == 0;
  struct stat first {};
  // Process 1 serves only if its owner can be read and is someone else; otherwise there is no case
  // to test.
  if (!root && (::stat("/proc/1", &first) != 0 || first.st_uid == ::geteuid()))
    GTEST_SKIP() << "no process of another user to name";
  const pid_t other = root ? ::getpid() : 1;
  const std::string stays = ".card1.mcd." + std::to_string(other) + ".2.partial";
  put(root_ / stays, "being written");
  put(root_ / (".card2.mcd." + std::to_string(ended) + ".3.partial"), "cut short");
  // Removing a file takes write permission on its folder, so the other user needs it here for the
  // scan to succeed.
  ASSERT_EQ(::chmod(root_.c_str(), 0777), 0);

  std::size_t removed = 0;
  if (root) {
    const pid_t scan = ::fork();
    if (scan == 0) {
      // The group changes first: once the user is given up, the process may no longer change its
      // group.
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(100);
      ::_exit(static_cast<int>(remove_stale_temporaries(root_)));
    }
    ASSERT_GT(scan, 0);
    // The child's count comes back as its exit status, where 1 is expected. 100 is kept for a
    // child that could not change user, so that failure is not read as a count.
    int status = 0;
    ASSERT_EQ(::waitpid(scan, &status, 0), scan);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 100) << "the child could not take the unprivileged user";
    removed = static_cast<std::size_t>(WEXITSTATUS(status));
  } else {
    removed = remove_stale_temporaries(root_);
  }
  EXPECT_EQ(removed, 1u);
  EXPECT_EQ(names(root_), std::vector<std::string>{stays});
}

TEST_F(Storage, TemporaryNamesCarryProcessAndCounter) {
  EXPECT_EQ(temporary_name(root_ / "card2.mcd", 7),
            ".card2.mcd." + std::to_string(::getpid()) + ".7.partial");
}

TEST_F(Storage, ConcurrentWritersNeverShareATemporaryFile) {
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  // Eight threads make 160 replacements on two targets, four threads to each. If two writers
  // shared a temporary, one would rename it away and the other's rename would find nothing and
  // fail.
  for (int t = 0; t < 8; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        if (!replace(root_ / ("f" + std::to_string(t % 2)), bytes(std::to_string(t)))) ++failures;
      }
    });
  }
  // All writers must have ended before the count and the folder are looked at.
  for (auto& w : writers) w.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(names(root_), (std::vector<std::string>{"f0", "f1"}));
}

}  // namespace
}  // namespace qel_storage
