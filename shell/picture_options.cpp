// The picture options of the command line; see picture_options.h.
#include "shell/picture_options.h"

#include "shell/picture_size.h"
#include "shell/word_list.h"

void AddPictureOptions(ProgramOptions* table, const char* allowed, PictureOptions* options) {
    Option rows[4];
    rows[0].name = "--height";
    rows[0].value = "H";
    rows[0].form = OptionForm::Whole;
    rows[0].help = "draw H lines, 4H/3 pixels wide";
    rows[0].target = &options->height;
    rows[0].low = SmallestPictureHeight;
    rows[0].high = LargestPictureHeight;
    rows[0].unit = "lines";

    rows[1].name = "--hd";
    rows[1].help = "draw at the height the picture fills on the display: 768 lines on a "
                   "1366 x 768 screen";
    rows[1].target = &options->fitDisplay;
    rows[1].excludes = "--height";

    rows[2].name = "--colour";
    rows[2].form = OptionForm::Choice;
    rows[2].choices = "16 32";
    rows[2].help = "16: 5-6-5 colour and a 16-bit depth buffer; 32: 8-bit colour channels and a "
                   "24-bit depth buffer";
    rows[2].target = &options->colourBits;

    rows[3].name = "--supersample";
    rows[3].value = "N";
    rows[3].form = OptionForm::Whole;
    rows[3].help = "draw N times the lines and average each N x N block down";
    rows[3].target = &options->supersample;
    rows[3].low = 1;
    rows[3].high = LargestSupersample;

    for (const Option& row : rows) {
        if (ListHasWord(allowed, row.name)) {
            table->options.push_back(row);
        }
    }
}

void ApplyPictureOptions(const PictureOptions& options) {
    SetPictureHeight(options.height, options.supersample);
    SetPictureColourBits(options.colourBits);
    SetPictureFollowsDisplay(options.fitDisplay);
}
