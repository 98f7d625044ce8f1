// Where the show's data files are read from.
#include "shell/data_folder.h"

#include "platform/system.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// The installed data folder relative to the folder of the installed program
// ("../share/tessaline" for the usual layout); set by the build.
#ifndef TESSALINE_DATA_FROM_PROGRAM
#define TESSALINE_DATA_FROM_PROGRAM "../share/tessaline"
#endif

namespace {

// The show's files, by folder; kept with the scenes that read them.
struct ShowFolder {
    const char* name;
    std::vector<const char*> files;
};

const ShowFolder ShowFolders[] = {
    {"textures",
     {"001H.tga",      "001y.tga",    "001z.tga",       "001v.tga",          "001u.tga",
      "001p.tga",      "001s.tga",    "001t.tga",       "001D.tga",          "001o.tga",
      "001a.tga",      "zembrit.tga", "morvasktop.tga", "morvaskbottom.tga", "mess.pcx",
      "spheresky.jpg", "mosaico.tga", "punkt.tga",      "luz.pcx",           "cubitos.tga"}},
    {"skybox",
     {"space1ft.tga", "space1bk.tga", "space1lf.tga", "space1rt.tga", "space1up.tga",
      "space1dn.tga"}},
    {"objects", {"cat.3dg"}},
    {"bsp", {"qorldm1.bsp", "palette.lmp"}},
    {"music", {"velt2002.mp3"}},
};

// The names in folder exactly as the system stores them; none when it
// cannot be read.
std::vector<std::string> EntryNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(TextFromPath(entry->path().filename()));
    }
    return names;
}

bool Contains(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::vector<std::string> ShowFileNames() {
    std::vector<std::string> names;
    for (const ShowFolder& folder : ShowFolders) {
        for (const char* file : folder.files) {
            names.push_back(std::string(folder.name) + "/" + file);
        }
    }
    return names;
}

bool HoldsShowFile(const std::string& folder) {
    const fs::path base = PathFromText(folder);
    const std::vector<std::string> top = EntryNames(base);
    for (const ShowFolder& showFolder : ShowFolders) {
        if (!Contains(top, showFolder.name)) {
            continue;
        }
        const std::vector<std::string> inside = EntryNames(base / showFolder.name);
        for (const char* file : showFolder.files) {
            if (Contains(inside, file)) {
                return true;
            }
        }
    }
    return false;
}

std::string ChooseDataFolder(const std::string& workingDir, const std::string& programPath) {
    if (HoldsShowFile(workingDir) || programPath.empty()) {
        return workingDir;
    }
    // Normalized before it is asked: Windows' C library does not take a
    // "." or ".." inside a path it examines.
    fs::path installed =
        (PathFromText(programPath).parent_path() / TESSALINE_DATA_FROM_PROGRAM).lexically_normal();
    if (HoldsShowFile(TextFromPath(installed))) {
        return TextFromPath(installed);
    }
    return workingDir;
}

std::string ChooseOwnDataFolder() {
    std::error_code error;
    const fs::path workingDir = fs::current_path(error);
    if (error) {
        return "";
    }
    return ChooseDataFolder(TextFromPath(workingDir), RunningProgramPath());
}

std::string DescribeDataFolderChoice() {
    return "of the working directory when it holds any of the show's files under its own name "
           "(such as music/velt2002.mp3), else of the data installed with the program: "
           "/usr/share/tessaline for a program in /usr/bin, share/tessaline beside the bin "
           "folder of any other prefix, the program's own folder on Windows";
}

void EnterDataFolder() {
    std::error_code error;
    const fs::path workingDir = fs::current_path(error);
    const std::string chosen = ChooseOwnDataFolder();
    if (!error && !chosen.empty() && chosen != TextFromPath(workingDir)) {
        fs::current_path(PathFromText(chosen), error);
    }
}
