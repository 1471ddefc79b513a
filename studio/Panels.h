// The studio's panels: one function each, one file each, every one a view of the
// StudioModel that acts only through it. BeginPanel opens the fixed window a panel draws in.
#pragma once

#include <imgui.h>

#include "StudioModel.h"

bool BeginPanel(const char* title, const PanelRect& rect, ImGuiWindowFlags extraFlags = 0);
// The colour the interface clears to: the panels' background, which they do not fill themselves.
ImVec4 PanelBackground();

void DrawPicturePanel(StudioModel& model, const PanelRect& rect);
void DrawTimelinePanel(StudioModel& model, const PanelRect& rect);
void DrawTransportPanel(StudioModel& model, const PanelRect& rect);
void DrawTimingPanel(StudioModel& model, const PanelRect& rect);
void DrawValuesPanel(StudioModel& model, const PanelRect& rect);
void DrawErrorsPanel(StudioModel& model, const PanelRect& rect);
void DrawTracksPanel(StudioModel& model, const PanelRect& rect);
// The editor's place shows one of these two, as model.editorView says.
void DrawCurveEditorPanel(StudioModel& model, const PanelRect& rect);
void DrawRowViewPanel(StudioModel& model, const PanelRect& rect);
// The score's lanes under the timeline's waveform: how much of room they take, and drawing them
// (with the buttons on their names, so call it before the timeline's own seeking area).
class TimeAxis;
float ScoreLanesHeight(const StudioModel& model, float room);
void DrawScoreLanes(StudioModel& model, const TimeAxis& axis, ImVec2 min, ImVec2 max);
// The survey's lanes between the timeline's sections and its waveform: the flash rule a second at
// a time and the whole frame's cost as a heat strip; their height (none without a survey), and
// drawing them (with their buttons, so before the timeline's own seeking area). A click seeks.
float SurveyLanesHeight(const StudioModel& model);
void DrawSurveyLanes(StudioModel& model, const TimeAxis& axis, ImVec2 min, ImVec2 max);
void DrawFlashLane(StudioModel& model, const TimeAxis& axis, ImVec2 min, ImVec2 max);
void DrawCostLane(StudioModel& model, const TimeAxis& axis, ImVec2 min, ImVec2 max);
// A standing notice over the top of rect while the source on disk is broken or the track
// files are out of date; nothing when all is well.
void DrawBanner(StudioModel& model, const PanelRect& rect);
// The modal questions (unsaved edits, a marker's name); model.question says which.
void DrawDialogs(StudioModel& model);

// Whether the editor, when it has the keyboard, takes this key from the studio's own keys.
// The transport's keys (Space, Left, Right, Home, End, comma, period, I, O, R, J, K, L) stay
// the studio's wherever the keyboard is; the row view takes a period or a minus only as part
// of a value being typed.
bool CurveEditorTakes(const EditorKey& key);
bool RowViewTakes(const StudioModel& model, const EditorKey& key);

// The samples, every step pixels from left (sample 0) to right, that the draw list's clip rectangle
// shows, with one more each side so a line reaches the edge. ImGui culls nothing by itself: a
// per-pixel loop over a panel's whole width pays, on a software renderer, for what no one sees.
// An empty span (last < first) when nothing shows, or when the window is off in the far distance.
struct SampleSpan
{
    int first = 0;
    int last = -1;
};
SampleSpan VisibleSamples(const ImDrawList& draw, float left, float right, float step);

// Shared by the panels that show keys: one colour per interpolation, the same everywhere.
ImU32 InterpolationColour(KeyType type, int alpha = 255);
// The Curves | Rows switch at the top of the editor's panels; marks the panel as the one
// with the keyboard while focused.
void DrawEditorHeader(StudioModel& model);
