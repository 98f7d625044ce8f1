// The picture options of the command line; see picture_options.h.
#include "shell/picture_options.h"

#include "shell/picture_size.h"
#include "shell/word_list.h"

// The four rows are built with targets pointing into options, so options must outlive table. Only
// rows whose name appears in allowed are copied. The table therefore always gets them in this
// array's order, whatever order allowed lists them in.
void AddPictureOptions(ProgramOptions* table, const char* allowed, PictureOptions* options) {
    const Option rows[] = {
        {.name = "--height",
         .value = "H",
         .form = OptionForm::Whole,
         .help = "draw H lines, 4H/3 pixels wide",
         .target = &options->height,
         .low = SmallestPictureHeight,
         .high = LargestPictureHeight,
         .unit = "lines"},
        {.name = "--hd",
         .help = "draw at the height the picture fills on the display: 768 lines on a "
                 "1366 x 768 screen",
         .target = &options->fitDisplay,
         .excludes = "--height"},
        {.name = "--colour",
         .form = OptionForm::Choice,
         .help = "16: 5-6-5 colour and a 16-bit depth buffer; 32: 8-bit colour channels and a "
                 "24-bit depth buffer",
         .target = &options->colourBits,
         .choices = "16 32"},
        {.name = "--supersample",
         .value = "N",
         .form = OptionForm::Whole,
         .help = "draw N times the lines and average each N x N block down",
         .target = &options->supersample,
         .low = 1,
         .high = LargestSupersample},
    };
    // Each row is checked once, so a name repeated in allowed still adds one row, and a name that
    // matches no row adds nothing.
    for (const Option& row : rows) {
        if (ListHasWord(allowed, row.name)) {
            table->options.push_back(row);
        }
    }
}

// The Whole and Choice rows keep height, supersample and colourBits within what the setters
// assert. fitDisplay is only recorded here, so the height stays the --height value until the
// display opens.
void ApplyPictureOptions(const PictureOptions& options) {
    SetPictureHeight(options.height, options.supersample);
    SetPictureColourBits(options.colourBits);
    SetPictureFollowsDisplay(options.fitDisplay);
}
