#pragma once
// The settings block of a self-extracting package in the builder's Qt terms. The
// lines, the marker and the rules of composing and splitting are SfxSettingsLines.h,
// shared with the self-extractor; these are its forms for QString and QStringList.

#include <QString>
#include <QStringList>

#include "SfxSettingsLines.h"

namespace quiba::sfx {

inline const QString kSfxMarker = QString::fromUtf8(kSfxMarkerText.data(), kSfxMarkerText.size());
inline const QString kMacroDir = QString::fromUtf8(kMacroDirText.data(), kMacroDirText.size());
inline const QString kMacroTemp = QString::fromUtf8(kMacroTempText.data(), kMacroTempText.size());
inline const QString kMacroWin = QString::fromUtf8(kMacroWinText.data(), kMacroWinText.size());
inline const QString kMacroSys = QString::fromUtf8(kMacroSysText.data(), kMacroSysText.size());

// ComposeSfxLines for the dialog's lines.
inline QString ComposeSfxBlock(const QStringList& lines)
{
    std::vector<std::string> plain;
    for (const QString& line : lines)
        plain.push_back(line.toStdString());
    return QString::fromStdString(ComposeSfxLines(std::move(plain)));
}

// SplitSfxLines of an archive comment.
inline QStringList SplitSfxBlock(const QString& comment)
{
    QStringList lines;
    for (const std::string& line : SplitSfxLines(comment.toStdString()))
        lines << QString::fromStdString(line);
    return lines;
}

}  // namespace quiba::sfx
