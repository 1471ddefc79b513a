// File::ReadText on real files in a temporary directory: the text as written, the
// NUL-terminated cut, and the message for a file that cannot be opened or is not a regular file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "File.h"
#include "ScratchFolder.h"
#include "Zemb/Exception.h"

namespace
{
    class FileTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ASSERT_FALSE(scratch.Path().empty()); }

        std::string Write(const char* name, const std::string& bytes) { return scratch.Write(name, bytes); }

        ScratchFolder scratch{"kelvo_file"};
        const std::string directory = scratch.Path().string();
    };
}

TEST_F(FileTest, ReturnsTheTextUpToTheFirstNul)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"shader", "void main()\n{\n    gl_Position = gl_Vertex;\n}\n",
         "void main()\n{\n    gl_Position = gl_Vertex;\n}\n"},
        {"empty", "", ""},
        {"nul inside", std::string("before\0after", 12), "before"},
        {"nul first", std::string("\0after", 6), ""},
        {"no final line end", "x", "x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Zemb::String text = File::ReadText(Write("source.txt", c.bytes).c_str());
        ASSERT_NE(text.CStr(), nullptr);
        EXPECT_EQ(std::string(text.CStr()), c.expected);
        EXPECT_EQ(text.Length(), static_cast<int>(c.expected.size()));
    }
}

TEST_F(FileTest, ReadsAFileLargerThanAnyStreamBuffer)
{
    std::string big(300000, 'a');
    for (size_t i = 0; i < big.size(); i += 61)
        big[i] = '\n';
    Zemb::String text = File::ReadText(Write("big.txt", big).c_str());
    EXPECT_EQ(text.Length(), static_cast<int>(big.size()));
    EXPECT_EQ(std::string(text.CStr()), big);
}

TEST_F(FileTest, MissingFileThrowsWithThePathInQuotes)
{
    std::string path = directory + "/absent.frag";
    try
    {
        File::ReadText(path.c_str());
        FAIL() << "no exception";
    }
    catch (const Zemb::Exception& e)
    {
        EXPECT_STREQ(e.GetMessage().CStr(), ("Could not open input file: \"" + path + "\"").c_str());
        EXPECT_STREQ(e.GetFile().CStr(), "src/File.cpp");
        EXPECT_GT(e.GetLine(), 0);
    }
}

// What is not a regular file is refused before anything is read, with the file and the reason on
// stderr and the same message as a missing file: a directory gives no text, /dev/zero no endless
// read, and a FIFO without a writer no wait for one.
TEST_F(FileTest, WhatIsNotARegularFileIsRefusedAtOnce)
{
    std::string folder = directory + "/Blit.frag";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string fifo = directory + "/Mix.frag";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    struct Case
    {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {{folder, "is a directory"}, {"/dev/zero", "is not a regular file"}, {fifo, "is not a regular file"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStderr();
        try
        {
            File::ReadText(c.path.c_str());
            ADD_FAILURE() << "no exception";
        }
        catch (const Zemb::Exception& e)
        {
            EXPECT_STREQ(e.GetMessage().CStr(), ("Could not open input file: \"" + c.path + "\"").c_str());
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.path + ": " + c.reason + "\n");
    }
}
