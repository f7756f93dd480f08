#pragma once
// The "Name Encoding" submenu: one item per code page the engine can read names in
// that carry no UTF-8 mark, the current one checked. Choosing another reads the open
// archive's names again in it; the archive itself is never changed.

#include <QMenu>
#include <functional>

namespace quiba {
class TVOZEvOvo;
}

namespace quiba::app {

class TNameEncodingMenu : public QMenu {
public:
    // reread is called after the engine got a new code page (the window reloads the
    // open archive with it).
    TNameEncodingMenu(quiba::TVOZEvOvo& engine, std::function<void()> reread, QWidget* parent);

private:
    void ShowCurrent();

    quiba::TVOZEvOvo& engine_;
};

}  // namespace quiba::app
