#pragma once
// Every command of the main window as a QAction, made with its caption, shortcut and
// status tip in one place.

#include <QAction>
#include <QActionGroup>
#include <QObject>

namespace quiba::app {

struct TMainActions {
    // File
    QAction* New = nullptr;
    QAction* Open = nullptr;
    QAction* Close = nullptr;
    QAction* SaveAs = nullptr;
    QAction* CopyZip = nullptr;
    QAction* MoveZip = nullptr;
    QAction* DeleteZip = nullptr;
    QAction* MailZip = nullptr;
    QAction* ExportAscii = nullptr;
    QAction* ExportComma = nullptr;
    QAction* ExportHtml = nullptr;
    QAction* ExportXml = nullptr;
    QAction* ZipInformation = nullptr;
    QAction* FixZip = nullptr;
    QAction* Exit = nullptr;
    // Edit
    QAction* Cut = nullptr;
    QAction* Copy = nullptr;
    QAction* Paste = nullptr;
    QAction* SelectAll = nullptr;
    QAction* SelectNone = nullptr;
    QAction* InvertSelection = nullptr;
    // Actions
    QAction* AddFiles = nullptr;
    QAction* RemoveFiles = nullptr;
    QAction* ExtractFiles = nullptr;
    QAction* Execute = nullptr;
    QAction* ViewEdit = nullptr;
    QAction* VirusScan = nullptr;
    QAction* UUEncode = nullptr;
    QAction* TestZip = nullptr;
    QAction* MakeExe = nullptr;
    QAction* ZipComment = nullptr;
    // Tools
    QAction* LargeIcons = nullptr;
    QAction* SmallIcons = nullptr;
    QAction* ListStyle = nullptr;
    QAction* Details = nullptr;
    QAction* FolderTree = nullptr;
    QAction* ViewToolbar = nullptr;
    QAction* ShowLog = nullptr;
    QAction* Options = nullptr;
    // Help
    QAction* UsingQuiba = nullptr;
    QAction* Tutorial = nullptr;
    QAction* HomePage = nullptr;
    QAction* About = nullptr;
    // Log panel
    QAction* LogClear = nullptr;
    QAction* LogCopy = nullptr;
    QAction* LogSave = nullptr;
    QAction* LogLegend = nullptr;

    QActionGroup* ViewStyles = nullptr;

    // Creates every action as a child of owner.
    void Create(QObject* owner);
    // The actions that need an open archive, one selected row, or rows selected.
    QList<QAction*> NeedArchive() const;
    QList<QAction*> NeedSelection() const;
    QList<QAction*> NeedOneRow() const;
    QList<QAction*> All() const;
};

}  // namespace quiba::app
