#include "windows/frame/CachedIconStyle.h"

namespace {

// Title-bar buttons and the tool bars' extension arrows: every window has them.
bool IsWindowIcon(QStyle::StandardPixmap which)
{
    switch (which) {
    case QStyle::SP_ToolBarHorizontalExtensionButton:
    case QStyle::SP_ToolBarVerticalExtensionButton:
    case QStyle::SP_TitleBarMenuButton:
    case QStyle::SP_TitleBarMinButton:
    case QStyle::SP_TitleBarMaxButton:
    case QStyle::SP_TitleBarCloseButton:
    case QStyle::SP_TitleBarNormalButton:
    case QStyle::SP_TitleBarShadeButton:
    case QStyle::SP_TitleBarUnshadeButton:
    case QStyle::SP_TitleBarContextHelpButton:
        return true;
    default:
        return false;
    }
}

}  // namespace

QIcon CachedIconStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    if (option || !IsWindowIcon(which))
        return QProxyStyle::standardIcon(which, option, widget);
    auto found = windowIcons_.find(which);
    if (found == windowIcons_.end())
        found = windowIcons_.emplace(which, QProxyStyle::standardIcon(which, nullptr, nullptr)).first;
    return found->second;
}
