#include "windows/DisplayMenus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWidget>

#include "windows/ActionKeys.h"

namespace quarvel {

namespace {

QString TextOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

DisplayMenus::DisplayMenus(QWidget& window, std::function<void(Action)> run)
    : QObject(&window), window_(window), bar_(new QMenuBar(&window)), context_(new QMenu(&window)) {
    bar_->setObjectName(QStringLiteral("menuBar"));
    context_->setObjectName(QStringLiteral("contextMenu"));
    // Inside the window, never the desktop's global menu, and only while open.
    bar_->setNativeMenuBar(false);
    bar_->setVisible(false);
    for (const MenuTitle& title : kMenuTitles) {
        QMenu* menu = bar_->addMenu(TextOf(title.title));
        connect(menu, &QMenu::aboutToHide, this, [this] {
            // Moving to the next menu hides this one first: look once that
            // has happened.
            QTimer::singleShot(0, this, &DisplayMenus::HideBarUnlessOpen);
        });
        if (!context_->isEmpty()) {
            context_->addSeparator();
        }
        for (const ActionRow& row : kDisplayActions) {
            if (row.menu != title.menu) {
                continue;
            }
            // The key beside the text, as a menu shows a shortcut; not a
            // shortcut of its own: keys reach the window's key map, which
            // holds them during a plot as it holds all input.
            auto* entry = new QAction(TextOf(row.menuText) + QLatin1Char('\t') +
                                          KeyOf(row.keys[0]).toString(QKeySequence::NativeText),
                                      this);
            entry->setObjectName(TextOf(row.name));
            connect(entry, &QAction::triggered, this, [run, id = row.id] { run(id); });
            menu->addAction(entry);
            context_->addAction(entry);
            entries_[static_cast<std::size_t>(row.id)] = entry;
        }
    }
}

QAction* DisplayMenus::EntryOf(Action id) const {
    return entries_[static_cast<std::size_t>(id)];
}

void DisplayMenus::OpenBar() {
    bar_->setGeometry(0, 0, window_.width(), bar_->sizeHint().height());
    bar_->show();
    bar_->raise();
    bar_->setActiveAction(bar_->actions().constFirst());
}

void DisplayMenus::OpenContext(QPoint global) {
    context_->popup(global);
}

void DisplayMenus::HideBarUnlessOpen() {
    for (const QAction* title : bar_->actions()) {
        if (title->menu() != nullptr && title->menu()->isVisible()) {
            return;
        }
    }
    bar_->hide();
}

}  // namespace quarvel
