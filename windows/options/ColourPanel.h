// A panel that shows a colour and, when clicked, lets the user pick another
// in the colour dialog.
#pragma once

#include <QFrame>

#include <cstdint>

class TColourPanel : public QFrame {
    Q_OBJECT

public:
    explicit TColourPanel(QWidget* parent);

    // 0x00BBGGRR.
    std::uint32_t Colour() const { return colour_; }
    void SetColour(std::uint32_t colour);

    // The colour dialog, starting at the panel's colour.
    void Click();

signals:
    // The user confirmed a colour.
    void Picked(std::uint32_t colour);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Repaint();

    std::uint32_t colour_ = 0;
};
