// The studio's panels: one function each, one file each, every one a view of the
// StudioModel that acts only through it. BeginPanel opens the fixed window a panel draws in.
#pragma once

#include <imgui.h>

#include "StudioModel.h"

bool BeginPanel(const char* title, const PanelRect& rect, ImGuiWindowFlags extraFlags = 0);

void DrawPicturePanel(StudioModel& model, const PanelRect& rect);
void DrawTimelinePanel(StudioModel& model, const PanelRect& rect);
void DrawTransportPanel(StudioModel& model, const PanelRect& rect);
void DrawTimingPanel(StudioModel& model, const PanelRect& rect);
void DrawValuesPanel(StudioModel& model, const PanelRect& rect);
void DrawErrorsPanel(StudioModel& model, const PanelRect& rect);
