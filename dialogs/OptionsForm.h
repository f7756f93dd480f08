#pragma once
// TOptionsForm: the "Options" dialog. Its pages edit the program-wide options, the
// archive list's columns and extended styles, the virus scanner and the file classes
// (per-extension fonts and colours of the list). Options change only on "&OK"; file
// class edits act on the shared style list at once.

#include <QDialog>
#include <QList>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace quiba::app {

class TColorButton;
class TFileStyle;
class TFileStyleList;
class TOptionsManager;
class TPrompts;

class TOptionsForm : public QDialog {
public:
    enum Page { pgProgram, pgView, pgAntiVirus, pgFileStyles };
    static constexpr int ColumnCount = 10;
    // The width a checked column gets; the name column (0) keeps its width.
    static const std::array<int, ColumnCount>& CheckedWidths();
    // Columns shown by "Defaults".
    static const std::array<bool, ColumnCount>& DefaultColumns();

    // columnWidths: the archive list's current widths (0 = hidden), in column order.
    TOptionsForm(TOptionsManager& options, TFileStyleList& styles, TPrompts& prompts,
                 const QList<int>& columnWidths, QWidget* parent = nullptr);

    void SetPage(Page page);
    Page CurrentPage() const;

    // The value of ExtendedStyles the "View" page's boxes make.
    int ExtendedStyles() const;
    // The column widths "&OK" sets: CheckedWidths for checked boxes, 0 for the others,
    // the name column as it was.
    QList<int> ColumnWidths() const;

    // Stores every option of the dialog (without writing them out) and closes.
    void accept() override;

    // Asked for the dialog's help topic.
    std::function<void(const QString& anchor)> OnHelp;

    // Controls, for the window and for tests.
    QTabWidget& Pages() { return *pages_; }
    QCheckBox& StartupTips() { return *startupTips_; }
    QCheckBox& BeepOnLongOps() { return *beep_; }
    QCheckBox& ShowLogOnError() { return *showLog_; }
    QCheckBox& AddToRecentDocs() { return *recentDocs_; }
    QCheckBox& ShowAssocDialog() { return *assoc_; }
    QSpinBox& RecentFilesCount() { return *recentCount_; }
    QCheckBox& KeepDirectoryPaste() { return *keepDirs_; }
    QCheckBox& TreeViewPasteInFolder() { return *pasteInFolder_; }
    // Threads for adding, testing and extracting; 0 (shown as "All cores") for one per core.
    QSpinBox& Workers() { return *workers_; }
    QCheckBox& GridLines() { return *gridLines_; }
    QCheckBox& HotTrack() { return *hotTrack_; }
    QCheckBox& FullRowSelect() { return *fullRow_; }
    QCheckBox& FlatScrollBar() { return *flatScroll_; }
    QCheckBox& UnderlineHot() { return *underline_; }
    QCheckBox& ColumnBox(int column) { return *columns_[static_cast<size_t>(column)]; }
    QPushButton& DefaultsButton() { return *defaults_; }
    QPushButton& AllButton() { return *all_; }
    QLineEdit& ScannerPath() { return *scannerPath_; }
    QToolButton& BrowseScanner() { return *browse_; }
    QLineEdit& ScannerParams() { return *scannerParams_; }
    QCheckBox& RunMinimized() { return *runMini_; }
    QComboBox& FileClasses() { return *classes_; }
    QPushButton& AddClass() { return *addClass_; }
    QPushButton& RemoveClass() { return *removeClass_; }
    QPushButton& ModifyClass() { return *modifyClass_; }
    QCheckBox& Bold() { return *bold_; }
    QCheckBox& Italic() { return *italic_; }
    QCheckBox& Underline() { return *underlineStyle_; }
    QCheckBox& Strikeout() { return *strikeout_; }
    TColorButton& BackgroundColor() { return *background_; }
    TColorButton& ForegroundColor() { return *foreground_; }
    QPushButton& OkButton() { return *ok_; }
    QPushButton& CancelButton() { return *cancel_; }
    QPushButton& HelpButton() { return *help_; }

    // The file class commands.
    void AddClassClick();
    void RemoveClassClick();
    void ModifyClassClick();
    // The style the file class box has selected, or none.
    TFileStyle* SelectedClass() const;

private:
    QWidget* CreateProgramPage();
    QWidget* CreateAdvancedGroup(QWidget* page);
    QWidget* CreateViewPage();
    QWidget* CreateAntiVirusPage();
    QWidget* CreateFileStylesPage();
    void LoadOptions();
    void LoadColumns(const QList<int>& columnWidths);
    void SetColumns(const std::array<bool, ColumnCount>& shown);
    void BrowseScannerClick();
    void AddClassItem(TFileStyle& style);
    void LoadSelectedClass();
    void StoreSelectedClass();
    // Runs the list editor; true with its items when accepted.
    bool EditExtensions(const QString& prompt, const QStringList& initial, QStringList& items);

    TOptionsManager& options_;
    TFileStyleList& styles_;
    TPrompts& prompts_;
    QList<int> initialWidths_;
    bool loadingClass_ = false;

    QTabWidget* pages_ = nullptr;
    QCheckBox* startupTips_ = nullptr;
    QCheckBox* beep_ = nullptr;
    QCheckBox* showLog_ = nullptr;
    QCheckBox* recentDocs_ = nullptr;
    QCheckBox* assoc_ = nullptr;
    QSpinBox* recentCount_ = nullptr;
    QCheckBox* keepDirs_ = nullptr;
    QCheckBox* pasteInFolder_ = nullptr;
    QSpinBox* workers_ = nullptr;
    QCheckBox* gridLines_ = nullptr;
    QCheckBox* hotTrack_ = nullptr;
    QCheckBox* fullRow_ = nullptr;
    QCheckBox* flatScroll_ = nullptr;
    QCheckBox* underline_ = nullptr;
    std::array<QCheckBox*, ColumnCount> columns_{};
    QPushButton* defaults_ = nullptr;
    QPushButton* all_ = nullptr;
    QLineEdit* scannerPath_ = nullptr;
    QToolButton* browse_ = nullptr;
    QLineEdit* scannerParams_ = nullptr;
    QCheckBox* runMini_ = nullptr;
    QComboBox* classes_ = nullptr;
    QPushButton* addClass_ = nullptr;
    QPushButton* removeClass_ = nullptr;
    QPushButton* modifyClass_ = nullptr;
    QCheckBox* bold_ = nullptr;
    QCheckBox* italic_ = nullptr;
    QCheckBox* underlineStyle_ = nullptr;
    QCheckBox* strikeout_ = nullptr;
    TColorButton* background_ = nullptr;
    TColorButton* foreground_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* help_ = nullptr;
};

}  // namespace quiba::app
