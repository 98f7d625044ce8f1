// What a program's --version says; see program_version.h.
#include "shell/program_version.h"

#include "source_revision.h"

const char* ProjectVersion() {
    return TESSALINE_PROJECT_VERSION;
}

const char* SourceRevision() {
    return TESSALINE_SOURCE_REVISION;
}

const char* SourceDate() {
    return TESSALINE_SOURCE_DATE;
}

std::string FormatVersion(const char* program, const std::vector<std::string>& libraries) {
    std::string text = std::string(program) + " (Tessaline) " + ProjectVersion() + "\n";
    text += std::string("source revision ") + SourceRevision() + " (" + SourceDate() + ")\n";
    // An empty list still gives a libraries line, so the text always has at least three lines;
    // otherwise a bare "libraries:" heading is followed by each library on its own line, indented
    // by two spaces.
    if (libraries.empty()) {
        return text + "libraries: none\n";
    }
    text += "libraries:\n";
    for (const std::string& line : libraries) {
        text += "  " + line + "\n";
    }
    return text;
}
