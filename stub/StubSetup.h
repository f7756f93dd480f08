#pragma once
// What the stub shows before the user does anything: its own defaults, then the
// package's settings lines applied in a fixed order. A bad line (an alignment or
// overwrite mode that is not a number in range) ends the application there: the
// settings after it keep their defaults, as the window shows them. Standard library
// only: the program's text mode and its window module both read the settings here.

#include <string>
#include <vector>

namespace quiba::stub {

// The folders the macros stand for. On this platform ":WIN\" and ":SYS\" name the
// folders that hold the system's programs.
struct TSystemFolders {
    std::string Temp;     // the system temporary folder
    std::string Windows;  // ":WIN\"
    std::string System;   // ":SYS\"

    // TMPDIR when it is set (as every program of the system reads it), else /tmp.
    static TSystemFolders Current();
};

// The folder with a trailing "/".
std::string WithSeparator(const std::string& folder);

// Replaces every macro of text by its folder with a trailing separator, in the order
// ":DIR\", ":TEMP\", ":SYS\", ":WIN\"; ":DIR\" stands for dirFolder.
std::string ExpandMacros(std::string text, const std::string& dirFolder, const TSystemFolders& folders);

// A decimal number, optionally signed, and nothing else; false otherwise.
bool ReadSettingsInteger(const std::string& text, int& value);

inline const std::string kDefaultTitle = "Quiba SFX 5.0";
inline const std::string kDefaultWelcome = "Welcome to Quiba 5.0 Self-Extracting-Exe";
inline const std::string kDefaultExtractCaption = "Extract";

// The stub takes stored and deflated entries only; another method is refused so.
inline const std::string kUnknownMethodText = "Unknown Compression Method";
inline const std::string kUnknownMethodCaption = "Zip Error";

enum TWelcomeAlignment : int { waLeft = 0, waRight = 1, waCenter = 2 };

struct TStubSetup {
    std::string Title = kDefaultTitle;
    std::string Welcome = kDefaultWelcome;
    bool Bold = false;
    int Alignment = waLeft;
    std::string ExtractCaption = kDefaultExtractCaption;
    // Where to extract: the system temporary folder, or the custom folder.
    bool UseTemp = false;
    std::string CustomFolder;
    // The "Home Page" button's address; empty: the button stays disabled.
    std::string HomePage;
    bool ReplaceReadOnly = false;
    int OverwriteMode = 1;  // the TUZOverwriteMode order; 1 is Always
    // Line 3 as written (macros not expanded: ":DIR\" is only known after extracting).
    std::string Command;
    // False when a bad line ended the application early.
    bool Complete = false;
};

// The folder a package runs from, with a trailing separator. The program's own file is
// reached through a link (/proc/self/exe): the folder is that of the file it names.
std::string PackageFolder(const std::string& packagePath);

// The status texts after an extraction of total entries of which extracted succeeded.
std::string ExtractionResultText(int total, int extracted);

// Applies the settings lines (as SplitSfxLines gives them) to the defaults, in the
// window's order. runFolder is the folder ":DIR\" and an empty directory line stand
// for, with a trailing separator.
TStubSetup ApplySettings(const std::vector<std::string>& lines, const std::string& runFolder,
                         const TSystemFolders& folders);

}  // namespace quiba::stub
