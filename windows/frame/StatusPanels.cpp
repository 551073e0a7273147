/*
 * Draws the frame's status bar as a row of sunken panels. The widths of panels 1 and up depend on
 * the font and are cached in widths_ by FitToFont; panel 0 takes what is left of the bar and is
 * worked out anew in PanelRect. Text arrives through SetPanelText and is kept until painted,
 * whereas the lag meter's reading is fetched from lagSource_ during the paint itself.
 */
#include "windows/frame/StatusPanels.h"

#include "windows/FontScale.h"
#include "windows/frame/LagMeter.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>
#include <numeric>

namespace {

// Panels 1 to 4; panel 0 is computed.
constexpr TStatusPanels::PanelWidths kDesignWidths{230, 90, 90, 60, 60};

// A panel's text leaves this much on either side.
constexpr int kTextMargin = 2;

// The clock's widest reading: each digit the font's widest.
QString WidestClockText(const QFontMetrics& metrics)
{
    QChar widest = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit)
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(digit);
    // If 8 is the widest digit this gives "88:88:88", so the clock's panel need not change width
    // as the time runs.
    return QString(2, widest) + QLatin1Char(':') + QString(2, widest) + QLatin1Char(':') + QString(2, widest);
}

int WidestOf(const QFontMetrics& metrics, std::initializer_list<QString> texts)
{
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest + 2 * kTextMargin;
}

}  // namespace

TStatusPanels::TStatusPanels(QWidget* parent) : QWidget(parent)
{
    // The horizontal hint is ignored, so the bar never keeps the frame from being made narrower.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    FitToFont();
}

// Must run whenever the font changes, since height and cached widths both derive from it.
void TStatusPanels::FitToFont()
{
    setFixedHeight(QFontMetrics(font()).height() + 2 * kTextTop);
    widths_ = FixedPanelWidths(font());
    update();
}

void TStatusPanels::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FitToFont();
}

TStatusPanels::PanelWidths TStatusPanels::FixedPanelWidths(const QFont& font)
{
    const QFontMetrics metrics(font);
    PanelWidths widths{};
    // Starts at 1; entry 0 stays 0 and is filled in by PanelRect.
    for (std::size_t i = 1; i < widths.size(); ++i)
        widths[i] = ScaledToFont(kDesignWidths[i], metrics);
    // The lag meter's and the clock's texts are known: they always fit.
    widths[kLagPanel] = std::max(widths[kLagPanel], WidestOf(metrics, {LagMeterText(0), LagMeterText(99)}));
    widths[4] = std::max(widths[4], WidestOf(metrics, {WidestClockText(metrics)}));
    return widths;
}

// The panel number is used as an index unchecked, so it must be from 0 to kPanelCount - 1.
// Unchanged text costs no repaint, and changed text repaints its own panel only.
void TStatusPanels::SetPanelText(int panel, const QString& text)
{
    QString& slot = texts_[static_cast<std::size_t>(panel)];
    if (slot == text)
        return;
    slot = text;
    update(PanelRect(panel));
}

namespace {

int FirstWidth(int barWidth, const TStatusPanels::PanelWidths& widths)
{
    // A bar of 600 with fixed widths 90, 90, 60 and 60 leaves 300 less the grip. A bar too narrow
    // for the fixed panels gives 0, not a negative width.
    return std::max(0, barWidth - TStatusPanels::kGripWidth - std::accumulate(widths.begin() + 1, widths.end(), 0));
}

}  // namespace

// Needs no widget, so the width can be worked out for a given bar width and font.
int TStatusPanels::FirstPanelWidth(int barWidth, const QFont& font)
{
    return FirstWidth(barWidth, FixedPanelWidths(font));
}

QRect TStatusPanels::PanelRect(int panel) const
{
    PanelWidths widths = widths_;
    widths[0] = FirstWidth(width(), widths_);
    const auto end = widths.begin() + panel;
    // The left edge is the sum of the widths before the panel: panel 2 starts at widths[0] +
    // widths[1].
    return QRect(std::accumulate(widths.begin(), end, 0), 0, *end, height());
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
            // Without a source, a default reading is drawn.
            const LagReading reading = lagSource_ ? lagSource_() : LagReading{};
            DrawLagMeter(painter, panel, reading.lag, reading.meterOn, face, kTextTop);
        } else {
            const QRect text(panel.left() + kTextMargin, kTextTop, panel.width() - 2 * kTextMargin, metrics.height());
            const Qt::Alignment align = i == 0 ? Qt::AlignLeft : Qt::AlignHCenter;
            painter.save();
            // Cuts long text off at the panel's edge instead of letting it run into the next;
            // restore lifts the clip again.
            painter.setClipRect(panel);
            painter.drawText(text, align | Qt::AlignTop, texts_[static_cast<std::size_t>(i)]);
            painter.restore();
        }
        // Drawn last so that the one-pixel sunken edge lies on top of the contents.
        qDrawShadePanel(&painter, panel, palette(), true, 1);
    }
}
