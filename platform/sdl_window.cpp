// The SDL window and everything around it that does not depend on the
// context: start-up, the window and cursor, events, the clock, pacing, the
// present hook, the error box and shutting down.
//
// State: the one window and the present hook (file-static). The context,
// the picture and presenting belong to the window file linked with this one.
#include "platform/sdl_window.h"

#include "platform/interrupt.h"

#include <cstring>
#include <initializer_list>

static PlatformSurface Surface;
// The display GetDesktopSize measures and windows open on (0-based).
static int DisplayIndex;
// Started for a tool that shows and plays nothing (PlatformInit).
static bool Headless;

#ifdef _WIN32
// SDL's off-screen driver needs EGL, which Windows lacks: there a headless
// run keeps its context in a hidden window of the usual driver.
static constexpr bool HasOffscreenDriver = false;
#else
static constexpr bool HasOffscreenDriver = true;
#endif
static PresentHook CurrentPresentHook;
static void* PresentHookUser;
static PresentHook CurrentContextEndHook;
static void* ContextEndHookUser;

bool PlatformInit(bool headless) {
    Headless = headless;
    if (headless) {
        // Nothing is shown or heard: no display server, no sound device.
        if (HasOffscreenDriver) {
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        }
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    }
    return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

std::vector<DisplayInfo> ListDisplays() {
    std::vector<DisplayInfo> displays;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0) {
            bounds = SDL_Rect{0, 0, 0, 0};
        }
        const char* name = SDL_GetDisplayName(i);
        displays.push_back({name != nullptr ? name : "", bounds.x, bounds.y, bounds.w, bounds.h});
    }
    return displays;
}

void ChooseDisplay(int index) {
    DisplayIndex = index;
}

bool GetDesktopSize(int* width, int* height) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(DisplayIndex, &mode) != 0) {
        return false;
    }
    *width = mode.w;
    *height = mode.h;
    return true;
}

DeviceContextHandle CreatePlatformWindow(const char* title, int x, int y, int width, int height,
                                         bool fullScreen) {
    // The window itself needs no depth buffer: every frame is drawn into the
    // off-screen picture and only copied to the window.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SetSdlContextAttributes();

    bool hidden = Headless && !HasOffscreenDriver;
    Uint32 flags = SDL_WINDOW_OPENGL | (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (fullScreen) {
        // Made over the display too: without a window manager the
        // full-screen request alone leaves the window at its first size and
        // place, and SDL takes the display from where the window lies.
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    } else {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    Surface.window = SDL_CreateWindow(title, x, y, width, height, flags);
    if (Surface.window == nullptr) {
        return nullptr;
    }
    if (!hidden) {
        SDL_RaiseWindow(Surface.window);
    }
    return &Surface;
}

SDL_Window* GetSdlWindow() {
    return Surface.window;
}

void SetPresentHook(PresentHook hook, void* user) {
    CurrentPresentHook = hook;
    PresentHookUser = user;
}

void SetContextEndHook(PresentHook hook, void* user) {
    CurrentContextEndHook = hook;
    ContextEndHookUser = user;
}

void RunContextEndHook() {
    if (CurrentContextEndHook != nullptr) {
        CurrentContextEndHook(ContextEndHookUser);
    }
}

bool RunPresentHook() {
    if (CurrentPresentHook == nullptr) {
        return false;
    }
    CurrentPresentHook(PresentHookUser);
    return true;
}

void HideAndParkCursor(int x, int y) {
    SDL_ShowCursor(SDL_DISABLE);
    if (Surface.window != nullptr) {
        SDL_WarpMouseInWindow(Surface.window, x, y);
    }
}

void DestroyPlatformWindow() {
    if (Surface.window != nullptr) {
        SDL_DestroyWindow(Surface.window);
        Surface.window = nullptr;
    }
}

int PaceSwapsToDisplay() {
    // Adaptive first: it waits for the refresh, but a frame that missed one
    // shows at once instead of waiting for the next.
    for (int interval : {-1, 1}) {
        if (SDL_GL_SetSwapInterval(interval) == 0) {
            return interval;
        }
    }
    SDL_GL_SetSwapInterval(0);
    return 0;
}

int ReadSwapInterval() {
    return SDL_GL_GetSwapInterval();
}

// The event a pressed key makes: Other for every key the show has no use for.
static PlatformEventKind KeyEventKind(SDL_Keycode key) {
    switch (key) {
    case SDLK_ESCAPE:
        return PlatformEventKind::Escape;
    case SDLK_SPACE:
        return PlatformEventKind::Pause;
    case SDLK_PAGEDOWN:
    case SDLK_RIGHT:
        return PlatformEventKind::Next;
    case SDLK_PAGEUP:
    case SDLK_LEFT:
        return PlatformEventKind::Previous;
    case SDLK_HOME:
        return PlatformEventKind::Start;
    default:
        return PlatformEventKind::Other;
    }
}

bool PollPlatformEvent(PlatformEvent* event) {
    SDL_Event sdlEvent;
    if (!SDL_PollEvent(&sdlEvent)) {
        return false;
    }
    event->kind = PlatformEventKind::Other;
    if (sdlEvent.type == SDL_KEYDOWN) {
        event->kind = KeyEventKind(sdlEvent.key.keysym.sym);
    } else if (sdlEvent.type == SDL_QUIT || (sdlEvent.type == SDL_WINDOWEVENT &&
                                             sdlEvent.window.event == SDL_WINDOWEVENT_CLOSE)) {
        event->kind = PlatformEventKind::Close;
    }
    return true;
}

int64_t ReadPlatformCounter() {
    return static_cast<int64_t>(SDL_GetPerformanceCounter());
}

int64_t ReadPlatformCounterFrequency() {
    return static_cast<int64_t>(SDL_GetPerformanceFrequency());
}

bool ShowErrorBox(const char* title, const char* message) {
    // A headless tool, and the off-screen and dummy drivers, have nobody to
    // show a box to: the tools' messages go to their console.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (Headless || driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
        std::strcmp(driver, "dummy") == 0) {
        return false;
    }
    // The box waits for a click that may never come: an interruption still
    // ends the program, with 128 + its number.
    EndOnInterruptions();
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, message, nullptr) == 0;
}

bool ShowMessageBox(const char* title, const char* message, bool error) {
    const Uint32 flags = error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    return SDL_ShowSimpleMessageBox(flags, title, message, nullptr) == 0;
}

void PlatformQuit() {
    SDL_Quit();
}
