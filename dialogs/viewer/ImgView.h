#pragma once
// TImgView "Quiba ImageViewer": the modal window that shows an extracted image entry,
// zooms it, edits it lightly (with an undo stack) and saves it back into the archive or
// to another file. Formats are read and written by the coders the start-up check of
// TImageFormats chose when the window was created.

#include <QDialog>
#include <QImage>
#include <functional>
#include <vector>

#include "dialogs/viewer/ImageFormats.h"
#include "dialogs/viewer/MagickBridge.h"

class QAction;
class QLabel;
class QMenuBar;

namespace quiba::app {

class TImageCanvas;
class TPrompts;

class TImgView : public QDialog {
    Q_OBJECT
public:
    explicit TImgView(TPrompts& prompts, QWidget* parent = nullptr);
    // Deletes the temporary copy.
    ~TImgView() override;

    // The entry's name as the archive list shows it; the title shows it once the
    // window is shown.
    void SetDisplayName(const QString& name);
    QString DisplayName() const { return displayName_; }
    // Loads the extracted copy and remembers its path. False when it could not be
    // shown; the window then shows why in words.
    bool LoadFile(const QString& path);
    QString TempPath() const { return tempPath_; }

    // Puts the file at path back into the archive (ZipFiles) and reloads the archive
    // list; errors are reported by whoever sets it.
    std::function<void(const QString& path)> SaveBack;

    const TImageFormats& Formats() const { return formats_; }
    TImageCanvas& Canvas() { return *canvas_; }
    QMenuBar& Menus() { return *menus_; }
    const QImage& Picture() const;
    // Edits that Undo can take back.
    int UndoDepth() const { return static_cast<int>(undo_.size()); }
    bool Edited() const { return !undo_.empty(); }

    // The commands of the menus.
    void SaveToZip();
    void SaveAs();
    void Undo();
    void CopyToClipboard();
    void Negative();
    void ConvertToGrayScale();
    // Runs the effects dialog with a page set; an accepted effect is applied.
    void ShowEffects(int pageSet, const QString& title);
    void ToggleFitToWindow();

    struct TActions {
        QAction* saveToZip;
        QAction* saveAs;
        QAction* close;
        QAction* undo;
        QAction* copy;
        QAction* retouch;
        QAction* effects;
        QAction* negative;
        QAction* grayScale;
        QAction* rotate;
        QList<QAction*> zoomIn;   // 200% ... 800%
        QList<QAction*> zoomOut;  // 75% ... 10%
        QAction* actualView;
        QAction* fitToWindow;
    } Actions{};

protected:
    void showEvent(QShowEvent* event) override;
    // Closing in any way asks the close question while an edit can be undone.
    void reject() override;

private:
    void CreateMenus();
    void Apply(const QImage& edited);
    void UpdateActions();
    void UpdateStatus();

    TPrompts& prompts_;
    TImageFormats formats_;
    QString displayName_;
    QString tempPath_;
    magick::TImageMetadata metadata_;
    TImageCanvas* canvas_;
    QMenuBar* menus_;
    QLabel* status_;

    // Every picture an edit replaced, with the number of the picture's version; the
    // version decides whether Save To ZIP has anything new to write.
    struct TVersion {
        QImage picture;
        int number;
    };
    std::vector<TVersion> undo_;
    int version_ = 0;
    int nextVersion_ = 1;
    int savedVersion_ = 0;
};

}  // namespace quiba::app
