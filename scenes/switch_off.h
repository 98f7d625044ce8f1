// The picture-tube switch-off that closes the show: a white rectangle that
// collapses to a line, then to a dot, holds, and asks the program to quit.
//
// Owns the vertical and horizontal insets (pixels) and the hold time
// (seconds); they start at 0 and only grow.
#pragma once

extern float SwitchOffInsetV;
extern float SwitchOffInsetH;
extern float SwitchOffHold;

// Puts the insets and hold time back to 0.
void ResetSwitchOff();

// Grows the insets by dt seconds; true once the dot has held for half a
// second.
bool StepSwitchOff(float dt);

// The effect's length in seconds as the frame time shrinks to nothing: the
// rectangle's fall to a line, the line's to a dot, and the dot's hold. The
// frames StepSwitchOff takes at a frame time dt span about this long.
double SwitchOffSeconds();

// One frame of the effect after dt seconds: grows the insets, sets
// QuitRequested once the dot has held for half a second, and draws the white
// rectangle inside the inset viewport on a black picture.
void DrawSwitchOff(float dt);
