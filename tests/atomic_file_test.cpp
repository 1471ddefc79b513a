// AtomicFile on a scratch folder: what a reader finds at the place and beside it after each way a
// write can end.
#include "AtomicFile.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace
{
    std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::set<std::string> Names(const fs::path& folder)
    {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    mode_t Mode(const fs::path& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    // The writer given the temporary writes half a file, then fails, as an encoder on a full disk.
    bool FailHalfway(const std::string& temporary)
    {
        std::ofstream(temporary, std::ios::binary) << "half";
        return false;
    }
}

TEST(AtomicFile, ReplacesWholeKeepingModeAndLinks)
{
    ScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    // A new file.
    std::string why;
    ASSERT_TRUE(AtomicFile::Write((folder / "new.png").string(), "fresh", why)) << why;
    EXPECT_EQ(Read(folder / "new.png"), "fresh");

    // A file of mode 0640 keeps it.
    std::string old = folder.Write("kept.png", "old");
    ASSERT_EQ(chmod(old.c_str(), 0640), 0);
    ASSERT_TRUE(AtomicFile::Write(old, "new", why)) << why;
    EXPECT_EQ(Read(old), "new");
    EXPECT_EQ(Mode(old), 0640u);

    // Through a link: the file it names is replaced, the link stays a link.
    fs::create_symlink("kept.png", folder / "link.png");
    ASSERT_TRUE(AtomicFile::Write(
        (folder / "link.png").string(),
        [](const std::string& temporary) { return static_cast<bool>(std::ofstream(temporary) << "through"); }, why))
        << why;
    EXPECT_TRUE(fs::is_symlink(folder / "link.png"));
    EXPECT_EQ(Read(old), "through");
    EXPECT_EQ(Mode(old), 0640u);

    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"new.png", "kept.png", "link.png"}))
        << "no temporary left behind";
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndNothingBeside)
{
    ScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string place = folder.Write("frame.png", "old");
    fs::create_directory(folder / "a folder");
    // A temporary a killed write left is no obstacle and does not survive.
    folder.Write(".frame.png.partial", "stale");

    struct Case
    {
        const char* name;
        std::string path;
        bool failWriting;
        const char* reason;
    };
    const Case cases[] = {
        {"the writer fails", place, true, "cannot write \""},
        {"the folder is missing", (folder / "missing" / "x.png").string(), false, "missing/x.png\""},
        {"a folder is in the way", (folder / "a folder").string(), false, "cannot replace \""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string why;
        bool written =
            c.failWriting ? AtomicFile::Write(c.path, FailHalfway, why) : AtomicFile::Write(c.path, "new", why);
        EXPECT_FALSE(written);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(Read(place), "old");
        EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"frame.png", "a folder"}));
        EXPECT_TRUE(fs::is_empty(folder / "a folder"));
    }

    // A pending file never committed (a capture stopped half-way) goes with its owner.
    {
        AtomicFile::Pending pending(place);
        std::ofstream(pending.Temporary()) << "half";
        EXPECT_TRUE(fs::exists(pending.Temporary()));
    }
    EXPECT_EQ(Read(place), "old");
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"frame.png", "a folder"}));
}
