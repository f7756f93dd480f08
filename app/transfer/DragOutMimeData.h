#pragma once
// TDragOutMimeData: the data of rows dragged out of the archive list. It offers a file
// list (text/uri-list) from the start, but the files are extracted only when the drop
// target first asks for the list: starting a drag of many large entries costs nothing,
// and a drag that is abandoned extracts nothing.

#include <QMimeData>
#include <functional>

namespace quiba::app {

class TDragOutMimeData : public QMimeData {
    Q_OBJECT
public:
    // extract writes the files and returns the native paths of those written; it runs
    // at most once, at the first request for the list.
    explicit TDragOutMimeData(std::function<QStringList()> extract);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;
    // Whether the files have been extracted (the list was asked for).
    bool Extracted() const { return extracted_; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::function<QStringList()> extract_;
    mutable bool extracted_ = false;
    mutable QByteArray uriList_;
};

}  // namespace quiba::app
