#include "windows/forms/FormStorage.h"

#include "settings/StoredBinary.h"

#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <string>

namespace {

constexpr std::string_view kPlacementValue = "Placement";

std::string FormKey(std::string_view name)
{
    return "Forms\\" + std::string(name);
}

// What the window manager adds around the form: known once it is shown;
// until then a title bar and a border of the style's sizes.
QMargins FrameMargins(const QWidget& form)
{
    if (form.isVisible()) {
        const QRect frame = form.frameGeometry();
        const QRect inner = form.geometry();
        return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                frame.bottom() - inner.bottom()};
    }
    const QStyle* style = form.style();
    const int border = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    return {border, style->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border};
}

QScreen* ScreenOf(const QWidget& form)
{
    if (QScreen* screen = QGuiApplication::screenAt(form.geometry().center()))
        return screen;
    return form.screen();
}

// Fits the form again each time it shows, once its frame is known.
class RefitWhenShown : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            const QPointer<QWidget> form = static_cast<QWidget*>(watched);
            QMetaObject::invokeMethod(
                this, [form] { if (form) FitFormToScreen(*form); }, Qt::QueuedConnection);
        }
        return false;
    }
};

void ApplyStored(QWidget& form, const std::string& bytes)
{
    const QRect before = form.geometry();
    const Qt::WindowStates state = form.windowState();
    if (!form.restoreGeometry(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))))
        return;
    // A placement too small to use is not applied.
    const QSize minimum = form.minimumSizeHint();
    if (minimum.isValid() && (form.width() < minimum.width() || form.height() < minimum.height())) {
        form.setWindowState(state);
        form.setGeometry(before);
    }
}

}  // namespace

void RestoreFormPlacement(QWidget& form, std::string_view name)
{
    if (const auto bytes = ReadStoredBinary(FormKey(name), kPlacementValue))
        ApplyStored(form, *bytes);
    if (!form.isWindow())
        return;
    FitFormToScreen(form);
    // Found by name: without its own meta-object any child would match its type.
    const QString refitName = QStringLiteral("refitWhenShown");
    if (!form.findChild<QObject*>(refitName, Qt::FindDirectChildrenOnly)) {
        auto* refit = new RefitWhenShown(&form);
        refit->setObjectName(refitName);
        form.installEventFilter(refit);
    }
}

void SaveFormPlacement(const QWidget& form, std::string_view name)
{
    const QByteArray geometry = form.saveGeometry();
    WriteStoredBinary(FormKey(name), kPlacementValue,
                      std::string(geometry.constData(), static_cast<std::size_t>(geometry.size())));
}

QRect ScreenRoom(const QWidget& form)
{
    const QScreen* screen = ScreenOf(form);
    return screen ? screen->availableGeometry().marginsRemoved(FrameMargins(form)) : QRect();
}

void FitFormToScreen(QWidget& form)
{
    if (form.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QScreen* screen = ScreenOf(form);
    if (!screen)
        return;
    const QRect fitted = FitIntoArea(form.geometry(), FrameMargins(form),
                                     form.minimumSize().expandedTo(form.minimumSizeHint()), screen->availableGeometry());
    // A form never placed is left for the window system to place.
    if (!form.isVisible() && !form.testAttribute(Qt::WA_Moved))
        form.resize(fitted.size());
    else if (fitted != form.geometry())
        form.setGeometry(fitted);
}

QRect FitIntoArea(const QRect& geometry, const QMargins& frame, const QSize& minimum, const QRect& area)
{
    const QRect room = area.marginsRemoved(frame);
    const QSize size = geometry.size().boundedTo(room.size()).expandedTo(minimum);
    // Past the right or bottom edge first, so that the top left stays in view.
    const int x = std::max(std::min(geometry.x(), room.right() + 1 - size.width()), room.left());
    const int y = std::max(std::min(geometry.y(), room.bottom() + 1 - size.height()), room.top());
    return {QPoint(x, y), size};
}
