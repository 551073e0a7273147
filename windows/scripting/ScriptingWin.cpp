/*
 * Builds the console window and connects it to the script engine. Code travels one way, from the
 * memo or a dump button through RunCode to the script host, and output comes back separately as
 * rows added by AddOutputLine. The constructor makes the widgets, but the pane sizes and the
 * window bar button wait for the first show, when FormShow runs once. Closing takes the button off
 * the bar again.
 */
#include "windows/scripting/ScriptingWin.h"

#include "irc/IrcEvent.h"
#include "scripting/VelkoScript.h"
#include "settings/Prefs.h"
#include "windows/view/IRCList.h"
#include "windows/frame/MainWin.h"
#include "windows/MySpeedButton.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace {

// The function name is pasted into PHP code by DumpCode, so it has to be callable without
// arguments.
struct DumpButton {
    const char* caption;
    const char* hint;
    std::string_view function;
};

constexpr DumpButton kDumpButtons[] = {
    {"Constants", "Displays the defined constants", "get_defined_constants"},
    {"Variables", "Displays the defined variables", "get_defined_vars"},
    {"Functions", "Displays the defined functions", "get_defined_functions"},
    {"Classes", "Displays the declared classes", "get_declared_classes"},
    {"Interfaces", "Displays the declared interfaces", "get_declared_interfaces"},
};

// Does nothing while no script host exists, so the buttons need no check of their own.
void RunCode(std::string_view code)
{
    if (VelkoScript* bridge = ScriptHost())
        bridge->RunScriptCode(code);
}

}  // namespace

// Builds three statements in one string. For get_declared_classes they print a line of 49 dashes,
// then print_r( get_declared_classes() ), then "Done." on its own line. The line breaks are real
// characters inside the quoted PHP strings, not escapes.
std::string DumpCode(std::string_view function)
{
    return "print( \"\n" + std::string(49, '-') + "\n\" );print_r( " + std::string(function)
        + "() );print( \"\nDone.\n\" );";
}

TScriptingWin::TScriptingWin(TMainWin& frame) : frame_(frame)
{
    setWindowTitle(QString::fromUtf8(kCaption.data(), static_cast<int>(kCaption.size())));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildToolBar();
    layout->addWidget(toolBar_);

    splitter_ = new QSplitter(Qt::Vertical, this);
    view_ = new TIRCList(splitter_, nullptr, &Preferences.GetColors());
    view_->ShowTimestamp(false);
    view_->ShowNick(true);
    view_->SetAdaptToNick(true);
    splitter_->addWidget(view_);

    panelBottom_ = new QWidget(splitter_);
    auto* bottom = new QHBoxLayout(panelBottom_);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    code_ = new QPlainTextEdit(panelBottom_);
    bottom->addWidget(code_, 1);
    panelExecute_ = new QWidget(panelBottom_);
    panelExecute_->setFixedWidth(90);
    // A fixed-width panel holds the Execute button without a layout, so its resize events are
    // watched here to keep the button centred.
    panelExecute_->installEventFilter(this);
    execute_ = new QPushButton(QStringLiteral("&Execute"), panelExecute_);
    execute_->adjustSize();
    bottom->addWidget(panelExecute_);
    splitter_->addWidget(panelBottom_);
    // Extra height goes to the output when the window grows; the memo keeps its size.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setChildrenCollapsible(false);
    layout->addWidget(splitter_, 1);

    view_->SetInputCtrl(code_);
    connect(execute_, &QPushButton::clicked, this, &TScriptingWin::ExecuteClick);
    // Focus given to the console as a whole lands in the memo.
    setFocusProxy(code_);
    code_->setFocus();
}

void TScriptingWin::BuildToolBar()
{
    toolBar_ = new QToolBar(this);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar_->setStyleSheet(QStringLiteral("QToolBar { border-bottom: 1px solid palette(mid); }"));
    bool first = true;
    for (const DumpButton& dump : kDumpButtons) {
        if (!first)
            toolBar_->addSeparator();
        first = false;
        QAction* action = toolBar_->addAction(QString::fromLatin1(dump.caption));
        action->setToolTip(QString::fromLatin1(dump.hint));
        action->setStatusTip(QString::fromLatin1(dump.hint));
        // The captured view points into a string literal of kDumpButtons, which lives as long as
        // the program.
        connect(action, &QAction::triggered, this, [this, function = dump.function] { DumpClick(function); });
        // At least 54 by 21; wider where the caption needs it.
        if (QWidget* button = toolBar_->widgetForAction(action))
            button->setMinimumSize(54, 21);
    }
}

void TScriptingWin::AddOutputLine(std::string_view text)
{
    view_->AddRow(std::nullopt, text, EvScript);
}

void TScriptingWin::ExecuteClick()
{
    const std::string code = code_->toPlainText().toStdString();
    if (!code.empty())
        RunCode(code);
}

void TScriptingWin::DumpClick(std::string_view function)
{
    RunCode(DumpCode(function));
}

void TScriptingWin::showEvent(QShowEvent* event)
{
    TFrameChild::showEvent(event);
    if (shown_)
        return;
    // Later shows return early, as a second FormShow would add another window button and reset the
    // pane sizes the user chose.
    shown_ = true;
    FormShow();
}

QSize TScriptingWin::sizeHint() const
{
    return {560, 380};
}

void TScriptingWin::FormShow()
{
    // The memo starts a few lines high; the output gets the rest.
    const int memo = code_->fontMetrics().lineSpacing() * 4 + 12;
    // With a line spacing of 16 the memo gets 4 * 16 + 12 = 76 pixels, and a splitter 400 high
    // leaves 324 for the output. In a very low window the max keeps the output's share from
    // falling below the memo's.
    splitter_->setSizes({std::max(splitter_->height() - memo, memo), memo});
    button_ = frame_.AddWindowButton(kCaption, this, WindowBarKind::ScriptingConsole, nullptr);
    // If the console is already the active child, its new button still has to be selected;
    // FormActivate could not do that before the button existed.
    if (frame_.ActiveChild() == this)
        FormActivate();
    PanelExecuteResize();
}

void TScriptingWin::FormActivate()
{
    frame_.SelectWindowButton(button_);
}

void TScriptingWin::closeEvent(QCloseEvent* event)
{
    frame_.RemoveWindowButton(button_);
    event->accept();
}

bool TScriptingWin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panelExecute_ && event->type() == QEvent::Resize)
        PanelExecuteResize();
    return TFrameChild::eventFilter(watched, event);
}

void TScriptingWin::PanelExecuteResize()
{
    // Centred; the halves round towards minus infinity.
    const auto half = [](int space) { return space >= 0 ? space / 2 : (space - 1) / 2; };
    execute_->move(half(panelExecute_->width() - execute_->width()), half(panelExecute_->height() - execute_->height()));
}
