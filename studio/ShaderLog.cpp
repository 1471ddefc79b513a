// ShaderLog: one pattern per driver family, tried in turn on every line.
#include "ShaderLog.h"

#include <regex>
#include <sstream>

std::vector<Problem> ParseShaderLog(const std::string& file, const std::string& log)
{
    static const std::regex mesa(R"(^\s*\d+:(\d+)\(\d+\):\s*(.*)$)");
    static const std::regex nvidia(R"(^\s*\d+\((\d+)\)\s*:\s*(.*)$)");
    static const std::regex amd(R"(^\s*(?:ERROR|WARNING):\s*\d+:(\d+):\s*(.*)$)");
    std::vector<Problem> problems;
    std::istringstream lines(log);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line))
    {
        // A CRLF log's '\r' is dropped, so it stays out of the message and out of the patterns'
        // way.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        // The first pattern that matches the whole line wins; its first group is the line number,
        // its second the message.
        if (std::regex_match(line, match, mesa) || std::regex_match(line, match, nvidia) ||
            std::regex_match(line, match, amd))
            problems.push_back(Problem{file, std::stoi(match[1]), match[2]});
        else
            problems.push_back(Problem{file, 0, line});
    }
    // The result is never empty: a log with no text still gives one problem.
    if (problems.empty())
        problems.push_back(Problem{file, 0, "failed, and the driver gave no log"});
    return problems;
}
