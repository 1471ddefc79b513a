// Sections: the parts of the production (intro, build, drop, ...) as the choreography
// source's header names them, in rows. Read from the text only; a source without such a
// header has no sections, which is not an error.
#pragma once

#include <string>
#include <vector>

struct Section
{
    std::string name;
    double firstRow; // where it starts
    double endRow;   // where the next one starts
};

// Header lines of the form "#  9-16   13.7 - 27.4  build: ..." (bars first to last, the
// seconds, then the name before a colon).
std::vector<Section> ParseSections(const std::string& sourceText);
