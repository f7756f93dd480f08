#pragma once
// What the stub's window shows before the user does anything: its own defaults, then
// the package's settings lines applied in a fixed order. A bad line (an alignment or
// overwrite mode that is not a number in range) ends the application there: the
// settings after it keep their defaults, as the window shows them.

#include <QString>
#include <QStringList>

namespace quiba::stub {

// The folders the macros stand for. On this platform ":WIN\" and ":SYS\" name the
// folders that hold the system's programs.
struct TSystemFolders {
    QString Temp;     // the system temporary folder
    QString Windows;  // ":WIN\"
    QString System;   // ":SYS\"

    static TSystemFolders Current();
};

// Replaces every macro of text by its folder with a trailing separator, in the order
// ":DIR\", ":TEMP\", ":SYS\", ":WIN\"; ":DIR\" stands for dirFolder.
QString ExpandMacros(QString text, const QString& dirFolder, const TSystemFolders& folders);

// A decimal number, optionally signed, and nothing else; false otherwise.
bool ReadSettingsInteger(const QString& text, int& value);

inline const QString kDefaultTitle = QStringLiteral("Quiba SFX 5.0");
inline const QString kDefaultWelcome = QStringLiteral("Welcome to Quiba 5.0 Self-Extracting-Exe");
inline const QString kDefaultExtractCaption = QStringLiteral("Extract");

enum TWelcomeAlignment : int { waLeft = 0, waRight = 1, waCenter = 2 };

struct TStubSetup {
    QString Title = kDefaultTitle;
    QString Welcome = kDefaultWelcome;
    bool Bold = false;
    int Alignment = waLeft;
    QString ExtractCaption = kDefaultExtractCaption;
    // Where to extract: the system temporary folder, or the custom folder.
    bool UseTemp = false;
    QString CustomFolder;
    // The "Home Page" button's address; empty: the button stays disabled.
    QString HomePage;
    bool ReplaceReadOnly = false;
    int OverwriteMode = 1;  // the TUZOverwriteMode order; 1 is Always
    // Line 3 as written (macros not expanded: ":DIR\" is only known after extracting).
    QString Command;
    // False when a bad line ended the application early.
    bool Complete = false;
};

// The folder a package runs from, with a trailing separator. The program's own file is
// reached through a link (/proc/self/exe): the folder is that of the file it names.
QString PackageFolder(const QString& packagePath);

// The status texts after an extraction of total entries of which extracted succeeded.
QString ExtractionResultText(int total, int extracted);

// Applies the settings lines (as SplitSfxBlock gives them) to the defaults, in the
// window's order. packageFolder is the folder the package runs from, with a trailing
// separator.
TStubSetup ApplySettings(const QStringList& lines, const QString& packageFolder, const TSystemFolders& folders);

}  // namespace quiba::stub
