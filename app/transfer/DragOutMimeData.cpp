#include "app/transfer/DragOutMimeData.h"

#include <QDir>
#include <QUrl>

#include "app/transfer/TransferMime.h"

namespace quiba::app {

TDragOutMimeData::TDragOutMimeData(std::function<QStringList()> extract) : extract_(std::move(extract)) {}

QStringList TDragOutMimeData::formats() const
{
    return {kUriListMime};
}

bool TDragOutMimeData::hasFormat(const QString& mimeType) const
{
    return mimeType == kUriListMime;
}

QVariant TDragOutMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (mimeType != kUriListMime)
        return QMimeData::retrieveData(mimeType, type);
    if (!extracted_) {
        // Set first: the extraction lets the event loop run, and a target that asks
        // again meanwhile must not start a second one.
        extracted_ = true;
        for (const QString& path : extract_())
            uriList_ += QUrl::fromLocalFile(QDir::fromNativeSeparators(path)).toEncoded() + "\r\n";
    }
    // Qt turns the text into URLs when the target asks for them.
    return uriList_;
}

}  // namespace quiba::app
