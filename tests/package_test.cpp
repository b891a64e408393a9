// The Debian packages as a sysop gets them: unpacked into a scratch root,
// the door runs the installed example with a pseudo-terminal as the
// caller's port, and the manual pages and tools work from there. The door's
// package also works alone, without the preview's picture libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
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

// The package `name` that the build made: name_<version>_<arch>.deb.
std::string package(const std::string& name) {
  const std::string prefix = name + "_" DOORMAN_VERSION "_";
  for (const auto& entry : fs::directory_iterator(setting("DOORMAN_DEB_DIR"))) {
    const std::string file = entry.path().filename();
    if (file.starts_with(prefix) && file.ends_with(".deb")) return entry.path();
  }
  throw std::runtime_error("no " + prefix + "<arch>.deb");
}

// Packages unpacked into one root, as dpkg would install them.
struct Installed {
  TempDir root;
  explicit Installed(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      RunResult r = runTool(setting("DPKG_DEB"), {"-x", package(name),
                                                  root.path()});
      if (r.status != 0) throw std::runtime_error("dpkg-deb -x: " + r.err);
    }
  }
  std::string path(const std::string& relative) const {
    return root.path() + "/usr/" + relative;
  }
};

// Unpacked once for all the tests: both packages together (the door's
// alone in a build without doorman-preview), and each package on its own.
const Installed& installed() {
  static const Installed both =
      DOORMAN_PREVIEW ? Installed({"doorman", "doorman-preview"})
                      : Installed({"doorman"});
  return both;
}
const Installed& doorAlone() {
  static const Installed door({"doorman"});
  return door;
}
const Installed& previewAlone() {
  static const Installed preview({"doorman-preview"});
  return preview;
}

std::set<std::string> names(const std::string& dir) {
  std::set<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    found.insert(entry.path().filename());
  }
  return found;
}

// The example's drop file, changed to name port 1 (the example is a local
// caller), in a copy of the installed example tree.
std::string remoteExample(const Installed& from, const TempDir& tree) {
  const std::string examples = tree.path() + "/examples";
  fs::copy(from.path("share/doc/doorman/examples"), examples,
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

// What the caller receives from the installed door of `from` (the door
// this build made when `from` is null) on the example, pressing a key at
// each pause.
std::string callerSees(const Installed* from) {
  TempDir tree;
  const std::string examples = remoteExample(from ? *from : doorAlone(), tree);
  PtyPair pty;
  RunOptions options;
  options.program = from ? from->path("bin/doorman") : "";
  options.args = {"C:\\BBS", "C:\\DISPLAY"};
  options.env = {"DOORMAN_DRIVE_C=" + examples,
                 "DOORMAN_COM1=" + pty.slavePath()};
  options.inputOpen = true;
  DoorProcess process(options);
  const std::string got = answerEveryPause(process, pty);
  EXPECT_EQ(process.wait().status, 0);
  return got;
}

// The tools read the installed example where it lies: they write nothing.
const std::vector<std::string> kExampleArgs{"C:\\BBS", "C:\\DISPLAY"};
std::vector<std::string> exampleEnv(const Installed& from) {
  return {"DOORMAN_DRIVE_C=" + from.path("share/doc/doorman/examples")};
}

void expectCheckPasses(const Installed& from) {
  RunResult r = runTool(from.path("bin/doorman-check"), kExampleArgs,
                        exampleEnv(from));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("the whole screen is shown"), std::string::npos)
      << r.out;
}

// The names of the packages in a Depends field: "a (>= 1), b" gives a, b.
std::vector<std::string> dependsOn(const std::string& name) {
  RunResult r = runTool(setting("DPKG_DEB"), {"-f", package(name), "Depends"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> found;
  std::istringstream fields(r.out);
  for (std::string item; std::getline(fields, item, ',');) {
    const std::size_t start = item.find_first_not_of(" \n");
    if (start != std::string::npos) found.push_back(item.substr(start));
  }
  return found;
}

// The shared libraries that `program` loads on this machine, as ldd lists
// them: the ones it names and the ones they name in turn. A cross-build's
// ldd is the target's dynamic loader, with LDD_ARGS (--list) before the
// program.
std::string libraries(const std::string& program) {
  std::vector<std::string> args;
  if (*setting("LDD_ARGS")) args.push_back(setting("LDD_ARGS"));
  args.push_back(program);
  RunResult ldd = runTool(setting("LDD"), args);
  EXPECT_EQ(ldd.status, 0) << program << ": " << ldd.err;
  return ldd.out;
}

TEST(PackageTest, InstalledDoorSendsTheExampleAsTheBuiltOneDoes) {
  const std::string built = callerSees(nullptr);
  EXPECT_NE(built.find("JOHN SMITH"), std::string::npos) << built;
  EXPECT_NE(built.find("Press any key to continue!\n\r"), std::string::npos);
  EXPECT_EQ(callerSees(&installed()), built);
  EXPECT_EQ(callerSees(&doorAlone()), built) << "the door's package alone";
}

TEST(PackageTest, EachPackageHoldsItsOwnPrograms) {
  EXPECT_EQ(names(doorAlone().path("bin")),
            (std::set<std::string>{"doorman", "doorman-check"}));
  EXPECT_EQ(names(doorAlone().path("share/man/man1")),
            (std::set<std::string>{"doorman.1.gz", "doorman-check.1.gz"}));
  if (!DOORMAN_PREVIEW) GTEST_SKIP() << "no doorman-preview in this build";
  EXPECT_EQ(names(previewAlone().path("bin")),
            std::set<std::string>{"doorman-preview"});
  EXPECT_EQ(names(previewAlone().path("share/man/man1")),
            std::set<std::string>{"doorman-preview.1.gz"});
  EXPECT_EQ(names(previewAlone().path("share/doc")),
            std::set<std::string>{"doorman-preview"});
}

// The door's package asks for nothing but the C and C++ runtimes, and its
// programs load no picture library, nor libseccomp (the sandbox's filter
// is made as the door is built); the preview brings libansilove and wants
// the door of its own version.
TEST(PackageTest, PackagesDependOnWhatTheirProgramsLink) {
  std::set<std::string> runtimes{"libc6", "libgcc-s1", "libstdc++6"};
  if (DOORMAN_SANITIZE) runtimes.insert({"libasan8", "libubsan1"});
  const std::vector<std::string> door = dependsOn("doorman");
  EXPECT_FALSE(door.empty());
  for (const std::string& dependency : door) {
    EXPECT_TRUE(runtimes.contains(dependency.substr(0, dependency.find(' '))))
        << dependency;
  }
  for (const char* program : {"bin/doorman", "bin/doorman-check"}) {
    const std::string loads = libraries(doorAlone().path(program));
    EXPECT_NE(loads.find("libc.so"), std::string::npos) << loads;
    for (const char* library :
         {"libansilove", "libgd", "libseccomp", "not found"}) {
      EXPECT_EQ(loads.find(library), std::string::npos)
          << program << " loads " << library << ":\n" << loads;
    }
  }
  expectCheckPasses(doorAlone());

  if (!DOORMAN_PREVIEW) GTEST_SKIP() << "no doorman-preview in this build";
  const std::vector<std::string> preview = dependsOn("doorman-preview");
  EXPECT_NE(std::find(preview.begin(), preview.end(),
                      "doorman (= " DOORMAN_VERSION ")"),
            preview.end());
  EXPECT_TRUE(std::any_of(preview.begin(), preview.end(), [](auto& d) {
    return d.starts_with("libansilove1 ");
  }));
  // What the door's programs are spared.
  const std::string loads =
      libraries(previewAlone().path("bin/doorman-preview"));
  EXPECT_NE(loads.find("libansilove"), std::string::npos) << loads;
  EXPECT_NE(loads.find("libgd"), std::string::npos) << loads;
}

// Each package's own pages: a program never relies on a page that only
// the other package installs.
TEST(PackageTest, EveryProgramHasItsManualPage) {
  std::vector<const Installed*> packages{&doorAlone()};
  if (DOORMAN_PREVIEW) packages.push_back(&previewAlone());
  for (const Installed* from : packages) {
    for (const std::string& name : names(from->path("bin"))) {
      SCOPED_TRACE(name);
      const std::string page = from->path("share/man/man1/" + name + ".1.gz");
      ASSERT_TRUE(fs::exists(page));
      RunResult lint = runTool(setting("MANDOC"), {"-Tlint", "-W", "warning",
                                                   page});
      EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
      // man finds the page in the installed tree by its name.
      RunResult man = runTool(setting("MAN"),
                              {"-M", from->path("share/man"), name},
                              {"MANPAGER=cat", "PAGER=cat", "MANWIDTH=80"});
      EXPECT_EQ(man.status, 0) << man.err;
      EXPECT_NE(man.out.find(name), std::string::npos);
      EXPECT_NE(man.out.find("EXIT STATUS"), std::string::npos);
    }
  }
}

TEST(PackageTest, DocumentsAreInstalled) {
  for (const char* file : {"share/doc/doorman/README.md",
                           "share/doc/doorman/copyright",
                           "share/doc/doorman/changelog.gz"}) {
    EXPECT_TRUE(fs::is_regular_file(doorAlone().path(file))) << file;
  }
  if (!DOORMAN_PREVIEW) GTEST_SKIP() << "no doorman-preview in this build";
  for (const char* file : {"share/doc/doorman-preview/copyright",
                           "share/doc/doorman-preview/changelog.gz"}) {
    EXPECT_TRUE(fs::is_regular_file(previewAlone().path(file))) << file;
  }
}

// Every file of the source's examples/, in every subdirectory, is in the
// door's package as it is; a script ("#!") can be run where it lies. The
// Windows zip's examples/windows/ is not.
TEST(PackageTest, TheWholeExamplesTreeIsInstalled) {
  const fs::path source = DOORMAN_SOURCE_DIR "/examples";
  const fs::path target = doorAlone().path("share/doc/doorman/examples");
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(source)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), source);
    SCOPED_TRACE(relative.string());
    const fs::path installed = target / relative;
    if (*relative.begin() == "windows") {
      EXPECT_FALSE(fs::exists(installed));
      continue;
    }
    ++files;
    ASSERT_TRUE(fs::is_regular_file(installed));
    const std::string bytes = readFileBytes(entry.path());
    EXPECT_TRUE(readFileBytes(installed) == bytes);
    const fs::perms mode = fs::status(installed).permissions();
    const fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec |
                           fs::perms::others_exec;
    EXPECT_EQ(mode & exec,
              bytes.starts_with("#!") ? exec : fs::perms::none);
  }
  EXPECT_GE(files, 5);
}

TEST(PackageTest, InstalledToolsWorkOnTheInstalledExample) {
  expectCheckPasses(installed());
  if (!DOORMAN_PREVIEW) GTEST_SKIP() << "no doorman-preview in this build";
  TempDir out;
  std::vector<std::string> args{"-o", out.path() + "/screen.png"};
  args.insert(args.end(), kExampleArgs.begin(), kExampleArgs.end());
  RunResult r = runTool(installed().path("bin/doorman-preview"), args,
                        exampleEnv(installed()));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(readFileBytes(out.path() + "/screen.png") ==
              readFileBytes(DOORMAN_SOURCE_DIR "/docs/example-screen.png"))
      << "not the README's picture";
}

TEST(PackageTest, InstalledToolsTellTheProjectVersion) {
  for (const std::string& tool : names(installed().path("bin"))) {
    RunResult r = runTool(installed().path("bin/" + tool), {"--version"});
    EXPECT_EQ(r.status, 0) << tool;
    EXPECT_NE(r.out.find(DOORMAN_VERSION), std::string::npos)
        << tool << ": " << r.out;
  }
}

}  // namespace
}  // namespace doorman::test
