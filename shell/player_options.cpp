// The player's option table; see player_options.h.
#include "shell/player_options.h"

#include "shell/data_folder.h"

#include <string>

// The rows point into *options, so options must outlive the returned table. Flags given without a
// form, such as --window, --presenter and --loop, default to OptionForm::Flag with no value and
// fill bools.
ProgramOptions PlayerOptionTable(PlayerOptions* options) {
    ProgramOptions table;
    table.program = "tessaline";
    // Section 6 marks the show itself; its tools keep the default 1.
    table.manSection = 6;
    table.summary = "a two-minute real-time demo in OpenGL";
    table.description =
        "Tessaline plays a fixed show of about two minutes to its own soundtrack: opening "
        "titles, a mirrored object spinning inside sky spheres, a swirl of lights before a "
        "space skybox, and a flight through a compiled level that turns into feedback cubes "
        "and ends with a picture-tube switch-off. Then it exits.\n"
        "\n"
        "The show is drawn at 640 x 480 (or the height asked for) and enlarged sharply to "
        "fill the screen's height, 4:3 with black bars at the sides; the display's mode is "
        "never changed. With --window it plays in a window instead, which can be resized. "
        "Escape, or closing the window, ends the show early; every other key is ignored "
        "unless --presenter is given.";
    // A bad option exits with status 1, which matches the table's usageStatus default of 1 that is
    // left unchanged here.
    table.exitStatus = "0 when the show ended or Escape ended it; 1 after an error (a missing or "
                       "unreadable data file, no display, no sound device, a bad option), with "
                       "a message on standard error and in a message box.";
    // The string is static so that files.c_str() stays valid after the table is returned. It is
    // built on the first call only, so DescribeDataFolderChoice runs once and later tables share
    // the same text.
    static const std::string files = "The show reads its files from the folders textures, "
                                     "skybox, objects, bsp and music " +
                                     DescribeDataFolderChoice() + ".";
    table.files = files.c_str();
    // The lines starting with two spaces are shown as they are in the manual page, as example
    // commands.
    table.examples = "  tessaline --hd\n"
                     "Plays the show drawn at the height it fills on the screen.\n"
                     "\n"
                     "  tessaline --window --display 2\n"
                     "Plays the show in a window on the second display.";
    // The picture rows come first, in AddPictureOptions's fixed order. --supersample is not in the
    // allowed list, so the player does not take it.
    AddPictureOptions(&table, "--height --hd --colour", &options->picture);

    table.options.push_back(
        {.name = "--window",
         .help = "play in a window, centred, its inside the picture's size; it can be resized, the "
                 "picture keeping its shape between black bars",
         .target = &options->window});

    table.options.push_back({.name = "--display",
                             .value = "N",
                             .form = OptionForm::Whole,
                             .help = "show on display N, numbered as the system lists them, 1 the "
                                     "primary; --hd measures that display",
                             .target = &options->display,
                             .low = 1,
                             .high = 64});

    // Because low is negative, ReadWholeNumber accepts a leading minus sign for this option;
    // values from -1000 to 1000 milliseconds are accepted.
    table.options.push_back(
        {.name = "--audio-offset",
         .value = "MS",
         .form = OptionForm::Whole,
         .help = "delay the sound against the picture by MS milliseconds: positive for a screen "
                 "that shows the picture late (a television), negative for speakers that play the "
                 "sound late (wireless ones)",
         .target = &options->audioOffset,
         .low = -1000,
         .high = 1000,
         .unit = "milliseconds"});

    table.options.push_back(
        {.name = "--presenter",
         .help = "take the presenter's keys: Space pauses and resumes picture and sound, Page "
                 "Down or Right goes to the next scene, Page Up or Left to the start of this "
                 "scene (of the one before within its first 2 seconds), Home to the start of "
                 "the show",
         .target = &options->presenter});

    table.options.push_back(
        {.name = "--loop",
         .help = "play the show again from its start whenever it ends, until Escape or the "
                 "window is closed (for exhibitions)",
         .target = &options->loop});
    // The --version row is added last, so it ends the table as every program's table does;
    // HelpRows shows --help after it.
    AddVersionOption(&table);
    return table;
}
