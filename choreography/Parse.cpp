// The source parser: one pass over the lines, every error collected with its line, and the
// document built from what is correct. Keys under a bad track line are still checked, into a track
// that is thrown away, so one mistake does not hide the next.
#include "Choreography.h"

#include <cctype>
#include <cstring>

namespace Choreography
{
    // For the editor, which has its lines already split.
    Document ParseLines(std::vector<std::string> lines, std::vector<Diagnostic>& diagnostics);
}

namespace
{
    using namespace Choreography;

    // The demo composes "Data/_NAME.track" in a buffer of 260 characters, terminator included.
    const std::size_t playerPathLimit = 260;
    // The room left for a name once the terminator and the twelve characters of "Data/_.track"
    // around it are taken: 260 - 1 - 12 = 247.
    const std::size_t longestName = playerPathLimit - 1 - std::strlen("Data/_.track");

    // One word of a line: text is what lay between the quotes with escapes resolved, and quoted
    // keeps a quoted "track" from being read as the keyword.
    struct Token
    {
        std::string text;
        bool quoted;
    };

    // Splits a line into words and quoted texts, up to a comment. False with a reason on a bad quote.
    bool Tokenize(const std::string& line, std::vector<Token>& tokens, std::string& why)
    {
        std::size_t at = 0;
        // A word ends at whitespace, '#' or '"', so a"b" gives two tokens, a and b; inside quotes,
        // '#' and spaces are plain text.
        while (at < line.size())
        {
            char c = line[at];
            if (c == ' ' || c == '\t' || c == '\r')
            {
                ++at;
                continue;
            }
            if (c == '#')
                break;
            Token token{"", c == '"'};
            if (token.quoted)
            {
                ++at;
                bool closed = false;
                while (at < line.size() && !closed)
                {
                    char q = line[at++];
                    if (q == '"')
                        closed = true;
                    else if (q == '\\' && at < line.size() && (line[at] == '"' || line[at] == '\\'))
                        token.text += line[at++];
                    else if (q == '\\')
                    {
                        why = "unknown escape in quoted text (only \\\" and \\\\ are known)";
                        return false;
                    }
                    else
                        token.text += q;
                }
                if (!closed)
                {
                    why = "quoted text is not closed";
                    return false;
                }
            }
            else
            {
                while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r' &&
                       line[at] != '#' && line[at] != '"')
                    token.text += line[at++];
            }
            tokens.push_back(token);
        }
        return true;
    }

    bool CheckName(const std::string& name, std::string& why)
    {
        // The checks run in this order and the first failure sets why; only bytes below 0x20 and
        // 0x7F count as control characters, so bytes of 0x80 and above pass.
        if (name.empty())
            why = "empty track name";
        else if (name.find('/') != std::string::npos)
            why = "track name \"" + name + "\" holds a '/', which cannot be part of a file name";
        else if (name.size() > longestName)
            why = "track name is " + std::to_string(name.size()) + " characters long; the demo's path to it " +
                  "allows " + std::to_string(longestName);
        else
        {
            for (unsigned char c : name)
                if (c < 0x20 || c == 0x7F)
                {
                    why = "track name \"" + name + "\" holds a control character";
                    return false;
                }
            return true;
        }
        return false;
    }

    bool IsComment(const std::string& line)
    {
        // A blank or whitespace-only line is not a comment, so it ends the opening block.
        std::size_t first = line.find_first_not_of(" \t\r");
        return first != std::string::npos && line[first] == '#';
    }

    // The opening comment block, without the '#' and the one space after it.
    std::string Header(const std::vector<std::string>& lines)
    {
        std::string header;
        for (const std::string& line : lines)
        {
            if (!IsComment(line))
                break;
            // The first '#' is the one IsComment found, since only whitespace comes before it;
            // just one space after it is dropped, so "#   indented" keeps two of its spaces, and a
            // CRLF '\r' is cut below.
            std::string text = line.substr(line.find('#') + 1);
            if (!text.empty() && text[0] == ' ')
                text.erase(0, 1);
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            header += text + "\n";
        }
        return header;
    }

    class Parser
    {
    public:
        Parser(Document& document, std::vector<Diagnostic>& diagnostics)
            : document(document), diagnostics(diagnostics)
        {
        }

        void Line(const std::string& text, int line)
        {
            std::vector<Token> tokens;
            std::string why;
            // Checked before tokenizing, since a zero byte would otherwise pass as an ordinary
            // character inside a word.
            if (text.find('\0') != std::string::npos)
                return Error(line, "line holds a zero byte");
            if (!Tokenize(text, tokens, why))
                return Error(line, why);
            if (tokens.empty())
                return;
            const Token& first = tokens[0];
            if (first.quoted)
                return Error(line, "unexpected quoted text at the start of a line (a track starts with: track \"NAME\")");
            if (first.text == "track")
                return TrackLine(tokens, line);
            if (first.text == "section")
                return SectionLine(tokens, line);
            // first.text is never empty here, as an unquoted token holds at least the character
            // that started it. The cast keeps isalpha off negative chars, and a leading byte of
            // 0x80 or above is reported as an unknown keyword rather than read as a key.
            unsigned char lead = static_cast<unsigned char>(first.text[0]);
            if (std::isalpha(lead) || lead == '_' || lead >= 0x80)
                return Error(line, "unknown keyword '" + first.text + "' (expected 'track', 'section' or a key line)");
            // Reported once: current then becomes discarded, so the keys that follow go into
            // thrownAway and are still checked without repeating this error.
            if (current == none)
            {
                Error(line, "key before any track (start one with: track \"NAME\")");
                current = discarded;
            }
            KeyLine(tokens, line, current == discarded ? thrownAway : document.tracks[current]);
        }

    private:
        // Sentinels at the top of size_t, which no index into document.tracks can reach.
        static constexpr std::size_t none = std::size_t(-1);
        static constexpr std::size_t discarded = std::size_t(-2);

        void Error(int line, const std::string& message)
        {
            diagnostics.push_back({Diagnostic::Severity::error, line, message});
        }

        void TrackLine(const std::vector<Token>& tokens, int line)
        {
            // current becomes discarded before any check, so after a bad track line the keys below
            // it are checked in a fresh thrownAway and never join the previous track; only a line
            // passing every check makes current a real index.
            thrownAway = Track{"", line, {}};
            current = discarded;
            std::string why;
            if (tokens.size() < 2 || !tokens[1].quoted)
                return Error(line, "track needs its name in double quotes: track \"NAME\"");
            if (tokens.size() > 2)
                return Error(line, "unexpected '" + tokens[2].text + "' after the track name");
            const std::string& name = tokens[1].text;
            if (!CheckName(name, why))
                return Error(line, why);
            // Compared with the tracks accepted so far, so the error names the first one's line;
            // the second's keys then go to thrownAway.
            if (const Track* earlier = document.Find(name))
                return Error(line, "duplicate track \"" + name + "\" (first at line " + std::to_string(earlier->line) +
                                       ")");
            document.tracks.push_back(Track{name, line, {}});
            current = document.tracks.size() - 1;
        }

        void SectionLine(const std::vector<Token>& tokens, int line)
        {
            // A section line leaves current alone, so keys after it keep going to the same track;
            // the row is filled in by ParsePosition.
            Section section{0, "", line};
            std::string why;
            if (tokens.size() != 3 || tokens[1].quoted || !tokens[2].quoted)
                return Error(line, "section needs a position and a quoted name: section 9:1 \"build\"");
            if (!ParsePosition(tokens[1].text, section.row, why))
                return Error(line, why);
            section.name = tokens[2].text;
            document.sections.push_back(section);
        }

        void KeyLine(const std::vector<Token>& tokens, int line, Track& track)
        {
            std::string why;
            for (const Token& token : tokens)
                if (token.quoted)
                    return Error(line, "unexpected quoted text \"" + token.text + "\" in a key");
            if (tokens.size() < 3)
                return Error(line, "key needs POSITION VALUE INTERP, e.g. 12:2.5 1.0 linear");
            if (tokens.size() > 3)
                return Error(line, "unexpected '" + tokens[3].text + "' after the interpolation");
            // Fields are parsed left to right and only the first failure's reason is reported, so
            // a bad position hides a bad value on the same line.
            Key key{0, 0.0f, KeyType::Step, line};
            if (!ParsePosition(tokens[0].text, key.row, why) || !ParseValue(tokens[1].text, key.value, why) ||
                !ParseInterpolation(tokens[2].text, key.type, why))
                return Error(line, why);
            // Rows must strictly increase; a rejected key is not added, so the next key is
            // compared with the last accepted one.
            if (!track.keys.empty() && key.row <= track.keys.back().row)
            {
                const Key& last = track.keys.back();
                return Error(line, (key.row == last.row ? "duplicate " : "decreasing ") + DescribeRow(key.row) +
                                       ": the key at line " + std::to_string(last.line) + " is at " +
                                       DescribeRow(last.row) + "; rows must increase within a track");
            }
            track.keys.push_back(key);
        }

        Document& document;
        std::vector<Diagnostic>& diagnostics;
        std::size_t current = none; // the track key lines go to: an index, none yet, or discarded
        // Holds the keys that belong to no valid track so their order is still checked; reset at
        // every track line.
        Track thrownAway;
    };
}

Choreography::Document Choreography::ParseLines(std::vector<std::string> lines, std::vector<Diagnostic>& diagnostics)
{
    Document document;
    document.lines = std::move(lines);
    // The header is taken from the lines as given, whatever errors the parse finds.
    document.header = Header(document.lines);

    // diagnostics may already hold entries from earlier calls; first marks where this parse's
    // begin, so document.diagnostics copies only its own errors and warnings.
    std::size_t first = diagnostics.size();
    Parser parser(document, diagnostics);
    for (std::size_t i = 0; i < document.lines.size(); ++i)
        parser.Line(document.lines[i], int(i + 1));
    // The demo checks run even when lines had errors, on the document built from the correct ones,
    // and follow all the line errors.
    std::vector<Diagnostic> warnings = CheckAgainstDemo(document);
    diagnostics.insert(diagnostics.end(), warnings.begin(), warnings.end());
    document.diagnostics.assign(diagnostics.begin() + long(first), diagnostics.end());
    return document;
}

Choreography::Document Choreography::Parse(const std::string& text, std::vector<Diagnostic>& diagnostics)
{
    // Splits on '\n' only: a '\r' stays at each line end for the tokenizer to skip, a text ending
    // in '\n' gives a last empty line, and an empty text gives one empty line.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;)
    {
        std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return ParseLines(std::move(lines), diagnostics);
}
