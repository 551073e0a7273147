/*
 * Handles window switching by keyboard before the focused widget sees the key. eventFilter passes
 * on the first delivery of a key event to HandleFrameKey, which cycles the windows or turns to the
 * Alt handlers. Those number the window buttons while Alt is held, with MAINWIN_ALT_NUMBERS
 * telling that the numbers are up, and remove them afterwards.
 */
#include "windows/frame/MainWin.h"

#include "windows/frame/WindowBar.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

constexpr int kAltNumbered = 10;

// The digit a key gives, or -1.
int DigitOf(int key)
{
    return key >= Qt::Key_0 && key <= Qt::Key_9 ? key - Qt::Key_0 : -1;
}

bool IsCycleKey(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers mods = key.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (!(mods & Qt::ControlModifier) || (mods & Qt::AltModifier))
        return false;
    // Shift+Tab normally arrives as Key_Backtab, so both codes are tested.
    return key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab || key.key() == Qt::Key_F6;
}

}  // namespace

bool TMainWin::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QMainWindow::eventFilter(watched, event);
    // Only the first delivery of a key event (to the focus widget, or to
    // the window without one) of a widget inside the frame.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    if (widget != first)
        return false;
    return HandleFrameKey(static_cast<QKeyEvent*>(event));
}

bool TMainWin::HandleFrameKey(QKeyEvent* key)
{
    if (key->type() == QEvent::KeyPress && IsCycleKey(*key)) {
        CycleWindows(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
        return true;
    }
    int code = key->key();
    if (key->type() == QEvent::KeyPress) {
        if (code == Qt::Key_Alt || (key->modifiers() & Qt::AltModifier))
            HandleAltKey(true, code, key->modifiers());
    } else if (code == Qt::Key_Alt || !(key->modifiers() & Qt::AltModifier)) {
        HandleAltKey(false, code, key->modifiers());
    }
    // The Alt handlers set the code to 0 for a key they used up; returning true then keeps it from
    // the widget.
    return code == 0;
}

void TMainWin::HandleAltKey(bool keyDown, int& key, Qt::KeyboardModifiers modifiers)
{
    if (keyDown)
        AltKeyDown(key, modifiers);
    else
        AltKeyUp(key);
}

void TMainWin::AltKeyDown(int& key, Qt::KeyboardModifiers modifiers)
{
    // A digit from the keypad counts as no digit and passes through.
    const int digit = (modifiers & Qt::KeypadModifier) ? -1 : DigitOf(key);
    const std::vector<MySpeedButton*> buttons = taskBar_->Buttons();
    if (!state_.IsSet(MAINWIN_ALT_NUMBERS)) {
        // The first ten buttons get 1 to 9 and then 0: i = 0 gives 1, i = 9 gives 10 % 10 = 0. The
        // state bit keeps key repeats from numbering them again.
        for (std::size_t i = 0; i < buttons.size() && i < kAltNumbered; ++i)
            buttons[i]->SetAltNum(static_cast<int>((i + 1) % kAltNumbered));
        state_.Set(MAINWIN_ALT_NUMBERS);
    }
    if (digit < 0)
        return;
    for (MySpeedButton* button : buttons)
        if (button->GetAltNum() == digit)
            WindowButtonClick(button);
    // A digit is swallowed even when no button carries it.
    key = 0;
}

void TMainWin::AltKeyUp(int& key)
{
    if (DigitOf(key) >= 0)
        key = 0;
    // -1 stands for no number.
    for (MySpeedButton* button : taskBar_->Buttons())
        if (button->GetAltNum() >= 0)
            button->SetAltNum(-1);
    state_.Clear(MAINWIN_ALT_NUMBERS);
}
