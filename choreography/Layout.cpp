// Column arithmetic over source lines; spaces are counted as columns, a tab is left alone.
#include "Layout.h"

#include <algorithm>

namespace
{
    using Choreography::Layout::Field;

    bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

    // Where the comment starts, or where the line's text ends ('\r' excluded) when there is none.
    std::size_t TextEnd(const std::string& line, const std::vector<Field>& fields)
    {
        std::size_t at = fields.empty() ? 0 : fields.back().end;
        while (at < line.size() && IsSpace(line[at]))
            ++at;
        return at;
    }

    bool HasComment(const std::string& line, const std::vector<Field>& fields)
    {
        std::size_t end = TextEnd(line, fields);
        return end < line.size() && line[end] == '#';
    }
}

std::vector<Field> Choreography::Layout::Fields(const std::string& line)
{
    std::vector<Field> fields;
    std::size_t at = 0;
    while (at < line.size())
    {
        if (IsSpace(line[at]))
        {
            ++at;
            continue;
        }
        if (line[at] == '#')
            break;
        std::size_t begin = at;
        if (line[at] == '"')
        {
            ++at;
            while (at < line.size() && line[at] != '"')
                at += line[at] == '\\' && at + 1 < line.size() ? 2 : 1;
            at = std::min(at + 1, line.size());
        }
        else
            while (at < line.size() && !IsSpace(line[at]) && line[at] != '#' && line[at] != '"')
                ++at;
        fields.push_back({begin, at});
    }
    return fields;
}

std::string Choreography::Layout::ReplaceField(const std::string& line, std::size_t index, const std::string& text,
                                               bool rightAligned)
{
    std::vector<Field> fields = Fields(line);
    if (index >= fields.size())
        return line;
    // The line as gaps and words: gaps[i] comes before word i, and the last gap runs up to the
    // comment (or to the end of the text).
    std::size_t count = fields.size();
    std::vector<std::string> gaps(count + 1), words(count);
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        gaps[i] = line.substr(at, fields[i].begin - at);
        words[i] = line.substr(fields[i].begin, fields[i].end - fields[i].begin);
        at = fields[i].end;
    }
    std::size_t textEnd = TextEnd(line, fields);
    gaps[count] = line.substr(at, textEnd - at);
    std::string rest = line.substr(textEnd);
    // The spaces after the last word only hold a column when a comment follows them.
    bool commentAfter = HasComment(line, fields);
    auto adjustable = [&](std::size_t gap) {
        return gaps[gap].find_first_not_of(' ') == std::string::npos && (gap < count || commentAfter);
    };
    // Takes up to `need` columns out of a gap (gives them back when negative), keeping `least`;
    // returns what it could not take.
    auto take = [&](std::size_t gap, long need, std::size_t least) -> long {
        if (!adjustable(gap) || need == 0)
            return need;
        long size = long(gaps[gap].size());
        long kept = std::max(long(least), size - need);
        gaps[gap].assign(std::size_t(kept), ' ');
        return need - (size - kept);
    };

    long grow = long(text.size()) - long(words[index].size());
    words[index] = text;
    if (rightAligned)
        grow = take(index, grow, index == 0 ? 0 : 1);
    if (grow != 0)
        take(index + 1, grow, 1);

    std::string result;
    for (std::size_t i = 0; i < count; ++i)
        result += gaps[i] + words[i];
    return result + gaps[count] + rest;
}

bool Choreography::Layout::RightAligned(const std::vector<std::string>& others, const std::string& line,
                                        std::size_t index)
{
    std::vector<Field> mine = Fields(line);
    if (index >= mine.size())
        return false;
    int byEnd = 0, byStart = 0;
    for (const std::string& other : others)
    {
        std::vector<Field> theirs = Fields(other);
        if (index >= theirs.size())
            continue;
        byStart += theirs[index].begin == mine[index].begin;
        byEnd += theirs[index].end == mine[index].end;
    }
    return byEnd > byStart;
}

std::string Choreography::Layout::WithoutComment(const std::string& line)
{
    std::vector<Field> fields = Fields(line);
    std::size_t end = fields.empty() ? 0 : fields.back().end;
    bool crlf = !line.empty() && line.back() == '\r';
    return line.substr(0, end) + (crlf ? "\r" : "");
}
