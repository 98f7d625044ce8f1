// Where the show's data files are read from.
//
// The show reads every file by a path relative to the working directory. A
// folder that holds any one of the files the show reads, under the very
// name the show reads it by ("music/velt2002.mp3", "textures/001H.tga"; case
// and all, on every system), is played as it is: a person with another set
// of the show's files, whole or not, plays it by starting the program there,
// and a file that set lacks is reported by name. A folder that only holds a
// folder of one of the show's folder names in another case or with other
// files (a profile's "Music", another program's "Textures", a "music" of
// songs) is no data folder: from there, and from any other folder, the
// installed program plays the data installed with it, found from the
// program's own location. The capture and the bench choose the same way
// when no --data names a folder. No state; nothing here reads the
// environment.
// Folders are text as PathFromText reads it (platform/system.h): UTF-8 on
// Windows, so that a folder of any name is found.
#pragma once

#include <string>
#include <vector>

// Every file the show reads, as it names them ("bsp/qorldm1.bsp").
std::vector<std::string> ShowFileNames();

// True when folder holds at least one of ShowFileNames under exactly that
// name: each part of the name is compared with the name the system stores,
// byte for byte, so a case-blind file system does not widen the match.
bool HoldsShowFile(const std::string& folder);

// The folder to play: workingDir when it holds a show file, else the
// installed data folder of the program at programPath when that holds one,
// else workingDir (whose missing files are then reported as usual).
std::string ChooseDataFolder(const std::string& workingDir, const std::string& programPath);

// The folder the running program plays when none is named on its command
// line: ChooseDataFolder for the working directory and the program's own
// path. The player, the capture and the bench all choose by it. Empty when
// the working directory cannot be read.
std::string ChooseOwnDataFolder();

// How the data folder is chosen, in the words of the manual pages, to
// follow "read from the folders textures, skybox, objects, bsp and music ".
std::string DescribeDataFolderChoice();

// Makes the chosen folder the working directory for the running program.
// Changes nothing when the working directory is the choice or the program's
// own path cannot be read.
void EnterDataFolder();
