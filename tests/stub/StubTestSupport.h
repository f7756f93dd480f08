#pragma once
// What the self-extractor's tests share: scripted prompts that record every question
// and start, and packages built from real archives in front of which the real
// self-extractor program sits.

#include <gtest/gtest.h>

#include <QDialog>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../app/QtPrinters.h"
#include "SfxSettingsLines.h"
#include "StubPrompts.h"
#include "TestSupport.h"
#include "write/VUDEvu.h"

namespace quiba::stub::test {

struct AskedMessage {
    QString caption;
    QString text;
    TStubIcon icon;
    int buttons;
};

struct Started {
    QString program;
    QStringList arguments;
    QString folder;
};

class ScriptedStubPrompts : public TStubPrompts {
public:
    int Message(const QString& caption, const QString& text, TStubIcon icon, int buttons) override
    {
        messages.push_back({caption, text, icon, buttons});
        if (onMessage)
            onMessage();
        if (answers.empty()) {
            if (buttons != sbOk)
                ADD_FAILURE() << "unexpected question: " << caption.toStdString() << ": " << text.toStdString();
            return (buttons & sbNo) ? sbNo : sbOk;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    bool PickFolder(const QString& caption, const QString&, QString& chosen) override
    {
        pickerCaptions.push_back(caption);
        if (folderAnswer.isEmpty())
            return false;
        chosen = folderAnswer;
        return true;
    }

    int RunDialog(QDialog& dialog) override
    {
        dialogsRun.push_back(dialog.windowTitle());
        if (dialogScripts.empty()) {
            ADD_FAILURE() << "unexpected dialog: " << dialog.windowTitle().toStdString();
            return QDialog::Rejected;
        }
        auto script = std::move(dialogScripts.front());
        dialogScripts.pop_front();
        return script(dialog);
    }

    bool OpenWithDesktop(const QString& fileOrUrl) override
    {
        opened << fileOrUrl;
        return true;
    }

    bool StartProgram(const QString& program, const QStringList& arguments, const QString& folder) override
    {
        started.push_back({program, arguments, folder});
        return true;
    }

    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const auto& m : messages)
            texts << m.caption + ": " + m.text;
        return texts;
    }

    std::vector<AskedMessage> messages;
    std::deque<int> answers;
    std::function<void()> onMessage;
    QStringList pickerCaptions;
    QString folderAnswer;
    std::vector<QString> dialogsRun;
    std::deque<std::function<int(QDialog&)>> dialogScripts;
    QStringList opened;
    std::vector<Started> started;
};

// The real self-extractor program, as the build made it.
inline std::string StubProgram()
{
    return QUIBA_STUB_PROGRAM;
}

// Settings lines with the given lines set (the rest empty); line 6 "1" (Always) unless given.
inline std::vector<std::string> SettingsLines(const std::map<int, std::string>& set)
{
    std::vector<std::string> lines(sfx::kSfxLineCount);
    lines[sfx::slOverwriteMode] = "1";
    for (const auto& [index, text] : set)
        lines[index] = text;
    return lines;
}

// Writes the package: the real stub, then the archive with the settings block as comment.
inline void BuildPackage(const std::string& archive, const std::string& package, const std::vector<std::string>& lines)
{
    TVUDEvu zip;
    zip.TempPath = std::filesystem::path(package).parent_path().string();
    zip.SetZipName(archive);
    zip.ReadDirectory();
    zip.SetArchiveComment(sfx::ComposeSfxLines(lines));
    zip.MakeSelfExtractor(StubProgram(), package);
}

// The sources of the standard package: a stored file, deflated files in folders, an
// empty folder, and a file encrypted with the password "secret".
struct PackageSources {
    std::map<std::string, std::string> files = {
        {"stored.raw", quiba::test::MixedBytes(7000, 1)},
        {"docs/readme.txt", std::string(20000, 'r') + "end\n"},
        {"docs/deep/data.bin", quiba::test::MixedBytes(150000, 2)},
        {"secret.txt", quiba::test::MixedBytes(9000, 3)},
    };
    std::string emptyFolder = "empty";
    std::string password = "secret";
};

// Makes the archive of PackageSources with Info-ZIP zip: .raw stored, the rest
// deflated, folders as entries, secret.txt (when there is one) encrypted. False when zip is missing.
inline bool MakeSourceArchive(const std::filesystem::path& root, const std::string& archive,
                              const PackageSources& sources = {})
{
    using namespace quiba::test;
    if (!HasTool("zip"))
        return false;
    const auto src = root / "src";
    std::filesystem::create_directories(src / sources.emptyFolder);
    for (const auto& [name, bytes] : sources.files) {
        std::filesystem::create_directories((src / name).parent_path());
        WriteFile((src / name).string(), bytes);
    }
    const std::string cd = "cd " + Quote(src.string()) + " && ";
    const auto plain = RunCommand(cd + "zip -q -r -n .raw " + Quote(archive) + " stored.raw docs " +
                                  Quote(sources.emptyFolder));
    if (!sources.files.count("secret.txt"))
        return plain.exitCode == 0;
    const auto secret = RunCommand(cd + "zip -q -P " + Quote(sources.password) + " " + Quote(archive) + " secret.txt");
    return plain.exitCode == 0 && secret.exitCode == 0;
}

// Every regular file below folder, by its path relative to folder, with its bytes.
inline std::map<std::string, std::string> FilesBelow(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        if (!item.is_regular_file())
            continue;
        const auto bytes = quiba::test::ReadFile(item.path().string());
        files[std::filesystem::relative(item.path(), folder).string()] = std::string(bytes.begin(), bytes.end());
    }
    return files;
}

}  // namespace quiba::stub::test
