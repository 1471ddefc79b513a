// SurveyLine: sscanf over whole lines; a trailing word that does not belong fails the line.
#include "SurveyLine.h"

#include <cstdio>
#include <cstring>
#include <sstream>

std::string SurveyLine::Text() const
{
    // Each kind prints as one line its own Parse reads back, e.g. "cost 1.5000 12.346" for seconds
    // 1.5 and milliseconds 12.3456, or "flashes 12 3 exact"; snprintf cuts anything longer than 95
    // characters.
    char text[96];
    switch (kind)
    {
    case Kind::cost:
        std::snprintf(text, sizeof text, "cost %.4f %.3f", seconds, milliseconds);
        break;
    case Kind::flashes:
        std::snprintf(text, sizeof text, "flashes %d %d %s", second, flashes, exact ? "exact" : "coarse");
        break;
    case Kind::done:
        std::snprintf(text, sizeof text, "done");
        break;
    }
    return text;
}

bool SurveyLine::Parse(const std::string& text, SurveyLine& line)
{
    // Reads into a local copy and assigns line only at the end, so a failed parse leaves the
    // caller's line as it was.
    SurveyLine read;
    char word[16] = {};
    int used = 0;
    const char* c = text.c_str();
    // %n after the space records where trailing blanks end, and %n adds nothing to sscanf's count,
    // so "cost 1 2 x" matches two numbers but fails because c[used] is 'x'.
    if (std::sscanf(c, "cost %lf %lf %n", &read.seconds, &read.milliseconds, &used) == 2 && c[used] == '\0')
        read.kind = Kind::cost;
    else if (std::sscanf(c, "flashes %d %d %15s %n", &read.second, &read.flashes, word, &used) == 3 && c[used] == '\0' &&
             (std::strcmp(word, "exact") == 0 || std::strcmp(word, "coarse") == 0))
    {
        // %15s caps the word at the 16-byte buffer, and only "exact" or "coarse" reach here.
        read.kind = Kind::flashes;
        read.exact = std::strcmp(word, "exact") == 0;
    }
    else if (text == "done")
        read.kind = Kind::done;
    else
        return false;
    line = read;
    return true;
}

std::string SpansText(const std::vector<SurveySpan>& spans)
{
    std::string text;
    for (const SurveySpan& span : spans)
        text += (text.empty() ? "" : ",") + std::to_string(span.from) + "-" + std::to_string(span.to);
    return text;
}

bool ParseSpans(const std::string& text, std::vector<SurveySpan>& spans, std::string& why)
{
    std::vector<SurveySpan> read;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ','))
    {
        SurveySpan span{0, 0};
        int used = 0;
        // "10-12" gives from 10, to 12; "10-12x" fails at item[used]; an empty item from ",,"
        // fails sscanf; "5-5" and a negative from fail the range test.
        if (std::sscanf(item.c_str(), "%d-%d%n", &span.from, &span.to, &used) != 2 || item[used] != '\0' ||
            span.from < 0 || span.to <= span.from)
        {
            why = "'" + item + "': expected whole seconds FROM-TO, FROM before TO";
            return false;
        }
        read.push_back(span);
    }
    if (read.empty())
    {
        why = "expected spans of whole seconds such as 0-65 or 10-12,30-31";
        return false;
    }
    // spans changes only when every item is a span, so one bad item leaves the caller's list as it
    // was.
    spans = read;
    return true;
}
