// The conventions every tool shares, one table of tools by one table of command lines:
// --help answers on stdout with the tool's usage, --version names tool and version, and an
// unknown option is named on stderr in one form with exit code 2.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "DemoTracks.h"
#include "RunProgram.h"
#include "ScratchFolder.h"

namespace fs = std::filesystem;

namespace
{
    std::vector<std::string> Tools()
    {
        std::vector<std::string> tools;
        std::stringstream list(KELVO_TOOLS);
        for (std::string path; std::getline(list, path, ':');)
            tools.push_back(path);
        if (std::string(KELVO_STUDIO) != "")
            tools.push_back(KELVO_STUDIO);
        return tools;
    }

    struct Expected
    {
        const char* arguments;
        int exitCode;
        // What stdout and stderr hold, with TOOL for the tool's name; "TOOL..." means starts with.
        const char* out;
        const char* err;
    };

    std::string WithName(const std::string& text, const std::string& tool)
    {
        std::string filled = text;
        for (std::string::size_type at; (at = filled.find("TOOL")) != std::string::npos;)
            filled.replace(at, 4, tool);
        return filled;
    }

    void ExpectText(const std::string& actual, const std::string& expected, const char* stream)
    {
        const std::string ellipsis = "...";
        if (expected.size() >= ellipsis.size() &&
            expected.compare(expected.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0)
            EXPECT_EQ(actual.rfind(expected.substr(0, expected.size() - ellipsis.size()), 0), 0u)
                << stream << ": " << actual;
        else
            EXPECT_EQ(actual, expected) << stream;
    }
}

TEST(ToolsCommandLine, EveryToolAnswersHelpVersionAndUnknownOptionsAlike)
{
    const Expected table[] = {
        {"--help", 0, "Usage: TOOL ...", ""},
        {"--version", 0, "TOOL (Kelvorandum) " KELVO_VERSION "\n", ""},
        {"--no-such-option", 2, "", "TOOL: unknown option '--no-such-option'\nTry 'TOOL --help'.\n"},
        {"--no-such-option=3 --help", 2, "", "TOOL: unknown option '--no-such-option'\nTry 'TOOL --help'.\n"},
        {"--version=2", 2, "", "TOOL: option '--version' takes no value\nTry 'TOOL --help'.\n"},
    };
    // The tools run in an empty folder: none of these may read or write anything there.
    ScratchFolder folder("tools_cli");
    ASSERT_FALSE(folder.Path().empty());
    const std::vector<std::string> tools = Tools();
    ASSERT_GE(tools.size(), 5u);
    for (const std::string& path : tools)
    {
        const std::string tool = fs::path(path).filename().string();
        for (const Expected& row : table)
        {
            SCOPED_TRACE(tool + " " + row.arguments);
            ProgramRun run = RunProgram("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" + path + "' " +
                                            row.arguments,
                                        folder.Path().string(), 30);
            EXPECT_EQ(run.exitCode, row.exitCode);
            ExpectText(run.out, WithName(row.out, tool), "stdout");
            ExpectText(run.err, WithName(row.err, tool), "stderr");
        }
        EXPECT_TRUE(fs::is_empty(folder.Path())) << tool;
    }
}

// A usage text that states a production fact prints it from DemoTracks.h: each tool's --help names
// its value, and no tool's text keeps a "{NAME}" that was never filled.
TEST(ToolsCommandLine, UsageTextsStateTheProductionsFacts)
{
    auto number = [](const char* format, double value)
    {
        char text[32];
        std::snprintf(text, sizeof text, format, value);
        return std::string(text);
    };
    const struct
    {
        const char* tool;
        std::string states;
    } facts[] = {
        {"kelvorandum-capture", "(not captured), default " + number("%g", DemoTracks::endSeconds) + "\n"},
        {"kelvorandum-tracks", std::string("is drawn (") + DemoTracks::musicFile + ")"},
        {"kelvorandum-tracks", "runs at " + number("%g", DemoTracks::beatsPerMinute) + " BPM"},
        {"kelvorandum-tracks", "its end (" + number("%g", DemoTracks::endSeconds) + " s, row " +
                                   number("%.2f", DemoTracks::endRow) + ")"},
    };
    const std::regex unfilled(R"(\{[A-Za-z]+\})");
    for (const std::string& path : Tools())
    {
        const std::string tool = fs::path(path).filename().string();
        ProgramRun run =
            RunProgram("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" + path + "' --help", "/", 30);
        ASSERT_EQ(run.exitCode, 0) << tool;
        EXPECT_FALSE(std::regex_search(run.out, unfilled)) << tool << ": " << run.out;
        for (const auto& fact : facts)
        {
            if (tool == fact.tool)
            {
                EXPECT_NE(run.out.find(fact.states), std::string::npos) << tool << " --help: " << fact.states;
            }
        }
    }
}
