/*
 * Builds the extract dialog and keeps its choices in the options manager between runs. The
 * destination combo and the folder tree follow each other, and followingText_ stops each from
 * triggering the other again. The recent-folder list is loaded from, and saved as, CR/LF-joined
 * text. Extract stores the choices, hands the password to the engine, writes the folder into the
 * caller's destination string, moves it to the top of the recent list and accepts; Cancel empties
 * the destination and rejects. The destructor stores the choices once more.
 */
#include "dialogs/ExtractDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

#include "dialogs/BrowseFolderDlg.h"
#include "read/VOZEvOvo.h"
#include "uibase/Options.h"
#include "uibase/Prompts.h"

namespace quiba::app {

// Moves folder to the front of the list, first removing one existing entry that matches without
// regard to case, then cuts the list to kRecentFolderLimit. For example, pushing "c:\A" onto
// ["C:\a", "D:\b"] gives ["c:\A", "D:\b"], with the new spelling replacing the old.
QStringList PushRecentFolder(QStringList folders, const QString& folder)
{
    for (int i = 0; i < folders.size(); ++i) {
        if (folders[i].compare(folder, Qt::CaseInsensitive) == 0) {
            folders.removeAt(i);
            // Only the first match is removed, which is enough while the list holds no
            // case-insensitive duplicates.
            break;
        }
    }
    folders.prepend(folder);
    while (folders.size() > kRecentFolderLimit)
        folders.removeLast();
    return folders;
}

// destination is the caller's string, written on Extract and cleared on Cancel. The options,
// engine and prompts are held by reference and must outlive the dialog.
TExtract::TExtract(TOptionsManager& options, quiba::TVOZEvOvo& engine, TPrompts& prompts, QString& destination,
                   QWidget* parent)
    : QDialog(parent), options_(options), engine_(engine), prompts_(prompts), destination_(destination),
      extractTo_(new QComboBox(this)), model_(new QFileSystemModel(this)), tree_(new QTreeView(this)),
      allFiles_(new QRadioButton(QStringLiteral("All Files"), this)),
      selectedFiles_(new QRadioButton(QStringLiteral("Selected Files"), this)), overwrite_(new QComboBox(this)),
      keepAttr_(new QCheckBox(QStringLiteral("Set Original Attributes"), this)),
      zipDirs_(new QCheckBox(QStringLiteral("Expand Folders"), this)), rootDir_(new QLineEdit(this)),
      password_(new QLineEdit(this)), status_(new QLabel(QStringLiteral("Select Extration Folder"), this))
{
    setWindowTitle(QStringLiteral("Select Extract Directory"));

    extractTo_->setEditable(true);
    extractTo_->setMaxVisibleItems(25);
    // Typed text is not added to the list; only Extract adds a folder, through PushRecentFolder.
    extractTo_->setInsertPolicy(QComboBox::NoInsert);
    extractTo_->addItems(
        options_.GetOption(optRecentFolders).toString().split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts));
    // The first recent folder becomes the field's text. The tree is not connected yet, so it is
    // positioned separately from optExtractLastDir below.
    if (extractTo_->count() > 0)
        extractTo_->setCurrentIndex(0);

    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    model_->setRootPath(QDir::rootPath());
    // The tree shows the user's real folders: no renaming or dropping in it. New Folder
    // is the one way it changes the disk.
    model_->setReadOnly(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setModel(model_);
    for (int c = 1; c < model_->columnCount(); ++c)
        tree_->hideColumn(c);
    tree_->setHeaderHidden(true);
    // The tree starts at the last folder extracted to, when the model can index it, independently
    // of the field.
    const QModelIndex last = model_->index(options_.GetOption(optExtractLastDir).toString());
    if (last.isValid()) {
        tree_->setCurrentIndex(last);
        tree_->scrollTo(last);
    }
    // These are connected after the tree's first positioning, so that positioning does not
    // overwrite the field.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { TreeMovedTo(current); });
    connect(extractTo_, &QComboBox::currentTextChanged, this, &TExtract::TextChanged);
    // The model reads folders in the background, so the rows above the current folder
    // arrive after it was chosen and push it out of view: it is scrolled to again as
    // each folder is read, until its own folder has been.
    revealCurrent_ = connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        const QModelIndex current = tree_->currentIndex();
        if (!current.isValid())
            return;
        tree_->scrollTo(current);
        if (loaded == model_->filePath(current.parent()))
            disconnect(revealCurrent_);
    });
    // Without a recent folder the field starts at the folder used last, or when there
    // is none (a fresh profile, or the folder has gone) at the archive's own folder; the
    // tree follows the field, so the two never disagree.
    if (extractTo_->currentText().isEmpty()) {
        const QString last = options_.GetOption(optExtractLastDir).toString();
        // The last folder counts only if it is set, differs from DefaultFolder() and still exists
        // as a folder.
        const bool lastUsed = !last.isEmpty() && last != DefaultFolder() && QFileInfo(last).isDir();
        // This is set after the connections, so the tree moves to this folder through TextChanged.
        if (lastUsed)
            extractTo_->setCurrentText(last);
        else if (!engine_.ZipName().empty())
            extractTo_->setCurrentText(
                QDir::toNativeSeparators(QFileInfo(QString::fromStdString(engine_.ZipName())).absolutePath()));
    }

    auto* newFolder = new QPushButton(QStringLiteral("New Folder"), this);
    connect(newFolder, &QPushButton::clicked, this, &TExtract::NewFolderClicked);

    (options_.GetOption(optAllFiles).toBool() ? allFiles_ : selectedFiles_)->setChecked(true);
    overwrite_->addItems({QStringLiteral("Prompt"), QStringLiteral("Always"), QStringLiteral("Never"),
                          QStringLiteral("If Newer"), QStringLiteral("If Older")});
    // Stored modes outside 0 to 4 are clamped onto the five entries; for example, 7 shows "If
    // Older".
    overwrite_->setCurrentIndex(std::clamp(options_.GetOption(optOverwriteMode).toInt(), 0, 4));
    keepAttr_->setChecked(options_.GetOption(optKeepAttr).toBool());
    zipDirs_->setChecked(options_.GetOption(optZipDirs).toBool());
    rootDir_->setText(options_.GetOption(optExtractRootDir).toString());
    password_->setEchoMode(QLineEdit::Password);

    // Page "General": destination, tree, files, overwrite.
    auto* general = new QWidget(this);
    auto* generalLayout = new QVBoxLayout(general);
    auto* toRow = new QHBoxLayout;
    toRow->addWidget(new QLabel(QStringLiteral("Extract To:"), general));
    toRow->addWidget(extractTo_, 1);
    toRow->addWidget(newFolder);
    generalLayout->addLayout(toRow);
    generalLayout->addWidget(tree_, 1);
    auto* files = new QGroupBox(QStringLiteral("Files:"), general);
    auto* filesLayout = new QHBoxLayout(files);
    filesLayout->addWidget(allFiles_);
    filesLayout->addWidget(selectedFiles_);
    generalLayout->addWidget(files);
    auto* overwriteRow = new QFormLayout;
    overwriteRow->addRow(QStringLiteral("Overwrite:"), overwrite_);
    overwriteRow->addRow(QStringLiteral("Password"), password_);
    generalLayout->addLayout(overwriteRow);

    // Page "Advanced".
    auto* advanced = new QWidget(this);
    auto* advancedLayout = new QVBoxLayout(advanced);
    advancedLayout->addWidget(keepAttr_);
    advancedLayout->addWidget(zipDirs_);
    advancedLayout->addWidget(new QLabel(QStringLiteral("Relative Root Directory (Optional):"), advanced));
    auto* rootRow = new QHBoxLayout;
    auto* browse = new QPushButton(QStringLiteral("..."), advanced);
    connect(browse, &QPushButton::clicked, this, &TExtract::BrowseRoot);
    rootRow->addWidget(rootDir_, 1);
    rootRow->addWidget(browse);
    advancedLayout->addLayout(rootRow);
    advancedLayout->addStretch();

    auto* pages = new QTabWidget(this);
    pages->addTab(general, QStringLiteral("General"));
    pages->addTab(advanced, QStringLiteral("Advanced"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* extract = buttons->addButton(QStringLiteral("Extract"), QDialogButtonBox::AcceptRole);
    extract->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    connect(extract, &QPushButton::clicked, this, &TExtract::ExtractClicked);
    // Help calls OnHelp, with a fixed topic key, only when one is set.
    connect(help, &QPushButton::clicked, this, [this] {
        if (OnHelp)
            OnHelp(QStringLiteral("100"));
    });
    // Cancel leaves the caller's destination empty.
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        destination_.clear();
        reject();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(buttons);
    layout->addWidget(status_);
    resize(520, 560);

    // Every control has a hint; the status line shows the hint of the control under
    // the mouse.
    const std::pair<QWidget*, const char*> hints[] = {
        {extractTo_, "The folder the files are extracted to"},
        {tree_, "Choose the folder to extract to"},
        {newFolder, "Create a new folder in the chosen folder"},
        {allFiles_, "Extract every file of the archive"},
        {selectedFiles_, "Extract only the files selected in the list"},
        {overwrite_, "What to do when a file to extract already exists"},
        {password_, "Leave empty for no password"},
        {keepAttr_, "Give the extracted files the attributes stored in the archive"},
        {zipDirs_, "Recreate the folders stored with the files"},
        {rootDir_, "The part of the stored folders to leave out when extracting"},
        {browse, "Choose the relative root directory"},
        {extract, "Extract the files into the chosen folder"},
        {cancel, "Close without extracting"},
        {help, "Show help for this dialog"},
    };
    for (const auto& [control, hint] : hints) {
        control->setToolTip(QString::fromLatin1(hint));
        control->setStatusTip(QString::fromLatin1(hint));
    }
    // Only widgets with a status tip are watched, which means the controls in the hint table.
    for (QWidget* w : findChildren<QWidget*>())
        if (!w->statusTip().isEmpty())
            w->installEventFilter(this);
}

// The choices are saved on every close, Cancel included; only Extract changes the recent list and
// the destination.
TExtract::~TExtract()
{
    StoreValues();
}

bool TExtract::eventFilter(QObject* watched, QEvent* event)
{
    // Entering a watched widget shows its tip in the status line. The event is not consumed, so
    // the widget still receives it.
    if (event->type() == QEvent::Enter)
        if (auto* w = qobject_cast<QWidget*>(watched))
            status_->setText(w->statusTip());
    return QDialog::eventFilter(watched, event);
}

// Returns the combo's entries in list order; text that was typed but never added is not included.
QStringList TExtract::RecentFolders() const
{
    QStringList items;
    for (int i = 0; i < extractTo_->count(); ++i)
        items << extractTo_->itemText(i);
    return items;
}

void TExtract::StoreValues()
{
    QString joined;
    for (const QString& folder : RecentFolders())
        joined += folder + QStringLiteral("\r\n");
    options_.SetOption(optRecentFolders, joined);
    options_.SetOption(optOverwriteMode, overwrite_->currentIndex());
    options_.SetOption(optAllFiles, allFiles_->isChecked());
    options_.SetOption(optZipDirs, zipDirs_->isChecked());
    options_.SetOption(optKeepAttr, keepAttr_->isChecked());
    options_.SetOption(optExtractRootDir, rootDir_->text());
    options_.SetOption(optExtractLastDir, extractTo_->currentText());
}

void TExtract::ExtractClicked()
{
    // No folder typed: ask for one rather than closing on a run that has nowhere to go.
    if (extractTo_->currentText().trimmed().isEmpty()) {
        QString chosen;
        // The folder picker starts at the tree's folder. Cancelling it, or picking a blank name,
        // leaves the dialog open.
        if (!prompts_.PickFolder(QStringLiteral("Select Extract Directory"), TreeFolder(), chosen) ||
            chosen.trimmed().isEmpty())
            return;
        extractTo_->setCurrentText(chosen);
    }
    // The choices are stored once before the list is rebuilt and again after, so the saved recent
    // list has the new destination first.
    StoreValues();
    engine_.OverwriteMode = quiba::Prompt;
    // The password goes to the engine even when empty, replacing any earlier one.
    engine_.Password = password_->text().toStdString();
    destination_ = extractTo_->currentText();
    const QStringList recent = PushRecentFolder(RecentFolders(), destination_);
    followingText_ = true;  // rebuilding the list must not move the tree
    extractTo_->clear();
    extractTo_->addItems(recent);
    extractTo_->setCurrentIndex(0);
    followingText_ = false;
    StoreValues();
    accept();
}

QString TExtract::TreeFolder() const
{
    const QModelIndex current = tree_->currentIndex();
    // Empty when the tree has no current folder.
    return current.isValid() ? QDir::toNativeSeparators(model_->filePath(current)) : QString();
}

void TExtract::ShowTreeFolder(const QString& folder)
{
    // Folders the model cannot index are ignored, and the tree stays where it is.
    const QModelIndex index = model_->index(QDir::fromNativeSeparators(folder));
    if (!index.isValid())
        return;
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index);
}

void TExtract::TreeMovedTo(const QModelIndex& index)
{
    // Runs whenever the tree's current folder changes. It is skipped while the tree is being moved
    // to follow the field, so what was typed is not rewritten in the model's spelling.
    if (followingText_ || !index.isValid())
        return;
    followingText_ = true;
    // The guard also stops TextChanged from moving the tree back.
    extractTo_->setCurrentText(QDir::toNativeSeparators(model_->filePath(index)));
    followingText_ = false;
}

void TExtract::TextChanged(const QString& text)
{
    if (followingText_)
        return;
    const QModelIndex index = model_->index(QDir::fromNativeSeparators(text));
    if (!index.isValid())
        return;  // a path the tree cannot show leaves it where it is
    followingText_ = true;
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index);
    followingText_ = false;
}

void TExtract::NewFolderClicked()
{
    // New folders go inside the tree's current folder; with no current folder, nothing is made.
    QModelIndex parent = tree_->currentIndex();
    if (!parent.isValid())
        return;
    QString name = QStringLiteral("New Folder");
    // Picks the first free name in the current folder: "New Folder", then "New Folder (2)", "New
    // Folder (3)" and so on.
    for (int n = 2; QDir(model_->filePath(parent)).exists(name); ++n)
        name = QStringLiteral("New Folder (%1)").arg(n);
    // The tree is not editable in place, so the name is asked for before the folder is
    // made.
    if (!prompts_.InputText(QStringLiteral("New Folder"), QStringLiteral("Folder name:"), name))
        return;
    name = name.trimmed();
    // Blank names, names with a slash, and "." or ".." are refused without a message.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QStringLiteral(".") ||
        name == QStringLiteral(".."))
        return;
    const QModelIndex created = model_->mkdir(parent, name);
    // A failed mkdir leaves the tree unchanged.
    if (!created.isValid())
        return;
    // The new folder becomes current, which also puts its path in the field.
    tree_->setCurrentIndex(created);
    tree_->scrollTo(created);
}

void TExtract::BrowseRoot()
{
    // The picker starts at the current root. When the field is empty, or holds a folder the picker
    // cannot show, it starts at the home folder.
    TBrowseFolderDlg picker(this);
    picker.SetSelectedPath(rootDir_->text());
    // The root field changes only when the picker is accepted.
    if (prompts_.RunDialog(picker) == QDialog::Accepted)
        rootDir_->setText(picker.SelectedPath());
}

}  // namespace quiba::app
