// CurveFrame: where a (row, value) point of the curve editor's plot lies on screen and back.
// Rows run across on the studio's shared time view, as on every time-based panel; values run
// up. A plain value made from the model each frame, so tests find a key's handle as the panel
// draws it.
#pragma once

#include "StudioModel.h"

struct CurveFrame
{
    PanelRect plot;
    TimeView time;
    ValueView values;

    float X(double row) const
    {
        return plot.x + static_cast<float>((row - time.firstRow) / (time.lastRow - time.firstRow)) * plot.width;
    }
    double Row(float x) const { return time.firstRow + (x - plot.x) / plot.width * (time.lastRow - time.firstRow); }
    float Y(double value) const
    {
        return plot.y + plot.height - static_cast<float>((value - values.low) / (values.high - values.low)) * plot.height;
    }
    double Value(float y) const
    {
        return values.low + (plot.y + plot.height - y) / plot.height * (values.high - values.low);
    }
};
