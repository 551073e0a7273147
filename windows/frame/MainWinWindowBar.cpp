/*
 * Keeps one button per child window in the window bar, in the order the user's sort setting asks
 * for. A new button is placed by binary search through SortedPlace, while SortWindowButtons
 * reorders the whole bar; both compare the keys that KeyOf builds from caption, kind and server
 * host. Clicking a button and cycling through windows both end in WindowButtonClick, which
 * activates the child.
 */
#include "windows/frame/MainWin.h"

#include "windows/frame/ChildFrames.h"
#include "session/IRCSession.h"
#include "settings/Prefs.h"
#include "windows/conversation/ServerWin.h"
#include "windows/frame/WindowBar.h"
#include "windows/frame/WindowBarSort.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace {

// The host stays empty for a window without a session.
WindowBarKey KeyOf(const MySpeedButton& button)
{
    WindowBarKey key{button.Caption(), button.Kind(), std::nullopt};
    if (const TIRCSession* session = TMainWin::SessionOfWindow(button.Window()))
        key.host = session->ServerHost;
    return key;
}

}  // namespace

MySpeedButton* TMainWin::AddWindowButton(std::string_view caption, TFrameChild* form, WindowBarKind kind, QMenu* popup)
{
    std::function<QMenu*()> source;
    // The guarded pointer turns null when the menu is deleted, and the button then opens no menu.
    if (popup)
        source = [menu = QPointer<QMenu>(popup)] { return menu.data(); };
    return AddWindowButtonWithMenuSource(caption, form, kind, std::move(source));
}

// The popup function is asked at each right click, so it may give a different menu each time, or
// null for none. The form must not be null while the first-child flag is set, as it is
// dereferenced there.
MySpeedButton* TMainWin::AddWindowButtonWithMenuSource(std::string_view caption, TFrameChild* form,
                                                       WindowBarKind kind, std::function<QMenu*()> popup)
{
    auto* button = new MySpeedButton(taskBar_, form, kind);
    button->SetCaption(caption);
    if (popup) {
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, button, [button, popup](const QPoint& at) {
            if (QMenu* menu = popup())
                menu->popup(button->mapToGlobal(at));
        });
    }
    connect(button, &QToolButton::clicked, this, [this, button] { WindowButtonClick(button); });

    // The caption has to be set by now, since it is part of the sort key.
    taskBar_->Insert(button, SortedPlace(*button));

    // Only the first child after the flag is set gets its size from the preference; later ones are
    // left as they are.
    if (state_.IsSet(MAINWIN_FIRST_CHILD)) {
        state_.Clear(MAINWIN_FIRST_CHILD);
        if (QMdiSubWindow* sub = SubWindowOf(*form)) {
            if (Preferences.GetMaximizedChildren())
                sub->showMaximized();
            else
                sub->showNormal();
        }
    }
    return button;
}

void TMainWin::RemoveWindowButton(MySpeedButton* button)
{
    taskBar_->Remove(button);
}

void TMainWin::SelectWindowButton(MySpeedButton* button)
{
    // Checked before the button is touched here, so one that has left the bar is ignored.
    if (!taskBar_->Contains(button))
        return;
    button->SetCaptionColor(kCaptionBlack);
    button->setChecked(true);
}

void TMainWin::WindowButtonClick(MySpeedButton* button)
{
    TFrameChild* window = button->Window();
    if (!window)
        return;
    ActivateChild(*window);
    window->setFocus();
}

void TMainWin::SortWindowButtons()
{
    const std::vector<MySpeedButton*> buttons = taskBar_->Buttons();
    std::vector<WindowBarKey> keys;
    keys.reserve(buttons.size());
    for (const MySpeedButton* button : buttons)
        keys.push_back(KeyOf(*button));
    std::vector<MySpeedButton*> sorted;
    // WindowBarOrder gives indices into keys, which run parallel to buttons: an order of 2, 0, 1
    // puts the third button first.
    for (std::size_t i : WindowBarOrder(keys, Preferences.GetTabBarSort()))
        sorted.push_back(buttons[i]);
    taskBar_->SetOrder(sorted);
}

// The binary search relies on the bar already being in the current sort order, so a changed
// setting needs SortWindowButtons before the next insertion. With keys a, b, b, c a new b gets
// place 3.
std::size_t TMainWin::SortedPlace(const MySpeedButton& button) const
{
    const std::vector<MySpeedButton*>& buttons = taskBar_->Buttons();
    const WindowBarCompare compare = WindowBarCompareFor(Preferences.GetTabBarSort());
    // No comparison means an unsorted bar, where new buttons go to the end.
    if (!compare)
        return buttons.size();
    const WindowBarKey key = KeyOf(button);
    // After its equals, as a stable sort of all of them places it.
    const auto place = std::upper_bound(buttons.begin(), buttons.end(), key, [&](const WindowBarKey& k, const MySpeedButton* b) {
        return compare(k, KeyOf(*b)) < 0;
    });
    return static_cast<std::size_t>(place - buttons.begin());
}

void TMainWin::CycleWindows(bool previous)
{
    const std::vector<MySpeedButton*> buttons = taskBar_->Buttons();
    if (buttons.empty())
        return;
    const int count = static_cast<int>(buttons.size());
    int current = -1;
    for (int i = 0; i < count && current < 0; ++i)
        if (buttons[static_cast<std::size_t>(i)]->isChecked())
            current = i;
    // With three buttons, next from 2 wraps to 0, and previous from 0 gives -1, which becomes 2
    // below. When none is checked, current is -1: next picks the first button and previous the
    // last.
    int next = previous ? current - 1 : (current + 1) % count;
    if (next < 0)
        next = count - 1;
    MySpeedButton* target = buttons[static_cast<std::size_t>(next)];
    target->setChecked(true);
    // Called directly, because setChecked does not emit clicked.
    WindowButtonClick(target);
}
