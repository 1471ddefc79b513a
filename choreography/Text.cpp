// How the source writes positions, values, interpolations and names, in both directions.
#include "Choreography.h"

#include "DemoTracks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
    using DemoTracks::beatsPerBar;
    using DemoTracks::rowsPerBar;
    using DemoTracks::rowsPerBeat;

    struct Interpolation
    {
        const char* word;
        KeyType type;
    };
    // The one table both ParseInterpolation and InterpolationWord search, so each word and its
    // type read and write alike; a new kind needs only a row here.
    const Interpolation interpolations[] = {
        {"step", KeyType::Step}, {"linear", KeyType::Linear}, {"smooth", KeyType::Smooth}, {"ramp", KeyType::Ramp}};

    bool AllDigits(const std::string& text)
    {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    }

    // A whole decimal integer with an optional sign; twelve digits at most, so it fits in 64 bits
    // with room for the arithmetic that follows.
    bool ParseInteger(const std::string& text, std::int64_t& out)
    {
        // The sign is skipped before the digit check, so "-" or "" alone fail as empty digits, and
        // text[0] is read only once text is known not to be empty.
        std::size_t at = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
        std::string digits = text.substr(at);
        if (!AllDigits(digits) || digits.size() > 12)
            return false;
        std::int64_t value = 0;
        for (char c : digits)
            value = value * 10 + (c - '0');
        out = text[0] == '-' ? -value : value;
        return true;
    }
}

std::string Choreography::BarBeat(std::int32_t row)
{
    static const char* const eighths[rowsPerBeat] = {"", ".125", ".25", ".375", ".5", ".625", ".75", ".875"};
    // Negative rows have no bar, as bars count from 1, so they print as a plain row number, which
    // ParsePosition reads back.
    if (row < 0)
        return std::to_string(row);
    // Bar and beat count from 1, and the rows left inside a beat pick the fraction text, so a row
    // that starts a beat gets none.
    return std::to_string(row / rowsPerBar + 1) + ":" + std::to_string(row % rowsPerBar / rowsPerBeat + 1) +
           eighths[row % rowsPerBeat];
}

std::string Choreography::DescribeRow(std::int32_t row)
{
    return "row " + std::to_string(row) + (row >= 0 ? " (" + BarBeat(row) + ")" : "");
}

bool Choreography::ParsePosition(const std::string& text, std::int32_t& row, std::string& why)
{
    std::size_t colon = text.find(':');
    std::int64_t rows;
    if (colon == std::string::npos)
    {
        // Without a colon the text is a plain row number, sign allowed, so negative rows can be
        // written only this way.
        if (!ParseInteger(text, rows))
        {
            why = "bad position '" + text + "' (a row number, or BAR:BEAT such as 12:2.5)";
            return false;
        }
    }
    else
    {
        std::string barText = text.substr(0, colon);
        std::string beatText = text.substr(colon + 1);
        std::size_t point = beatText.find('.');
        std::string wholeBeat = beatText.substr(0, point);
        std::string fraction = point == std::string::npos ? "" : beatText.substr(point + 1);
        std::int64_t bar, beat, fractionValue = 0;
        // AllDigits runs before ParseInteger on bar and beat to refuse the sign ParseInteger would
        // take; "12:" and "12:2." fail on empty digits, and nine fraction digits at most keep
        // scale within 10^9.
        bool numbers = AllDigits(barText) && ParseInteger(barText, bar) && AllDigits(wholeBeat) &&
                       ParseInteger(wholeBeat, beat) && (point == std::string::npos || AllDigits(fraction)) &&
                       fraction.size() <= 9 && (fraction.empty() || ParseInteger(fraction, fractionValue));
        if (!numbers)
        {
            why = "bad position '" + text + "' (BAR:BEAT such as 12:2 or 12:2.5)";
            return false;
        }
        if (bar < 1)
        {
            why = "bad position '" + text + "': bars count from 1";
            return false;
        }
        if (beat < 1 || beat > beatsPerBar)
        {
            why = "bad position '" + text + "': beats run from 1 to " + std::to_string(beatsPerBar);
            return false;
        }
        // The fraction in eighths of a beat, exactly: fraction / 10^digits * 8 must be whole.
        std::int64_t scale = 1;
        for (std::size_t i = 0; i < fraction.size(); ++i)
            scale *= 10;
        // In eighths, "12:2.5" gives 5 * 8 = 40, whole in tenths, so 4 rows; ".125" gives 1000 %
        // 1000 = 0, so one row; ".3" gives 24 % 10 = 4 and is refused.
        if (fractionValue * rowsPerBeat % scale != 0)
        {
            why = "position '" + text + "' falls between rows (beats split into eighths: .125, .25, .5 ...)";
            return false;
        }
        rows = (bar - 1) * rowsPerBar + (beat - 1) * rowsPerBeat + fractionValue * rowsPerBeat / scale;
    }
    // Both forms end here; a twelve-digit bar stays within 64 bits, so its row is bounded only
    // now.
    if (rows < std::numeric_limits<std::int32_t>::min() || rows > std::numeric_limits<std::int32_t>::max())
    {
        why = "position '" + text + "' lies beyond the rows a track can hold";
        return false;
    }
    row = std::int32_t(rows);
    return true;
}

namespace Choreography
{
    bool ParseValue(const std::string& text, float& value, std::string& why)
    {
        const char* begin = text.c_str();
        char* end = nullptr;
        // Straight to float, rounded once: the largest float's shortest text, 3.4028235e+38, lies
        // above it as a double, so a value read as a double and bounded would not read back.
        float parsed = std::strtof(begin, &end);
        // strtof alone would also take "nan", "inf" and hexadecimal floats.
        bool decimal = text.find_first_not_of("0123456789+-.eE") == std::string::npos;
        // Each test refuses what the others let through: the character set refuses "nan", "inf"
        // and hex, end refuses text strtof stopped short of such as "1.2.3", and isfinite refuses
        // overflow such as 1e39.
        if (text.empty() || !decimal || end != begin + text.size() || !std::isfinite(parsed))
        {
            why = "bad number '" + text + "' (a decimal value such as 1, -0.25 or 2.5e-3)";
            return false;
        }
        value = parsed;
        return true;
    }

    bool ParseInterpolation(const std::string& text, KeyType& type, std::string& why)
    {
        for (const Interpolation& known : interpolations)
            if (text == known.word)
            {
                type = known.type;
                return true;
            }
        why = "unknown interpolation '" + text + "' (step, linear, smooth or ramp)";
        return false;
    }
}

std::string Choreography::ValueText(float value)
{
    char text[32];
    // Keeps the first of 1 to 9 significant digits that reads back as the same float, e.g. 0.1f
    // gives "0.1" at one digit; nine digits suffice for any finite float.
    for (int digits = 1; digits <= 9; ++digits)
    {
        std::snprintf(text, sizeof text, "%.*g", digits, double(value));
        if (std::strtof(text, nullptr) == value)
            break;
    }
    return text;
}

const char* Choreography::InterpolationWord(KeyType type)
{
    for (const Interpolation& known : interpolations)
        if (known.type == type)
            return known.word;
    // For a type outside the table; KeyLine then writes ?N with its number.
    return nullptr;
}

std::string Choreography::KeyLine(const Key& key)
{
    const char* word = InterpolationWord(key.type);
    std::string interpolation = word != nullptr ? word : "?" + std::to_string(int(key.type));
    char line[96];
    // Four spaces of indent, position padded to 10 and value to 14 so keys line up; a longer text
    // pushes the rest right instead of being cut.
    std::snprintf(line, sizeof line, "    %-10s %-14s %s", BarBeat(key.row).c_str(), ValueText(key.value).c_str(),
                  interpolation.c_str());
    return line;
}

std::string Choreography::QuotedName(const std::string& name)
{
    std::string quoted = "\"";
    // Escapes just the two characters Tokenize unescapes, so the result reads back as the same
    // name.
    for (char c : name)
    {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}
