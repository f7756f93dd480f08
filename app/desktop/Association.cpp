/*
 * Makes and checks the zip association by running xdg-mime as a child process and, when no
 * applications folder has quiba.desktop yet, writing an entry built from the bundled
 * :/quiba.desktop resource. IsDefault and MakeDefault both go through RunXdgMime, which turns a
 * start failure, a timeout or a nonzero exit into a message for the user. MakeDefault writes the
 * entry before it calls xdg-mime, so the entry exists when xdg-mime names it as the default.
 */
#include "app/desktop/Association.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace quiba::app {
namespace {

const QString kXdgMime = QStringLiteral("xdg-mime");
// xdg-mime answers at once; a hanging one must not hold the window for long.
constexpr int kXdgMimeTimeoutMs = 10000;

// Outcome of one xdg-mime run: ok only on a normal exit with code 0, output the trimmed standard
// output, failure a message for the user when ok is false.
struct TRunResult {
    bool ok = false;
    QString output;
    QString failure;
};

TRunResult RunXdgMime(const QStringList& arguments)
{
    TRunResult result;
    QProcess process;
    process.start(kXdgMime, arguments);
    // Both waits use the same timeout, so one run can take up to about twice kXdgMimeTimeoutMs.
    if (!process.waitForStarted(kXdgMimeTimeoutMs)) {
        result.failure = QStringLiteral("xdg-mime could not be started (%1)").arg(process.errorString());
        return result;
    }
    // Closing stdin gives xdg-mime end of input at once, so it never waits for input from this
    // program.
    process.closeWriteChannel();
    if (!process.waitForFinished(kXdgMimeTimeoutMs)) {
        process.kill();
        // The unbounded wait after kill reaps the killed process before the QProcess goes out of
        // scope.
        process.waitForFinished();
        result.failure = QStringLiteral("xdg-mime did not answer");
        return result;
    }
    // Trimming drops the trailing newline, so IsDefault can compare the answer with the entry name
    // exactly.
    result.output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        // The message names the subcommand from the first argument, e.g. "xdg-mime query ended
        // with code 4", with standard error appended when there is any.
        result.failure =
            QStringLiteral("xdg-mime %1 ended with code %2").arg(arguments.value(0)).arg(process.exitCode());
        if (!errors.isEmpty())
            result.failure += QStringLiteral(": ") + errors;
        return result;
    }
    result.ok = true;
    return result;
}

// Characters that make an Exec argument need quotes, by the desktop entry rules.
bool NeedsQuotes(const QString& text)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    for (const QChar c : text)
        if (reserved.contains(c))
            return true;
    // An empty argument needs quotes too, since unquoted it would vanish from the Exec line.
    return text.isEmpty();
}

QString InstalledEntryPath()
{
    // Empty when no applications folder holds quiba.desktop.
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, kDesktopEntryName);
}

}  // namespace

TZipAssociation::TZipAssociation(QString programPath) : programPath_(std::move(programPath)) {}

bool TZipAssociation::IsDefault() const
{
    const TRunResult answer = RunXdgMime({QStringLiteral("query"), QStringLiteral("default"), kZipMimeType});
    // Any failure to run xdg-mime counts as not being the default.
    return answer.ok && answer.output == kDesktopEntryName;
}

QString TZipAssociation::ExecArgument(const QString& path)
{
    QString argument = path;
    // Example: /opt/my app/quiba becomes "/opt/my app/quiba" with the quotes; a path with no
    // reserved character stays unquoted.
    if (NeedsQuotes(path)) {
        argument.clear();
        for (const QChar c : path) {
            // Inside quotes these four characters take a backslash: /a\b becomes "/a\\b" here and
            // "/a\\\\b" after the doubling below, which string unescaping turns back into "/a\\b"
            // for the argument split.
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                argument += QLatin1Char('\\');
            argument += c;
        }
        argument = QLatin1Char('"') + argument + QLatin1Char('"');
    }
    // The value is unescaped as a string before it is split into arguments, and "%"
    // starts a field code: both are doubled.
    argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // A path with % and nothing reserved, like /x%y, stays unquoted and becomes /x%%y.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return argument;
}

QString TZipAssociation::DesktopEntryFor(const QString& programPath)
{
    // When the resource cannot be read, entry stays empty, no Exec line is found and the fallback
    // below is used.
    QFile resource(QStringLiteral(":/quiba.desktop"));
    QString entry;
    if (resource.open(QIODevice::ReadOnly))
        entry = QString::fromUtf8(resource.readAll());
    QStringList lines = entry.split(QLatin1Char('\n'));
    const QString exec = QStringLiteral("Exec=") + ExecArgument(programPath) + QStringLiteral(" %f");
    bool replaced = false;
    // Every Exec= line is rewritten, those of desktop action groups included, so each action
    // starts this program.
    for (QString& line : lines) {
        if (line.startsWith(QStringLiteral("Exec="))) {
            // The program becomes this one; its arguments stay (the desktop actions'
            // Exec lines start it with their own options).
            const qsizetype space = line.indexOf(QLatin1Char(' '));
            // Everything from the first space on is kept: Exec=quiba --extract-here %F becomes
            // Exec=<program> --extract-here %F; an Exec line with no space gets %f.
            const QString arguments = space < 0 ? QStringLiteral(" %f") : line.mid(space);
            line = QStringLiteral("Exec=") + ExecArgument(programPath) + arguments;
            replaced = true;
        }
    }
    if (!replaced) {
        // Without the program's own entry: the few keys an application entry needs.
        lines = {QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"), QStringLiteral("Name=Quiba"),
                 exec, QStringLiteral("Terminal=false"), QStringLiteral("MimeType=application/zip;"), QString()};
    }
    // In the fallback the last empty item makes the joined text end with a newline.
    return lines.join(QLatin1Char('\n'));
}

QString TZipAssociation::MakeDefault() const
{
    // An entry already present in any applications folder, a system one included, is used as it
    // stands and not rewritten.
    if (InstalledEntryPath().isEmpty()) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        // mkpath also succeeds when the folder already exists.
        if (folder.isEmpty() || !QDir().mkpath(folder))
            return QStringLiteral("Could not create the applications folder %1").arg(folder);
        QSaveFile file(QDir(folder).filePath(kDesktopEntryName));
        const QByteArray text = DesktopEntryFor(programPath_).toUtf8();
        // QSaveFile writes to a temporary file and only commit puts it in place, so a failed write
        // leaves no partial entry.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
            return QStringLiteral("Could not write %1: %2").arg(file.fileName(), file.errorString());
    }
    const TRunResult result = RunXdgMime({QStringLiteral("default"), kDesktopEntryName, kZipMimeType});
    // An empty string means success.
    return result.ok ? QString() : result.failure;
}

}  // namespace quiba::app
