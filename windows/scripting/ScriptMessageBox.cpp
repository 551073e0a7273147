/*
 * Turns a script's dialog description into a QMessageBox, runs it modally and translates the
 * chosen button back into the script's result number. Each button carries its result as a dynamic
 * property, set when the box is made and read after it has run, so no second mapping from Qt
 * buttons is needed. While the box is open a timer polls for program exit and ends the wait.
 */
#include "windows/scripting/ScriptMessageBox.h"

#include "platform/DisplayText.h"
#include "scripting/VelkoScript.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <array>
#include <chrono>
#include <utility>

namespace {

using namespace ScriptDialogValue;

// How often an open box looks whether the program is closing.
constexpr std::chrono::milliseconds kExitLookInterval{50};

// Ties a script's button bit to the Qt button shown for it and to the result that button gives.
struct ButtonOfBit {
    std::uint32_t bit;
    QMessageBox::StandardButton button;
    int result;
};

// In the order the buttons are added.
constexpr std::array<ButtonOfBit, 7> kStandardButtons = {{
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
}};

// The link between MakeScriptMessageBox, which sets the property, and ScriptDialogResult, which
// reads it.
constexpr char kResultProperty[] = "scriptResult";

QMessageBox::Icon IconOf(std::optional<std::uint8_t> type)
{
    if (!type)
        return QMessageBox::NoIcon;
    switch (*type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

ScriptMessageBoxRunner& Runner()
{
    static ScriptMessageBoxRunner runner;
    return runner;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeScriptMessageBox(const ScriptDialog& dialog, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(IconOf(dialog.type));
    box->setText(DecodeForDisplay(dialog.text));
    // Without this Qt guesses the format, and script text that looks like markup would be rendered
    // instead of shown as written.
    box->setTextFormat(Qt::PlainText);
    for (const ButtonOfBit& standard : kStandardButtons)
        if (dialog.buttons & standard.bit)
            box->addButton(standard.button)->setProperty(kResultProperty, standard.result);
    if (dialog.buttons & mbAll)
        box->addButton(QStringLiteral("All"), QMessageBox::AcceptRole)->setProperty(kResultProperty, mrAll);
    if (dialog.buttons & mbHelp) {
        // The dialog has no help: the button stays without effect.
        QPushButton* help = box->addButton(QMessageBox::Help);
        // Cuts the box's own connection to the button as well, so a click on Help neither closes
        // the box nor counts as the answer.
        QObject::disconnect(help, &QAbstractButton::clicked, nullptr, nullptr);
    }
    return box;
}

int ScriptDialogResult(const QMessageBox& box)
{
    const QAbstractButton* chosen = box.clickedButton();
    const QVariant result = chosen ? chosen->property(kResultProperty) : QVariant();
    // A button without the property also ends here, such as the OK that Qt adds by itself when no
    // button was asked for.
    return result.isValid() ? result.toInt() : mrOk;
}

void SetScriptMessageBoxRunner(ScriptMessageBoxRunner runner)
{
    Runner() = std::move(runner);
}

int RunScriptDialog(const ScriptDialog& dialog, QWidget* parent)
{
    // Its parent could go during the nested loop, taking the box with it.
    const QPointer<QMessageBox> box = MakeScriptMessageBox(dialog, parent).release();
    // A closing program does not wait for the user: the box closes itself.
    bool closedForTheExit = false;
    QTimer closing;
    closing.setInterval(kExitLookInterval);
    // The box is the context object, so the connection ends with it and the handler never runs for
    // a deleted box.
    QObject::connect(&closing, &QTimer::timeout, box, [&box, &closedForTheExit] {
        if (ProgramClosing()) {
            closedForTheExit = true;
            box->done(QDialog::Rejected);
        }
    });
    closing.start();
    if (Runner())
        Runner()(*box);
    else
        box->exec();
    closing.stop();
    // The flag is needed because a box ended by done() still exists and would otherwise be read as
    // closed by the user, giving mrOk.
    if (!box || closedForTheExit)
        return mrNone;
    const int result = ScriptDialogResult(*box);
    delete box.data();
    return result;
}
