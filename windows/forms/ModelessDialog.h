// A modeless window of the program: the options and servers dialogs and the
// list windows. It fills itself at its first showing (restoring it from
// minimised fills nothing); every way of closing it (its buttons, Escape,
// the close box) runs FormClose once, stores the placement and makes the
// next showing fill it again. Windows made with freeOnClose free
// themselves once closed.
#pragma once

#include <QDialog>
#include <QPointer>

#include <string>
#include <string_view>

class TModelessDialog : public QDialog {
    Q_OBJECT

protected:
    TModelessDialog(QWidget* owner, const QString& caption, std::string_view formName, bool freeOnClose);

    // The stored placement; called once the window is laid out.
    void RestorePlacement();

    virtual void FormShow() = 0;
    virtual void FormClose() {}

    void showEvent(QShowEvent* event) override;
    void done(int code) override;

private:
    std::string formName_;
    bool shown_ = false;
};

// Clears the global pointer of a single-instance window when it points at
// this one: on closing, and on destruction (a window destroyed with its
// owner is never closed).
template <typename Window>
void ForgetWindow(QPointer<Window>& global, const Window* window)
{
    if (global == window)
        global = nullptr;
}
