// The lag panel of the status bar: a bar growing to full at ten seconds,
// green, then yellow above 3 s, red above 8 s, with the lag written over it.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <optional>

class QPainter;

struct LagMeterLook {
    QString text;               // empty: nothing is written
    std::optional<QRect> bar;   // the filled part, when there is one
    QColor barColor;
};

// What the meter writes for a lag in seconds, the meter on.
QString LagMeterText(int lag);

// The panel's rectangle; lag in seconds; meterOn false when the user
// switched the meter off.
LagMeterLook LagMeterLayout(const QRect& panel, int lag, bool meterOn);

// Fills the panel with face, then the bar, then the text with its top at
// textTop, centred and clipped to the panel.
void DrawLagMeter(QPainter& painter, const QRect& panel, int lag, bool meterOn, const QColor& face, int textTop);
