// SurveyLine: one line of what a survey of the production reports, as the capture tool writes it
// (--survey) and the studio reads it from the tool's output, one fact a line:
//   cost SECONDS MILLISECONDS      a sampled moment's whole frame, in the process's CPU time
//   flashes SECOND COUNT coarse    the most flashes in a second reaching into [SECOND, SECOND + 1),
//   flashes SECOND COUNT exact     from every fifth frame, or from every frame where that came near
//   done                           every span asked for is measured
// Plain text in, plain values out; anything else is not a survey line.
#pragma once

#include <string>
#include <vector>

struct SurveyLine
{
    enum class Kind
    {
        cost,
        flashes,
        done,
    };
    Kind kind = Kind::done;
    double seconds = 0.0;      // cost: the moment
    double milliseconds = 0.0; // cost
    int second = 0;            // flashes: the second's start
    int flashes = 0;
    bool exact = false;

    std::string Text() const;
    // False, line untouched, when text is not a survey line.
    static bool Parse(const std::string& text, SurveyLine& line);
};

// A stretch of whole seconds of the production, [from, to).
struct SurveySpan
{
    int from;
    int to;
    bool operator==(const SurveySpan& other) const { return from == other.from && to == other.to; }
};

// "A-B,C-D" and back; false with the reason for text that names no spans.
std::string SpansText(const std::vector<SurveySpan>& spans);
bool ParseSpans(const std::string& text, std::vector<SurveySpan>& spans, std::string& why);
