// The Debian package as a sysop gets it: unpacked into a scratch root, its
// door runs the installed example with a pseudo-terminal as the caller's
// port, and its manual pages and tools work from there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/caller.h"
#include "support/door_process.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace doorman::test {
namespace {

namespace fs = std::filesystem;

const char* setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

RunResult runTool(const std::string& program, std::vector<std::string> args,
                  std::vector<std::string> env = {}) {
  RunOptions options;
  options.program = program;
  options.args = std::move(args);
  options.env = std::move(env);
  return runDoorman(options);
}

// The one package that the build made.
std::string package() {
  for (const auto& entry : fs::directory_iterator(setting("DOORMAN_DEB_DIR"))) {
    const std::string name = entry.path().filename();
    if (name.starts_with("doorman_" DOORMAN_VERSION "_") &&
        name.ends_with(".deb")) {
      return entry.path();
    }
  }
  throw std::runtime_error("no doorman_" DOORMAN_VERSION "_<arch>.deb");
}

// The package unpacked once for all the tests, as dpkg would install it.
struct Installed {
  TempDir root;
  Installed() {
    RunResult r = runTool(setting("DPKG_DEB"), {"-x", package(), root.path()});
    if (r.status != 0) throw std::runtime_error("dpkg-deb -x: " + r.err);
  }
  std::string path(const std::string& relative) const {
    return root.path() + "/usr/" + relative;
  }
};

const Installed& installed() {
  static const Installed package;
  return package;
}

// The example's drop file, changed to name port 1 (the example is a local
// caller), in a copy of the installed example tree.
std::string remoteExample(const TempDir& tree) {
  const std::string examples = tree.path() + "/examples";
  fs::copy(installed().path("share/doc/doorman/examples"), examples,
           fs::copy_options::recursive);
  fs::permissions(examples, fs::perms::owner_all, fs::perm_options::add);
  const std::string drop = examples + "/BBS/ZARNEX.SYS";
  std::string lines = readFileBytes(drop);
  std::size_t at = 0;
  for (int line = 1; line < 12; ++line) at = lines.find("\r\n", at) + 2;
  lines.replace(at, lines.find("\r\n", at) - at, "1");
  fs::remove(drop);
  tree.write("examples/BBS/ZARNEX.SYS", lines);
  return examples;
}

// What the caller receives from `door` on the example, pressing a key at
// each pause.
std::string callerSees(const std::string& door) {
  TempDir tree;
  const std::string examples = remoteExample(tree);
  PtyPair pty;
  RunOptions options;
  options.program = door;
  options.args = {"C:\\BBS", "C:\\DISPLAY"};
  options.env = {"DOORMAN_DRIVE_C=" + examples,
                 "DOORMAN_COM1=" + pty.slavePath()};
  options.inputOpen = true;
  DoorProcess process(options);
  const std::string got = answerEveryPause(process, pty);
  EXPECT_EQ(process.wait().status, 0);
  return got;
}

TEST(PackageTest, InstalledDoorSendsTheExampleAsTheBuiltOneDoes) {
  const std::string sent = callerSees(installed().path("bin/doorman"));
  EXPECT_NE(sent.find("JOHN SMITH"), std::string::npos) << sent;
  EXPECT_NE(sent.find("Press any key to continue!\n\r"), std::string::npos);
  EXPECT_EQ(sent, callerSees(""));
}

TEST(PackageTest, EveryProgramHasItsManualPage) {
  for (const auto& entry : fs::directory_iterator(installed().path("bin"))) {
    const std::string name = entry.path().filename();
    SCOPED_TRACE(name);
    const std::string page = installed().path("share/man/man1/" + name +
                                              ".1.gz");
    ASSERT_TRUE(fs::exists(page));
    RunResult lint = runTool(setting("MANDOC"), {"-Tlint", "-W", "warning",
                                                 page});
    EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
    // man finds the page in the installed tree by its name.
    RunResult man = runTool(setting("MAN"),
                            {"-M", installed().path("share/man"), name},
                            {"MANPAGER=cat", "PAGER=cat", "MANWIDTH=80"});
    EXPECT_EQ(man.status, 0) << man.err;
    EXPECT_NE(man.out.find(name), std::string::npos);
    EXPECT_NE(man.out.find("EXIT STATUS"), std::string::npos);
  }
}

TEST(PackageTest, DocumentsAndExamplesAreInstalled) {
  for (const char* file :
       {"share/doc/doorman/README.md", "share/doc/doorman/copyright",
        "share/doc/doorman/changelog.gz",
        "share/doc/doorman/examples/BBS/ZARNEX.SYS",
        "share/doc/doorman/examples/BBS/MWORK/USERS.DAT",
        "share/doc/doorman/examples/DISPLAY/1.ANS"}) {
    EXPECT_TRUE(fs::is_regular_file(installed().path(file))) << file;
  }
}

// The tools read the installed example where it lies: they write nothing.
TEST(PackageTest, InstalledToolsWorkOnTheInstalledExample) {
  const std::vector<std::string> env{
      "DOORMAN_DRIVE_C=" + installed().path("share/doc/doorman/examples")};
  const std::vector<std::string> args{"C:\\BBS", "C:\\DISPLAY"};
  const std::string check = installed().path("bin/doorman-check");
  if (fs::exists(check)) {
    RunResult r = runTool(check, args, env);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("the whole screen is shown"), std::string::npos)
        << r.out;
  }
  const std::string preview = installed().path("bin/doorman-preview");
  if (fs::exists(preview)) {
    TempDir out;
    std::vector<std::string> previewArgs{"-o", out.path() + "/screen.png"};
    previewArgs.insert(previewArgs.end(), args.begin(), args.end());
    RunResult r = runTool(preview, previewArgs, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(readFileBytes(out.path() + "/screen.png") ==
                readFileBytes(DOORMAN_SOURCE_DIR "/docs/example-screen.png"))
        << "not the README's picture";
  }
}

TEST(PackageTest, InstalledToolsTellTheProjectVersion) {
  bool any = false;
  for (const char* tool : {"doorman-check", "doorman-preview"}) {
    const std::string program = installed().path(std::string("bin/") + tool);
    if (!fs::exists(program)) continue;
    any = true;
    RunResult r = runTool(program, {"--version"});
    EXPECT_EQ(r.status, 0) << tool;
    EXPECT_NE(r.out.find(DOORMAN_VERSION), std::string::npos)
        << tool << ": " << r.out;
  }
  if (!any) GTEST_SKIP() << "no tool in this build";
}

}  // namespace
}  // namespace doorman::test
