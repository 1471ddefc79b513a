// How a source line is laid out in columns, for rewriting one field of it without disturbing the
// others: the editor's private helpers, not part of the library's interface.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Choreography
{
    struct Document;
    struct Diagnostic;
    Document ParseLines(std::vector<std::string> lines, std::vector<Diagnostic>& diagnostics);
}

namespace Choreography::Layout
{
    struct Field
    {
        std::size_t begin;
        std::size_t end;
    };

    // The words of a line up to its comment; a quoted text, quotes included, is one word.
    std::vector<Field> Fields(const std::string& line);
    // The line with word `index` replaced by text. The other words and the comment keep their
    // columns where the new text fits: a left-aligned word takes the room from the spaces after it,
    // a right-aligned one from the spaces before it; where it does not fit, the rest moves right and
    // one space stays. Gaps holding a tab are left as they are.
    std::string ReplaceField(const std::string& line, std::size_t index, const std::string& text, bool rightAligned);
    // Whether word `index` of line lines up with the same word of the other lines by its end
    // (numbers in a right-aligned column) more often than by its start.
    bool RightAligned(const std::vector<std::string>& others, const std::string& line, std::size_t index);
    // The line without its comment and the spaces before it; a '\r' line end stays.
    std::string WithoutComment(const std::string& line);
}
