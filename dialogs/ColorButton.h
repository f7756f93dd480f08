#pragma once
// TColorButton: a button showing a colour, with a drop-down of 20 basic colours, 16
// custom colours and "&Other" for the full colour chooser.

#include <QColor>
#include <QToolButton>
#include <array>
#include <functional>

class QGridLayout;
class QMenu;

namespace quiba::app {

class TPrompts;

class TColorButton : public QToolButton {
public:
    static constexpr int BasicCount = 20;
    static constexpr int CustomCount = 16;
    static const std::array<QColor, BasicCount>& BasicColors();

    TColorButton(const QString& caption, TPrompts& prompts, QWidget* parent = nullptr);

    QColor Color() const { return color_; }
    // Shows a colour without telling OnColorChanged.
    void SetColor(const QColor& color);
    // Picks a colour as the user does: shows it and tells OnColorChanged.
    void ChooseColor(const QColor& color);
    // The full colour chooser, through the prompts; a chosen colour also fills the next
    // custom slot.
    void ChooseOther();
    const std::array<QColor, CustomCount>& CustomColors() const { return custom_; }

    std::function<void(const QColor&)> OnColorChanged;

private:
    void UpdateSwatch();
    QWidget* MakeSwatch(const QColor& color, QWidget* parent);
    void RebuildCustomSlots();

    TPrompts& prompts_;
    QColor color_ = Qt::black;
    std::array<QColor, CustomCount> custom_;
    int nextCustom_ = 0;
    QMenu* menu_;
    QGridLayout* customGrid_ = nullptr;
};

}  // namespace quiba::app
