// The application's style with the title-bar icons loaded once: every MDI
// child builds a system menu from them, and the style reads them from
// image files on each call.
#pragma once

#include <QIcon>
#include <QProxyStyle>

#include <map>

class CachedIconStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override;

private:
    mutable std::map<StandardPixmap, QIcon> titleBarIcons_;
};

// Puts it in front of the application's style.
void UseCachedIconStyle();
