// Problems: a map from source to its list.
#include "Problems.h"

std::string Problem::Text() const
{
    std::string kind = warning ? "warning: " : "";
    // A line of 0 or less means the problem has no line, so the line number and its colon are left
    // out.
    if (line > 0)
        return file + ":" + std::to_string(line) + ": " + kind + message;
    return file + ": " + kind + message;
}

// Counts over every source's list: whatever is not marked a warning counts as an error.
int Problems::Errors() const
{
    int count = 0;
    for (const auto& entry : bySource)
        for (const Problem& problem : entry.second)
            count += problem.warning ? 0 : 1;
    return count;
}

int Problems::Warnings() const
{
    int count = 0;
    for (const auto& entry : bySource)
        for (const Problem& problem : entry.second)
            count += problem.warning ? 1 : 0;
    return count;
}

void Problems::Set(const std::string& source, std::vector<Problem> problems)
{
    // An empty list erases the source rather than storing it, so Empty() turns true once every
    // source has been cleared.
    if (problems.empty())
        bySource.erase(source);
    else
        bySource[source] = std::move(problems);
}

std::vector<Problem> Problems::All() const
{
    std::vector<Problem> all;
    // The map keeps sources sorted by name, so the lists come out in that order, each in the order
    // it was set.
    for (const auto& entry : bySource)
        all.insert(all.end(), entry.second.begin(), entry.second.end());
    return all;
}

const std::vector<Problem>* Problems::Of(const std::string& source) const
{
    auto found = bySource.find(source);
    // Null when the source has no problems. The pointer is into the map, so a later Clear or empty
    // Set of that source erases what it points at.
    return found != bySource.end() ? &found->second : nullptr;
}
