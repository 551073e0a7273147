// The modal message boxes of ShowMessage and MessageDlg.
#pragma once

#include "scripting/ScriptProgram.h"

#include <QMessageBox>

#include <functional>
#include <memory>

class QWidget;

// The box for a dialog: the mt type's icon, a standard button for each mb
// bit (mbAll a button "All", mbHelp a button that does nothing).
std::unique_ptr<QMessageBox> MakeScriptMessageBox(const ScriptDialog& dialog, QWidget* parent);

// The mr value of the button the user chose; mrOk when the box was closed
// without one.
int ScriptDialogResult(const QMessageBox& box);

// Runs a made box modally; tests put in their own.
using ScriptMessageBoxRunner = std::function<void(QMessageBox& box)>;
void SetScriptMessageBoxRunner(ScriptMessageBoxRunner runner);

// Makes, runs and answers the dialog; once an exit signal came, the box
// closes by itself (mrNone).
int RunScriptDialog(const ScriptDialog& dialog, QWidget* parent);
