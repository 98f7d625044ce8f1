// Where the show's data files are read from.
#include "shell/data_folder.h"

#include "platform/system.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// The installed data folder relative to the folder of the installed program
// ("../share/tessaline" for the usual layout); set by the build.
#ifndef TESSALINE_DATA_FROM_PROGRAM
#define TESSALINE_DATA_FROM_PROGRAM "../share/tessaline"
#endif

bool HoldsAnyShowFolder(const std::string& folder) {
    static const char* const Folders[] = {"textures", "skybox", "objects", "bsp", "music"};
    for (const char* name : Folders) {
        std::error_code error;
        if (fs::is_directory(PathFromText(folder) / name, error)) {
            return true;
        }
    }
    return false;
}

std::string ChooseDataFolder(const std::string& workingDir, const std::string& programPath) {
    if (HoldsAnyShowFolder(workingDir) || programPath.empty()) {
        return workingDir;
    }
    // Normalized before it is asked: Windows' C library does not take a
    // "." or ".." inside a path it examines.
    fs::path installed =
        (PathFromText(programPath).parent_path() / TESSALINE_DATA_FROM_PROGRAM).lexically_normal();
    if (HoldsAnyShowFolder(TextFromPath(installed))) {
        return TextFromPath(installed);
    }
    return workingDir;
}

void EnterDataFolder() {
    std::error_code error;
    fs::path workingDir = fs::current_path(error);
    if (error) {
        return;
    }
    std::string program = RunningProgramPath();
    if (program.empty()) {
        return;
    }
    std::string chosen = ChooseDataFolder(TextFromPath(workingDir), program);
    if (chosen != TextFromPath(workingDir)) {
        fs::current_path(PathFromText(chosen), error);
    }
}
