// Section: a named part of the production (intro, build, drop, ...) on the timeline, from
// the choreography source's section marks, in rows.
#pragma once

#include <string>

struct Section
{
    std::string name;
    double firstRow; // where it starts
    double endRow;   // where the next one starts, or the production ends
};
