// Problems: what the errors panel shows. Each source of trouble (a shader file, an image,
// the choreography, the frame itself) owns its list of problems; fixing that source
// replaces or clears its list, so the panel empties itself once everything is good.
#pragma once

#include <map>
#include <string>
#include <vector>

struct Problem
{
    std::string file; // as the user names it: "Data/VrelSucks.frag"
    int line;         // 1-based; 0 when the problem has no line
    std::string message;
    bool warning = false; // the picture plays, but not as written

    // "FILE:LINE: message", or "FILE: message" without a line; "warning: " before a warning's.
    std::string Text() const;
};

class Problems
{
public:
    void Set(const std::string& source, std::vector<Problem> problems);
    void Clear(const std::string& source) { bySource.erase(source); }
    bool Empty() const { return bySource.empty(); }
    // How many of each kind there are.
    int Errors() const;
    int Warnings() const;
    // Every problem, sources in name order.
    std::vector<Problem> All() const;
    const std::vector<Problem>* Of(const std::string& source) const;

private:
    std::map<std::string, std::vector<Problem>> bySource;
};
