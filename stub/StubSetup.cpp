#include "StubSetup.h"

#include <QDir>
#include <QFileInfo>

#include "SfxSettingsBlock.h"

namespace quiba::stub {

using namespace quiba::sfx;

namespace {

QString WithSeparator(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

QString PackageFolder(const QString& packagePath)
{
    const QFileInfo info(packagePath);
    const QString real = info.canonicalFilePath();
    return WithSeparator(QFileInfo(real.isEmpty() ? info.absoluteFilePath() : real).absolutePath());
}

QString ExtractionResultText(int total, int extracted)
{
    return extracted == total ? QStringLiteral("All files (%1) were extracted").arg(total)
                              : QStringLiteral("Some files were not extracted (All Files: %1; Extracted: %2)")
                                    .arg(total)
                                    .arg(extracted);
}

TSystemFolders TSystemFolders::Current()
{
    return {QDir::tempPath(), QStringLiteral("/usr"), QStringLiteral("/usr/bin")};
}

QString ExpandMacros(QString text, const QString& dirFolder, const TSystemFolders& folders)
{
    const std::pair<QString, QString> macros[] = {
        {kMacroDir, dirFolder},
        {kMacroTemp, folders.Temp},
        {kMacroSys, folders.System},
        {kMacroWin, folders.Windows},
    };
    for (const auto& [macro, folder] : macros)
        text.replace(macro, WithSeparator(folder));
    return text;
}

bool ReadSettingsInteger(const QString& text, int& value)
{
    if (text.isEmpty())
        return false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'))))
            return false;
    }
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

TStubSetup ApplySettings(const QStringList& lines, const QString& packageFolder, const TSystemFolders& folders)
{
    TStubSetup setup;
    auto line = [&lines](int index) { return index < lines.size() ? lines[index] : QString(); };
    setup.Command = line(slCommand);

    const QString directory = line(slDirectory);
    if (directory.isEmpty()) {
        setup.CustomFolder = WithSeparator(packageFolder);
    } else if (directory == kMacroTemp) {
        setup.UseTemp = true;
    } else {
        // The builder's user writes Windows separators after the macros (":WIN\Apps\");
        // here they are folder separators.
        setup.CustomFolder = ExpandMacros(directory, packageFolder, folders).replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    if (!line(slCaption).isEmpty())
        setup.Title = line(slCaption);
    if (!line(slMessage).isEmpty()) {
        setup.Welcome = line(slMessage);
        setup.Bold = line(slBold) == QStringLiteral("TRUE");
    }
    if (!line(slButtonCaption).isEmpty())
        setup.ExtractCaption = line(slButtonCaption);
    if (!line(slAlignment).isEmpty()) {
        int alignment = 0;
        if (!ReadSettingsInteger(line(slAlignment), alignment) || alignment < waLeft || alignment > waCenter)
            return setup;
        setup.Alignment = alignment;
    }
    setup.HomePage = line(slUrl);
    setup.ReplaceReadOnly = line(slReplaceReadOnly) == QStringLiteral("TRUE");
    int mode = 0;
    if (!ReadSettingsInteger(line(slOverwriteMode), mode) || mode < 0 || mode > 4)
        return setup;
    setup.OverwriteMode = mode;
    setup.Complete = true;
    return setup;
}

}  // namespace quiba::stub
