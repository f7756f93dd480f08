/*
 * Reads the freedesktop application data straight from disk: folder lists come from the XDG
 * environment variables with their standard fallbacks, ReadKeyFile parses .desktop and
 * mimeapps.list files into group and key maps, and ReadDesktopFile turns one entry into a
 * TDesktopApplication. ApplicationsForType scans every applications folder, gathers each list's
 * default, added and removed associations for the type and its parents, and merges them with the
 * entries whose MimeType names one of those types. CommandLineFor then turns a chosen entry's Exec
 * value into a program and arguments with SplitExec and field-code expansion.
 */
#include "app/desktop/DesktopApplications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QSet>
#include <QTextStream>
#include <QUrl>
#include <algorithm>

namespace quiba::app {

namespace {

QString EnvOr(const char* name, const QString& fallback)
{
    // A variable that is set but empty counts as unset, as the XDG base directory rules ask.
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString DataHome()
{
    return EnvOr("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
}

QStringList DataDirs()
{
    // Empty parts, from "::" or a trailing colon, are dropped.
    return EnvOr("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

// The mimeapps.list files, most important first.
QStringList MimeAppsLists()
{
    QStringList lists;
    // User config first, then each XDG_CONFIG_DIRS folder, then the lists beside each applications
    // folder in ApplicationFolders order.
    lists << EnvOr("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config")) + QStringLiteral("/mimeapps.list");
    for (const QString& dir : EnvOr("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        lists << dir + QStringLiteral("/mimeapps.list");
    for (const QString& dir : ApplicationFolders()) {
        lists << dir + QStringLiteral("/mimeapps.list");
        lists << dir + QStringLiteral("/defaults.list");  // the older name of the same list
    }
    return lists;
}

// A desktop-entry string value with its escapes \s \n \t \r \\ resolved.
QString Unescaped(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        // Any other escaped character stands for itself, so two backslashes give one and a
        // backslash before ; gives ;.
        default: out += next; break;
        }
    }
    return out;
}

// Reads the groups of a key file: group -> key -> value (localized keys left out).
QHash<QString, QHash<QString, QString>> ReadKeyFile(const QString& path)
{
    QHash<QString, QHash<QString, QString>> groups;
    QFile file(path);
    // A missing or unreadable file gives no groups, which callers see as a file without any of the
    // keys.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return groups;
    QTextStream in(&file);
    QString group;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Keys before the first header go under an unnamed group that the lookups here never
            // read.
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line with no = or with = first has no key and is skipped.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // Localized keys such as Name[fr] are skipped, so only the unlocalized value is kept.
        if (key.contains(QLatin1Char('[')))
            continue;
        // A repeated key in one group keeps its last value.
        groups[group].insert(key, line.mid(equals + 1).trimmed());
    }
    return groups;
}

QStringList ListValue(const QString& value)
{
    // "a.desktop;b.desktop;" gives the two ids; the trailing separator leaves no empty item.
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// Exec split into arguments: spaces separate, double quotes group, and inside quotes
// a backslash keeps the next character as it is.
QStringList SplitExec(const QString& exec)
{
    QStringList arguments;
    QString current;
    bool quoted = false;
    // any records that the current argument had quotes, so "" still yields an empty argument.
    bool any = false;
    // Example: prog "a b" c gives prog, a b and c; x"y z" gives the one argument xy z; an unclosed
    // quote runs to the end of the text.
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            // A backslash that ends the text inside quotes is kept literally.
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                current += exec[++i];
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            // Runs of spaces or tabs make no empty arguments, because an argument is pushed only
            // when it has text or had quotes.
            if (any || !current.isEmpty())
                arguments << current;
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.isEmpty())
        arguments << current;
    return arguments;
}

}  // namespace

QStringList ApplicationFolders()
{
    // The user's folder comes first so the user's entries win over the system's with the same id.
    QStringList folders{DataHome() + QStringLiteral("/applications")};
    for (const QString& dir : DataDirs())
        folders << dir + QStringLiteral("/applications");
    return folders;
}

bool ReadDesktopFile(const QString& path, const QString& id, TDesktopApplication& app, QStringList* mimeTypes,
                     bool* noDisplay)
{
    const auto groups = ReadKeyFile(path);
    const auto entry = groups.value(QStringLiteral("Desktop Entry"));
    // Checked before app is touched, so on false the caller's app keeps its old values.
    if (entry.value(QStringLiteral("Type")) != QStringLiteral("Application") ||
        entry.value(QStringLiteral("Hidden")) == QStringLiteral("true") || entry.value(QStringLiteral("Exec")).isEmpty())
        return false;
    app.id = id;
    // An entry without Name is listed under its id.
    app.name = Unescaped(entry.value(QStringLiteral("Name"), id));
    app.exec = Unescaped(entry.value(QStringLiteral("Exec")));
    app.icon = Unescaped(entry.value(QStringLiteral("Icon")));
    app.file = path;
    if (mimeTypes)
        *mimeTypes = ListValue(entry.value(QStringLiteral("MimeType")));
    if (noDisplay)
        *noDisplay = entry.value(QStringLiteral("NoDisplay")) == QStringLiteral("true");
    return true;
}

QList<TDesktopApplication> ApplicationsForType(const QString& mimeType)
{
    // The type and what it derives from, under their canonical names.
    const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForName(mimeType);
    // The requested name stays first even when the database knows it by another canonical name;
    // e.g. text/x-csrc brings in text/plain through its ancestors.
    QStringList types{mimeType};
    if (type.isValid())
        types << type.name() << type.aliases() << type.allAncestors();
    // Every text type is plain text underneath, also where the MIME database does not
    // say so.
    if (mimeType.startsWith(QStringLiteral("text/")))
        types << QStringLiteral("text/plain");
    // Removing duplicates keeps the first of each, so the order of the types is unchanged and no
    // list entry is collected twice for one type.
    types.removeDuplicates();

    // Every application, the first of each id.
    QHash<QString, TDesktopApplication> byId;
    QHash<QString, QStringList> typesOf;
    QSet<QString> hidden;
    QStringList order;
    for (const QString& folder : ApplicationFolders()) {
        // Entries in subfolders get ids joined with -: applications/kde/foo.desktop has the id
        // kde-foo.desktop.
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = QDir(folder).relativeFilePath(path);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            // The first folder holding an id decides it; a later file with the same id is not
            // read.
            if (byId.contains(id) || hidden.contains(id))
                continue;
            TDesktopApplication app;
            QStringList handled;
            bool noDisplay = false;
            // Any entry that cannot be started, not only a Hidden one, blocks the same id in later
            // folders.
            if (!ReadDesktopFile(path, id, app, &handled, &noDisplay)) {
                hidden.insert(id);  // a Hidden entry also hides the same id further down
                continue;
            }
            byId.insert(id, app);
            typesOf.insert(id, handled);
            if (noDisplay)
                hidden.insert(id + QStringLiteral("#nodisplay"));
            order << id;
        }
    }

    // mimeapps.list: defaults, then added associations; removed ones are left out.
    QStringList defaults, added;
    QSet<QString> removed;
    // Lists in priority order, each over the types in order, so all of one list's entries come
    // before the next list's.
    for (const QString& list : MimeAppsLists()) {
        const auto groups = ReadKeyFile(list);
        for (const QString& t : types) {
            defaults << ListValue(groups.value(QStringLiteral("Default Applications")).value(t));
            added << ListValue(groups.value(QStringLiteral("Added Associations")).value(t));
            // Removed ids are collected from every list and drop an id from the defaults and added
            // associations too, whichever list named it.
            for (const QString& id : ListValue(groups.value(QStringLiteral("Removed Associations")).value(t)))
                removed.insert(id);
        }
    }

    QList<TDesktopApplication> result;
    QSet<QString> taken;
    auto take = [&](const QString& id) {
        // Keeps the first occurrence of an id and drops removed ids and ids with no readable
        // entry.
        if (taken.contains(id) || removed.contains(id) || !byId.contains(id))
            return;
        taken.insert(id);
        result << byId.value(id);
    };
    // Every default from every list comes before any added association.
    for (const QString& id : defaults + added)
        take(id);
    QStringList others;
    // The rest are the visible entries whose MimeType names one of the types, sorted by name;
    // those already taken are skipped by take.
    for (const QString& id : order) {
        if (hidden.contains(id + QStringLiteral("#nodisplay")))
            continue;
        const QStringList& handled = typesOf.value(id);
        if (std::any_of(types.begin(), types.end(), [&](const QString& t) { return handled.contains(t); }))
            others << id;
    }
    // std::sort is not stable, so entries with equal names may come in either order.
    std::sort(others.begin(), others.end(), [&](const QString& a, const QString& b) {
        return byId.value(a).name.localeAwareCompare(byId.value(b).name) < 0;
    });
    for (const QString& id : others)
        take(id);
    return result;
}

QStringList CommandLineFor(const TDesktopApplication& app, const QString& file)
{
    QStringList command;
    bool fileGiven = false;
    for (const QString& argument : SplitExec(app.exec)) {
        // A code standing alone becomes one whole argument, spaces in the file name included.
        if (argument == QStringLiteral("%f") || argument == QStringLiteral("%F")) {
            command << file;
            fileGiven = true;
            continue;
        }
        if (argument == QStringLiteral("%u") || argument == QStringLiteral("%U")) {
            command << QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
            fileGiven = true;
            continue;
        }
        if (argument == QStringLiteral("%i")) {
            // %i gives two arguments, --icon and the icon name, or none when the entry has no
            // Icon.
            if (!app.icon.isEmpty())
                command << QStringLiteral("--icon") << app.icon;
            continue;
        }
        QString expanded;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            // A % at the end of an argument has no code after it and is kept.
            if (argument[i] != QLatin1Char('%') || i + 1 == argument.size()) {
                expanded += argument[i];
                continue;
            }
            const QChar code = argument[++i];
            switch (code.unicode()) {
            case '%': expanded += QLatin1Char('%'); break;
            case 'c': expanded += app.name; break;
            case 'k': expanded += app.file; break;
            case 'f':
            case 'F':
                expanded += file;
                fileGiven = true;
                break;
            case 'u':
            case 'U':
                expanded += QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
                fileGiven = true;
                break;
            default: break;  // deprecated and unknown codes are dropped
            }
        }
        // An argument left empty, such as one made only of %d, is dropped rather than passed as an
        // empty string.
        if (!expanded.isEmpty())
            command << expanded;
    }
    // With no file code the file is appended, e.g. Exec=gedit gives gedit and the file; an Exec
    // that split into nothing stays an empty command.
    if (!fileGiven && !command.isEmpty())
        command << file;
    return command;
}

}  // namespace quiba::app
