/*
 * Builds the submenu from platform::NameEncodings(): one checkable item per entry in an exclusive
 * group, each item's data holding the encoding as an int. An item sets the engine's encoding and
 * calls reread only when the encoding differs from the current one. ShowCurrent sets the checks
 * again on every opening of the menu, so a change made elsewhere shows.
 */
#include "app/window/NameEncodingMenu.h"

#include <QActionGroup>

#include "platform/NameEncoding.h"
#include "read/VOZEvOvo.h"

namespace quiba::app {

TNameEncodingMenu::TNameEncodingMenu(quiba::TVOZEvOvo& engine, std::function<void()> reread, QWidget* parent)
    : QMenu(QStringLiteral("Name Encoding"), parent), engine_(engine)
{
    setObjectName(QStringLiteral("NameEncodingMenu"));
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (const platform::TNameEncodingInfo& info : platform::NameEncodings()) {
        QAction* action = addAction(QString::fromLatin1(info.Label));
        action->setCheckable(true);
        action->setData(static_cast<int>(info.Encoding));
        group->addAction(action);
        const platform::TNameEncoding encoding = info.Encoding;
        connect(action, &QAction::triggered, this, [this, encoding, reread] {
            // Choosing the code page already in use does nothing, so the archive is not read again
            // without a change.
            if (engine_.NameEncoding() == encoding)
                return;
            engine_.SetNameEncoding(encoding);
            reread();
        });
    }
    connect(this, &QMenu::aboutToShow, this, &TNameEncodingMenu::ShowCurrent);
    ShowCurrent();
}

void TNameEncodingMenu::ShowCurrent()
{
    for (QAction* action : actions())
        action->setChecked(action->data().toInt() == static_cast<int>(engine_.NameEncoding()));
}

}  // namespace quiba::app
