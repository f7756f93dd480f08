#pragma once
// TTextEdit "Quiba Edit": the modal window in which an entry's extracted copy is viewed
// and edited, with colouring chosen by the entry's name, find and replace, case
// conversion, printing, saving to another file and saving back into the archive. The
// main window sets the archive's name and what saving back and mailing do.

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

#include "dialogs/editor/TextCase.h"
#include "dialogs/editor/TextFileFormat.h"

class QAction;
class QLabel;
class QMainWindow;
class QTimer;
class QToolBar;
class QsciLexer;
class QsciScintilla;

namespace quiba::app {

class TEditingBehaviours;
class TFindBox;
class TOptionsManager;
class TPrompts;
class TReplaceBox;

// An entry larger than this asks before it is loaded.
inline constexpr qint64 kLargeEntryBytes = 50LL * 1024 * 1024;

struct TTextEditActions {
    QAction* Save = nullptr;
    QAction* SaveAs = nullptr;
    QAction* Print = nullptr;
    QAction* Send = nullptr;
    QAction* Close = nullptr;
    QAction* Undo = nullptr;
    QAction* Redo = nullptr;
    QAction* Cut = nullptr;
    QAction* Copy = nullptr;
    QAction* Paste = nullptr;
    QAction* SelectAll = nullptr;
    QAction* UpperCase = nullptr;
    QAction* LowerCase = nullptr;
    QAction* TitleCase = nullptr;
    QAction* Find = nullptr;
    QAction* Replace = nullptr;
    QAction* ViewToolbar = nullptr;
};

class TTextEdit : public QDialog {
    Q_OBJECT
public:
    TTextEdit(TOptionsManager& options, TPrompts& prompts, QWidget* parent = nullptr);
    ~TTextEdit() override;

    // The entry's file name as the archive list shows it; it chooses the colouring.
    void SetDisplayName(const QString& name);
    QString DisplayName() const { return displayName_; }
    // Loads the extracted copy that is edited and saved back. False when it is not
    // loaded: it cannot be read, or it is large and the user chose not to load it.
    bool LoadFile(const QString& path);

    // "&Save": writes the text to the extracted copy and has it saved back into the
    // archive. False when nothing was saved (a binary entry, a write or archive error).
    bool SaveToArchive();
    // "Save As..": writes the text to a file the user picks; the archive is untouched.
    void SaveAs();
    // "&Print": the print box, then the text with header and footer.
    void Print();
    // "Change Text Case": converts the selection.
    void ConvertSelection(TTextCase to);

    // The name of the colouring language in use; empty when the text is not coloured.
    QString Language() const { return language_; }
    const TTextFileFormat& Format() const { return format_; }
    bool SavedBack() const { return savedBack_; }

    // The archive's full path (printed in the header).
    QString ArchiveName;
    // Adds the file at path back into the archive under the entry's stored path and
    // reloads the archive; true when it was saved. Errors are reported by the caller.
    std::function<bool(const QString& path)> SaveBack;
    // "Send...": mails the archive.
    std::function<void()> SendMail;

    TTextEditActions Actions;
    QsciScintilla& Surface() { return *surface_; }
    QMainWindow& Frame() { return *frame_; }
    QToolBar& Toolbar() { return *toolbar_; }
    TFindBox& FindBox() { return *findBox_; }
    TReplaceBox& ReplaceBox() { return *replaceBox_; }
    QLabel& PositionPane() { return *positionPane_; }
    QLabel& HintPane() { return *hintPane_; }
    QLabel& FormatPane() { return *formatPane_; }
    QLabel& BinaryNotice() { return *binaryNotice_; }
    QLabel& LockPane(int which) { return *lockPanes_[static_cast<size_t>(which)]; }
    // The filter text the next "Save As.." extends.
    QString SaveFilter() const { return saveFilter_; }

public slots:
    // Closing (Escape, the window's close button, "&Close") asks first when the text
    // has changed and was not saved back.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void connectSearchBoxes();
    void ApplyScheme();
    void UpdateActions();
    void ShowCaretPosition();
    void ShowLockKeys();
    void ShowBox(QDialog& box);
    bool ConfirmClose();
    // The bytes the text is saved as, in the file's own encoding.
    QByteArray FileBytes();
    bool WriteFile(const QString& path, const QByteArray& bytes, QString& error);
    void ErrorMessage(const QString& text);

    TOptionsManager& options_;
    TPrompts& prompts_;
    QMainWindow* frame_;
    QsciScintilla* surface_;
    TEditingBehaviours* behaviours_;
    QToolBar* toolbar_ = nullptr;
    TFindBox* findBox_;
    TReplaceBox* replaceBox_;
    QLabel* binaryNotice_;
    QLabel* positionPane_ = nullptr;
    QLabel* hintPane_ = nullptr;
    QLabel* formatPane_ = nullptr;
    std::vector<QLabel*> lockPanes_;
    QTimer* lockTimer_ = nullptr;
    // Every colouring language, in the order they are searched.
    std::vector<std::pair<QString, QsciLexer*>> highlighters_;
    QString language_;
    QString displayName_;
    QString tempPath_;
    QString saveFilter_ = QStringLiteral("All Files (*.*)|*.*");
    TTextFileFormat format_;
    QByteArray binaryBytes_;
    bool savedBack_ = false;
};

}  // namespace quiba::app
