// Fuzzes the score parser of kelvorandum-synth with any text: a bad score is a Zemb::Exception with
// a line inside the text, never a crash; a score it accepts can be arranged into events (kept to
// short songs so that each run stays quick).
#include "Arrangement.h"
#include "Score.h"

#include "Zemb/Exception.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    Synth::Score score;
    try
    {
        score = Synth::ParseScore(text, "fuzz.score");
    }
    catch (const Zemb::Exception& error)
    {
        if (error.GetLine() < 0)
            __builtin_trap();
        return 0;
    }
    if (score.SongBars() <= 16)
        Synth::ArrangeEvents(score);
    return 0;
}
