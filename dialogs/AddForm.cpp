/*
 * Implements the Add Files dialog: the folder tree picks a current folder, FolderChanged re-roots
 * the file list on it, and the Add buttons, wildcard prompt and file drops turn paths into entry
 * strings in the selection list. The constructor loads every Advanced setting and the last folder
 * from the options manager. The destructor writes them back whether the dialog was accepted or
 * not, while Add first writes six mirror values to the raw settings. Only the password dialog
 * touches the engine, at once.
 */
#include "dialogs/AddForm.h"

#include <QAction>
#include <QShortcut>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/BrowseFolderDlg.h"
#include "dialogs/EnterPwd.h"
#include "read/VOZEvOvo.h"
#include "uibase/Options.h"
#include "uibase/Prompts.h"
#include "uibase/SettingsLocation.h"
#include "uibase/WaitCursor.h"

namespace quiba::app {

namespace {

const QString kAllFiles = QStringLiteral("*.*");

// Selection list entries sort alphabetically regardless of case.
class TEntryItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // Replaces the default case-sensitive text order used when the list sorts, so "b.txt" falls
    // between "A.txt" and "C.txt".
    bool operator<(const QListWidgetItem& other) const override
    {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

// Enter in the file filter applies the mask; it must not press the dialog's default
// button as well.
class TFilterEnter : public QObject {
public:
    // apply_ runs once for each Return or keypad Enter pressed in the watched object, which also
    // owns this filter.
    TFilterEnter(QObject* parent, std::function<void()> apply) : QObject(parent), apply_(std::move(apply)) {}

protected:
    // Returning true stops the key press from reaching the line edit, so it is never passed on to
    // the dialog's default button. All other events go through unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                apply_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> apply_;
};

// A drag is taken only when it carries URLs and proposes copy or move, so link drags and plain
// text are refused; null data counts as no offer.
bool OffersFiles(const QMimeData* data, Qt::DropAction action)
{
    return data && data->hasUrls() && (action == Qt::CopyAction || action == Qt::MoveAction);
}

}  // namespace

// With separator '/', "/tmp" becomes "/tmp/", while "/tmp/" and "" come back unchanged, so an
// empty current folder yields a bare "*.*".
QString WithTrailingSeparator(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QDir::separator()))
        return path;
    return path + QDir::separator();
}

// ---- Selection list -----------------------------------------------------------------

TSelectionList::TSelectionList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    // DropOnly lets files come in from outside, but entries cannot be dragged out or reordered.
    // Extended selection lets Delete and F9 act on several entries.
    setDragDropMode(QAbstractItemView::DropOnly);
}

void TSelectionList::dragEnterEvent(QDragEnterEvent* event)
{
    if (OffersFiles(event->mimeData(), event->proposedAction()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The test is repeated on every move because Qt asks again each time; the default handler could
// otherwise refuse the drop mid-drag.
void TSelectionList::dragMoveEvent(QDragMoveEvent* event)
{
    if (OffersFiles(event->mimeData(), event->proposedAction()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TSelectionList::dropEvent(QDropEvent* event)
{
    if (!OffersFiles(event->mimeData(), event->proposedAction())) {
        event->ignore();
        return;
    }
    QStringList paths;
    // Only local-file URLs become paths, converted to native separators. The drop is still
    // accepted when none are local, and an empty list is then handed on.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << QDir::toNativeSeparators(url.toLocalFile());
    event->acceptProposedAction();
    // With no handler the drop is accepted but does nothing; the dialog installs AddDroppedFiles
    // here.
    if (OnDropFiles)
        OnDropFiles(paths);
}

// ---- Dialog -----------------------------------------------------------------------------

TAddForm::TAddForm(TOptionsManager& options, quiba::TVOZEvOvo& engine, TPrompts& prompts, QWidget* parent)
    : QDialog(parent), options_(options), engine_(engine), prompts_(prompts), folders_(new QFileSystemModel(this)),
      fileModel_(new QFileSystemModel(this)), tree_(new QTreeView(this)), filter_(new QLineEdit(kAllFiles, this)),
      files_(new QTreeView(this)), selection_(new TSelectionList(this)),
      sort_(new QPushButton(QStringLiteral("Sort"), this)),
      status_(new QLabel(QStringLiteral("Select Files To Add"), this)),
      encryptionLabel_(new QLabel(QStringLiteral("Encryption:"), this)), encryption_(new QComboBox(this)),
      level_(new QSpinBox(this)),
      dos83_(new QCheckBox(QStringLiteral("Store as DOS 8.3 filenames (short)"), this)),
      oldToolNames_(new QCheckBox(QStringLiteral("Write names for old DOS tools"), this)),
      storeLinks_(new QCheckBox(QStringLiteral("Store symbolic links as links"), this)),
      replace_(new QRadioButton(QStringLiteral("Replace"), this)),
      update_(new QRadioButton(QStringLiteral("Update"), this)),
      freshen_(new QRadioButton(QStringLiteral("Freshen"), this)), rootDir_(new QLineEdit(this)),
      saveFolders_(new QCheckBox(QStringLiteral("Save Folder Information"), this)),
      saveVolumes_(new QCheckBox(QStringLiteral("Save Volume Information"), this)),
      recurse_(new QCheckBox(QStringLiteral("Recurse Folders"), this))
{
    setWindowTitle(QStringLiteral("Add Files"));
    // Default opener: the entry string goes to the desktop as a file URL as it stands, so a mask
    // entry is passed unchanged. Callers may replace this public member.
    OnOpenEntry = [](const QString& entry) { QDesktopServices::openUrl(QUrl::fromLocalFile(entry)); };

    // Folder tree: folders only.
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // Rooting at the file system root makes the model populate from there. Only the name column
    // stays visible, since the size, type and date columns are hidden below.
    folders_->setRootPath(QDir::rootPath());
    tree_->setModel(folders_);
    for (int c = 1; c < folders_->columnCount(); ++c)
        tree_->hideColumn(c);
    tree_->setHeaderHidden(true);
    // Each change of the tree's current index, by mouse or keyboard, re-roots the file list.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { FolderChanged(); });

    // File list: the items of the current folder; folders are always listed, the mask
    // applies to files.
    fileModel_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    // Files not matching the mask are hidden rather than greyed. AllDirs keeps every folder listed
    // whatever the mask says.
    fileModel_->setNameFilterDisables(false);
    fileModel_->setReadOnly(true);
    files_->setModel(fileModel_);
    files_->setRootIsDecorated(false);
    files_->setItemsExpandable(false);
    files_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    files_->setSelectionBehavior(QAbstractItemView::SelectRows);
    files_->setSortingEnabled(true);
    files_->sortByColumn(0, Qt::AscendingOrder);
    files_->setColumnWidth(0, 200);
    files_->setRootIndex(QModelIndex());
    // The filter object is parented to the line edit and dies with it. The first ApplyFileFilter
    // turns the default "*.*" into "*".
    filter_->installEventFilter(new TFilterEnter(filter_, [this] { ApplyFileFilter(); }));
    ApplyFileFilter();

    auto* selectAll = new QPushButton(QStringLiteral("Select All Files"), this);
    auto* addWildcard = new QPushButton(QStringLiteral("Add &Wildcard"), this);
    auto* addFolder = new QPushButton(QStringLiteral("Add Folder"), this);
    auto* addFiles = new QPushButton(QStringLiteral("Add Files"), this);
    QFont bold = addFiles->font();
    bold.setBold(true);
    addFiles->setFont(bold);
    auto* remove = new QPushButton(QStringLiteral("Remove"), this);
    sort_->setCheckable(true);
    auto* password = new QPushButton(QStringLiteral("Password..."), this);
    // Select All Files adds the same folder-with-"*.*" entry as Add Folder.
    connect(selectAll, &QPushButton::clicked, this, &TAddForm::AddFolderClicked);
    connect(addWildcard, &QPushButton::clicked, this, &TAddForm::AddWildcardClicked);
    connect(addFolder, &QPushButton::clicked, this, &TAddForm::AddFolderClicked);
    connect(addFiles, &QPushButton::clicked, this, &TAddForm::AddFilesClicked);
    connect(remove, &QPushButton::clicked, this, &TAddForm::RemoveClicked);
    connect(sort_, &QPushButton::toggled, this, &TAddForm::SortToggled);
    connect(password, &QPushButton::clicked, this, &TAddForm::PasswordClicked);

    // How a password encrypts: the traditional cipher every old tool reads, or AES-256.
    // The choice only matters once a password is given.
    encryption_->addItem(QStringLiteral("Traditional (compatible with old tools)"));
    encryption_->addItem(QStringLiteral("AES-256 (strong)"));
    // The stored option picks index 1 (AES) when true, otherwise index 0 (Traditional).
    encryption_->setCurrentIndex(options_.GetOption(optAesEncryption).toBool() ? 1 : 0);
    encryptionLabel_->setBuddy(encryption_);
    // Runs after the combo is filled, so the choice starts disabled unless the engine already
    // holds a password.
    EnableEncryptionChoice();

    // The selection list: double-click or "&Execute" (F9) opens the selected entries.
    selection_->OnDropFiles = [this](const QStringList& paths) { AddDroppedFiles(paths); };
    auto* execute = new QAction(QStringLiteral("&Execute"), selection_);
    execute->setShortcut(QKeySequence(Qt::Key_F9));
    // F9 works only while the selection list or a child has focus, and ActionsContextMenu makes
    // this action the list's right-click menu.
    execute->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    selection_->addAction(execute);
    selection_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(execute, &QAction::triggered, this, &TAddForm::ExecuteClicked);
    connect(selection_, &QListWidget::itemDoubleClicked, this, [this] { ExecuteClicked(); });
    // Delete takes every chosen entry off the list (the Remove button only the focused
    // one). A shortcut rather than an action, so the context menu keeps its one item.
    auto* removeChosen = new QShortcut(QKeySequence(QKeySequence::Delete), selection_, nullptr, nullptr,
                                       Qt::WidgetShortcut);
    // Qt::WidgetShortcut limits Delete to when the list itself has focus, so Delete in the filter
    // field still edits text.
    connect(removeChosen, &QShortcut::activated, this, &TAddForm::RemoveChosen);

    // A double-click on a folder of the file list goes into it, as in a file manager.
    connect(files_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        // Only folders react, and a double-click on a file does nothing. The model's '/' path is
        // made native here and converted back by SetCurrentFolder.
        if (fileModel_->isDir(index))
            SetCurrentFolder(QDir::toNativeSeparators(fileModel_->filePath(index)));
    });

    // Advanced page. The level's design value is always replaced by the option.
    level_->setRange(1, 9);
    // The stored level is clamped into the spin box range: 0 becomes 1, 12 becomes 9, and 6 stays
    // 6.
    level_->setValue(6);
    level_->setValue(std::clamp(options_.GetOption(optCompressLevel).toInt(), 1, 9));
    // If the spin box has no inner line edit nothing changes.
    if (auto* text = level_->findChild<QLineEdit*>())
        text->setReadOnly(true);  // the arrows change it, typing does not
    dos83_->setChecked(options_.GetOption(optDOS83Names).toBool());
    oldToolNames_->setChecked(options_.GetOption(optDosNames).toBool());
    storeLinks_->setChecked(options_.GetOption(optStoreLinks).toBool());
    auto* actions = new QButtonGroup(this);
    actions->addButton(replace_, 0);
    actions->addButton(update_, 1);
    actions->addButton(freshen_, 2);
    // 0 checks Replace, 2 checks Freshen, and any other stored value, 1 or e.g. 7, checks Update.
    // The button group keeps the three exclusive.
    const int mode = options_.GetOption(optReplaceMode).toInt();
    (mode == 0 ? replace_ : mode == 2 ? freshen_ : update_)->setChecked(true);
    rootDir_->setText(options_.GetOption(optRootDirWildcards).toString());
    saveFolders_->setChecked(options_.GetOption(optSaveFolderInfo).toBool());
    saveVolumes_->setChecked(options_.GetOption(optSaveVolumeInfo).toBool());
    recurse_->setChecked(options_.GetOption(optRecurseFolders).toBool());

    // Page "Standard".
    auto* standard = new QWidget(this);
    auto* standardLayout = new QVBoxLayout(standard);
    auto* browser = new QSplitter(Qt::Horizontal, standard);
    browser->addWidget(tree_);
    auto* fileSide = new QWidget(browser);
    auto* fileSideLayout = new QVBoxLayout(fileSide);
    fileSideLayout->setContentsMargins(0, 0, 0, 0);
    fileSideLayout->addWidget(filter_);
    fileSideLayout->addWidget(files_, 1);
    browser->addWidget(fileSide);
    // Extra width goes to the file side of the splitter, not to the folder tree.
    browser->setStretchFactor(1, 1);
    // The browser takes stretch 2 against the selection list's 1, so spare height splits 2:1.
    standardLayout->addWidget(browser, 2);
    auto* buttonRow = new QHBoxLayout;
    for (QPushButton* b : {selectAll, addWildcard, addFolder, addFiles, remove, sort_, password})
        buttonRow->addWidget(b);
    standardLayout->addLayout(buttonRow);
    auto* encryptionRow = new QHBoxLayout;
    encryptionRow->addStretch();
    encryptionRow->addWidget(encryptionLabel_);
    encryptionRow->addWidget(encryption_);
    standardLayout->addLayout(encryptionRow);
    standardLayout->addWidget(selection_, 1);

    // Page "Advanced".
    auto* advanced = new QWidget(this);
    auto* advancedLayout = new QVBoxLayout(advanced);
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(new QLabel(QStringLiteral("Compression Level 1-9 (1 is the fastest):"), advanced));
    levelRow->addWidget(level_);
    levelRow->addStretch();
    advancedLayout->addLayout(levelRow);
    advancedLayout->addWidget(dos83_);
    advancedLayout->addWidget(oldToolNames_);
    advancedLayout->addWidget(storeLinks_);
    auto* existing = new QGroupBox(QStringLiteral("Existing Components:"), advanced);
    auto* existingLayout = new QGridLayout(existing);
    existingLayout->addWidget(replace_, 0, 0);
    existingLayout->addWidget(update_, 0, 1);
    existingLayout->addWidget(freshen_, 0, 2);
    advancedLayout->addWidget(existing);
    auto* root = new QGroupBox(QStringLiteral("Root Directory for wildcards (masks) without pathname:"), advanced);
    auto* rootLayout = new QHBoxLayout(root);
    auto* browse = new QPushButton(QStringLiteral("..."), root);
    connect(browse, &QPushButton::clicked, this, &TAddForm::BrowseRootClicked);
    rootLayout->addWidget(rootDir_, 1);
    rootLayout->addWidget(browse);
    advancedLayout->addWidget(root);
    auto* addOptions = new QGroupBox(QStringLiteral("Add Options:"), advanced);
    auto* addOptionsLayout = new QVBoxLayout(addOptions);
    addOptionsLayout->addWidget(saveFolders_);
    addOptionsLayout->addWidget(saveVolumes_);
    addOptionsLayout->addWidget(recurse_);
    advancedLayout->addWidget(addOptions);
    advancedLayout->addStretch();

    auto* pages = new QTabWidget(this);
    pages->addTab(standard, QStringLiteral("Standard"));
    pages->addTab(advanced, QStringLiteral("Advanced"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* add = buttons->addButton(QStringLiteral("&Add"), QDialogButtonBox::AcceptRole);
    add->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    // Add is wired directly rather than through accepted(), so AddClicked writes the mirror values
    // before accepting. Cancel only rejects, and both still store options in the destructor.
    connect(add, &QPushButton::clicked, this, &TAddForm::AddClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] {
        // Help does nothing unless the caller sets OnHelp.
        if (OnHelp)
            OnHelp(QStringLiteral("110"));
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addWidget(buttons);
    layout->addWidget(status_);
    resize(640, 560);

    // Runs last, after the filter is applied. A stored folder the model cannot find leaves the
    // tree without a current folder and the file list disabled.
    SetCurrentFolder(options_.GetOption(optAddLasDir).toString());
}

TAddForm::~TAddForm()
{
    // Runs on every close, accepted or not, while the child widgets still exist; QObject deletes
    // them only after this body.
    StoreValues();
}

QString TAddForm::CurrentFolder() const
{
    // The tree's current index, not its selection, defines the folder; an invalid index yields an
    // empty string.
    const QModelIndex current = tree_->currentIndex();
    if (!current.isValid())
        return QString();
    return QDir::toNativeSeparators(folders_->filePath(current));
}

void TAddForm::SetCurrentFolder(const QString& path)
{
    // cleanPath normalises the text first, e.g. "/home/u/../v/" becomes "/home/v". A path the
    // model does not know gives an invalid index.
    const QModelIndex index =
        path.isEmpty() ? QModelIndex() : folders_->index(QDir::fromNativeSeparators(QDir::cleanPath(path)));
    if (!index.isValid()) {
        // FolderChanged is called explicitly on both branches, so the file list follows the tree.
        tree_->selectionModel()->clearCurrentIndex();
        FolderChanged();
        return;
    }
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index);
    FolderChanged();
}

void TAddForm::FolderChanged()
{
    const QString folder = CurrentFolder();
    if (folder.isEmpty()) {
        // With no folder the list is rooted at the model's empty-path index and disabled, so Add
        // Files has no stale folder to read.
        files_->setRootIndex(fileModel_->index(QString()));
        files_->setEnabled(false);
        return;
    }
    files_->setEnabled(true);
    const QString path = QDir::fromNativeSeparators(folder);
    // setRootPath makes the model load this folder. The view must then root at the same path's
    // index, or it keeps showing the previous folder.
    fileModel_->setRootPath(path);
    files_->setRootIndex(fileModel_->index(path));
}

int TAddForm::ExistingComponents() const
{
    // Matches the constructor's mapping: neither Replace nor Freshen checked counts as Update (1).
    return replace_->isChecked() ? 0 : freshen_->isChecked() ? 2 : 1;
}

QStringList TAddForm::Entries() const
{
    QStringList entries;
    for (int i = 0; i < selection_->count(); ++i)
        entries << selection_->item(i)->text();
    return entries;
}

void TAddForm::Append(const QString& entry)
{
    // Goes to the end, or into TEntryItem order while sorting is on.
    selection_->addItem(new TEntryItem(entry));
}

void TAddForm::AppendUnique(const QString& entry)
{
    // The duplicate test is exact and case-sensitive on the whole string, and it rebuilds the
    // entry list on every call.
    if (!Entries().contains(entry))
        Append(entry);
}

void TAddForm::ScrollToLast()
{
    if (selection_->count() == 0)
        return;
    // Selecting the last entry, scrolling to it, then deselecting leaves it in view without a
    // lasting selection.
    QListWidgetItem* last = selection_->item(selection_->count() - 1);
    last->setSelected(true);
    selection_->scrollToItem(last);
    last->setSelected(false);
}

void TAddForm::AddFolderClicked()
{
    AppendUnique(WithTrailingSeparator(CurrentFolder()) + kAllFiles);
    ScrollToLast();
}

void TAddForm::AddWildcardClicked()
{
    const QString folder = WithTrailingSeparator(CurrentFolder());
    QString mask;
    // A cancelled prompt or an answer without '.' adds nothing, so "*.exe" is taken and "*" is
    // not. The answer is joined to the folder, e.g. "/home/u/" + "*.exe".
    if (!prompts_.InputText(QStringLiteral("Add Wildcard (for example *.exe)"), folder, mask))
        return;
    if (!mask.contains(QLatin1Char('.')))
        return;
    AppendUnique(folder + mask);
    ScrollToLast();
}

void TAddForm::AddFilesClicked()
{
    // Rows are selected whole, so this yields one column-0 index per selected item.
    QModelIndexList chosen = files_->selectionModel()->selectedRows(0);
    if (chosen.isEmpty())
        return;
    // In the order the list shows them.
    std::sort(chosen.begin(), chosen.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    const QString folder = WithTrailingSeparator(CurrentFolder());
    for (const QModelIndex& index : chosen) {
        const QString path = folder + fileModel_->fileName(index);
        if (QFileInfo(path).isFile())
            AppendUnique(path);
        else
            AppendUnique(WithTrailingSeparator(path) + kAllFiles);
    }
    ScrollToLast();
}

void TAddForm::RemoveClicked()
{
    // The current row is the focused entry, which may not be selected, and it is -1 when there is
    // none.
    const int row = selection_->currentRow();
    if (row < 0)
        return;
    delete selection_->takeItem(row);
    // The entry that slid into the removed row becomes current without changing the selection, so
    // repeated Remove clicks walk down the list. Removing the last row leaves nothing current.
    if (row < selection_->count())
        selection_->selectionModel()->setCurrentIndex(selection_->model()->index(row, 0),
                                                      QItemSelectionModel::NoUpdate);
    selection_->setFocus();
}

void TAddForm::RemoveChosen()
{
    // Pointers are collected before any deletion, so taking items off the list cannot disturb this
    // loop.
    const QList<QListWidgetItem*> chosen = selection_->selectedItems();
    if (chosen.isEmpty()) {
        RemoveClicked();
        return;
    }
    for (QListWidgetItem* item : chosen)
        delete item;  // deleting an item takes it off its list
    selection_->setFocus();
}

void TAddForm::SortToggled(bool down)
{
    // While the button is down, new entries land in order. Releasing it keeps the current order,
    // and later entries go to the end.
    selection_->setSortingEnabled(down);
    if (down)
        selection_->sortItems(Qt::AscendingOrder);
}

void TAddForm::ExecuteClicked()
{
    // The wait cursor spans the whole loop: one open call per selected entry in list order, and
    // none while OnOpenEntry is empty.
    TWaitCursor cursor;
    for (int i = 0; i < selection_->count(); ++i)
        if (selection_->item(i)->isSelected() && OnOpenEntry)
            OnOpenEntry(selection_->item(i)->text());
}

void TAddForm::PasswordClicked()
{
    TEnterPwd box(this);
    // A rejected box leaves the engine's password unchanged. Accepting an empty one clears it and
    // so disables the encryption choice again.
    if (prompts_.RunDialog(box) == QDialog::Accepted)
        engine_.Password = box.Password().toStdString();
    EnableEncryptionChoice();
}

void TAddForm::EnableEncryptionChoice()
{
    const bool passwordGiven = !engine_.Password.empty();
    encryptionLabel_->setEnabled(passwordGiven);
    encryption_->setEnabled(passwordGiven);
}

bool TAddForm::UsesAes() const
{
    return encryption_->currentIndex() == 1;
}

void TAddForm::BrowseRootClicked()
{
    // The directory part of the field: everything up to its last separator.
    const QString text = rootDir_->text();
    const int cut = text.lastIndexOf(QDir::separator());
    TBrowseFolderDlg picker(this);
    picker.SetSelectedPath(cut < 0 ? QString() : text.left(cut + 1));
    if (prompts_.RunDialog(picker) == QDialog::Accepted)
        rootDir_->setText(picker.SelectedPath());
}

void TAddForm::ApplyFileFilter()
{
    // "*.*" means every file, also those without an extension.
    QStringList masks;
    // Masks are split on ';' and trimmed, so " *.txt; *.*;" gives "*.txt" and "*". A field of
    // blanks or semicolons alone falls back to "*".
    for (QString mask : filter_->text().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        mask = mask.trimmed();
        if (mask == kAllFiles)
            mask = QStringLiteral("*");
        if (!mask.isEmpty())
            masks << mask;
    }
    fileModel_->setNameFilters(masks.isEmpty() ? QStringList{QStringLiteral("*")} : masks);
}

void TAddForm::AddDroppedFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        // Drops use Append, so repeated paths are not filtered. A path that is neither a file nor
        // a folder is skipped.
        const QFileInfo info(path);
        if (info.isFile())
            Append(path);
        else if (info.isDir())
            Append(WithTrailingSeparator(path) + kAllFiles);
    }
}

void TAddForm::AddClicked()
{
    // Only Add writes the mirror values; the options themselves are written by the destructor on
    // any close.
    WriteMirrorValues();
    accept();
}

void TAddForm::StoreValues()
{
    // An empty current folder is stored as is, so the next dialog opens with none chosen.
    options_.SetOption(optAddLasDir, CurrentFolder());
    options_.SetOption(optCompressLevel, level_->value());
    options_.SetOption(optDOS83Names, dos83_->isChecked());
    options_.SetOption(optDosNames, oldToolNames_->isChecked());
    options_.SetOption(optStoreLinks, storeLinks_->isChecked());
    // Saved even without a password, so the choice carries over to the next dialog.
    options_.SetOption(optAesEncryption, UsesAes());
    options_.SetOption(optReplaceMode, ExistingComponents());
    options_.SetOption(optRootDirWildcards, rootDir_->text());
    options_.SetOption(optSaveFolderInfo, saveFolders_->isChecked());
    options_.SetOption(optSaveVolumeInfo, saveVolumes_->isChecked());
    options_.SetOption(optRecurseFolders, recurse_->isChecked());
}

void TAddForm::WriteMirrorValues()
{
    // Six values beside the options that mirror the last accepted choices. Nothing in
    // the program reads them; other tools may.
    QSettings& settings = options_.Settings();
    // Keys go under the group derived from kRegistryRoot, or at the top level when that group is
    // empty. Flags are stored as the text "1" or "0", and numbers as decimal text, e.g. level 6 as
    // "6".
    const QString group = SettingsGroupForKey(kRegistryRoot);
    const QString prefix = group.isEmpty() ? QString() : group + QLatin1Char('/');
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    settings.setValue(prefix + QStringLiteral("Recurse"), flag(recurse_->isChecked()));
    settings.setValue(prefix + QStringLiteral("DirName"), flag(saveFolders_->isChecked()));
    settings.setValue(prefix + QStringLiteral("CompressValue"), QString::number(level_->value()));
    settings.setValue(prefix + QStringLiteral("AddZipAction"), QString::number(ExistingComponents()));
    settings.setValue(prefix + QStringLiteral("Store83Names"), flag(dos83_->isChecked()));
    settings.setValue(prefix + QStringLiteral("StoreVolumes"), flag(saveVolumes_->isChecked()));
}

}  // namespace quiba::app
