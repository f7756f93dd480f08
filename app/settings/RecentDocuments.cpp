/*
 * Adds a document to the desktop's recently-used XBEL list by editing the file as text, not by
 * parsing it as XML. AddToRecentDocuments reads the list at RecentDocumentsFile, or starts from an
 * empty skeleton. It then either refreshes the modified and visited stamps of the bookmark already
 * there for the path, or inserts a new BookmarkElement before the closing tag. The whole text is
 * written back through QSaveFile.
 */
#include "app/settings/RecentDocuments.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace quiba::app {

namespace {

// One bookmark in the form the desktop's own writers use. The namespaces are declared
// on the metadata element, so the bookmark is well formed in any list it is put in.
QString BookmarkElement(const QString& href, const QString& now)
{
    // The two-argument arg fills every %1 with href and every %2 with now in one pass, so a '%'
    // inside the escaped href is never read as a placeholder.
    return QStringLiteral(
               "  <bookmark href=\"%1\" added=\"%2\" modified=\"%2\" visited=\"%2\">\n"
               "    <info>\n"
               "      <metadata owner=\"http://freedesktop.org\" "
               "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
               "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "        <mime:mime-type type=\"application/zip\"/>\n"
               "        <bookmark:applications>\n"
               "          <bookmark:application name=\"Quiba\" exec=\"&apos;quiba %u&apos;\" modified=\"%2\" "
               "count=\"1\"/>\n"
               "        </bookmark:applications>\n"
               "      </metadata>\n"
               "    </info>\n"
               "  </bookmark>\n")
        .arg(href, now);
}

}  // namespace

QString RecentDocumentsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/recently-used.xbel");
}

bool AddToRecentDocuments(const QString& path)
{
    // The href is the percent-encoded file URL of the absolute path, escaped for XML, so a space
    // becomes %20 and '&' becomes &amp;. The lookup below finds an existing bookmark only when its
    // href was written in exactly this form.
    const QString href = QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded())
                             .toHtmlEscaped();
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QString listPath = RecentDocumentsFile();

    QString text;
    QFile existing(listPath);
    // A missing list is not an error and starts from the skeleton below. A list that exists but
    // cannot be opened returns false instead of being overwritten.
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return false;
        text = QString::fromUtf8(existing.readAll());
        existing.close();
    }
    if (text.trimmed().isEmpty()) {
        text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<xbel version=\"1.0\"\n"
                              "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
                              "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
                              ">\n"
                              "</xbel>\n");
    }
    // The last closing tag is the insertion point, so a new bookmark goes after every existing
    // one.
    const qsizetype end = text.lastIndexOf(QStringLiteral("</xbel>"));
    if (!text.contains(QStringLiteral("<xbel")) || end < 0)
        return false;  // not a list we understand: better left as it is

    const QString opening = QStringLiteral("<bookmark href=\"") + href + QLatin1Char('"');
    const qsizetype at = text.indexOf(opening);
    if (at >= 0) {
        // Already listed: it was used again now.
        const qsizetype close = text.indexOf(QLatin1Char('>'), at);
        if (close < 0)
            return false;
        // tag runs from '<bookmark' up to, but not including, the first '>'. Only this bookmark's
        // own attributes are touched, and an appended attribute lands inside the tag.
        QString tag = text.mid(at, close - at);
        for (const char* attribute : {"modified", "visited"}) {
            const QRegularExpression value(QStringLiteral(" %1=\"[^\"]*\"").arg(QLatin1String(attribute)));
            const QString replacement = QStringLiteral(" %1=\"%2\"").arg(QLatin1String(attribute), now);
            if (tag.contains(value))
                tag.replace(value, replacement);
            else
                tag += replacement;
        }
        text.replace(at, close - at, tag);
    } else {
        text.insert(end, BookmarkElement(href, now));
    }

    QDir().mkpath(QFileInfo(listPath).absolutePath());
    QSaveFile out(listPath);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(text.toUtf8());
    // commit replaces the list only when every write succeeded; otherwise the old file stays and
    // false is returned.
    return out.commit();
}

}  // namespace quiba::app
