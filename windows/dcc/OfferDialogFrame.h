// What both offer dialogs share: the window flags, the label and the row of
// Accept, Refuse and Ignore user.
#pragma once

#include <QPointer>
#include <QString>

#include <string_view>

class QBoxLayout;
class QDialog;
class QLabel;
class QPushButton;
class ConnectionContext;
class TServerWin;

struct OfferButtons {
    QPushButton* ok;
    QPushButton* cancel;
    QPushButton* ignore;
};

// Dialog border with the system menu only, on top, freed when closed.
void SetUpOfferDialog(QDialog& dialog, const QString& caption);
QLabel* NewOfferLabel(QDialog& dialog, const QString& text);
// Refuse closes the dialog.
OfferButtons AddOfferButtons(QDialog& dialog, QBoxLayout& layout);
// Ignore user: a WHO that ignores the nick's host for the CTCP group.
void IgnoreOfferingUser(ConnectionContext* connection, std::string_view nick);
