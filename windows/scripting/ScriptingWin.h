// The scripting console: every line scripts print, a memo for PHP code with
// its Execute button, and five buttons that dump what the engine knows. A
// frame child; at most one exists, and it frees itself when closed.
#pragma once

#include "windows/FrameChild.h"
#include "windows/MySpeedButton.h"

#include <QPointer>

#include <string>
#include <string_view>

class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QToolBar;
class TIRCList;
class TMainWin;

class TScriptingWin : public TFrameChild {
    Q_OBJECT

public:
    static constexpr std::string_view kCaption = "Scripting console";

    // The frame outlives the console.
    explicit TScriptingWin(TMainWin& frame);

    // One row of kind EvScript without nick.
    void AddOutputLine(std::string_view text);

    TIRCList* View() const { return view_; }
    QPlainTextEdit* Code() const { return code_; }
    QPushButton* ExecuteButton() const { return execute_; }
    QToolBar* ToolBar() const { return toolBar_; }
    MySpeedButton* WindowButton() const { return button_; }

    // TFrameChild.
    WindowBarKind BarKind() const override { return WindowBarKind::ScriptingConsole; }
    void FormActivate() override;
    QSize sizeHint() const override;

    // The memo's whole text as code; nothing when it is empty.
    void ExecuteClick();
    // Prints a separator, print_r of the function's result and "Done.".
    void DumpClick(std::string_view function);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolBar();
    void FormShow();
    void PanelExecuteResize();

    TMainWin& frame_;
    QToolBar* toolBar_ = nullptr;
    TIRCList* view_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QWidget* panelBottom_ = nullptr;
    QPlainTextEdit* code_ = nullptr;
    QWidget* panelExecute_ = nullptr;
    QPushButton* execute_ = nullptr;
    QPointer<MySpeedButton> button_;
    bool shown_ = false;
};

// The code a dump button runs.
std::string DumpCode(std::string_view function);
