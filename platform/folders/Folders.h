// Stands in for the macOS folder locations (FSFindFolder, "/Library/Application Support", "~/Library/Application Support", "~/Documents" and the other fixed folders): the Linux user's home and XDG data folder, a machine-wide data folder and the mount folders that stand for "/Volumes"; leaves out folder domains and creating folders.
#pragma once

#include <string>
#include <vector>

// The user's home folder: $HOME when it is an absolute path, else the
// password database's entry for the user; "/" when neither is known.
std::string FoldersGetHome();

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// <home>/.local/share.
std::string FoldersGetUserData();

// The maker's machine-wide data folder: $VANTREL_MACHINE_DATA when it is an
// absolute path, else the system folder /usr/local/share/Vantrel.
std::string FoldersGetMachineData();

// A machine-wide folder (an absolute path such as "/usr/share/fonts"),
// placed under the system root.
std::string FoldersGetSystemFolder(const char* absolutePath);

// The folder that machine-wide folders are placed under; empty (the
// default) is "/". Tests point it at a temporary folder so that nothing is
// made outside it. Not for concurrent use with the queries above.
void FoldersSetSystemRoot(const std::string& root);
const std::string& FoldersGetSystemRoot();

// The folders whose sub-folders are the mounted volumes: /media/<user>,
// /run/media/<user> and /mnt, each under the system root; the user is $USER,
// else the password database's name (the two per-user folders are left out
// when neither is known).
std::vector<std::string> FoldersGetVolumeFolders();
