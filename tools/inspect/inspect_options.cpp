// tessaline-inspect's option table; see inspect_options.h.
#include "tools/inspect/inspect_options.h"

// The option's target points into options, so options must outlive the table that is returned.
ProgramOptions InspectOptionTable(InspectOptions* options) {
    ProgramOptions table;
    table.program = "tessaline-inspect";
    table.summary = "read data files as the Tessaline show reads them";
    table.operands = "FILE...";
    table.operandHelp = "files to read as the show reads them, by their extension: .tga .pcx "
                        ".jpg .jpeg .lmp .3dg .bsp .mp3";
    table.minOperands = 1;
    table.maxOperands = -1;
    // 2 is the status for a bad command line, as exitStatus states. Main also returns it when
    // --png is given with more than one FILE.
    table.usageStatus = 2;
    table.operandForm = OptionForm::File;
    table.description =
        "tessaline-inspect reads each FILE with the show's own readers, chosen by its "
        "extension (.tga, .pcx, .jpg, .jpeg, .lmp, .3dg, .bsp), and prints what they made of "
        "it: a picture's size and layout, a palette's colours, an object's parts, a level's "
        "lumps, models, textures and counts. A file the show would refuse gets the show's "
        "message.";
    table.exitStatus = "0 when every file was read; 1 when a file was refused or its picture "
                       "could not be written; 2 for a bad command line.";
    table.examples = "  tessaline-inspect --png sky.png skybox/space_ft.tga\n"
                     "Tells what the reader made of the picture and writes it as a PNG.";

    // An empty pngPath means no picture is written. When it is set, main requires exactly one
    // FILE.
    table.options.push_back({.name = "--png",
                             .value = "OUT",
                             .form = OptionForm::File,
                             .help = "write the one picture read as a PNG file OUT, top row first",
                             .target = &options->pngPath});
    AddVersionOption(&table);
    return table;
}
