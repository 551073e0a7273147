/*
 * Holds one colour and shows it as the frame's background through the palette. SetColour changes
 * it without a signal, while Click runs the colour dialog and emits Picked once a valid colour is
 * confirmed.
 */
#include "windows/options/ColourPanel.h"

#include "windows/QtColors.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPointer>

TColourPanel::TColourPanel(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setMinimumSize(48, 22);
    setAutoFillBackground(true);
    setToolTip(QStringLiteral("Click to change"));
    setCursor(Qt::PointingHandCursor);
    Repaint();
}

void TColourPanel::SetColour(std::uint32_t colour)
{
    colour_ = colour;
    Repaint();
}

void TColourPanel::Click()
{
    // The page may close while exec runs its own event loop; the guarded pointers then read null.
    const QPointer<TColourPanel> self(this);
    const QPointer<QColorDialog> dialog = new QColorDialog(ToQColor(colour_), this);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!self || !dialog)
        return;
    const QColor chosen = dialog->selectedColor();
    delete dialog;
    if (!accepted || !chosen.isValid())
        return;
    SetColour(FromQColor(chosen));
    emit Picked(colour_);
}

void TColourPanel::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // A release outside the panel cancels the click, as with a button.
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint()))
        Click();
}

void TColourPanel::Repaint()
{
    QPalette colours = palette();
    // All three groups are set so that a disabled panel or inactive window shows the same colour.
    colours.setColor(QPalette::Active, QPalette::Window, ToQColor(colour_));
    colours.setColor(QPalette::Inactive, QPalette::Window, ToQColor(colour_));
    colours.setColor(QPalette::Disabled, QPalette::Window, ToQColor(colour_));
    setPalette(colours);
}
