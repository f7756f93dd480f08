#include "app/desktop/SessionTempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

namespace quiba::app {

TSessionTempFolder::~TSessionTempFolder()
{
    if (!path_.isEmpty())
        QDir(path_).removeRecursively();
}

QString TSessionTempFolder::Path(const QString& parent)
{
    if (!path_.isEmpty() && QFileInfo(path_).isDir())
        return path_;
    path_.clear();
    QDir().mkpath(parent);
    // mkdtemp makes the folder with mode 0700 under a name nobody else holds.
    QByteArray pattern = QFile::encodeName(QDir(parent).absoluteFilePath(QStringLiteral("QVZXXXXXX")));
    if (!::mkdtemp(pattern.data()))
        return {};
    path_ = QFile::decodeName(pattern) + QDir::separator();
    return path_;
}

}  // namespace quiba::app
