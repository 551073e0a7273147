/*
 * Runs a modal search over one message view. OkClick turns the typed text into a BufferSearch,
 * collects the matching rows and opens them in a results window. The dialog hangs on the view and
 * its message boxes on the dialog, so either may be destroyed while its own event loop runs;
 * guarded pointers are therefore checked after exec returns.
 */
#include "windows/conversation/BufferSearchWin.h"

#include "windows/conversation/BufferSearch.h"
#include "windows/forms/DialogButtons.h"
#include "windows/forms/FormStorage.h"
#include "windows/frame/MainWin.h"
#include "windows/conversation/SearchResultsWin.h"
#include "windows/ToolWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>
#include <vector>

namespace {

// The window under the box may close while it shows, taking the box along.
void ShowMessage(QWidget* parent, const QString& text)
{
    const QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Information, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box->exec();
    // If the parent took the box along during exec, the pointer is null by now and the delete does
    // nothing.
    delete box.data();
}

// Rows are tested from first to last, so the results keep the view's order.
std::vector<FoundRow> FindRows(const TIRCList& view, const BufferSearch& search)
{
    std::vector<FoundRow> found;
    for (int i = 0; i < view.RowCount(); ++i) {
        const IRCListRow& row = *view.GetRow(i);
        if (search.Matches(row.Text()))
            found.push_back({row.Nick(), row.Text(), row.Kind()});
    }
    return found;
}

}  // namespace

TBufferSearchWin::TBufferSearchWin(TMainWin& frame, TIRCList& view) : QDialog(&view), frame_(frame), view_(view)
{
    setWindowTitle(QStringLiteral("Buffer search"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Find"), this);
    textToFind_ = new QLineEdit(this);
    textToFind_->setMinimumWidth(260);
    label->setBuddy(textToFind_);
    layout->addWidget(label);
    layout->addWidget(textToFind_);
    regExp_ = new QCheckBox(QStringLiteral("Use &regular expressions"), this);
    layout->addWidget(regExp_);

    const DialogButtons buttons = AddOkCancel(*this, *layout);
    ok_ = buttons.ok;
    cancel_ = buttons.cancel;
    connect(ok_, &QPushButton::clicked, this, &TBufferSearchWin::OkClick);

    textToFind_->setFocus();
    // Restored once the widgets are in place; done saves under the same name.
    RestoreFormPlacement(*this, kFormName);
}

void TBufferSearchWin::OkClick()
{
    const QString text = textToFind_->text();
    const std::string bytes = text.toUtf8().toStdString();
    // ForText always gives a search, so an empty value below can only come from a pattern that
    // could not be set up.
    const std::optional<BufferSearch> search =
        regExp_->isChecked() ? BufferSearch::ForPattern(bytes) : std::optional(BufferSearch::ForText(bytes));
    if (!search) {
        // The dialog stays open with its text.
        ShowMessage(this, QStringLiteral("Unparsable regular expression!"));
        return;
    }
    const std::vector<FoundRow> found = FindRows(view_, *search);
    if (found.empty()) {
        // The view's window may close while the message shows and destroy this dialog, and accept
        // must not run on a destroyed object.
        const QPointer<TBufferSearchWin> self(this);
        ShowMessage(this, QStringLiteral("No results"));
        if (self)
            accept();
        return;
    }
    // The frame is the parent, so the results stay open after this dialog, and even the searched
    // view, is gone.
    auto* results = new TSearchResultsWin(&frame_, found, clock_ ? clock_() : QDateTime::currentDateTime());
    results->setWindowTitle(QStringLiteral("Search results for \"") + text + QStringLiteral("\""));
    results->show();
    accept();
}

void TBufferSearchWin::done(int code)
{
    // QDialog's accept and reject both end in done, so the placement is saved whether or not the
    // search went ahead.
    SaveFormPlacement(*this, kFormName);
    QDialog::done(code);
}

void RegisterBufferSearch()
{
    RegisteredWindows().bufferSearch = [](TMainWin& frame, TIRCList& view) {
        // The dialog is a child of the view and may be freed during exec; the guarded pointer
        // keeps it from being deleted twice.
        const QPointer<TBufferSearchWin> dialog = new TBufferSearchWin(frame, view);
        dialog->exec();
        delete dialog.data();
    };
}
