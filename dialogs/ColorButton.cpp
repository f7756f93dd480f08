/*
 * Turns a tool button into a colour picker. Its icon is a framed square of the current colour, and
 * its instant drop-down menu holds one panel with a grid of basic colours, a grid of custom slots
 * and an "&Other" button. Clicking a swatch closes the menu and goes through ChooseColor, which
 * shows the colour and tells OnColorChanged; SetColor only shows it. A colour accepted in the full
 * chooser is written into the custom slots in turn, wrapping round, and the custom grid is rebuilt
 * so its swatches show the new colours.
 */
#include "dialogs/ColorButton.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "uibase/Prompts.h"

namespace quiba::app {
namespace {

constexpr int kSwatchSize = 16;
// Both grids place slot i at row i / kColumns and column i % kColumns. For example, basic colour 9
// lands at row 2, column 1, and the 20 basic colours fill five rows.
constexpr int kColumns = 4;

}  // namespace

const std::array<QColor, TColorButton::BasicCount>& TColorButton::BasicColors()
{
    // The sixteen standard colours and four of the desktop's light tones.
    static const std::array<QColor, BasicCount> colors = {
        QColor(0, 0, 0),       QColor(128, 0, 0),     QColor(0, 128, 0),     QColor(128, 128, 0),
        QColor(0, 0, 128),     QColor(128, 0, 128),   QColor(0, 128, 128),   QColor(128, 128, 128),
        QColor(192, 192, 192), QColor(255, 0, 0),     QColor(0, 255, 0),     QColor(255, 255, 0),
        QColor(0, 0, 255),     QColor(255, 0, 255),   QColor(0, 255, 255),   QColor(255, 255, 255),
        QColor(192, 220, 192), QColor(166, 202, 240), QColor(255, 251, 240), QColor(160, 160, 164),
    };
    return colors;
}

TColorButton::TColorButton(const QString& caption, TPrompts& prompts, QWidget* parent)
    : QToolButton(parent), prompts_(prompts), menu_(new QMenu(this))
{
    // The custom slots start white until the full chooser fills them.
    custom_.fill(QColor(Qt::white));
    setText(caption);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    setMenu(menu_);

    auto* panel = new QWidget(menu_);
    auto* layout = new QVBoxLayout(panel);
    auto* basicGrid = new QGridLayout;
    basicGrid->setSpacing(2);
    for (int i = 0; i < BasicCount; ++i)
        basicGrid->addWidget(MakeSwatch(BasicColors()[static_cast<size_t>(i)], panel), i / kColumns, i % kColumns);
    layout->addLayout(basicGrid);
    layout->addWidget(new QLabel(QStringLiteral("Custom"), panel));
    customGrid_ = new QGridLayout;
    customGrid_->setSpacing(2);
    layout->addLayout(customGrid_);
    auto* other = new QPushButton(QStringLiteral("&Other"), panel);
    // The menu is closed first, so the chooser runs with no popup open.
    connect(other, &QPushButton::clicked, this, [this] {
        menu_->close();
        ChooseOther();
    });
    layout->addWidget(other);
    auto* action = new QWidgetAction(menu_);
    action->setDefaultWidget(panel);
    menu_->addAction(action);
    // customGrid_ must already sit in the panel's layout here, because RebuildCustomSlots takes
    // its parent widget from it.
    RebuildCustomSlots();
    UpdateSwatch();
}

QWidget* TColorButton::MakeSwatch(const QColor& color, QWidget* parent)
{
    auto* swatch = new QToolButton(parent);
    QPixmap pixmap(kSwatchSize, kSwatchSize);
    pixmap.fill(color);
    swatch->setIcon(QIcon(pixmap));
    swatch->setAutoRaise(true);
    swatch->setToolTip(color.name());
    // Each swatch captures its colour by value, so a slot with a new colour needs a new swatch;
    // this is why the custom grid is rebuilt rather than updated.
    connect(swatch, &QToolButton::clicked, this, [this, color] {
        menu_->close();
        ChooseColor(color);
    });
    return swatch;
}

void TColorButton::RebuildCustomSlots()
{
    // Deletes every old custom swatch, both the widget and its layout item, before making fresh
    // ones for all CustomCount slots.
    while (QLayoutItem* item = customGrid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* panel = customGrid_->parentWidget();
    for (int i = 0; i < CustomCount; ++i)
        customGrid_->addWidget(MakeSwatch(custom_[static_cast<size_t>(i)], panel), i / kColumns, i % kColumns);
}

void TColorButton::SetColor(const QColor& color)
{
    color_ = color;
    UpdateSwatch();
}

void TColorButton::ChooseColor(const QColor& color)
{
    SetColor(color);
    if (OnColorChanged)
        OnColorChanged(color_);
}

void TColorButton::ChooseOther()
{
    QColorDialog dialog(color_, this);
    dialog.setWindowTitle(text());
    if (prompts_.RunDialog(dialog) != QDialog::Accepted)
        return;
    const QColor chosen = dialog.currentColor();
    custom_[static_cast<size_t>(nextCustom_)] = chosen;
    // The slots fill in a ring: after slot 15, the next chosen colour overwrites slot 0.
    nextCustom_ = (nextCustom_ + 1) % CustomCount;
    RebuildCustomSlots();
    ChooseColor(chosen);
}

void TColorButton::UpdateSwatch()
{
    QPixmap pixmap(kSwatchSize, kSwatchSize);
    pixmap.fill(color_);
    QPainter painter(&pixmap);
    painter.setPen(palette().color(QPalette::WindowText));
    // The outline uses the palette's text colour, so a colour close to the background still shows
    // as a square. The rectangle from 0 to 15 covers the edge pixels of the 16-pixel icon.
    painter.drawRect(0, 0, kSwatchSize - 1, kSwatchSize - 1);
    painter.end();
    setIcon(QIcon(pixmap));
}

}  // namespace quiba::app
