// Desktop set-ups the windows must fit and stay readable on: the default
// font and a 12-pt one, each with the default palette and a dark one. The
// screen is the test's own (a second run uses a 1600x1000 screen at scale 2).
#pragma once

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <string>
#include <vector>

struct Look {
    std::string name;
    int pointSize;  // 0: the default font
    bool dark;
};

inline const std::vector<Look>& Looks()
{
    static const std::vector<Look> looks{
        {"default font, default palette", 0, false},
        {"default font, dark palette", 0, true},
        {"12-pt font, default palette", 12, false},
        {"12-pt font, dark palette", 12, true},
    };
    return looks;
}

inline QPalette DarkPalette()
{
    QPalette dark;
    const QColor window(53, 53, 53);
    const QColor base(35, 35, 35);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::ToolTipBase, base);
    dark.setColor(QPalette::ToolTipText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::BrightText, Qt::red);
    dark.setColor(QPalette::Link, QColor(42, 130, 218));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    return dark;
}

// The application's font and palette for the look while it lives.
class AppliedLook {
public:
    explicit AppliedLook(const Look& look) : font_(QApplication::font()), palette_(QApplication::palette())
    {
        if (look.pointSize > 0) {
            QFont font = font_;
            font.setPointSize(look.pointSize);
            QApplication::setFont(font);
        }
        if (look.dark)
            QApplication::setPalette(DarkPalette());
    }
    ~AppliedLook()
    {
        QApplication::setFont(font_);
        QApplication::setPalette(palette_);
    }
    AppliedLook(const AppliedLook&) = delete;
    AppliedLook& operator=(const AppliedLook&) = delete;

private:
    QFont font_;
    QPalette palette_;
};

inline QRect AvailableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The widget's rectangle on the screen.
inline QRect OnScreen(const QWidget& widget)
{
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}
