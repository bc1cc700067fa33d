#pragma once

#include <array>
#include <functional>

#include <QObject>
#include <QPoint>

#include "actions/DisplayActions.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace quarvel {

// The display window's menus, made from kDisplayActions: each row with a
// menu is one entry, which shows the row's first key and, chosen, runs the
// row's command. A menu bar, hidden until F10 opens it and hidden again
// when its menus close, so that the picture keeps the whole client area;
// and the same entries as a context menu (the Menu key, Shift+F10).
class DisplayMenus : public QObject {
    Q_OBJECT

  public:
    // `run` is called with the chosen entry's command.
    DisplayMenus(QWidget& window, std::function<void(Action)> run);

    QMenuBar& Bar() const { return *bar_; }
    QMenu& Context() const { return *context_; }
    // The entry of a command, or null for a command without one.
    QAction* EntryOf(Action id) const;

    // Shows the bar over the top of the window with its first menu open.
    void OpenBar();
    // Opens the context menu at a point of the screen.
    void OpenContext(QPoint global);

  private:
    void HideBarUnlessOpen();

    QWidget& window_;
    QMenuBar* bar_;
    QMenu* context_;
    std::array<QAction*, kDisplayActions.size()> entries_{};
};

}  // namespace quarvel
