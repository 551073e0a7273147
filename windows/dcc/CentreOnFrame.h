// Places a dialog in the middle of the main frame.
#pragma once

class QWidget;

// Half of a length, rounding towards minus infinity.
constexpr int HalfDown(int length)
{
    return length >= 0 ? length / 2 : (length - 1) / 2;
}

// left = frame left + (frame width - width) / 2, top likewise; nothing
// without a frame.
void CentreOnFrame(QWidget& dialog, const QWidget* frame);
