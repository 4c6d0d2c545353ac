#pragma once
// Where the program keeps its files on Linux. Folder names end in "/" and
// use forward slashes only. Every folder is computed on each call and
// created on demand; a folder that cannot be created falls back as each
// routine says, and nothing is reported.
//
//   program folder   the folder of the program file (languages, criteria
//                    libraries shipped with the program)
//   user folder      $XDG_DATA_HOME/Orlavo/ (~/.local/share/Orlavo/): the
//                    crash-recovery files, the log and update folders
//   config folder    $XDG_CONFIG_HOME/Orlavo/ (~/.config/Orlavo/): the
//                    preferences file
#include <string>

// Name with a trailing "/" (an empty name stays empty).
std::string IncludeTrailingDelimiter(const std::string& Folder);
// The part of FileName after the last "/".
std::string ExtractFileName(const std::string& FileName);
// FileName with its extension (from the last "." of the name part) replaced
// by Extension; a name without an extension gets it appended.
std::string ChangeFileExtension(const std::string& FileName, const std::string& Extension);
bool FolderExists(const std::string& Folder);
bool RegularFileExists(const std::string& FileName);

// Folder of the program file, with a trailing "/".
std::string ApplicationFolder();
// Path of the program file.
std::string ApplicationFileName();

// The user folder: LocalAppData + "Orlavo/", created (one level) when
// missing; when that fails, LocalAppData itself; when LocalAppData is empty
// (the platform gives no data folder), ProgramFolder.
std::string UserFolderIn(const std::string& LocalAppData, const std::string& ProgramFolder);
// The same for the XDG data location of this user.
std::string UserFolder();
// The folder of the preferences file: the XDG config location + "Orlavo/",
// created (one level) when missing; when there is no config location or it
// cannot be created, UserFolder().
std::string ConfigFolder();
// Parent + Name + "/", created when missing (all missing levels with
// AllLevels, else one level); when creation fails, Parent with a trailing "/".
std::string UserSubfolder(const std::string& Parent, const std::string& Name, bool AllLevels);
