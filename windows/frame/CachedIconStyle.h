// The application's style with the icons every window shows loaded once:
// each MDI child builds a system menu from the title-bar icons and each
// tool bar an extension button, and the style reads them from image files
// on each call.
#pragma once

#include <QIcon>
#include <QProxyStyle>

#include <map>
#include <utility>

class CachedIconStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override;

private:
    // By icon and layout direction, the one thing an option changes in them.
    mutable std::map<std::pair<StandardPixmap, Qt::LayoutDirection>, QIcon> windowIcons_;
};
