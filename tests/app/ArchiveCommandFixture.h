#pragma once
// A main window over a real archive made by Python's zipfile, with its own option
// store and temporary folder, answered by scripted prompts. Used by the tests of the
// commands on the archive file and on its entries.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTreeView>
#include <utility>
#include <vector>

#include "app/list/ArchiveListModel.h"
#include "app/window/LogDisplay.h"
#include "app/window/MainForm.h"
#include "uibase/FileStyles.h"
#include "uibase/Options.h"
#include "uibase/SettingsLocation.h"
#include "QtPrinters.h"
#include "ScriptedPrompts.h"
#include "TestSupport.h"

namespace quiba::app::test {

// A Python bytes literal holding the given bytes.
inline std::string PyBytes(const std::string& bytes)
{
    std::string out = "b'";
    static const char* hex = "0123456789abcdef";
    for (unsigned char c : bytes) {
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out + "'";
}

// Writes an archive with Python's zipfile: entries given as (stored name, content),
// deflated, dated 2001-05-01 12:00.
inline bool MakeZip(const QString& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    using namespace quiba::test;
    QTemporaryDir scratch;
    std::string script =
        "import sys, zipfile\n"
        "entries = [";
    for (const auto& [name, content] : entries) {
        script += "(" + PyBytes(name) + ", " + PyBytes(content) + "),";
    }
    script +=
        "]\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for name, data in entries:\n"
        "        z.writestr(zipfile.ZipInfo(name.decode(), (2001, 5, 1, 12, 0, 0)), data)\n";
    const std::string scriptPath = scratch.filePath("make.py").toStdString();
    WriteFile(scriptPath, script);
    return RunCommand("python3 " + Quote(scriptPath) + " " + Quote(path.toStdString())).exitCode == 0;
}

// Changes one byte in the middle of the compressed data of the named entry, so that it
// fails its CRC check (unzip -t and Python then report it).
inline bool DamageEntry(const QString& path, const std::string& name)
{
    using namespace quiba::test;
    const std::string script =
        "import sys, zipfile\n"
        "info = zipfile.ZipFile(sys.argv[1]).getinfo(sys.argv[2])\n"
        "data = bytearray(open(sys.argv[1], 'rb').read())\n"
        "start = info.header_offset + 30 + len(info.filename.encode()) + len(info.extra)\n"
        "data[start + info.compress_size // 2] ^= 0x55\n"
        "open(sys.argv[1], 'wb').write(data)\n";
    QTemporaryDir scratch;
    const std::string scriptPath = scratch.filePath("damage.py").toStdString();
    WriteFile(scriptPath, script);
    return RunCommand("python3 " + Quote(scriptPath) + " " + Quote(path.toStdString()) + " " + Quote(name)).exitCode ==
           0;
}

// Python's answer about an archive: "names:<n1>,<n2>,..." when every entry reads back
// with a good CRC, else the error Python gives.
inline std::string PythonZipCheck(const QString& path)
{
    using namespace quiba::test;
    const std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "bad = z.testzip()\n"
        "print('bad:' + bad if bad else 'names:' + ','.join(z.namelist()), end='')\n";
    QTemporaryDir scratch;
    const std::string scriptPath = scratch.filePath("check.py").toStdString();
    WriteFile(scriptPath, script);
    return RunCommand("python3 " + Quote(scriptPath) + " " + Quote(path.toStdString())).output;
}

class ArchiveCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        using namespace quiba::test;
        if (!HasTool("python3"))
            GTEST_SKIP() << "python3 is needed to make the test archives";
        QLocale::setDefault(QLocale::c());
        root_ = dir_.path();
        temp_ = root_ + "/tmp";
        archive_ = root_ + "/three.zip";
        ASSERT_TRUE(MakeZip(archive_, {{"one.txt", Repeat("one\n", 100)},
                                       {"two.txt", Repeat("two\n", 100)},
                                       {"sub/three.txt", Repeat("three\n", 100)}}));
        // The desktop's recent documents list goes to the test's own folder.
        qputenv("XDG_DATA_HOME", (root_ + "/share").toUtf8());
        options_ = CreateOptionStore(OpenSettingsFile(root_ + "/Quiba.conf"));
        options_->SetOption(optTempDir, temp_);
        options_->SetOption(optBeepOnLongOps, false);
        window_ = std::make_unique<TMainform>(*options_, styles_, prompts_);
        window_->ShellOpen = [this](const QString& path) {
            opened_ << path;
            return true;
        };
    }

    void TearDown() override
    {
        QDir::setCurrent(startFolder_);
        if (hadDataHome_)
            qputenv("XDG_DATA_HOME", savedDataHome_);
        else
            qunsetenv("XDG_DATA_HOME");
    }

    static std::string Repeat(const std::string& text, int times)
    {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += text;
        return out;
    }

    void Open(const QString& path)
    {
        window_->OpenArchive(path, false);
        window_->Log().Clear();
    }

    // Selects the rows whose full names are given, and only those.
    void Select(const QStringList& fullNames)
    {
        QItemSelectionModel* selection = window_->ArchiveList().selectionModel();
        selection->clearSelection();
        TArchiveListModel& model = window_->ListModel();
        for (const QString& name : fullNames) {
            bool found = false;
            for (int r = 0; r < model.rowCount(); ++r) {
                if (model.ItemFullName(r) == name) {
                    selection->select(model.index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
                    found = true;
                }
            }
            ASSERT_TRUE(found) << name.toStdString();
        }
    }

    int RowOf(const QString& fullName)
    {
        for (int r = 0; r < window_->ListModel().rowCount(); ++r)
            if (window_->ListModel().ItemFullName(r) == fullName)
                return r;
        return -1;
    }

    // The log's texts without their time stamps.
    QStringList LogTexts() const
    {
        QStringList texts;
        for (const QString& line : window_->Log().Lines())
            texts << (line.startsWith('[') ? line.mid(line.indexOf("] ") + 2) : line.trimmed());
        return texts;
    }

    static std::vector<uint8_t> Bytes(const QString& path) { return quiba::test::ReadFile(path.toStdString()); }

    // Files named QVZ* left in a folder (temporary copies that were not cleaned up).
    static QStringList Leftovers(const QString& folder)
    {
        return QDir(folder).entryList({"QVZ*"}, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QString startFolder_ = QDir::currentPath();
    QTemporaryDir dir_;
    QString root_, temp_, archive_;
    std::unique_ptr<TOptionsManager> options_;
    TFileStyleList styles_;
    ScriptedPrompts prompts_;
    std::unique_ptr<TMainform> window_;
    QStringList opened_;

private:
    QByteArray savedDataHome_ = qgetenv("XDG_DATA_HOME");
    bool hadDataHome_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
};

}  // namespace quiba::app::test
