// CommandLine: getopt_long with the tools' shared messages and the two common options.
#include "CommandLine.h"

#include <cstdio>
#include <cstring>

#ifndef KELVO_VERSION
// Used when the build does not define the version.
#define KELVO_VERSION "0"
#endif

namespace
{
    constexpr int helpId = 1000;
    constexpr int versionId = 1001;
}

const char* CommandLine::Version() { return KELVO_VERSION; }

void CommandLine::PrintVersion(const char* tool) { std::printf("%s (Kelvorandum) %s\n", tool, Version()); }

int CommandLine::BadUsage(const char* tool, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", tool, message.c_str(), tool);
    return badUsage;
}

std::string CommandLine::Filled(std::string text,
                                const std::vector<std::pair<std::string, std::string>>& values)
{
    // Names are filled in list order, so a later name also fills marks that an earlier value
    // brought in. For example, "{a}{a}" with a = "{a}x" becomes "{a}x{a}": the next search starts
    // at 0 + 4, past the inserted value. It then becomes "{a}x{a}x".
    for (const auto& [name, value] : values)
    {
        const std::string mark = "{" + name + "}";
        // Go on after the value put in, so a value holding its own mark is not filled again.
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    }
    return text;
}

CommandLine::Parser::Parser(const char* tool, const char* usage, std::vector<Option> options, int argc,
                            char** argv)
    : tool(tool), usage(usage), options(std::move(options)), argc(argc), argv(argv)
{
    // Leading ':' reports a missing value apart from an unknown option; getopt stays quiet
    // so that every message has our form.
    shortOptions = ":";
    for (const Option& option : this->options)
    {
        // A null flag makes getopt_long return the option's id itself.
        longOptions.push_back({option.name, option.takesValue ? required_argument : no_argument, nullptr, option.id});
        // Only ids 1 to 255 become short letters. For example, {"output", true, 'o'} makes
        // shortOptions ":o:". Higher ids are long-only.
        if (option.id > 0 && option.id < 256)
        {
            shortOptions += static_cast<char>(option.id);
            if (option.takesValue)
                shortOptions += ':';
        }
    }
    longOptions.push_back({"help", no_argument, nullptr, helpId});
    longOptions.push_back({"version", no_argument, nullptr, versionId});
    // getopt_long needs this all-zero terminating entry.
    longOptions.push_back({nullptr, 0, nullptr, 0});
    opterr = 0;
    optind = 0; // 0 also resets getopt's state, so a parser can run more than once per process
}

int CommandLine::Parser::Each(const std::function<int(int id, const char* value)>& take)
{
    for (;;)
    {
        int id = 0;
        const char* value = nullptr;
        switch (Next(id, value))
        {
        case Result::end:
            return proceed;
        case Result::exitDone:
            return done;
        case Result::exitBad:
            return badUsage;
        case Result::option:
            break;
        }
        // Any value other than proceed, such as failed, stops the parse and is returned unchanged.
        int taken = take(id, value);
        if (taken != proceed)
            return taken;
    }
}

int CommandLine::Parser::OptionsOnly(const std::function<int(int id, const char* value)>& take)
{
    int taken = Each(take);
    if (taken != proceed)
        return taken;
    // Operands are checked only after every option, because getopt_long moves them behind optind
    // as it parses.
    std::vector<std::string> operands = Operands();
    return operands.empty() ? proceed : BadUsage(tool, "unexpected argument '" + operands.front() + "'");
}

CommandLine::Parser::Result CommandLine::Parser::Next(int& id, const char*& value)
{
    // No long index is asked for, because the id alone identifies the option.
    int found = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr);
    value = optarg;
    id = found;
    if (found == -1)
        return Result::end;
    if (found == helpId)
    {
        std::fputs(usage, stdout);
        return Result::exitDone;
    }
    if (found == versionId)
    {
        PrintVersion(tool);
        return Result::exitDone;
    }
    // '?' means an unknown option or a value given to a long option that takes none. ':' means a
    // missing value, reported because shortOptions starts with ':'.
    if (found == '?' || found == ':')
    {
        // Long options are named as given (without any "=value"), short ones by their letter.
        std::string given = argv[optind - 1];
        // "--scale=2" is named "--scale". A short option is named from optopt, not from the
        // argument text.
        std::string name = given.compare(0, 2, "--") == 0 ? given.substr(0, given.find('='))
                                                           : std::string("-") + static_cast<char>(optopt);
        std::string problem = "unknown option '" + name + "'";
        if (found == ':')
            problem = "option '" + name + "' needs a value";
        else if (given.find('=') != std::string::npos && TakesNoValue(name.substr(2)))
            problem = "option '" + name + "' takes no value";
        BadUsage(tool, problem);
        return Result::exitBad;
    }
    return Result::option;
}

bool CommandLine::Parser::TakesNoValue(const std::string& name) const
{
    // Also finds help and version, and skips the null terminator. An unknown name returns false,
    // so its message stays "unknown option".
    for (const struct option& known : longOptions)
        if (known.name != nullptr && name == known.name)
            return known.has_arg == no_argument;
    return false;
}

std::vector<std::string> CommandLine::Parser::Operands() const
{
    std::vector<std::string> operands;
    // After the parse, "--" has been consumed and argv is reordered, so everything from optind on
    // is an operand.
    for (int i = optind; i < argc; ++i)
        operands.emplace_back(argv[i]);
    return operands;
}
