/*
 * Builds the parts a file offer and a chat offer have in common, leaving Accept and Ignore user
 * unconnected for each dialog to wire itself.
 */
#include "windows/dcc/OfferDialogFrame.h"

#include "session/ConnectionContext.h"
#include "session/who/WhoQueue.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kIgnoreCtcpGroup = 1;

}  // namespace

void SetUpOfferDialog(QDialog& dialog, const QString& caption)
{
    // CustomizeWindowHint limits the title bar to the parts listed here. Changing flags hides a
    // window that is already shown, so this belongs before show().
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // The dialog must be made with new, as closing it deletes it.
    dialog.setAttribute(Qt::WA_DeleteOnClose);
    dialog.setModal(false);
    dialog.setWindowTitle(caption);
}

QLabel* NewOfferLabel(QDialog& dialog, const QString& text)
{
    auto* label = new QLabel(text, &dialog);
    label->setWordWrap(true);
    // The text can carry a peer's nick; as plain text, tags in it show as typed and are not
    // interpreted.
    label->setTextFormat(Qt::PlainText);
    return label;
}

OfferButtons AddOfferButtons(QDialog& dialog, QBoxLayout& layout)
{
    auto* row = new QHBoxLayout;
    OfferButtons buttons{new QPushButton(QStringLiteral("Accept"), &dialog),
                         new QPushButton(QStringLiteral("Refuse"), &dialog),
                         new QPushButton(QStringLiteral("Ignore user"), &dialog)};
    buttons.ok->setDefault(true);
    row->addStretch(1);
    for (QPushButton* button : {buttons.ok, buttons.cancel, buttons.ignore})
        row->addWidget(button);
    layout.addLayout(row);
    QObject::connect(buttons.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return buttons;
}

void IgnoreOfferingUser(ConnectionContext* connection, std::string_view nick)
{
    // A null connection, such as one that went away while the dialog was open, means no ignore is
    // set.
    if (connection)
        connection->Who().WhoForIgnore(nick, kIgnoreCtcpGroup);
}
