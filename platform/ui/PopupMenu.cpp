/*
 * Wraps a QMenu whose items are known by integer ids. Each id is stored as the action's data, and
 * the functions that take an id search the menu and its submenus for it. Track shows the menu and
 * returns the chosen id, with 0 meaning that nothing was chosen, so real items need ids other than
 * 0. ChooseInOpenMenu acts on a menu that is already open, as a user at the keyboard would.
 */
#include "platform/ui/PopupMenu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include "platform/ui/NativeWindowImpl.h"

namespace qv::platform {

struct PopupMenu::Impl {
    QMenu menu;
    // Owns the submenus, because QMenu::addMenu does not take ownership of the menu it is given.
    std::vector<std::unique_ptr<PopupMenu>> submenus;
};

namespace {

QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

// Searches depth first in menu order, so with duplicate ids the first one wins. An entry that
// opens a submenu is searched through but never matched itself.
QAction* FindAction(const QMenu& menu, int32_t id) {
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = FindAction(*sub, id))
                return found;
        } else if (!action->isSeparator() && action->data().toInt() == id) {
            return action;
        }
    }
    return nullptr;
}

}  // namespace

PopupMenu::PopupMenu() : impl_(std::make_unique<Impl>()) {}

PopupMenu::~PopupMenu() = default;

void PopupMenu::AppendItem(std::u16string_view text, int32_t id) {
    QAction* action = impl_->menu.addAction(ToQString(text));
    action->setData(id);
}

void PopupMenu::AppendSeparator() {
    impl_->menu.addSeparator();
}

void PopupMenu::AppendSubmenu(std::u16string_view text, std::unique_ptr<PopupMenu> submenu) {
    if (!submenu)
        return;
    QMenu& sub = submenu->impl_->menu;
    sub.setTitle(ToQString(text));
    impl_->menu.addMenu(&sub);
    // Moving the pointer leaves the PopupMenu and its QMenu where they are, so the address given
    // to addMenu stays valid.
    impl_->submenus.push_back(std::move(submenu));
}

int PopupMenu::ItemCount() const {
    // Separators and submenu entries count too, matching the positions ItemId takes; the items
    // inside submenus do not.
    return static_cast<int>(impl_->menu.actions().size());
}

int32_t PopupMenu::ItemId(int position) const {
    const QList<QAction*> actions = impl_->menu.actions();
    if (position < 0 || position >= actions.size())
        return 0;
    const QAction* action = actions[position];
    return action->isSeparator() || action->menu() != nullptr ? 0 : action->data().toInt();
}

bool PopupMenu::CheckItem(int32_t id, bool checked) {
    QAction* action = FindAction(impl_->menu, id);
    if (action == nullptr)
        return false;
    // The item stays checkable even when unmarked, which is how Track knows to undo Qt's toggle.
    action->setCheckable(true);
    action->setChecked(checked);
    return true;
}

bool PopupMenu::EnableItem(int32_t id, bool enabled) {
    QAction* action = FindAction(impl_->menu, id);
    if (action != nullptr)
        action->setEnabled(enabled);
    return action != nullptr;
}

bool PopupMenu::SetItemText(int32_t id, std::u16string_view text) {
    QAction* action = FindAction(impl_->menu, id);
    if (action != nullptr)
        action->setText(ToQString(text));
    return action != nullptr;
}

std::u16string PopupMenu::ItemText(int32_t id) const {
    const QAction* action = FindAction(impl_->menu, id);
    if (action == nullptr)
        return {};
    const QString text = action->text();
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<size_t>(text.size()));
}

bool PopupMenu::IsItemChecked(int32_t id) const {
    const QAction* action = FindAction(impl_->menu, id);
    return action != nullptr && action->isChecked();
}

bool PopupMenu::IsItemEnabled(int32_t id) const {
    const QAction* action = FindAction(impl_->menu, id);
    return action != nullptr && action->isEnabled();
}

int32_t PopupMenu::Track(NativeWindow*, WindowPoint screen) {
    // Runs its own event loop and returns when an item is chosen or the menu is closed, so other
    // events are handled meanwhile.
    QAction* chosen = impl_->menu.exec(QPoint(screen.x, screen.y));
    if (chosen == nullptr)
        return 0;
    // Choosing a checkable item toggles its mark in Qt; here marks change only when asked.
    if (chosen->isCheckable())
        chosen->setChecked(!chosen->isChecked());
    return chosen->data().toInt();
}

bool ChooseInOpenMenu(int32_t id) {
    // With submenus open this is the topmost popup, so the search starts from there and not from
    // the root menu.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr)
        return false;
    // Closing without a choice makes a waiting Track return 0.
    if (id == 0) {
        menu->close();
        return true;
    }
    QAction* action = FindAction(*menu, id);
    // A disabled item is refused, as it could not be picked by hand either.
    if (action == nullptr || !action->isEnabled())
        return false;
    // Picked as the keyboard picks it: made active, then Enter.
    menu->setActiveAction(action);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers before it returns, so the event can live on the stack.
    QCoreApplication::sendEvent(menu, &enter);
    return true;
}

}  // namespace qv::platform
