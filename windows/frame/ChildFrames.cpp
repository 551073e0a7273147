#include "windows/frame/ChildFrames.h"

#include "windows/frame/CachedIconStyle.h"

#include <QApplication>
#include <QFont>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

constexpr const char* kTitleBarClass = "QMdiSubWindowTitleBar";

}  // namespace

void UseCheapChildFrames()
{
    // In front of the application's style.
    QApplication::setStyle(new CachedIconStyle);
    // Latin titles lose only their kerning; scripts that need shaping keep it.
    QFont title = QApplication::font(kTitleBarClass);
    title.setStyleStrategy(QFont::StyleStrategy(title.styleStrategy() | QFont::PreferNoShaping));
    QApplication::setFont(title, kTitleBarClass);
}

void ActivateSubWindow(QMdiSubWindow& sub)
{
    if (sub.isMinimized())
        sub.showNormal();
    sub.show();
    if (QMdiArea* area = sub.mdiArea())
        area->setActiveSubWindow(&sub);
}

void ShowInactive(QMdiSubWindow& sub)
{
    // A sub-window activates itself as it is shown unless it is disabled.
    sub.setEnabled(false);
    sub.show();
    sub.setEnabled(true);
}

QMdiSubWindow* SubWindowOf(const QWidget& child)
{
    return qobject_cast<QMdiSubWindow*>(child.parentWidget());
}

void CloseChild(QWidget& child)
{
    if (QMdiSubWindow* sub = SubWindowOf(child)) {
        sub->close();
        return;
    }
    // Later: the close may come from inside one of the child's own signals.
    if (child.close())
        child.deleteLater();
}

void DeleteChild(QWidget* child)
{
    if (!child)
        return;
    if (QMdiSubWindow* sub = SubWindowOf(*child))
        delete sub;
    else
        delete child;
}
