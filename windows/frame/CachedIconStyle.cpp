/*
 * Answers requests for window-frame icons from a map filled on first use and passes the others on
 * to the base style.
 */
#include "windows/frame/CachedIconStyle.h"

#include <QGuiApplication>
#include <QStyleOption>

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
    if (!IsWindowIcon(which))
        return QProxyStyle::standardIcon(which, option, widget);
    // A caller without an option gets the application's direction and so shares the entry of
    // callers that name the same one.
    const Qt::LayoutDirection direction = option ? option->direction : QGuiApplication::layoutDirection();
    auto found = windowIcons_.find({which, direction});
    if (found == windowIcons_.end()) {
        QStyleOption plain;
        plain.direction = direction;
        // The entry is made without the caller's widget and with an option that carries only the
        // direction, since it will serve later callers too.
        found = windowIcons_.emplace(std::pair{which, direction}, QProxyStyle::standardIcon(which, &plain, nullptr)).first;
    }
    return found->second;
}
