// tessaline-data's option table; see data_options.h.
#include "tools/data/data_options.h"

ProgramOptions DataOptionTable(DataOptions* options) {
    ProgramOptions table;
    table.program = "tessaline-data";
    table.summary = "write the Tessaline show's data files";
    table.operands = "DIR";
    table.operandHelp = "the folder to write the data under";
    table.maxOperands = 1;
    table.operandForm = OptionForm::Folder;
    table.description =
        "tessaline-data writes every file the show reads under DIR: the textures, the "
        "skybox, the light sprite, the mirrored object, the level with its palette and the "
        "soundtrack as an MP3, in the folders textures, skybox, objects, bsp and music. The "
        "files depend on nothing but the program: every run on every machine writes the same "
        "bytes.\n"
        "\n"
        "With --icon it writes the program's icon, a still of the opening titles, instead.";
    table.exitStatus = "0 when everything was written; 1 after an error, with a message on "
                       "standard error.";
    table.examples = "  tessaline-data show && cd show && tessaline\n"
                     "Writes the data into the folder show and plays it from there.";

    table.options.push_back(
        {.name = "--icon",
         .value = "FILE",
         .form = OptionForm::File,
         .help = "write the program's 256 x 256 icon to FILE as a PNG instead of the data",
         .target = &options->iconPath});
    return table;
}
