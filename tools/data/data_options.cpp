// tessaline-data's option table; see data_options.h.
#include "tools/data/data_options.h"

// Builds the table by value, but each option's target points into *options, so parsing writes the
// chosen values straight into that struct. Anything not given keeps its default from DataOptions,
// such as detail 1.
ProgramOptions DataOptionTable(DataOptions* options) {
    ProgramOptions table;
    table.program = "tessaline-data";
    table.summary = "write the Tessaline show's data files";
    table.operands = "DIR";
    table.operandHelp = "the folder to write the data under";
    // There is at most one operand, and it is read as a folder: the place the data goes.
    table.maxOperands = 1;
    table.operandForm = OptionForm::Folder;
    table.description =
        "tessaline-data writes every file the show reads under DIR: the textures, the "
        "skybox, the light sprite, the mirrored object, the level with its palette and the "
        "soundtrack as an MP3, in the folders textures, skybox, objects, bsp and music. The "
        "files depend on nothing but the program: every run on every machine writes the same "
        "bytes.\n"
        "\n"
        "With --detail 2 or 4 every picture the show textures is drawn that many times finer "
        "on each side: the same art at the same places, its noise and edges drawn at the finer "
        "resolution, for pictures of 1080 lines and more. The level file stays the same bytes; "
        "its textures' finer pictures go beside it, in bsp/qorldm1/NAME.tga, where the show "
        "uses them in place of the level's own. The mesh and the soundtrack do not change.\n"
        "\n"
        "With --icon it writes the program's icon, a still of the opening titles, instead.";
    table.exitStatus = "0 when everything was written; 1 after an error, with a message on "
                       "standard error.";
    table.examples = "  tessaline-data show && cd show && tessaline\n"
                     "Writes the data into the folder show and plays it from there.\n"
                     "\n"
                     "  tessaline-data --detail 4 show4 && cd show4 && tessaline --hd\n"
                     "Writes pictures four times finer and plays them at the display's height.";

    // The icon is written instead of the data, so --detail, which only shapes the data's pictures,
    // is listed as excluded alongside it.
    table.options.push_back(
        {.name = "--icon",
         .value = "FILE",
         .form = OptionForm::File,
         .help = "write the program's 256 x 256 icon to FILE as a PNG instead of the data",
         .target = &options->iconPath,
         .excludes = "--detail"});
    // As a Choice, K is limited to the listed values 1, 2 and 4. With 1, the pictures are the
    // default size.
    table.options.push_back({.name = "--detail",
                             .value = "K",
                             .form = OptionForm::Choice,
                             .help = "draw every picture K times finer on each side",
                             .target = &options->detail,
                             .choices = "1 2 4"});
    // The shared version option is added after this program's own two options.
    AddVersionOption(&table);
    return table;
}
