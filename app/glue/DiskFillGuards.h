#pragma once
// The window's answers to archives that would fill the disk: an archive whose entries
// overlap is refused with the offer to list it read-only, an archive that expands more
// than 1000 to 1 is pointed out in the log, and an extraction that does not fit on its
// destination's volume is asked about before anything is written.

#include <QString>

namespace quiba {
class TVOZEvOvo;
}

namespace quiba::app {

class TLogDisplay;
class TPrompts;

// Expansion (uncompressed to packed) beyond which the log warns. A warning only: zeros
// and logs legitimately compress this well.
inline constexpr unsigned kWarnedExpansion = 1000;

// After the engine refused to read archive because its entries overlap: logs the
// engine's message and asks whether to open the archive read-only for listing. Yes
// reads it again with ListOverlapping on (its overlapping entries are then refused by
// extraction and tests, and the writer changes nothing). Returns true when the
// directory is now in memory.
bool OfferListingOnly(TPrompts& prompts, TLogDisplay& log, quiba::TVOZEvOvo& engine, const QString& archive);

// Logs a warning line when the entries in memory together expand more than
// kWarnedExpansion to 1 (nothing while the log is disabled, as during a reload, so an
// archive is pointed out once when it is opened).
void WarnOfLargeExpansion(TLogDisplay& log, const quiba::TVOZEvOvo& engine);

// Answers the engine's OnNotEnoughRoom with the question "Extracting needs %s but only
// %s is free on %s. Extract anyway?".
void ConnectRoomQuestion(TPrompts& prompts, quiba::TVOZEvOvo& engine);

// The question's text, sizes as FormatSize gives them.
QString RoomQuestionText(uint64_t needed, uint64_t free, const QString& folder);

}  // namespace quiba::app
