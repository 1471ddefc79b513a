// CommandLine: the one shape of every tool's command line. Options are parsed with
// getopt_long; --help prints the tool's usage on stdout (exit 0), --version its version;
// a bad option or value is named on stderr with "Try 'TOOL --help'." and exit code 2.
// Exit codes everywhere: 0 done, 1 failed on data, 2 bad usage.
#pragma once

#include <getopt.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace CommandLine
{
    constexpr int done = 0;
    constexpr int failed = 1;
    constexpr int badUsage = 2;
    // What a tool's option handler returns to go on: any other value ends the parse with it.
    constexpr int proceed = -1;

    // The project's version, shared by every tool.
    const char* Version();

    // "TOOL (Kelvorandum) VERSION" on stdout.
    void PrintVersion(const char* tool);

    // "TOOL: message" then "Try 'TOOL --help'." on stderr; returns badUsage.
    int BadUsage(const char* tool, const std::string& message);

    // text with every "{NAME}" replaced by its value, so that a usage text states a fact (the
    // production's length, its music file) from the one place where it is written. A name with
    // no value is left as it stands.
    std::string Filled(std::string text, const std::vector<std::pair<std::string, std::string>>& values);

    // One option of a tool: its long name, whether it takes a value, and the id Next returns
    // for it (a short option letter where there is one, or a number from 256 to 999; 1000 and
    // up are the parser's own).
    struct Option
    {
        const char* name;
        bool takesValue;
        int id;
    };

    // getopt_long over argv with the tool's options plus --help and --version, which it
    // answers itself. Options and operands may be mixed; "--" ends the options.
    class Parser
    {
    public:
        enum class Result
        {
            option,   // id and value are set
            end,      // no options left: Operands() holds the rest
            exitDone, // --help or --version was answered: exit with done
            exitBad,  // a bad option was reported: exit with badUsage
        };

        Parser(const char* tool, const char* usage, std::vector<Option> options, int argc, char** argv);

        // The next option. value is null for an option without one.
        Result Next(int& id, const char*& value);
        // Hands every option to `take` in order. Returns proceed once all were taken; done when
        // --help or --version was answered; badUsage when a bad option was reported; or the
        // first value other than proceed that `take` returned.
        int Each(const std::function<int(int id, const char* value)>& take);
        // Each, for a tool that takes options only: an argument that is not one is refused
        // ("unexpected argument 'X'", badUsage).
        int OptionsOnly(const std::function<int(int id, const char* value)>& take);
        // The arguments that are not options, in order (valid once Next returned end).
        std::vector<std::string> Operands() const;

    private:
        bool TakesNoValue(const std::string& name) const;

        const char* tool;
        const char* usage;
        std::vector<Option> options;
        std::vector<struct option> longOptions;
        std::string shortOptions;
        int argc;
        char** argv;
    };
}
