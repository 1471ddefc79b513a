// StudioModel: everything the panels show and change, in one place. The panels read it
// and act through it (the transport, the choreography's edit session, the view of the time
// axis, the selection, the picture choice); no panel reaches into another. Built and owned
// by the Studio; holds the panels' own state between frames too, and no GL or SDL objects
// beyond the picture textures' names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "EditSession.h"
#include "Editing.h"
#include "FrameReport.h"
#include "LaneState.h"
#include "LiveMusic.h"
#include "MusicTime.h"
#include "PassTimer.h"
#include "DecodedMusic.h"
#include "PreviewScale.h"
#include "Problems.h"
#include "ScoreNotes.h"
#include "Sections.h"
#include "Shuttle.h"
#include "Transport.h"
#include "Waveform.h"

// A stretch of rows a time-based panel shows.
struct TimeView
{
    double firstRow;
    double lastRow;
};

// Frame times of the last seconds, oldest first, for the timing panel's graph.
struct FrameTimes
{
    static constexpr double keptSeconds = 5.0;
    struct Sample
    {
        double at; // seconds on SDL's performance counter
        float milliseconds;
    };
    std::vector<Sample> samples;

    // A frame that ended at `at` after `milliseconds`; samples older than keptSeconds go.
    void Add(double at, double milliseconds);
};

struct FrameTiming
{
    std::vector<PassTimer::Pass> passes; // GPU, a frame or two behind
    bool gpuAvailable = false;
    double cpuMilliseconds = 0.0;        // the last demo frame, on the CPU
    double framesPerSecond = 0.0;        // demo frames while playing; 0 until measured
    int demoFrames = 0;                  // how many times the demo has drawn
    float scale = 1.0f;                  // of the picture shown: below 1 a preview
    unsigned tracksRevision = 0;         // of the running tracks the picture shown was drawn with
    double seconds = -1.0;               // the moment of the picture shown
    FrameTimes interfaceTimes;           // from one interface frame to the next
    FrameTimes pictureTimes;             // the picture thread's time for each picture
};

// The stretch of values the curve editor shows, bottom to top.
struct ValueView
{
    double low;
    double high;
};

// The large view of the selected tracks: their curves, or rows down and tracks across.
enum class EditorView
{
    curves,
    rows,
};

// A key press meant for the editor that has the keyboard, as the studio received it.
struct EditorKey
{
    int key; // SDL_Keycode
    bool control;
    bool shift;
    bool alt;
};

// A copied key, its row counted from the first copied key.
struct CopiedKey
{
    std::string track;
    int row;
    float value;
    KeyType type;
};

// Where a panel sits in the window, in pixels from the top left.
struct PanelRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// The curve editor's mouse between frames: what a press began, and where.
struct CurveEditorState
{
    enum class Drag
    {
        none,
        keys,
        box,
        pan,
    };
    Drag drag = Drag::none;
    ImVec2 start{0, 0};
    Choreography::KeyRef grabbed{"", 0};
    float grabbedValue = 0.0f;
    std::int32_t previewRows = 0; // the drag the running tracks show
    float previewValue = 0.0f;
    bool additive = false;
    TimeView startTime{0, 0};
    ValueView startValues{0, 1};
    std::int32_t menuRow = 0; // where the plot's menu was opened
    float menuValue = 0.0f;
    bool valueFieldHeld = false; // the key's value field is being dragged or typed into
    Choreography::KeyRef fieldKey{"", 0}; // the key it was taken hold of for
    float fieldValue = 0.0f;     // what it holds meanwhile, shown by the running tracks only
    PanelRect valueField{0, 0, 0, 0};
};

// The row view's columns between frames.
struct RowViewState
{
    int firstColumn = 0;
    std::string followed; // the selected track the cursor last went to
};

// What the studio is asking the user, in a modal dialog.
enum class Question
{
    none,
    quit,         // unsaved edits: save, discard or stay
    reload,       // the source changed on disk under unsaved edits
    saveConflict, // a save found files on disk the studio never read: load them, save beside, overwrite
    restore,      // a recovery journal from a studio that did not end well: restore or discard
    addMarker,    // a name for a new marker at markerRow
    renameMarker, // a new name for the marker markerName at markerRow
};

// What a right-click on the timeline was on, for its marker menu.
struct TimelineState
{
    std::int32_t row = 0;
    std::string marker; // empty when not on a marker
    std::int32_t markerRow = 0;
};

// The dialogs' state between frames: which question's popup is open, and the name being typed.
struct DialogsState
{
    Question opened = Question::none;
    char name[128] = {};
};

// What the user chose in a dialog, for the studio to carry out.
enum class Answer
{
    none,
    loadFromDisk, // take in the file on disk as one undoable step
    saveBeside,   // write the document as a new file beside the source
    overwrite,    // save over what is on disk
    restore,      // make the journal's edits again
    discard,      // remove the journal
};

// The workbench's proportions as the user dragged them with the splitters, each a share of the
// window or of the area above the transport; an unset one keeps the studio's own proportion.
// Kept between runs (LayoutFile).
struct LayoutSplits
{
    std::optional<float> tracks;   // the tracks column, of the window's width
    std::optional<float> right;    // the values, timing and errors column, of the window's width
    std::optional<float> picture;  // the picture, of the height above the transport
    std::optional<float> values;   // the values panel, of the height above the transport
    std::optional<float> timing;   // the timing panel, of the height above the transport
    std::optional<float> timeline; // the timeline, of the window's height
    bool fullPicture = false;      // the picture alone, filling the window (F11)
};

struct StudioModel
{
    StudioModel(Transport& transport, const MusicTime& time, EditSession& edits)
        : transport(transport), time(time), edits(edits), shuttle(transport, time), overview{0.0, transport.LastRow()}
    {
    }

    Transport& transport;
    const MusicTime& time;
    EditSession& edits;
    Shuttle shuttle; // J, K, L
    DecodedMusic heard; // the music as the player plays it: Data/'s file, or the score's last render
    Waveform waveform;  // of heard
    ScoreNotes score; // the music's notes, for the lanes, key snapping and [ ]
    PanelRect scoreLanes{0, 0, 0, 0}; // where the timeline drew the shown voices' lanes last, top to bottom
    MusicState music;                 // the score's music rendered again after a save
    bool bakeAsked = false;           // the lanes' menu asked to bake the music into Data/; the studio does it
    LaneState lanes;                  // the flash rule and the frame's cost along the production, as surveyed
    PanelRect surveyLanes{0, 0, 0, 0}; // where the timeline drew the flash lane over the cost lane last
    std::vector<Section> sections;
    Problems problems;
    std::vector<TrackValue> values; // as the last demo frame read them, in reading order
    FrameTiming timing;
    TimeView view{0.0, 0.0};     // the curve editor's stretch of rows
    TimeView overview{0.0, 0.0}; // the timeline's, zoomed apart from the editor's
    LayoutSplits layout;

    PreviewScale preview;        // the picture's size while things move
    bool scrubbing = false;      // the playhead is being dragged, this frame
    bool dragging = false;       // keys or a value are being dragged, this frame
    bool showFrame = false;      // the 1280 x 720 frame rather than the 1024 x 768 window picture
    unsigned windowPicture = 0;  // GL texture names
    unsigned framePicture = 0;
    unsigned displayPicture = 0; // the one shown, scaled to displaySize by the picture thread
    DisplayRequest displaySize;
    PanelRect pictureShown{0, 0, 0, 0}; // where the picture panel drew the picture last
    std::string status;          // the last thing the studio did for the user ("wrote ...")
    bool textFieldActive = false; // a text field had the keyboard at the end of the last frame

    // Editing. Selected tracks in the order they were picked: the first is the one Insert adds
    // to. Keys are named by track and row, which stay true while lines move.
    std::vector<std::string> selectedTracks;
    std::vector<Choreography::KeyRef> selectedKeys;
    std::vector<std::string> hiddenGroups;
    EditorView editorView = EditorView::curves;
    bool editorHasKeyboard = false;  // the editor panel was focused last frame
    bool focusEditor = false;        // give it the keyboard next frame
    std::vector<EditorKey> editorKeys; // taken by the editor panel in this frame
    bool openValueField = false;       // Enter in the curve editor: the value field takes the keyboard
    ValueView curveValues{0.0, 1.0};
    bool frameAll = true;            // fit the curve editor to its keys next frame
    PanelRect curvePlot{0, 0, 0, 0}; // where the curve editor drew its plot last
    std::vector<CopiedKey> clipboard;
    CurveEditorState curveEditor;
    RowViewState rowView;
    DialogsState dialogs;
    TimelineState timeline;
    int rowColumn = 0;               // the row view's cursor track, among the shown ones
    std::string typedValue;          // digits typed into the row view, not yet entered
    TimeView rowsShown{0.0, -1.0};   // the rows the row view showed last, first to last

    Question question = Question::none;
    double markerRow = 0.0;
    std::string markerName;
    bool quitAnswered = false;       // the user chose to quit after all
    Answer answer = Answer::none;    // taken by the studio in the same frame

    // Makes an edit, and says in status what and where ("Set key: EyeYaw at 20:1"); a refusal
    // lands in status, with the reason. True when made.
    bool Edit(std::unique_ptr<Choreography::Operation> operation);
    // Undo and redo, saying what and where, with that place brought into view (the time axis,
    // the editor's track, the row view's rows) and the key there selected. False with nothing
    // to undo or redo.
    bool Undo();
    bool Redo();
    void Reveal(const std::string& track, std::int32_t row);
    bool Step(bool redo); // Undo or Redo
    bool IsSelected(const std::string& track, int row) const
    {
        for (const Choreography::KeyRef& key : selectedKeys)
            if (key.row == row && key.track == track)
                return true;
        return false;
    }
};
