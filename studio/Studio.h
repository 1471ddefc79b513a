// Studio: the workbench around the running demo. Owns, in this order, the window and its GL
// context, the Dear ImGui context with its SDL and OpenGL 2 backends and the queue that feeds it
// input, the picture thread with the demo's stage (the same code as the demo, drawing into
// off-screen pictures that stand for the window, on a thread and GL context of its own), the
// transport over the demo's music player, the studio's tracks, the choreography's edit session,
// the panels' model and the file watcher; released in reverse, the picture thread stopped first.
// The interface never waits for a demo frame: it asks for one, and shows each as it arrives.
// Construction throws Zemb::Exception like the demo's start-up; afterwards nothing a file or
// a frame does ends it: failures are shown in the errors panel, and unsaved edits are never
// dropped without asking.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "FrameReport.h"
#include "StudioModel.h"
#include "SurveyLine.h"

class DemoStage;
class SignalCatcher;
class FileWatcher;
class GLWindow;
class IdleWait;
class InputQueue;
class LaneSurvey;
class LiveMusic;
class PictureThread;
class ScrubVoice;
class StudioTracks;
class Transport;

struct StudioOptions
{
    std::optional<double> at; // start paused at this moment; playing from 0 without it
    std::string screenshot;   // write the window here after the first complete frame, then stop
    int width = 1280;
    int height = 800;
    std::string choreography = "content/kelvorandum.tracks";
    std::string score = "content/pell00r-wirlow.score"; // the music's, for the lanes under the timeline
    std::string trackFolder = "Data"; // where a save compiles the choreography's track files
    std::optional<EditorView> view;  // the editor shown, with the keyboard; curves without it
    std::string frameFolder;         // where F12 writes its frames; the working directory if empty
    bool restore = false;            // take back a recovery journal's edits without asking
    std::string layoutFile;          // where the splits are kept between runs; not kept if empty
    bool warmMusic = false;          // render the score once at start, unheard, so its first save is heard sooner
    bool lanes = false;              // survey the flash rule and the frame's cost in the background; a
                                     // screenshot then waits for the survey
    SurveySpan lanesSpan{0, 0};      // the seconds surveyed; to 0: to the end
    std::string surveyProgram;       // the capture tool; kelvorandum-capture beside this program if empty
};

// A key with its modifiers, as the studio's automation presses it ("ctrl+shift+right").
struct KeyChord
{
    SDL_Keycode key;
    Uint16 modifiers;
};
// False with the reason when text names no key.
bool ParseKeyChord(const std::string& text, KeyChord& chord, std::string& why);

class Studio
{
public:
    static constexpr const char* title = "Kelvorandum Studio";

    explicit Studio(const StudioOptions& options);
    ~Studio();

    Studio(const Studio&) = delete;
    Studio& operator=(const Studio&) = delete;

    // One pass: input, changed files, the pictures that arrived, the clock, a request for a new
    // picture when anything it shows changed, the interface. mayWait lets an idle pass sleep until
    // input, a picture or a short time-out, and keeps a busy one to the display's rate. False
    // once the user asked to quit, or the screenshot is written.
    bool Frame(bool mayWait);
    // Frames until the picture shows everything asked of it so far and the panels show that
    // picture, for at most timeoutSeconds; false if it did not come to that.
    bool Settle(double timeoutSeconds = 120.0);
    // Interface frames drawn so far.
    int InterfaceFrames() const { return interfaceFrames; }
    // Frames until the end; the process exit code (1 when a screenshot could not be written,
    // 128 + the signal's number when a signal ended it).
    int Run();

    StudioModel& Model() { return *model; }
    Transport& GetTransport() { return *transport; }
    EditSession& Edits() { return *edits; }
    LiveMusic& Music() { return *music; }
    const ScrubVoice& Scrub() const { return *scrub; }
    // The flash and cost lanes' survey; null without lanes.
    LaneSurvey* Lanes() { return lanes.get(); }

    // Opens these tracks in the editor; false, naming it, when the source has no such track.
    bool Select(const std::vector<std::string>& tracks, std::string& why);
    // True while input events wait for an interface frame of their own.
    bool InputPending() const;
    // Presses these keys one a frame, as typed, before a screenshot is taken.
    void Press(const std::vector<KeyChord>& chords);
    // The window's title: the studio's, the source's path and a mark for unsaved edits.
    std::string Title() const;

    // The demo's picture as the studio shows it once settled (see Settle): 1024 x 768, top row first.
    std::vector<unsigned char> ReadPicture();
    // The finished 1280 x 720 frame behind it, as the capture tool reads it.
    std::vector<unsigned char> ReadFrame();
    // The whole window as last drawn, top row first.
    std::vector<unsigned char> ReadWindow(int& width, int& height);
    // Writes the demo's frame as the capture tool would for this moment; the file's name.
    std::string WriteFrame();
    // Writes the splits to the layout file when the user moved a border since it was read
    // (done at the end too); a failure is told on stderr.
    void KeepLayout();

private:
    void HandleEvent(const SDL_Event& event);
    void HandleKey(const SDL_KeyboardEvent& key);
    void TakeInput();
    void RequestQuit();
    void Save();
    void SaveOutcome(EditSession::SaveResult result, const std::string& why);
    // The source's errors on disk and the check's warnings of the document, in the errors panel.
    void ShowSourceProblems();
    // Carries out what the user chose in a dialog.
    void TakeAnswer();
    // Writes the recovery journal when the edits changed, at most once a journalSeconds unless now.
    void KeepJournal(bool now);
    // True when the watcher reported any file.
    bool ReloadChangedFiles();
    void SourceChanged();
    void TakeEdits();
    void PressNextChord();
    // The transport, the shuttle, a scrub or a drag moves what the picture shows.
    bool Moving() const;
    // The picture panel's size and kind, for the picture thread's scaled copy.
    DisplayRequest WantedDisplay() const;
    void ShowFullPicture();
    // Grains of the music while the playhead moves with the music stopped.
    void HearScrub();
    void RequestPicture();
    void TakePicture(const FrameReport& report);
    // The picture shows everything asked so far.
    bool PictureCurrent() const;
    // Keeps a busy loop to the display's rate, sleeping the rest of a frame's time.
    void Pace();
    void Start(const StudioOptions& options);
    void Release();
    void BuildInterface(int width, int height);
    void RenderInterface(int width, int height);

    std::unique_ptr<SignalCatcher> signals;
    std::unique_ptr<GLWindow> window;
    bool imguiStarted;
    std::unique_ptr<InputQueue> input;
    std::unique_ptr<IdleWait> idleWait;
    std::unique_ptr<PictureThread> pictureThread;
    std::unique_ptr<DemoStage> stage; // used on the picture thread only, once it runs
    std::unique_ptr<MusicTime> time;
    std::unique_ptr<Transport> transport;
    std::unique_ptr<ScrubVoice> scrub; // the grains heard while the playhead is dragged
    std::unique_ptr<StudioTracks> tracks;
    std::unique_ptr<EditSession> edits;
    std::unique_ptr<StudioModel> model;
    std::unique_ptr<LiveMusic> music;
    std::unique_ptr<LaneSurvey> lanes;
    std::unique_ptr<FileWatcher> watcher;

    std::string screenshot;
    std::string frameFolder;
    bool screenshotFailed;
    bool quit;
    bool wasScrubbing = false;
    bool needsDraw;
    int interfaceFrames;
    int settledFrames; // interface frames since the picture last changed
    double drawnSeconds; // the moment of the picture now shown
    double lastPictureAt; // when the picture before it was complete, while playing
    unsigned requestedPicture; // the newest request's serial
    unsigned shownPicture;     // the serial of the picture shown
    bool frameWanted;          // F12 waits for a full-size picture
    DisplayRequest requestedDisplay; // the scaled copy the newest request asked for
    double lastInterfaceAt;    // when the last interface frame was swapped
    std::string layoutFile;
    LayoutSplits layoutRead; // as the layout file had it: a layout the user left alone is not written
    bool windowFullScreen = false; // the window switched to the screen's size for the picture alone
    int windowedWidth = 0;         // its size before
    int windowedHeight = 0;
    double pacedAt;            // when the last paced interface frame began its wait
    unsigned seenRevision; // the edit session's revision the picture and panels show
    unsigned seenTracksRevision; // the running tracks' revision last asked to be drawn
    Uint64 lastJournalCounter;
    int exitCode;
    int restingFrames; // frames in a row with nothing changed; past settleFrames none is drawn
    static constexpr int settleFrames = 3;
    static constexpr double journalSeconds = 1.0;

    int awaitingField;            // frames the queued input still waits for a text field to take the keyboard
    std::vector<KeyChord> chords; // still to press
    std::string shownTitle;
};
