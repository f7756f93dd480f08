/*
 * Guards against archives built to fill the disk. One helper offers to open an archive with
 * overlapping entries for listing only. Another logs when the entries expand far beyond their
 * packed size. A third installs a callback that asks whether to extract when there is too little
 * room. Each one reports through the log or a message box and leaves the decision to the user.
 */
#include "app/glue/DiskFillGuards.h"

#include "app/window/LogDisplay.h"
#include "read/VOZEvOvo.h"
#include "uibase/Prompts.h"
#include "uibase/SizeFormat.h"

namespace quiba::app {

bool OfferListingOnly(TPrompts& prompts, TLogDisplay& log, quiba::TVOZEvOvo& engine, const QString& archive)
{
    // The same text goes to the log and into the question, so the two say the same.
    const QString message = QString::fromUtf8(quiba::kOverlappingEntries);
    log.AddError(message);
    const int answer = prompts.Message(QStringLiteral("Quiba"),
                                       message + QStringLiteral("\n\nOpen it read-only, to list its entries?"),
                                       MessageIcon::Warning, mbYes | mbNo, mbNo);
    if (answer != mbYes)
        return false;
    // Set before the name and directory are read again, so this second read runs in listing mode.
    engine.ListOverlapping = true;
    try {
        engine.SetZipName(archive.toStdString());
        engine.ReadDirectory();
    } catch (const std::exception& error) {
        log.AddError(QString::fromUtf8(error.what()));
        return false;
    }
    log.AddInfo(QStringLiteral("Opened read-only for listing: the entries that overlap are neither extracted nor "
                               "tested, and the archive is not changed"));
    return true;
}

void WarnOfLargeExpansion(TLogDisplay& log, const quiba::TVOZEvOvo& engine)
{
    uint64_t size = 0;
    uint64_t packed = 0;
    for (int i = 0; i < engine.EntryCount(); ++i) {
        size += engine.EntrySize(i);
        packed += engine.EntryPackedSize(i);
    }
    // packed * 1000 needs up to 74 bits.
    __extension__ using Wide = unsigned __int128;
    // Returns early when packed is 0, which also keeps the later division by zero from happening.
    // With a factor of 1000, packed 1000 and size 2,000,000 give 1,000,000 < 2,000,000, so the
    // warning is logged with a ratio of 2000.
    if (packed == 0 || static_cast<Wide>(packed) * kWarnedExpansion >= size)
        return;
    // The ratio is only computed once packed is known to be non-zero.
    const double ratio = static_cast<double>(size) / static_cast<double>(packed);
    log.AddInfo(QStringLiteral("Warning: the entries expand %1 to 1 (%2 from %3); an archive built to fill the "
                               "disk looks like this")
                    .arg(QString::number(ratio, 'f', 0), FormatSize(static_cast<double>(size)),
                         FormatSize(static_cast<double>(packed))));
}

QString RoomQuestionText(uint64_t needed, uint64_t free, const QString& folder)
{
    // Both sizes go through FormatSize, so the question shows the same units as the rest of the
    // log.
    return QStringLiteral("Extracting needs %1 but only %2 is free on %3. Extract anyway?")
        .arg(FormatSize(static_cast<double>(needed)), FormatSize(static_cast<double>(free)), folder);
}

void ConnectRoomQuestion(TPrompts& prompts, quiba::TVOZEvOvo& engine)
{
    // The callback holds prompts by reference, so prompts must outlive the engine's use of it.
    // extractAnyway is true only for Yes, and No is the default button.
    engine.OnNotEnoughRoom = [&prompts](quiba::TVOZEvOvo&, uint64_t needed, uint64_t free, const std::string& folder,
                                        bool& extractAnyway) {
        extractAnyway = prompts.Message(QStringLiteral("Quiba"),
                                        RoomQuestionText(needed, free, QString::fromStdString(folder)),
                                        MessageIcon::Warning, mbYes | mbNo, mbNo) == mbYes;
    };
}

}  // namespace quiba::app
