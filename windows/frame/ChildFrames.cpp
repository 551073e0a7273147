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

bool IsWaitingSubWindow(const QMdiSubWindow& sub)
{
    // A closed one was hidden explicitly.
    return sub.isHidden() && !sub.testAttribute(Qt::WA_WState_ExplicitShowHide);
}

void ShowWaitingSubWindows(QMdiArea& area)
{
    for (QMdiSubWindow* sub : area.subWindowList(QMdiArea::StackingOrder)) {
        if (!IsWaitingSubWindow(*sub))
            continue;
        // A sub-window activates itself as it is shown unless it is disabled.
        sub->setEnabled(false);
        sub->show();
        sub->setEnabled(true);
    }
}
