/*
 * Builds and reads file lists on the clipboard and in drags. FileListMimeData writes the same
 * paths as URLs, in the GNOME form, as the KDE cut flag and as plain text. LocalFilesOf reads them
 * back in order of preference: URL list, GNOME list, then the Nautilus text form. Both readers end
 * in LocalFilesOfUrls, which keeps only local files.
 */
#include "app/transfer/TransferMime.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

namespace quiba::app {

namespace {

// Nautilus 3.30 and later puts its file list on text/plain behind this first line.
const QString kNautilusClipboardHeader = QStringLiteral("x-special/nautilus-clipboard");

QStringList LocalFilesOfUrls(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << QDir::toNativeSeparators(url.toLocalFile());
    return paths;
}

// "copy" or "cut" on the first line, then one URL a line.
QStringList LocalFilesOfGnomeList(const QByteArray& text)
{
    QList<QUrl> urls;
    const QList<QByteArray> lines = text.split('\n');
    // Starts at 1 to skip the copy or cut line, whose word is not checked; blank lines are
    // skipped.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (!line.isEmpty())
            urls << QUrl::fromEncoded(line);
    }
    return LocalFilesOfUrls(urls);
}

}  // namespace

QMimeData* FileListMimeData(const QStringList& paths, TFileTransfer transfer)
{
    QList<QUrl> urls;
    QByteArray gnome = transfer == TFileTransfer::Cut ? "cut" : "copy";
    for (const QString& path : paths) {
        const QUrl url = QUrl::fromLocalFile(QDir::fromNativeSeparators(path));
        urls << url;
        // Each URL gets its own line after the verb, with no newline at the end.
        gnome += '\n' + url.toEncoded();
    }
    auto* data = new QMimeData;
    data->setUrls(urls);
    data->setData(kGnomeCopiedFilesMime, gnome);
    data->setData(kKdeCutSelectionMime, transfer == TFileTransfer::Cut ? "1" : "0");
    // Plain paths for terminals and text fields.
    data->setText(paths.join(QLatin1Char('\n')));
    return data;
}

QStringList LocalFilesOf(const QMimeData& data)
{
    if (data.hasUrls())
        return LocalFilesOfUrls(data.urls());
    if (data.hasFormat(kGnomeCopiedFilesMime))
        return LocalFilesOfGnomeList(data.data(kGnomeCopiedFilesMime));
    if (data.hasText()) {
        const QByteArray text = data.text().toUtf8();
        // Dropping the header line leaves the verb line first, just as LocalFilesOfGnomeList
        // expects.
        if (text.startsWith(kNautilusClipboardHeader.toUtf8() + '\n'))
            return LocalFilesOfGnomeList(text.mid(kNautilusClipboardHeader.size() + 1));
    }
    return {};
}

bool OffersFileList(const QMimeData& data)
{
    // The Nautilus text form is not looked for here, so a drop offering only that text is refused
    // even though LocalFilesOf could read it.
    return data.hasFormat(kUriListMime) || data.hasFormat(kGnomeCopiedFilesMime);
}

}  // namespace quiba::app
