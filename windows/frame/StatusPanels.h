// The frame's status bar: five panels painted by one widget. Panel 0 the
// hint, 1 the network, 2 the own nick, 3 the lag meter, 4 the clock.
// Panels 1 to 4 have their design widths, wider where the font needs it.
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class TStatusPanels : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPanelCount = 5;
    static constexpr int kLagPanel = 3;
    // What the status bar keeps free at its right end.
    static constexpr int kGripWidth = 32;
    // The text top of every panel.
    static constexpr int kTextTop = 3;

    struct LagReading {
        bool meterOn = true;
        int lag = 0;
    };
    using LagSource = std::function<LagReading()>;

    explicit TStatusPanels(QWidget* parent = nullptr);

    void SetPanelText(int panel, const QString& text);
    QString PanelText(int panel) const { return texts_[static_cast<std::size_t>(panel)]; }
    // Asked at every paint.
    void SetLagSource(LagSource source) { lagSource_ = std::move(source); }

    using PanelWidths = std::array<int, kPanelCount>;
    // The widths of panels 1 to 4 with the font; entry 0 is not used.
    static PanelWidths FixedPanelWidths(const QFont& font);
    // Panel 0 takes what the others and the grip leave, at least 0.
    static int FirstPanelWidth(int barWidth, const QFont& font = QFont());
    QRect PanelRect(int panel) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FitToFont();

    std::array<QString, kPanelCount> texts_;
    PanelWidths widths_{};
    LagSource lagSource_;
};
