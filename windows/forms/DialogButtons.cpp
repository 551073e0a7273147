/*
 * Builds the button row, appends it to the caller's layout and hands back both buttons, which
 * belong to the dialog as its children.
 */
#include "windows/forms/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

DialogButtons AddOkCancel(QDialog& dialog, QBoxLayout& layout)
{
    auto* row = new QHBoxLayout;
    // The stretch takes the spare width and so pushes both buttons to the right.
    row->addStretch();
    DialogButtons buttons;
    buttons.ok = new QPushButton(QStringLiteral("OK"), &dialog);
    buttons.cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    buttons.ok->setDefault(true);
    row->addWidget(buttons.ok);
    row->addWidget(buttons.cancel);
    layout.addLayout(row);
    QObject::connect(buttons.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return buttons;
}
