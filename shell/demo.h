// The program's spine: the display it opens, the loop that drives the scene
// sequencer, and the shutdown.
//
// Owns the process-wide values the scenes read: the picture size, the surface
// frames are presented on and the quit flag. ScreenWidth and ScreenHeight never
// change; FullScreen and the display are chosen before the display opens
// (the player's --window and --display) and never change after; QuitRequested only goes from 0 to 1
// during the loop (the start clears it once, after loading).
#pragma once

#include "platform/window.h"

#include <cstdint>

extern const uint32_t ScreenWidth;
extern const uint32_t ScreenHeight;
// Non-zero: a borderless window over the whole display; zero: a centred,
// resizable window with a caption, its inside the picture's size.
extern int32_t FullScreen;
// Every scene presents its frame with SwapBuffers(DeviceContext).
extern DeviceContextHandle DeviceContext;
// Becomes 1 to end the message loop after the current pass.
extern uint8_t QuitRequested;

// Opens the window and the OpenGL context with its picture, 640 x 480 unless
// a larger size was set (picture_size.h; start-up steps up to the context); headless uses the
// off-screen driver and presents without waiting, otherwise presents wait for the display's
// refresh. Failures end the program through FatalError.
void OpenDisplay(bool headless);

// Chooses the display the show opens on: 1 is the first the system lists
// (the primary). A number the system lacks ends OpenDisplay with a message
// listing the displays.
void ChooseDisplayNumber(int32_t number);

// Makes the sound lag the picture by ms milliseconds (-1000 to 1000; 0
// unless set): positive starts the show's clock ms into the first scene as
// the music starts, negative starts the music -ms before the clock.
void SetAudioOffset(int32_t ms);

// Takes the presenter's keys (the player's --presenter; off unless set):
// Space pauses and resumes picture and sound together; Page Down or Right
// goes to the start of the next row; Page Up or Left to the start of this
// row, or of the one before within its first 2 s; Home to the start of the
// show. The music follows every jump, keeping the audio offset.
void SetPresenterKeys(bool on);

// Plays the show again from its start whenever it would end (the player's
// --loop; off unless set), until Escape or a close request.
void SetLoopShow(bool on);

// Test hook: the loop takes its window events from poll instead of the
// window (nullptr restores the window's). poll returns false when no event
// waits, and the loop then runs a pass.
void SetEventSource(bool (*poll)(PlatformEvent* event));

// Starts the show's clock as the music starts (after ReadMusicLeadMs of
// music under a negative offset): under a positive offset the picture starts
// that far into the first row.
void StartShowClock();

// Milliseconds the music plays before the show's clock starts: the negative
// audio offset's size, else 0.
int32_t ReadMusicLeadMs();

// Takes event when it is one of the presenter's keys and they are on: pauses
// or resumes the show (clock and music), or jumps with the music following.
// False for every other event, which goes to WindowProc.
bool TakePresenterKey(const PlatformEvent& event);

// Whether the presenter has paused the show: no pass runs meanwhile.
bool IsShowPaused();

// After a pass that ended the show itself: with --loop, clears the quit and
// starts the show again from freshly loaded scenes, the music from its
// start. True when it did.
bool LoopIfShowEnded();

// Plays the whole show: opens the display, loads every scene, starts the
// music and the clock, loops until QuitRequested, then shuts down. Returns the
// process status (0).
int RunDemo(bool headless);

// Handles one window event: Escape and close requests set QuitRequested;
// every other key, button or event does nothing (the loop takes the
// presenter's keys itself).
void WindowProc(const PlatformEvent& event);

// Releases the OpenGL context and the picture and gives the desktop back.
// Safe to call more than once.
void ShutdownDisplay();
