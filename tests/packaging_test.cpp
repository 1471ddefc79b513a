// The party archive and the Debian package as a user gets them: their contents, and the demo
// started from them headless, from another directory, and stopped as a user stops it (an
// interrupt, which SDL turns into a quit request: exit code 0). The package is also installed
// with apt-get where the test runs as root on an idle dpkg, and removed afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "RunProgram.h"
#include "ScratchFolder.h"

namespace fs = std::filesystem;

namespace
{
    const std::string sourceDir = KELVO_SOURCE_DIR;
    const std::string binaryDir = KELVO_BINARY_DIR;
    const char* const headless = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ";

    std::set<std::string> Lines(const std::string& text)
    {
        std::set<std::string> lines;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);)
            lines.insert(line);
        return lines;
    }

    std::vector<std::string> DataFiles()
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(sourceDir + "/Data"))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Starts command from / and interrupts it after `seconds`: a run that ends by itself
    // before then has failed to start.
    void ExpectRunsUntilStopped(const std::string& command, int seconds = 6)
    {
        auto started = std::chrono::steady_clock::now();
        ProgramRun run = RunProgram(std::string(headless) + "timeout --preserve-status -s INT " +
                                        std::to_string(seconds) + " " + command,
                                    "/", seconds + 60);
        double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(run.exitCode, 0) << command << "\n" << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_GE(ran, seconds - 0.5) << command << " ended before it was stopped";
    }

    // The package names in a Depends field, without versions; alternatives each count.
    std::set<std::string> PackageNames(const std::string& depends)
    {
        std::set<std::string> names;
        std::string name;
        bool inVersion = false;
        for (char c : depends + ",")
        {
            if (c == '(')
                inVersion = true;
            else if (c == ')')
                inVersion = false;
            else if (!inVersion && (c == ',' || c == '|'))
            {
                if (!name.empty())
                    names.insert(name);
                name.clear();
            }
            else if (!inVersion && c != ' ' && c != '\n')
                name += c;
        }
        return names;
    }

    // The packages with everything they depend on, as far as this machine has them installed:
    // what a fresh system with only these packages holds.
    std::set<std::string> WhatTheyBring(std::set<std::string> packages)
    {
        std::vector<std::string> next(packages.begin(), packages.end());
        while (!next.empty())
        {
            std::string package = next.back();
            next.pop_back();
            std::string depends = RunProgram("dpkg-query -W -f='${Pre-Depends}, ${Depends}, ' '" + package + "'", "/").out;
            for (const std::string& needed : PackageNames(depends))
            {
                std::string name = needed.substr(0, needed.find(':'));
                if (packages.insert(name).second)
                    next.push_back(name);
            }
        }
        return packages;
    }

    bool Have(const char* program) { return RunProgram(std::string("which ") + program, "/").exitCode == 0; }
}

TEST(PartyArchive, ExtractedIntoAnEmptyFolderItRunsHeadlessFromAnywhere)
{
    ScratchFolder scratch("party");
    ASSERT_FALSE(scratch.Path().empty());
    const std::string archive = (scratch / "kelvorandum-linux-x86_64.tar.gz").string();
    ProgramRun made = RunProgram(sourceDir + "/packaging/make-dist.sh '" KELVO_DEMO "' '" + archive + "'", sourceDir,
                                 300);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_FALSE(fs::exists(archive + ".partial"));

    std::set<std::string> listed = Lines(RunProgram("tar -tzf '" + archive + "'", "/").out);
    std::set<std::string> expected = {"kelvorandum/",        "kelvorandum/kelvorandum", "kelvorandum/run.sh",
                                      "kelvorandum/README.txt", "kelvorandum/Data/"};
    for (const std::string& name : DataFiles())
        expected.insert("kelvorandum/Data/" + name);
    EXPECT_EQ(listed, expected);

    const fs::path party = scratch / "party";
    fs::create_directory(party);
    ASSERT_EQ(RunProgram("tar -xzf '" + archive + "'", party.string()).exitCode, 0);
    ExpectRunsUntilStopped("'" + (party / "kelvorandum/run.sh").string() + "'");

    const std::string info = ReadWholeFile((party / "kelvorandum/README.txt").string());
    for (const char* needed : {"Escape", "./run.sh", "libsdl2-2.0-0", "libmpg123-0", "libglu1-mesa", "libgl1"})
        EXPECT_NE(info.find(needed), std::string::npos) << needed << " in README.txt:\n" << info;

    // On a fresh Debian 12 only SDL2, mpg123, GL and GLU (and the C and C++ runtimes) are there.
    if (!Have("dpkg-shlibdeps"))
        GTEST_SKIP() << "dpkg-shlibdeps (dpkg-dev) is missing: the binary's libraries were not checked";
    fs::create_directories(scratch / "shlibs/debian");
    scratch.Write("shlibs/debian/control", "");
    ProgramRun shlibs =
        RunProgram("dpkg-shlibdeps -O '" + (party / "kelvorandum/kelvorandum").string() + "'", (scratch / "shlibs").string());
    ASSERT_EQ(shlibs.exitCode, 0) << shlibs.err;
    std::set<std::string> allowed = WhatTheyBring({"libc6", "libgcc-s1", "libstdc++6", "libsdl2-2.0-0",
                                                   "libmpg123-0", "libopengl0", "libgl1", "libglu1-mesa"});
    // make sanitize builds the same archive from instrumented binaries, which need the
    // sanitizers' runtimes besides.
    if (KELVO_SANITIZED)
        allowed.insert({"libasan8", "libubsan1"});
    for (const std::string& package : PackageNames(shlibs.out.substr(shlibs.out.find('=') + 1)))
        EXPECT_TRUE(allowed.count(package) || package == "libglu1")
            << package << " comes with none of the runtime libraries: " << shlibs.out;
}

class DebianPackage : public ::testing::Test
{
protected:
    // One package for the suite, made by CPack from the build as `make package` makes it.
    static void SetUpTestSuite()
    {
        folder = new ScratchFolder("deb");
        ProgramRun made = RunProgram("cpack -G DEB -B '" + folder->Path().string() + "' --config '" + binaryDir +
                                         "/CPackConfig.cmake'",
                                     binaryDir, 600);
        madeLog = made.out + made.err;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder->Path()))
            if (entry.path().extension() == ".deb")
                deb = entry.path().string();
    }

    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    void SetUp() override { ASSERT_FALSE(deb.empty()) << madeLog; }

    static ScratchFolder* folder;
    static std::string deb;
    static std::string madeLog;
};

ScratchFolder* DebianPackage::folder = nullptr;
std::string DebianPackage::deb;
std::string DebianPackage::madeLog;

TEST_F(DebianPackage, HoldsTheDemoItsToolsAndDataAndRunsUnpacked)
{
    EXPECT_EQ(RunProgram("dpkg-deb -f '" + deb + "' Package", "/").out, "kelvorandum\n");
    const std::set<std::string> depends = PackageNames(RunProgram("dpkg-deb -f '" + deb + "' Depends", "/").out);
    for (const char* needed : {"libsdl2-2.0-0", "libmpg123-0", "libgl1", "libglu1-mesa"})
        EXPECT_TRUE(depends.count(needed)) << needed;

    std::set<std::string> paths;
    std::istringstream listing(RunProgram("dpkg-deb -c '" + deb + "'", "/").out);
    for (std::string line; std::getline(listing, line);)
        paths.insert(line.substr(line.find("./")));
    std::vector<std::string> expected = {"./usr/bin/kelvorandum", "./usr/bin/kelvorandum-capture",
                                         "./usr/bin/kelvorandum-tracks", "./usr/lib/kelvorandum/kelvorandum",
                                         "./usr/share/applications/kelvorandum.desktop"};
    if (std::string(KELVO_STUDIO) != "")
        expected.push_back("./usr/bin/kelvorandum-studio");
    for (const std::string& name : DataFiles())
        expected.push_back("./usr/share/kelvorandum/Data/" + name);
    expected.push_back("./usr/share/kelvorandum/content/kelvorandum.tracks");
    for (const std::string& path : expected)
        EXPECT_TRUE(paths.count(path)) << path << " is not in the package";

    ScratchFolder unpacked("deb-root");
    ASSERT_EQ(RunProgram("dpkg-deb -x '" + deb + "' .", unpacked.Path().string()).exitCode, 0);
    ExpectRunsUntilStopped("'" + (unpacked / "usr/bin/kelvorandum").string() + "'");

    // The capture finds the data installed beside it when the current folder has none.
    ScratchFolder work("deb-work");
    ProgramRun still = RunProgram("'" + (unpacked / "usr/bin/kelvorandum-capture").string() + "' --at 30 --out stills",
                                  work.Path().string(), 120);
    EXPECT_EQ(still.exitCode, 0) << still.err;
    EXPECT_TRUE(fs::exists(work / "stills/000000.png"));

    // So does the studio, with the choreography's tracks to show, and its screenshot lands
    // where the user is.
    if (std::string(KELVO_STUDIO) != "")
    {
        ProgramRun studio = RunProgram("'" + (unpacked / "usr/bin/kelvorandum-studio").string() +
                                           "' --at 30 --select EyeYaw --screenshot shot.png",
                                       work.Path().string(), 120);
        EXPECT_EQ(studio.exitCode, 0) << studio.err;
        EXPECT_TRUE(fs::exists(work / "shot.png"));
    }
}

namespace
{
    // apt and dpkg hold fcntl locks on these while they work.
    bool DpkgIsBusy()
    {
        for (const char* lock : {"/var/lib/dpkg/lock-frontend", "/var/lib/dpkg/lock"})
        {
            int descriptor = open(lock, O_RDWR);
            if (descriptor < 0)
                continue;
            struct flock probe = {};
            probe.l_type = F_WRLCK;
            probe.l_whence = SEEK_SET;
            bool held = fcntl(descriptor, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
            close(descriptor);
            if (held)
                return true;
        }
        return false;
    }

    // Removes the package again however the test ends.
    struct Uninstall
    {
        ~Uninstall() { RunProgram("apt-get remove -y -o DPkg::Lock::Timeout=120 kelvorandum", "/", 300); }
    };
}

TEST_F(DebianPackage, InstallsWithAptAndItsCommandRunsHeadless)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "installing needs root: the unpacked package was tested instead";
    if (!Have("apt-get"))
        GTEST_SKIP() << "no apt-get here: the unpacked package was tested instead";
    if (RunProgram("dpkg-query -W -f='${Status}' kelvorandum", "/").out == "install ok installed")
        GTEST_SKIP() << "kelvorandum is installed already; the test leaves that installation alone";
    if (DpkgIsBusy())
        GTEST_SKIP() << "dpkg is busy with another installation: the unpacked package was tested instead";

    Uninstall uninstall;
    ProgramRun installed = RunProgram("DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "
                                      "-o DPkg::Lock::Timeout=120 '" + deb + "'",
                                      "/", 600);
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    EXPECT_EQ(RunProgram("which kelvorandum", "/").out, "/usr/bin/kelvorandum\n");
    ExpectRunsUntilStopped("kelvorandum");
    ProgramRun version = RunProgram("kelvorandum-capture --version", "/");
    EXPECT_EQ(version.out.rfind("kelvorandum-capture (Kelvorandum) ", 0), 0u) << version.out;
}
