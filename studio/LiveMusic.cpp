// LiveMusic: parsing on the interface thread; a score is a few kilobytes and parses in a millisecond.
#include "LiveMusic.h"

#include <filesystem>

#include "Score.h"
#include "StudioModel.h"

#include "Zemb/Exception.h"

LiveMusic::LiveMusic(std::string scorePath, double rowsPerSecond)
    : scorePath(std::move(scorePath)), rowsPerSecond(rowsPerSecond)
{
}

bool LiveMusic::Load(StudioModel& model)
{
    // A studio without the music's score (an installed one, say) simply has no lanes.
    if (model.score.Empty() && !std::filesystem::exists(scorePath))
        return false;
    Synth::Score score;
    try
    {
        score = Synth::LoadScore(scorePath);
    }
    catch (const Zemb::Exception& error)
    {
        model.problems.Set(scorePath, {Problem{scorePath, error.GetLine(), error.GetMessage().CStr()}});
        return false;
    }
    model.problems.Clear(scorePath);
    ScoreNotes notes(score, rowsPerSecond);
    if (!model.score.Empty())
        notes.TakeChoicesFrom(model.score);
    model.score = std::move(notes);
    return true;
}
