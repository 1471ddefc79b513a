// Tests of RegularFile::Read and Open: what is read, what is refused and why, and that nothing is read past
// the limit or waited for. Fixtures in a fresh temporary folder; a FIFO without a writer is the
// case that would hang a reader that opens before it looks.
#include "RegularFile.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

using RegularFile::Status;

TEST(RegularFile, ReadsAndRefusesByWhatThePathIs)
{
    ScratchFolder dir("regular_file");
    ASSERT_FALSE(dir.Path().empty());
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = "four\n";

    struct Case
    {
        const char* what;
        std::string path;
        std::size_t limit;
        Status status;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"regular file", dir.Write("text", text), 100, Status::read, text, ""},
        {"exactly the limit", dir.Write("text", text), text.size(), Status::read, text, ""},
        {"one byte over", dir.Write("text", text), text.size() - 1, Status::tooLarge, "", "is larger than 4 bytes"},
        {"empty file", dir.Write("empty", ""), 0, Status::read, "", ""},
        {"missing", (dir / "absent").string(), 100, Status::cannotOpen, "", "No such file or directory"},
        {"directory", dir.Path().string(), 100, Status::directory, "", "is a directory"},
        {"FIFO without a writer", fifo, 100, Status::notRegular, "", "is not a regular file"},
        {"endless device", "/dev/zero", 100, Status::notRegular, "", "is not a regular file"},
        // Claims a size of 0 yet holds text: the read itself must stop at the limit.
        {"size that lies", "/proc/self/status", 8, Status::tooLarge, "", "is larger than 8 bytes"},
    };
    for (const Case& c : cases)
    {
        std::string bytes = "stale";
        RegularFile::Result result = RegularFile::Read(c.path.c_str(), c.limit, bytes);
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.Ok(), c.status == Status::read) << c.what;
        EXPECT_EQ(bytes, c.bytes) << c.what;
        EXPECT_EQ(result.Reason(c.limit), c.reason) << c.what;

        // Open, for a reader that streams, refuses the same (by the size the file claims) and
        // hands over a descriptor that reads as usual.
        RegularFile::Result opened;
        int descriptor = RegularFile::Open(c.path.c_str(), c.limit, opened);
        Status expected = std::string(c.what) == "size that lies" ? Status::read : c.status;
        EXPECT_EQ(opened.status, expected) << c.what;
        EXPECT_EQ(descriptor >= 0, expected == Status::read) << c.what;
        if (descriptor >= 0)
        {
            EXPECT_EQ(fcntl(descriptor, F_GETFL) & O_NONBLOCK, 0) << c.what;
            char first = 0;
            EXPECT_EQ(read(descriptor, &first, 1), c.bytes.empty() && expected == c.status ? 0 : 1) << c.what;
            close(descriptor);
        }
    }
    // A file that is too large for the limit but whole under a larger one.
    std::string status;
    EXPECT_TRUE(RegularFile::Read("/proc/self/status", 1 << 20, status).Ok());
    EXPECT_NE(status.find("Name:"), std::string::npos);
}
