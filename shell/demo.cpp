// The program's spine: start-up, the busy message loop, shutdown.
#include "shell/demo.h"

#include "shell/display.h"
#include "shell/display_choice.h"
#include "shell/fatal.h"
#include "shell/music.h"
#include "shell/picture_size.h"
#include "shell/sequencer.h"

#include <cassert>
#include <chrono>
#include <thread>

const uint32_t ScreenWidth = 640;
const uint32_t ScreenHeight = 480;
int32_t FullScreen = 1;
DeviceContextHandle DeviceContext;
uint8_t QuitRequested;

static const char WindowTitle[] = "Tessaline Demo";
// The display the show opens on: 1 is the first the system lists.
static int32_t DisplayNumber = 1;

void ChooseDisplayNumber(int32_t number) {
    DisplayNumber = number;
}

// Milliseconds the sound lags the picture.
static int32_t AudioOffsetMs;

void SetAudioOffset(int32_t ms) {
    assert(ms >= -1000 && ms <= 1000);
    AudioOffsetMs = ms;
}

static bool PresenterKeys;
static bool LoopShow;
static bool (*EventSource)(PlatformEvent* event) = PollPlatformEvent;

void SetPresenterKeys(bool on) {
    PresenterKeys = on;
}

void SetLoopShow(bool on) {
    LoopShow = on;
}

void SetEventSource(bool (*poll)(PlatformEvent* event)) {
    EventSource = poll != nullptr ? poll : PollPlatformEvent;
}

// Lets the music play ms milliseconds before the show's clock starts,
// handling window events meanwhile (Escape still ends the show).
static void LetMusicLead(int32_t ms) {
    if (ms <= 0) {
        return;
    }
    const int64_t frequency = ReadPlatformCounterFrequency();
    const int64_t end = ReadPlatformCounter() + frequency * ms / 1000;
    while (!QuitRequested && ReadPlatformCounter() < end) {
        PlatformEvent event;
        if (EventSource(&event)) {
            WindowProc(event);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

void OpenDisplay(bool headless) {
    if (!PlatformInit(headless)) {
        FatalError("Can't open a display");
    }
    const std::vector<DisplayInfo> displays = ListDisplays();
    int index = FindDisplayIndex(DisplayNumber, displays);
    if (index < 0 && !(DisplayNumber == 1 && displays.empty())) {
        FatalCommandLineError("%s", DescribeMissingDisplay(DisplayNumber, displays).c_str());
    }
    index = index < 0 ? 0 : index;
    ChooseDisplay(index);
    if (PictureFollowsDisplay()) {
        int desktopWidth = 0;
        int desktopHeight = 0;
        if (GetDesktopSize(&desktopWidth, &desktopHeight)) {
            SetPictureHeight(PictureHeightForDisplay(desktopWidth, desktopHeight));
        }
    }
    // A window's inside is the picture's size (640 x 480 unless asked).
    DisplayInfo display = {"", 0, 0, PicturePixelWidth(), PicturePixelHeight()};
    if (displays.empty()) {
        GetDesktopSize(&display.width, &display.height);
    } else {
        display = displays[index];
    }
    const WindowRect place =
        PlaceShowWindow(display, FullScreen != 0, PicturePixelWidth(), PicturePixelHeight());
    if (FullScreen) {
        SetDisplayMode();
        DeviceContext =
            CreatePlatformWindow(WindowTitle, place.x, place.y, place.width, place.height, true);
        if (DeviceContext == nullptr) {
            FatalError("Resolution change failed");
        }
        // Fixed numbers: the middle of a 640 x 480 screen.
        HideAndParkCursor(320, 240);
    } else {
        DeviceContext =
            CreatePlatformWindow(WindowTitle, place.x, place.y, place.width, place.height, false);
        if (DeviceContext == nullptr) {
            FatalError("Failed to create window");
        }
    }
    if (!CreateRenderContext()) {
        FatalError("Failed to create OpenGL rendering context");
    }
    // On a screen, frames are paced to its refresh (no tearing, no core
    // spinning on frames nobody sees); the clock still drives the show.
    // Headless runs (capture, bench, tests) present without waiting.
    if (!headless) {
        PaceSwapsToDisplay();
    }
}

// Puts the music where the picture is after a jump to the start of the
// current row: that row's start in a full run, less the audio offset; when
// that is before the music's start (the first row under a positive offset),
// the music starts from its beginning and the picture that far into the row,
// as at the show's start. The clock starts again here: the time the jump
// took is not the row's.
static void FollowWithMusic() {
    double music = RowStartTime(ScenePosition) - AudioOffsetMs / 1000.0;
    if (music < 0.0) {
        SceneTime = AdvanceSceneTime(SceneTime, -music);
        music = 0.0;
    }
    SeekMusic(music);
    StartClock();
}

// Within the first seconds of a row's time, going back goes to the row before.
constexpr float PreviousRowWindow = 2.0f;

// Jumps as a presenter's key asks; the show then plays on, paused or not.
static void JumpByKey(PlatformEventKind kind) {
    assert(ScenePosition >= 0 && ScenePosition < SceneCount);
    switch (kind) {
    case PlatformEventKind::Next:
        // The rows after the current one are loaded and never started.
        if (ScenePosition + 1 >= SceneCount) {
            return;
        }
        StartNextRow();
        break;
    case PlatformEventKind::Previous: {
        const int32_t row =
            SceneTime < PreviousRowWindow && ScenePosition > 0 ? ScenePosition - 1 : ScenePosition;
        RestartScenesFrom(row);
        break;
    }
    case PlatformEventKind::Start:
        RestartScenesFrom(0);
        break;
    default:
        assert(false && "not a jump");
        return;
    }
    FollowWithMusic();
}

// Whether event is one of the presenter's keys.
static bool IsPresenterKey(const PlatformEvent& event) {
    switch (event.kind) {
    case PlatformEventKind::Pause:
    case PlatformEventKind::Next:
    case PlatformEventKind::Previous:
    case PlatformEventKind::Start:
        return true;
    default:
        return false;
    }
}

// Paused, the clock and the music stand still.
static bool ShowPaused;

void StartShowClock() {
    StartClock();
    if (AudioOffsetMs > 0) {
        SceneTime = AdvanceSceneTime(SceneTime, AudioOffsetMs / 1000.0);
    }
}

int32_t ReadMusicLeadMs() {
    return AudioOffsetMs < 0 ? -AudioOffsetMs : 0;
}

bool TakePresenterKey(const PlatformEvent& event) {
    if (!PresenterKeys || !IsPresenterKey(event)) {
        return false;
    }
    if (event.kind == PlatformEventKind::Pause) {
        ShowPaused = !ShowPaused;
        PauseMusic(ShowPaused);
        if (!ShowPaused) {
            StartClock(); // the paused time is not the scene's
        }
    } else {
        JumpByKey(event.kind);
    }
    return true;
}

bool IsShowPaused() {
    return ShowPaused;
}

bool LoopIfShowEnded() {
    if (!QuitRequested || !LoopShow) {
        return false;
    }
    QuitRequested = 0;
    RestartScenesFrom(0);
    FollowWithMusic();
    return true;
}

int RunDemo(bool headless) {
    OpenDisplay(headless);
    SetupScenes();
    OpenMusic("music/velt2002.mp3");
    PlayMusic();

    // A quit asked for while loading is forgotten; one while the music leads
    // ends the show before its first frame.
    QuitRequested = 0;
    LetMusicLead(ReadMusicLeadMs());
    const uint8_t quitWhileLeading = QuitRequested;
    StartShowClock();
    QuitRequested = quitWhileLeading;
    // Paused, the last frame is shown again each pass (a resized window
    // needs it), without a new one.
    ShowPaused = false;
    while (!QuitRequested) {
        PlatformEvent event;
        if (EventSource(&event)) {
            if (!TakePresenterKey(event)) {
                WindowProc(event);
            }
        } else if (ShowPaused) {
            SwapBuffers(DeviceContext);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else {
            RunFrame();
            // The show ended itself (the last row, or the switch-off): with
            // --loop it begins again, from freshly loaded scenes.
            LoopIfShowEnded();
        }
    }

    ShutdownDisplay();
    FreeMusic();
    PlatformQuit();
    return 0;
}

void WindowProc(const PlatformEvent& event) {
    switch (event.kind) {
    case PlatformEventKind::Escape:
    case PlatformEventKind::Close:
        QuitRequested = 1;
        break;
    case PlatformEventKind::None:
    case PlatformEventKind::Other:
    case PlatformEventKind::Pause:
    case PlatformEventKind::Next:
    case PlatformEventKind::Previous:
    case PlatformEventKind::Start:
        break;
    }
}

void ShutdownDisplay() {
    DeletePlatformContext();
    DestroyPlatformWindow();
    DeviceContext = nullptr;
}
