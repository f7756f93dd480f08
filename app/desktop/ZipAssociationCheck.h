#pragma once
// The start-up question that offers to make Quiba the program for zip files.

class QWidget;

namespace quiba::app {

class TOptionsManager;
class TPrompts;
class TZipAssociation;

// The check made when the main window is first shown: when Quiba is not the program
// for zip files and the user has not turned the question off, the dialog asks; "&Yes"
// writes the association (a program that is missing, or a failure to write, is told
// in a message box).
void CheckZipAssociation(TOptionsManager& options, TPrompts& prompts, const TZipAssociation& association,
                         QWidget* parent);

}  // namespace quiba::app
