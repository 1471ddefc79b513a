// Sections: one pattern over the comment lines of the source.
#include "Sections.h"

#include <regex>
#include <sstream>

#include "MusicTime.h"

std::vector<Section> ParseSections(const std::string& sourceText)
{
    // A mark is a '#', a bar range such as 1-8, two numbers joined by a dash, then a name of
    // letters and spaces ended by a colon; only the bars and the name are kept.
    static const std::regex header(R"(^#\s+(\d+)-(\d+)\s+[0-9.]+\s*-\s*[0-9.]+\s+([A-Za-z][A-Za-z ]*?)\s*:)");
    std::vector<Section> sections;
    std::istringstream lines(sourceText);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line))
    {
        if (!std::regex_search(line, match, header))
            continue;
        int firstBar = std::stoi(match[1]);
        int lastBar = std::stoi(match[2]);
        if (firstBar < 1 || lastBar < firstBar)
            continue;
        // A section ends where the bar after its last one begins: bars 1-8 end at bar 9, beat 1.
        sections.push_back(Section{match[3], MusicTime::FromBarBeat(firstBar, 1.0), MusicTime::FromBarBeat(lastBar + 1, 1.0)});
    }
    return sections;
}
