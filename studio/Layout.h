// Layout: where each panel sits for a window size. The workbench is tiled, not floating:
// the tracks in a column on the left, the picture above the editor (curves or rows) in the
// middle, values, timing and errors in a column on the right, the transport and the timeline
// across the bottom. Splitters between the panels move the borders (LayoutSplits); the
// picture can fill the window alone. Works for any size; small windows squeeze the panels.
#pragma once

#include "StudioModel.h"

struct StudioLayout
{
    PanelRect tracks;
    PanelRect picture;
    PanelRect editor;
    PanelRect values;
    PanelRect timing;
    PanelRect errors;
    PanelRect transport;
    PanelRect timeline;
};

StudioLayout ComputeLayout(int width, int height, const LayoutSplits& splits = LayoutSplits{});

// The largest rectangle of that aspect (width / height) inside area, centred, on whole pixels.
PanelRect FitAspect(const PanelRect& area, float aspect);

// The borders between the panels, each draggable: drawn over the panels after them, they
// set the model's splits. A double-click gives a border back its own place.
void DrawSplitters(StudioModel& model, const StudioLayout& layout, int width, int height);
