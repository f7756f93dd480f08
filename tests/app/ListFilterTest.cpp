// The filter field above the archive list: the name rule (TNameFilter) against Qt's
// own wildcard matching, and the field in the window over an archive of 10,000
// entries, opened with its shortcut and with "/", narrowing together with the folder
// tree, counting in the status bar, and cleared and hidden by Escape.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTest>

#include "app/list/ListFilter.h"
#include "app/list/ListFilterBar.h"
#include "write/VUDEvu.h"
#include "ArchiveCommandFixture.h"

using namespace quiba::app;
using namespace quiba::app::test;
using namespace quiba::test;

namespace {

struct FilterCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(NameFilterTest, MatchesNamesAsTheFieldPromises)
{
    const FilterCase cases[] = {
        {"", "anything.txt", true},
        {"rep", "Report.doc", true},            // anywhere in the name, any case
        {"PORT", "report.doc", true},
        {"xyz", "report.doc", false},
        {"*.txt", "notes.txt", true},           // a wildcard: the whole name
        {"*.txt", "notes.txt.bak", false},
        {"*.TXT", "notes.txt", true},
        {"*", "", true},
        {"?", "", false},
        {"note?.txt", "notes.txt", true},
        {"note?.txt", "note.txt", false},
        {"n*s*t", "notes.txt", true},
        {"n*s*x", "notes.txt", false},
        {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},  // no blow-up on misses
        {"Ä*", "ärger.txt", true},             // case folding beyond ASCII
        {"straße", "STRASSE.txt", false},        // folding is per character, not per word
        {"??", "ab", true},
        {"??", "abc", false},
    };
    for (const FilterCase& c : cases) {
        const TNameFilter filter(QString::fromUtf8(c.pattern));
        EXPECT_EQ(filter.Matches(QString::fromUtf8(c.name)), c.matches) << c.pattern << " / " << c.name;
    }
}

// The expected rows, worked out by Qt's own wildcard translation and substring search.
bool OracleMatches(const QString& pattern, const QString& name)
{
    if (pattern.contains('*') || pattern.contains('?')) {
        // The names hold no "/", so the path form of the translation is the plain one.
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                    QRegularExpression::CaseInsensitiveOption);
        return re.match(name).hasMatch();
    }
    return name.contains(pattern, Qt::CaseInsensitive);
}

class ListFilterTest : public ArchiveCommandTest {
protected:
    void SetUp() override
    {
        ArchiveCommandTest::SetUp();
        if (IsSkipped())
            return;
        big_ = root_ + "/big.zip";
        // 9,990 files in four folders and ten at the root: 10,000 entries.
        const std::string script =
            "import sys, zipfile\n"
            "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
            "    for i in range(9990):\n"
            "        z.writestr('dir%d/file%05d.txt' % (i % 4, i), b'x')\n"
            "    for i in range(10):\n"
            "        z.writestr('Report%d.DOC' % i, b'y')\n";
        WriteFile((root_ + "/make.py").toStdString(), script);
        ASSERT_EQ(RunCommand("python3 " + Quote((root_ + "/make.py").toStdString()) + " " + Quote(big_.toStdString()))
                      .exitCode,
                  0);
        for (int i = 0; i < 9990; ++i)
            names_ << QStringLiteral("dir%1/file%2.txt").arg(i % 4).arg(i, 5, 10, QLatin1Char('0'));
        for (int i = 0; i < 10; ++i)
            names_ << QStringLiteral("Report%1.DOC").arg(i);
    }

    // Rows the list shows whose name matches, counted by the oracle within folder
    // ("" for the whole archive).
    int Expected(const QString& pattern, const QString& folder = {}) const
    {
        int count = 0;
        for (const QString& full : names_) {
            const qsizetype slash = full.lastIndexOf('/');
            const QString path = slash < 0 ? QString() : full.left(slash + 1);
            const QString name = full.mid(slash + 1);
            if ((folder.isNull() || path == folder) && OracleMatches(pattern, name))
                ++count;
        }
        return count;
    }

    void ShowWindow()
    {
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    QString big_;
    QStringList names_;
};

TEST_F(ListFilterTest, NarrowsTenThousandEntriesAndClears)
{
    ShowWindow();
    if (window_->Actions.FolderTree->isChecked())
        window_->Actions.FolderTree->trigger();  // the whole archive in the list
    Open(big_);
    TListFilterBar& bar = window_->FilterBar();
    ASSERT_EQ(window_->ListModel().rowCount(), 10000);
    EXPECT_TRUE(bar.isHidden());
    EXPECT_TRUE(bar.CountPane().isHidden());

    // Ctrl+Shift+F shows the field with the cursor in it.
    window_->ArchiveList().setFocus();
    QTest::keyClick(&window_->ArchiveList(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_FALSE(bar.isHidden());
    EXPECT_TRUE(bar.Field().hasFocus());
    EXPECT_EQ(bar.CountPane().text(), "10000 of 10000 entries");

    for (const QString pattern : {"report", "*.doc", "file0000?.txt", "00123", "*5.txt", "DIR", "zzz", "*"}) {
        bar.Field().clear();
        QTest::keyClicks(&bar.Field(), pattern);
        const int expected = Expected(pattern);
        EXPECT_EQ(window_->ListModel().rowCount(), expected) << pattern.toStdString();
        EXPECT_EQ(bar.CountPane().text(), QString("%1 of 10000 entries").arg(expected)) << pattern.toStdString();
        for (int r = 0; r < window_->ListModel().rowCount(); ++r)
            ASSERT_TRUE(OracleMatches(pattern, window_->ListModel().Row(r).fileName)) << pattern.toStdString();
    }
    // A row found is the entry it names: its full name leads to its engine index.
    bar.Field().clear();
    QTest::keyClicks(&bar.Field(), "file09987");
    ASSERT_EQ(window_->ListModel().rowCount(), 1);
    const int entry = window_->ListModel().EntryIndexOf(window_->ItemFullName(0));
    ASSERT_GE(entry, 0);
    EXPECT_EQ(window_->Engine().EntryFullName(entry), "dir3\\file09987.txt");

    // Escape clears and hides the field; every row is back and the list has the focus.
    QTest::keyClick(&bar.Field(), Qt::Key_Escape);
    EXPECT_TRUE(bar.isHidden());
    EXPECT_TRUE(bar.Field().text().isEmpty());
    EXPECT_TRUE(bar.CountPane().isHidden());
    EXPECT_EQ(window_->ListModel().rowCount(), 10000);
    EXPECT_TRUE(window_->ArchiveList().hasFocus());

    // "/" typed in the list opens the field again; the text typed next goes into it.
    QTest::keyClick(&window_->ArchiveList(), '/');
    ASSERT_FALSE(bar.isHidden());
    QTest::keyClicks(QApplication::focusWidget(), "report");
    EXPECT_EQ(bar.Field().text(), "report");
    EXPECT_EQ(window_->ListModel().rowCount(), 10);
}

TEST_F(ListFilterTest, WorksWithinTheFolderTheTreeChose)
{
    ShowWindow();
    if (!window_->Actions.FolderTree->isChecked())
        window_->Actions.FolderTree->trigger();
    Open(big_);
    QTreeView& tree = window_->FolderTreeView();
    auto* model = qobject_cast<QStandardItemModel*>(tree.model());
    ASSERT_NE(model, nullptr);
    QStandardItem* top = model->item(0);
    ASSERT_NE(top, nullptr);
    QModelIndex dir1;
    for (int r = 0; r < top->rowCount(); ++r)
        if (top->child(r)->text() == "dir1")
            dir1 = top->child(r)->index();
    ASSERT_TRUE(dir1.isValid());
    tree.setCurrentIndex(dir1);
    const int inFolder = Expected("", "dir1/");
    ASSERT_EQ(window_->ListModel().rowCount(), inFolder);

    TListFilterBar& bar = window_->FilterBar();
    bar.Open();
    QTest::keyClicks(&bar.Field(), "*5.txt");
    EXPECT_EQ(window_->ListModel().rowCount(), Expected("*5.txt", "dir1/"));
    EXPECT_EQ(bar.CountPane().text(), QString("%1 of %2 entries").arg(Expected("*5.txt", "dir1/")).arg(inFolder));

    // Another folder keeps the filter: the rows are that folder's matches.
    QModelIndex dir2;
    for (int r = 0; r < top->rowCount(); ++r)
        if (top->child(r)->text() == "dir2")
            dir2 = top->child(r)->index();
    ASSERT_TRUE(dir2.isValid());
    tree.setCurrentIndex(dir2);
    EXPECT_EQ(window_->ListModel().rowCount(), Expected("*5.txt", "dir2/"));
    EXPECT_EQ(bar.CountPane().text(),
              QString("%1 of %2 entries").arg(Expected("*5.txt", "dir2/")).arg(Expected("", "dir2/")));
    // The root folder holds the ten reports only.
    tree.setCurrentIndex(top->index());
    EXPECT_EQ(window_->ListModel().rowCount(), 0);
    bar.Field().setText("report");
    EXPECT_EQ(window_->ListModel().rowCount(), 10);
}

}  // namespace
