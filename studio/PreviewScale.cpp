// PreviewScale: a level never measured is estimated from the nearest measured one by its
// area. That is optimistic (the passes after the scene do not shrink), and the first picture at
// that level corrects it.
#include "PreviewScale.h"

#include <cmath>

namespace
{
    // Linear scales; their squares give 1, 1/2 and 1/4 of the area.
    const float scales[PreviewScale::levels] = {1.0f, 0.70710678f, 0.5f};
}

float PreviewScale::Scale(int level)
{
    // No range check: level must be from 0 to levels - 1.
    return scales[level];
}

int PreviewScale::Level(float scale)
{
    int nearest = 0;
    // Strict less-than lets a tie go to the larger scale; 0.6 is 0.107 from level 1 and 0.1 from
    // level 2, so level 2.
    for (int level = 1; level < levels; ++level)
        if (std::fabs(scales[level] - scale) < std::fabs(scales[nearest] - scale))
            nearest = level;
    return nearest;
}

void PreviewScale::Measured(float scale, double milliseconds)
{
    double& smoothed = cost[Level(scale)];
    // Exponential smoothing; the first measurement is taken as is. 10 ms then 20 ms give 13 ms.
    smoothed = smoothed > 0.0 ? smoothed * 0.7 + milliseconds * 0.3 : milliseconds;
}

float PreviewScale::Next(bool moving) const
{
    // A still picture is always drawn full.
    if (!moving)
        return 1.0f;
    switch (choice)
    {
    case Choice::full:
        return Scale(0);
    case Choice::halfArea:
        return Scale(1);
    case Choice::quarterArea:
        return Scale(2);
    case Choice::automatic:
        break;
    }
    // Levels are tried from full down; the first whose cost fits the budget wins.
    for (int level = 0; level < levels; ++level)
    {
        double estimate = cost[level];
        // An unmeasured level borrows the nearest measured one, lower before higher, scaled by
        // area: level 1 at 12 ms estimates level 0 at 12 / 0.5 = 24 ms.
        for (int distance = 1; estimate <= 0.0 && distance < levels; ++distance)
            for (int from : {level - distance, level + distance})
                if (estimate <= 0.0 && from >= 0 && from < levels && cost[from] > 0.0)
                    estimate = cost[from] * (scales[level] * scales[level]) / (scales[from] * scales[from]);
        if (estimate <= pictureBudgetMs)
            return Scale(level);
    }
    // No level fits, so the smallest is used.
    return Scale(levels - 1);
}

std::string PreviewScale::Name(float scale)
{
    switch (Level(scale))
    {
    case 0:
        return "full";
    case 1:
        return "1/2 area";
    default:
        return "1/4 area";
    }
}

const char* PreviewScale::Name(Choice choice)
{
    switch (choice)
    {
    case Choice::automatic:
        return "auto";
    case Choice::full:
        return "full";
    case Choice::halfArea:
        return "1/2 area";
    case Choice::quarterArea:
        return "1/4 area";
    }
    // Reached only for a value outside the enum's four.
    return "auto";
}
