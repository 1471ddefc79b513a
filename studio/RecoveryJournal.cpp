// RecoveryJournal: a text format a person can read in an emergency. Every block states its
// size before it, so lines of the source, whatever they hold, never need escaping:
//   kelvorandum-studio recovery 1
//   base BYTES\n<the bytes>\n
//   text BYTES\n<the bytes>\n
//   step AT BEFORE AFTER LABEL\n<BEFORE lines>\n...<AFTER lines>\n...
#include "RecoveryJournal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <sys/stat.h>

namespace
{
    // Parse refuses any bytes whose first line is not exactly this.
    const char* const firstLine = "kelvorandum-studio recovery 1";

    // Reads what follows `at` up to the next newline, and moves past it.
    bool TakeLine(const std::string& bytes, std::size_t& at, std::string& line)
    {
        // With no newline left the text after `at` is not taken and `at` stays put, so a last line
        // cut off before its newline counts as missing.
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            return false;
        line = bytes.substr(at, end - at);
        at = end + 1;
        return true;
    }

    // Reads the header "NAME SIZE", then exactly SIZE bytes, then a required newline: "base
    // 5\nhello\n" yields "hello" and leaves `at` past the closing newline.
    bool TakeBlock(const std::string& bytes, std::size_t& at, const std::string& name, std::string& block)
    {
        std::string line;
        if (!TakeLine(bytes, at, line) || line.compare(0, name.size() + 1, name + " ") != 0)
            return false;
        char* end = nullptr;
        errno = 0;
        // Digits start just after "NAME "; `end` must reach the header's end, so "base 5x" fails,
        // and errno catches a size too large for the type.
        unsigned long long size = std::strtoull(line.c_str() + name.size() + 1, &end, 10);
        // The first test keeps the subtraction after it from wrapping; together they ensure a byte
        // remains for the closing newline before bytes[at + size] is read.
        if (errno != 0 || *end != '\0' || size > bytes.size() - at || bytes.size() - at - size < 1 ||
            bytes[at + size] != '\n')
            return false;
        block = bytes.substr(at, size);
        at += size + 1;
        return true;
    }
}

RecoveryJournal::RecoveryJournal(const std::string& sourcePath) : path(sourcePath + ".recovery") {}

bool RecoveryJournal::Exists() const
{
    struct stat status;
    // lstat does not follow a symbolic link, so a link at the journal's path counts as present
    // even when its target is gone.
    return lstat(path.c_str(), &status) == 0;
}

std::string RecoveryJournal::Format(const JournalContents& contents)
{
    std::ostringstream out;
    out << firstLine << '\n';
    out << "base " << contents.base.size() << '\n' << contents.base << '\n';
    out << "text " << contents.text.size() << '\n' << contents.text << '\n';
    for (const Choreography::EditHistory::Record& step : contents.steps)
    {
        // The label ends the step's header line, so a newline in it would split the header; it
        // becomes a space.
        std::string label = step.label;
        for (char& c : label)
            if (c == '\n')
                c = ' ';
        // A step at 12 that replaces one line with two, labelled "set key", is written as "step 12
        // 1 2 set key" followed by three lines.
        out << "step " << step.at << ' ' << step.before.size() << ' ' << step.after.size() << ' ' << label << '\n';
        for (const std::string& line : step.before)
            out << line << '\n';
        for (const std::string& line : step.after)
            out << line << '\n';
    }
    return out.str();
}

bool RecoveryJournal::Parse(const std::string& bytes, JournalContents& contents, std::string& why)
{
    // Starts from empty contents; on failure the contents keep whatever was read before the
    // damage.
    contents = JournalContents();
    std::size_t at = 0;
    std::string line;
    if (!TakeLine(bytes, at, line) || line != firstLine)
    {
        why = "not a studio recovery journal";
        return false;
    }
    if (!TakeBlock(bytes, at, "base", contents.base) || !TakeBlock(bytes, at, "text", contents.text))
    {
        why = "damaged: its texts are cut short";
        return false;
    }
    // Steps run to the end of the bytes; a journal with none after its two texts is valid.
    while (at < bytes.size())
    {
        std::size_t lineStart = at;
        unsigned long long where = 0, before = 0, after = 0;
        int labelAt = 0;
        // `%n` records where the label starts and is not counted in sscanf's result. Every line
        // takes at least its newline, so more lines than bytes left means a cut-short step.
        if (!TakeLine(bytes, at, line) ||
            std::sscanf(line.c_str(), "step %llu %llu %llu %n", &where, &before, &after, &labelAt) != 3 ||
            labelAt == 0 || before + after > bytes.size() - at)
        {
            why = "damaged at byte " + std::to_string(lineStart);
            return false;
        }
        Choreography::EditHistory::Record step{line.substr(std::size_t(labelAt)), std::size_t(where), {}, {}};
        // The first BEFORE lines go to `before`, the rest to `after`: "step 4 1 2 x" reads three
        // lines, one before and two after.
        for (unsigned long long i = 0; i < before + after; ++i)
        {
            if (!TakeLine(bytes, at, line))
            {
                why = "damaged: a step is cut short";
                return false;
            }
            (i < before ? step.before : step.after).push_back(line);
        }
        contents.steps.push_back(std::move(step));
    }
    return true;
}

bool RecoveryJournal::Write(const JournalContents& contents, std::string& why) const
{
    // The whole journal is formatted in memory and written in one go.
    return Choreography::WriteFileAtomically(path, Format(contents), why);
}

bool RecoveryJournal::Read(JournalContents& contents, std::string& why) const
{
    std::string bytes;
    // A reading failure's reason is passed on as given; only a parsing failure gets the path put
    // before it.
    if (!Choreography::ReadSource(path, bytes, why))
        return false;
    if (!Parse(bytes, contents, why))
    {
        why = path + ": " + why;
        return false;
    }
    return true;
}

bool RecoveryJournal::Remove(std::string& why) const
{
    // The file already being gone (ENOENT) counts as success; errno is read straight after the
    // failed remove.
    if (std::remove(path.c_str()) == 0 || errno == ENOENT)
        return true;
    why = "cannot remove \"" + path + "\": " + std::strerror(errno);
    return false;
}
