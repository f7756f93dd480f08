/*
 * Builds a four-tab options dialog that loads its controls from the options manager and the shared
 * file-style list, and writes them back in different ways. Program, view and anti-virus settings
 * are read once by LoadOptions and stored only when accept runs. Column visibility is read from
 * the widths passed in and returned through ColumnWidths. File classes are edited live: each combo
 * item carries a pointer to its TFileStyle. Toggling a style box or changing a colour writes
 * straight into that object through StoreSelectedClass, guarded by loadingClass_ while
 * LoadSelectedClass fills the controls.
 */
#include "dialogs/OptionsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialogs/ColorButton.h"
#include "dialogs/EditItems.h"
#include "io/WorkerPool.h"
#include "uibase/FileStyles.h"
#include "uibase/ListExtendedStyleBits.h"
#include "uibase/Options.h"
#include "uibase/Prompts.h"

namespace quiba::app {
namespace {

// Captions are indexed by column number, the same index used by CheckedWidths, DefaultColumns and
// columns_. "&&" makes Qt draw one literal ampersand instead of a shortcut marker.
constexpr const char* kColumnCaptions[TOptionsForm::ColumnCount] = {
    "Filename", "Date && Time", "Type", "Size", "Packed", "Path", "Ratio", "Comment", "Password", "Attributes",
};
const QString kHelpTopic = QStringLiteral("260");
const QString kExtensionsTitle = QStringLiteral("File Class Extensions");
// More threads than this only add memory: the work runs ahead of one writing thread.
constexpr int kMaximumWorkers = 64;

// Unpacks a colour held with red in the low byte, green in bits 8 to 15 and blue in bits 16 to 23.
// For example, 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
QColor ToQColor(uint32_t color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// Packs the three channels back through RgbColor; any alpha in the QColor is dropped.
uint32_t FromQColor(const QColor& color)
{
    return RgbColor(static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
                    static_cast<uint8_t>(color.blue()));
}

QCheckBox* AddCheckBox(QLayout* layout, const QString& caption, QWidget* parent)
{
    // Returns the box so the caller can keep it as a member; its place comes from the layout it
    // was added to.
    auto* box = new QCheckBox(caption, parent);
    layout->addWidget(box);
    return box;
}

// A style box whose caption is drawn in the style it sets.
QCheckBox* StyleBox(const QString& caption, void (QFont::*set)(bool), QWidget* parent)
{
    // set is a QFont setter such as &QFont::setBold. It is called with true on a copy of the box's
    // font, so only this box's caption changes.
    auto* box = new QCheckBox(caption, parent);
    QFont font = box->font();
    (font.*set)(true);
    box->setFont(font);
    return box;
}

}  // namespace

// Width given to each column when its box is checked. Index 0 is 0 because the name column keeps
// the width passed in (see ColumnWidths); Path gets 100 and Ratio gets 50.
const std::array<int, TOptionsForm::ColumnCount>& TOptionsForm::CheckedWidths()
{
    static const std::array<int, ColumnCount> widths = {0, 75, 75, 75, 75, 100, 50, 75, 75, 75};
    return widths;
}

// The set applied by the Defaults button: every column except Type, Comment and Password.
const std::array<bool, TOptionsForm::ColumnCount>& TOptionsForm::DefaultColumns()
{
    static const std::array<bool, ColumnCount> shown = {true, true, false, true, true, true, true, false, false, true};
    return shown;
}

// Pages are built before LoadOptions and LoadColumns run, because both fill controls spread across
// all pages. initialWidths_ is kept so ColumnWidths can return the name column's width unchanged.
TOptionsForm::TOptionsForm(TOptionsManager& options, TFileStyleList& styles, TPrompts& prompts,
                           const QList<int>& columnWidths, QWidget* parent)
    : QDialog(parent), options_(options), styles_(styles), prompts_(prompts), initialWidths_(columnWidths)
{
    setWindowTitle(QStringLiteral("Options"));
    pages_ = new QTabWidget(this);
    pages_->addTab(CreateProgramPage(), QStringLiteral("Program"));
    pages_->addTab(CreateViewPage(), QStringLiteral("View"));
    pages_->addTab(CreateAntiVirusPage(), QStringLiteral("Anti-Virus"));
    pages_->addTab(CreateFileStylesPage(), QStringLiteral("File Styles"));

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    help_ = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    ok_->setDefault(true);
    // accept is connected to this class's override, so OK stores the options before closing.
    // Cancel goes to the plain QDialog::reject and stores nothing.
    connect(buttons, &QDialogButtonBox::accepted, this, &TOptionsForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A HelpRole button neither accepts nor rejects, so only this handler runs; nothing happens
    // while OnHelp is unset.
    connect(help_, &QPushButton::clicked, this, [this] {
        if (OnHelp)
            OnHelp(kHelpTopic);
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);

    LoadOptions();
    LoadColumns(columnWidths);
    // The dialog always opens on the Program tab.
    SetPage(pgProgram);
}

QWidget* TOptionsForm::CreateProgramPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    startupTips_ = AddCheckBox(layout, QStringLiteral("Show startup tips"), page);
    beep_ = AddCheckBox(layout, QStringLiteral("Beep after long operation"), page);
    showLog_ = AddCheckBox(layout, QStringLiteral("Automaticaly show log if any error occurs"), page);
    recentDocs_ =
        AddCheckBox(layout, QStringLiteral("Add recently used ZIPs to \"My Documents\" in the Start Menu"), page);
    assoc_ = AddCheckBox(layout, QStringLiteral("Always check if Quiba is the default zip program"), page);
    auto* recentRow = new QHBoxLayout;
    auto* recentLabel = new QLabel(QStringLiteral("Number of files in recent files list:"), page);
    recentCount_ = new QSpinBox(page);
    // The range is 1 to 9, and QSpinBox clamps a stored count outside it when LoadOptions sets it.
    // For example, 12 shows as 9 and is saved as 9 on OK.
    recentCount_->setRange(1, 9);
    recentLabel->setBuddy(recentCount_);
    recentRow->addWidget(recentLabel);
    recentRow->addWidget(recentCount_);
    recentRow->addStretch();
    layout->addLayout(recentRow);
    auto* paste = new QGroupBox(QStringLiteral("Drag, Drop && Paste"), page);
    auto* pasteLayout = new QVBoxLayout(paste);
    keepDirs_ = AddCheckBox(pasteLayout, QStringLiteral("Keep directory information on paste or drag && drop"), paste);
    pasteInFolder_ = AddCheckBox(
        pasteLayout, QStringLiteral("If using tree-view style, paste files in selected folder (root otherwise)"),
        paste);
    layout->addWidget(paste);
    layout->addWidget(CreateAdvancedGroup(page));
    layout->addStretch();
    return page;
}

QWidget* TOptionsForm::CreateAdvancedGroup(QWidget* page)
{
    auto* advanced = new QGroupBox(QStringLiteral("Advanced"), page);
    auto* row = new QHBoxLayout(advanced);
    auto* label = new QLabel(QStringLiteral("Threads for adding, testing and extracting:"), advanced);
    workers_ = new QSpinBox(advanced);
    // 0 lets the engine take one thread per core of the machine it runs on, so a
    // profile moved to another machine still uses all of its cores.
    workers_->setRange(0, kMaximumWorkers);
    // The special text replaces the number only at the range minimum, 0. The core count shown in
    // it is worked out once, when the page is built.
    workers_->setSpecialValueText(QStringLiteral("All cores (%1)").arg(quiba::WorkerCount(0)));
    label->setBuddy(workers_);
    row->addWidget(label);
    row->addWidget(workers_);
    row->addStretch();
    return advanced;
}

QWidget* TOptionsForm::CreateViewPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    auto* general = new QGroupBox(QStringLiteral(" General "), page);
    auto* generalLayout = new QVBoxLayout(general);
    gridLines_ = AddCheckBox(generalLayout, QStringLiteral("Show grid lines in the list"), general);
    hotTrack_ = AddCheckBox(generalLayout, QStringLiteral("Hot track select in the list "), general);
    fullRow_ = AddCheckBox(generalLayout, QStringLiteral("Use full row select in the list"), general);
    flatScroll_ = AddCheckBox(generalLayout, QStringLiteral("Use a flat scrollbar in the list"), general);
    underline_ = AddCheckBox(generalLayout, QStringLiteral("Underline on mouse over a file in the list"), general);
    generalLayout->addStretch();
    layout->addWidget(general, 1);

    auto* columns = new QGroupBox(QStringLiteral("Columns"), page);
    auto* grid = new QGridLayout(columns);
    // Ten boxes fill a five-row grid column by column: c % 5 picks the row and c / 5 the column.
    // So Comment (7) lands at row 2, column 1, and the buttons take row 5.
    for (int c = 0; c < ColumnCount; ++c) {
        columns_[static_cast<size_t>(c)] = new QCheckBox(QString::fromLatin1(kColumnCaptions[c]), columns);
        grid->addWidget(columns_[static_cast<size_t>(c)], c % 5, c / 5);
    }
    // The name column is always shown: its box only says so.
    columns_[0]->setTristate(true);
    columns_[0]->setCheckState(Qt::PartiallyChecked);
    columns_[0]->setEnabled(false);
    defaults_ = new QPushButton(QStringLiteral("Defaults"), columns);
    all_ = new QPushButton(QStringLiteral("All"), columns);
    grid->addWidget(defaults_, 5, 0);
    grid->addWidget(all_, 5, 1);
    // Both buttons only change check states; nothing is stored until ColumnWidths is read.
    connect(defaults_, &QPushButton::clicked, this, [this] { SetColumns(DefaultColumns()); });
    connect(all_, &QPushButton::clicked, this, [this] {
        std::array<bool, ColumnCount> every;
        every.fill(true);
        SetColumns(every);
    });
    layout->addWidget(columns, 1);
    return page;
}

QWidget* TOptionsForm::CreateAntiVirusPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("Virus Scanners:"), page);
    auto* form = new QFormLayout(group);
    auto* pathRow = new QHBoxLayout;
    scannerPath_ = new QLineEdit(group);
    browse_ = new QToolButton(group);
    browse_->setText(QStringLiteral("..."));
    pathRow->addWidget(scannerPath_);
    pathRow->addWidget(browse_);
    form->addRow(QStringLiteral("Program path:"), pathRow);
    scannerParams_ = new QLineEdit(group);
    form->addRow(QStringLiteral("Parameters:"), scannerParams_);
    runMini_ = new QCheckBox(QStringLiteral("Run minimized"), group);
    form->addRow(runMini_);
    connect(browse_, &QToolButton::clicked, this, &TOptionsForm::BrowseScannerClick);
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

QWidget* TOptionsForm::CreateFileStylesPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* classGroup = new QGroupBox(QStringLiteral("File Class"), page);
    auto* classLayout = new QHBoxLayout(classGroup);
    classes_ = new QComboBox(classGroup);
    classes_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    addClass_ = new QPushButton(QStringLiteral("Add"), classGroup);
    removeClass_ = new QPushButton(QStringLiteral("Remove"), classGroup);
    modifyClass_ = new QPushButton(QStringLiteral("Modify"), classGroup);
    classLayout->addWidget(classes_, 1);
    classLayout->addWidget(addClass_);
    classLayout->addWidget(removeClass_);
    classLayout->addWidget(modifyClass_);
    layout->addWidget(classGroup);

    auto* styleGroup = new QGroupBox(QStringLiteral("Style"), page);
    auto* styleLayout = new QGridLayout(styleGroup);
    bold_ = StyleBox(QStringLiteral("Bold"), &QFont::setBold, styleGroup);
    italic_ = StyleBox(QStringLiteral("Italic"), &QFont::setItalic, styleGroup);
    underlineStyle_ = StyleBox(QStringLiteral("Underline"), &QFont::setUnderline, styleGroup);
    strikeout_ = StyleBox(QStringLiteral("Strikeout"), &QFont::setStrikeOut, styleGroup);
    styleLayout->addWidget(bold_, 0, 0);
    styleLayout->addWidget(italic_, 1, 0);
    styleLayout->addWidget(underlineStyle_, 2, 0);
    styleLayout->addWidget(strikeout_, 3, 0);
    background_ = new TColorButton(QStringLiteral("Background Color"), prompts_, styleGroup);
    foreground_ = new TColorButton(QStringLiteral("Foreground Color"), prompts_, styleGroup);
    styleLayout->addWidget(background_, 0, 1);
    styleLayout->addWidget(foreground_, 1, 1);
    layout->addWidget(styleGroup);
    layout->addStretch();

    // One combo item is added per existing style, in list order. The index-change connection is
    // made afterwards, so filling the combo loads no class into the controls.
    for (int i = 0; i < styles_.Count(); ++i)
        AddClassItem(styles_.StyleAt(i));
    connect(classes_, &QComboBox::currentIndexChanged, this, &TOptionsForm::LoadSelectedClass);
    // Every style box and both colour buttons write the whole current state back to the selected
    // class on each change.
    for (QCheckBox* box : {bold_, italic_, underlineStyle_, strikeout_})
        connect(box, &QCheckBox::toggled, this, &TOptionsForm::StoreSelectedClass);
    background_->OnColorChanged = [this](const QColor&) { StoreSelectedClass(); };
    foreground_->OnColorChanged = [this](const QColor&) { StoreSelectedClass(); };
    connect(addClass_, &QPushButton::clicked, this, &TOptionsForm::AddClassClick);
    connect(removeClass_, &QPushButton::clicked, this, &TOptionsForm::RemoveClassClick);
    connect(modifyClass_, &QPushButton::clicked, this, &TOptionsForm::ModifyClassClick);
    // Clearing the selection leaves no class selected at start. The index-change signal then finds
    // no class and LoadSelectedClass returns early, so the style controls stay at their defaults
    // until the user picks one.
    classes_->setCurrentIndex(-1);
    return page;
}

void TOptionsForm::LoadOptions()
{
    // Each option is read as a QVariant and converted; an invalid value reads as false.
    const auto flag = [this](int id) { return options_.GetOption(id).toBool(); };
    startupTips_->setChecked(flag(optStartupTips));
    beep_->setChecked(flag(optBeepOnLongOps));
    showLog_->setChecked(flag(optShowLogOnError));
    recentDocs_->setChecked(flag(optAddToRecentDocs));
    assoc_->setChecked(flag(optShowAssocDialog));
    recentCount_->setValue(options_.GetOption(optRecentFilesCount).toInt());
    keepDirs_->setChecked(flag(optKeepDirectoryPaste));
    pasteInFolder_->setChecked(flag(optTreeViewPasteInFolder));
    workers_->setValue(options_.GetOption(optWorkers).toInt());
    // The list styles form one bit mask, and each box is checked when its bit is set. For example,
    // a mask holding only lvxGridLines and lvxUnderlineHot checks just the first and last boxes.
    const int extended = options_.GetOption(optExtendedStyles).toInt();
    gridLines_->setChecked(extended & lvxGridLines);
    hotTrack_->setChecked(extended & lvxTrackSelect);
    fullRow_->setChecked(extended & lvxFullRowSelect);
    flatScroll_->setChecked(extended & lvxFlatScrollBar);
    underline_->setChecked(extended & lvxUnderlineHot);
    scannerPath_->setText(options_.GetOption(optAntiVirusPath).toString());
    scannerParams_->setText(options_.GetOption(optAntiVirusParams).toString());
    runMini_->setChecked(flag(optAntiVirusRunMini));
}

void TOptionsForm::LoadColumns(const QList<int>& columnWidths)
{
    // Column 0 is skipped because its box is fixed. A width of 0, or a list too short to hold
    // column c (QList::value then gives 0), unchecks the box.
    for (int c = 1; c < ColumnCount; ++c)
        columns_[static_cast<size_t>(c)]->setChecked(columnWidths.value(c) != 0);
}

void TOptionsForm::SetColumns(const std::array<bool, ColumnCount>& shown)
{
    for (int c = 1; c < ColumnCount; ++c)
        columns_[static_cast<size_t>(c)]->setChecked(shown[static_cast<size_t>(c)]);
    // The name box is set to Checked rather than left partially checked; it stays disabled either
    // way.
    columns_[0]->setCheckState(Qt::Checked);
}

void TOptionsForm::SetPage(Page page)
{
    // Page values are used directly as tab indexes, so they must follow the order the tabs are
    // added: Program, View, Anti-Virus, File Styles.
    pages_->setCurrentIndex(page);
}

TOptionsForm::Page TOptionsForm::CurrentPage() const
{
    return static_cast<Page>(pages_->currentIndex());
}

int TOptionsForm::ExtendedStyles() const
{
    // Starts from kAlwaysSetExtendedStyles so those bits are present whatever the boxes say, then
    // ORs in one bit per checked box.
    int styles = kAlwaysSetExtendedStyles;
    if (gridLines_->isChecked())
        styles |= lvxGridLines;
    if (hotTrack_->isChecked())
        styles |= lvxTrackSelect;
    if (fullRow_->isChecked())
        styles |= lvxFullRowSelect;
    if (flatScroll_->isChecked())
        styles |= lvxFlatScrollBar;
    if (underline_->isChecked())
        styles |= lvxUnderlineHot;
    return styles;
}

QList<int> TOptionsForm::ColumnWidths() const
{
    // The name column keeps its incoming width, or 0 if none was passed. Each other column gets
    // its fixed checked width or 0: a checked Path gives 100 and an unchecked Comment gives 0. Any
    // other width set before is not kept.
    QList<int> widths;
    widths << initialWidths_.value(0);
    for (int c = 1; c < ColumnCount; ++c)
        widths << (columns_[static_cast<size_t>(c)]->isChecked() ? CheckedWidths()[static_cast<size_t>(c)] : 0);
    return widths;
}

void TOptionsForm::accept()
{
    // Only the plain options are written here. File-class changes have already gone into the style
    // objects, and column widths are read through ColumnWidths.
    options_.SetOption(optExtendedStyles, ExtendedStyles());
    options_.SetOption(optAddToRecentDocs, recentDocs_->isChecked());
    options_.SetOption(optAntiVirusPath, scannerPath_->text());
    options_.SetOption(optAntiVirusParams, scannerParams_->text());
    options_.SetOption(optAntiVirusRunMini, runMini_->isChecked());
    options_.SetOption(optKeepDirectoryPaste, keepDirs_->isChecked());
    options_.SetOption(optTreeViewPasteInFolder, pasteInFolder_->isChecked());
    options_.SetOption(optStartupTips, startupTips_->isChecked());
    options_.SetOption(optBeepOnLongOps, beep_->isChecked());
    options_.SetOption(optShowLogOnError, showLog_->isChecked());
    options_.SetOption(optRecentFilesCount, recentCount_->value());
    options_.SetOption(optShowAssocDialog, assoc_->isChecked());
    options_.SetOption(optWorkers, workers_->value());
    QDialog::accept();
}

void TOptionsForm::BrowseScannerClick()
{
    // The scanner is a program, so a program file is picked (a folder could never be
    // started); the dialog opens where the field's path points.
    const QString current = QDir::fromNativeSeparators(scannerPath_->text());
    FileDialogRequest request;
    request.caption = QStringLiteral("Program path");
    request.filter = QStringLiteral("All Files (*.*)|*.*");
    // An empty field starts the dialog in the home folder. Otherwise it opens in the path's folder
    // with the file name preselected: C:/Tools/scan.exe opens C:/Tools with scan.exe.
    // fromNativeSeparators turns backslashes into slashes first, so QFileInfo can split the path.
    request.startFolder = current.isEmpty() ? QDir::homePath() : QFileInfo(current).absolutePath();
    request.fileName = QFileInfo(current).fileName();
    QString chosen;
    // The field changes only when a file was chosen; a cancelled dialog leaves the typed path as
    // it was.
    if (prompts_.OpenFile(request, chosen))
        scannerPath_->setText(chosen);
}

// The pointer is stored as an integer in the item's data and turned back into a pointer by
// SelectedClass. The item text is the class name, which AddClassClick compares for duplicates.
void TOptionsForm::AddClassItem(TFileStyle& style)
{
    // Each item is bound to its style object, which outlives the dialog.
    classes_->addItem(style.Name, QVariant::fromValue(reinterpret_cast<quintptr>(&style)));
}

// Returns null when no item is current, as after the initial setCurrentIndex(-1) or when the combo
// is empty. Otherwise it returns the pointer bound by AddClassItem.
TFileStyle* TOptionsForm::SelectedClass() const
{
    if (classes_->currentIndex() < 0)
        return nullptr;
    return reinterpret_cast<TFileStyle*>(classes_->currentData().value<quintptr>());
}

void TOptionsForm::LoadSelectedClass()
{
    const TFileStyle* style = SelectedClass();
    if (!style)
        return;
    // Loading the controls must not write them back into the class.
    loadingClass_ = true;
    // Each setChecked that changes a box emits toggled. Without the flag, StoreSelectedClass would
    // run after the first box and write the other boxes' and colours' old values into this class.
    bold_->setChecked(style->Style & fsBold);
    italic_->setChecked(style->Style & fsItalic);
    underlineStyle_->setChecked(style->Style & fsUnderline);
    strikeout_->setChecked(style->Style & fsStrikeOut);
    background_->SetColor(ToQColor(style->BackColor));
    foreground_->SetColor(ToQColor(style->TextColor));
    loadingClass_ = false;
}

void TOptionsForm::StoreSelectedClass()
{
    TFileStyle* style = SelectedClass();
    // Skips while loading and when no class is selected, so a toggle with nothing selected changes
    // only the control.
    if (loadingClass_ || !style)
        return;
    // Rebuilds the whole style byte from the four boxes rather than flipping one bit. For example,
    // Bold and Underline checked give fsBold | fsUnderline.
    style->Style = static_cast<uint8_t>((bold_->isChecked() ? fsBold : 0) | (italic_->isChecked() ? fsItalic : 0) |
                                        (underlineStyle_->isChecked() ? fsUnderline : 0) |
                                        (strikeout_->isChecked() ? fsStrikeOut : 0));
    style->BackColor = FromQColor(background_->Color());
    style->TextColor = FromQColor(foreground_->Color());
}

// Runs the item editor with the given prompt and starting list. On Cancel it returns false and
// leaves items untouched; on OK, items receives the edited list.
bool TOptionsForm::EditExtensions(const QString& prompt, const QStringList& initial, QStringList& items)
{
    TfrmEditItems editor(this);
    editor.setWindowTitle(kExtensionsTitle);
    editor.SetPrompt(prompt);
    editor.SetListCaption(QStringLiteral("Extensions"));
    editor.SetItems(initial);
    if (prompts_.RunDialog(editor) != QDialog::Accepted)
        return false;
    items = editor.Items();
    return true;
}

void TOptionsForm::AddClassClick()
{
    QString name;
    if (!prompts_.InputText(QStringLiteral("File Class Name"),
                            QStringLiteral("Please enter the name for the new file class"), name))
        return;
    // Names are compared case-insensitively against the combo's texts, so "Images" is refused when
    // "images" exists. The check runs before the extension editor opens.
    for (int i = 0; i < classes_->count(); ++i) {
        if (classes_->itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
            prompts_.Message(QStringLiteral("Error"), QStringLiteral("A file class named ") + name +
                                                          QStringLiteral(" already exists"),
                             MessageIcon::Error, mbOk, mbOk);
            return;
        }
    }
    QStringList extensions;
    // Cancelling the extension editor drops the new class, since nothing has been added yet.
    if (!EditExtensions(QStringLiteral("Plese enter the extension for the new file class"), {}, extensions))
        return;
    // The new class starts with no style bits and both colours at 0. The list takes ownership, so
    // the raw pointer is taken before the move and used to bind the combo item.
    auto style = std::make_unique<TFileStyle>();
    style->Name = name;
    style->SetExtensions(extensions.join(QLatin1Char('\n')));
    style->Style = 0;
    style->TextColor = 0;
    style->BackColor = 0;
    TFileStyle* added = style.get();
    styles_.Add(std::move(style));
    AddClassItem(*added);
    // Selecting the new last item shows it, and LoadSelectedClass then puts its zeroed values in
    // the controls.
    classes_->setCurrentIndex(classes_->count() - 1);
    LoadSelectedClass();
}

void TOptionsForm::ModifyClassClick()
{
    TFileStyle* style = SelectedClass();
    if (!style)
        return;
    QStringList extensions;
    // Stored extensions are split on any run of CR and LF, with empty parts dropped:
    // "zip\r\nrar\n" gives zip and rar. The edited list is joined back with single newlines, as
    // AddClassClick does.
    const QStringList current =
        style->Extensions().split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    if (EditExtensions(QStringLiteral("Plese enter the extension for the file class"), current, extensions))
        style->SetExtensions(extensions.join(QLatin1Char('\n')));
}

void TOptionsForm::RemoveClassClick()
{
    TFileStyle* style = SelectedClass();
    if (!style)
        return;
    // The item goes first, so no combo item is bound to the style when RemoveStyle receives it.
    // Removing the current item moves the selection, and the index-change signal loads the class
    // now selected.
    classes_->removeItem(classes_->currentIndex());
    styles_.RemoveStyle(style, true, options_.Settings());
}

}  // namespace quiba::app
