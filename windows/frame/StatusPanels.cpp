#include "windows/frame/StatusPanels.h"

#include "windows/frame/LagMeter.h"

#include <QFontMetrics>
#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>

namespace {

// Panels 1 to 4; panel 0 is computed.
constexpr std::array<int, TStatusPanels::kPanelCount> kPanelWidths{230, 90, 90, 60, 60};

int FixedPanelsWidth()
{
    int sum = 0;
    for (std::size_t i = 1; i < kPanelWidths.size(); ++i)
        sum += kPanelWidths[i];
    return sum;
}

}  // namespace

TStatusPanels::TStatusPanels(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(QFontMetrics(font()).height() + 2 * kTextTop);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TStatusPanels::SetPanelText(int panel, const QString& text)
{
    QString& slot = texts_[static_cast<std::size_t>(panel)];
    if (slot == text)
        return;
    slot = text;
    update(PanelRect(panel));
}

int TStatusPanels::FirstPanelWidth(int barWidth)
{
    return std::max(0, barWidth - kGripWidth - FixedPanelsWidth());
}

QRect TStatusPanels::PanelRect(int panel) const
{
    int x = 0;
    for (int i = 0; i < panel; ++i)
        x += i == 0 ? FirstPanelWidth(width()) : kPanelWidths[static_cast<std::size_t>(i)];
    const int w = panel == 0 ? FirstPanelWidth(width()) : kPanelWidths[static_cast<std::size_t>(panel)];
    return QRect(x, 0, w, height());
}

void TStatusPanels::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor face = palette().color(QPalette::Button);
    painter.fillRect(rect(), face);
    const QFontMetrics metrics(font());
    for (int i = 0; i < kPanelCount; ++i) {
        const QRect panel = PanelRect(i);
        if (panel.width() <= 0)
            continue;
        if (i == kLagPanel) {
            const LagReading reading = lagSource_ ? lagSource_() : LagReading{};
            DrawLagMeter(painter, panel, reading.lag, reading.meterOn, face, kTextTop);
        } else {
            const QRect text(panel.left() + 2, kTextTop, panel.width() - 4, metrics.height());
            const Qt::Alignment align = i == 0 ? Qt::AlignLeft : Qt::AlignHCenter;
            painter.save();
            painter.setClipRect(panel);
            painter.drawText(text, align | Qt::AlignTop, texts_[static_cast<std::size_t>(i)]);
            painter.restore();
        }
        qDrawShadePanel(&painter, panel, palette(), true, 1);
    }
}
