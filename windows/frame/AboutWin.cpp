/*
 * Shows the about box as a picture with white labels and clickable areas laid over it at fixed
 * pixel positions. The constructor places everything by a picture size known in advance and leaves
 * the picture itself empty. showEvent fetches the picture and centres the box, and hideEvent drops
 * it again, so it is held only while the box is shown. A click on an area opens its page, and a
 * failure is told in a separate message box.
 */
#include "windows/frame/AboutWin.h"

#include "settings/VersionInfo.h"
#include "windows/frame/AppIcons.h"
#include "windows/forms/FormStorage.h"
#include "windows/frame/WebPages.h"
#include "windows/view/LinkDesktopQt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

namespace {

constexpr std::string_view kFormName = "AboutWin";
// The picture's size, known before it is drawn.
constexpr QSize kPictureSize(360, 200);

QLabel* WhiteLabel(QWidget* parent, const QString& text, Qt::Alignment align)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(align);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette colors = label->palette();
    // WindowText is the colour role a label draws its text in; the default could be unreadable on
    // the black window.
    colors.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colors);
    return label;
}

// An invisible area that opens a page when clicked.
class PageArea : public QLabel {
public:
    // Only the pointer is kept, so the address must outlive the area; a string constant does.
    PageArea(QWidget* parent, const char* address) : QLabel(parent), address_(address)
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void mouseReleaseEvent(QMouseEvent*) override
    {
        // Told beside the about box, which may stand in front of every window.
        const LinkFailureReport report([parent = window()](const QString& line) {
            auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationName(), line, QMessageBox::Ok,
                                        parent);
            // The box is shown without a loop of its own, so the mouse event returns at once and
            // the box frees itself when closed.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->show();
        });
        // The report object above is still in scope here, for the length of this call.
        OpenWebPage(address_);
    }

private:
    const char* address_;
};

}  // namespace

TAboutWin::TAboutWin(QWidget* parent) : TAboutWin(TheVersionInfo(), parent) {}

TAboutWin::TAboutWin(const VersionInfo& version, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint),
      version_(version)
{
    setWindowTitle(QStringLiteral("About"));
    QPalette colors = palette();
    colors.setColor(QPalette::Window, Qt::black);
    setPalette(colors);
    setAutoFillBackground(true);

    const QSize picture = kPictureSize;
    // Made before the labels and areas, because later siblings lie on top of earlier ones; made
    // last, the picture would cover them and take their clicks.
    image_ = new QLabel(this);
    image_->setGeometry(0, 0, picture.width(), picture.height());
    setFixedSize(picture);

    ver_ = WhiteLabel(this, QStringLiteral("v") + QString::fromStdString(version.GetVersionText()),
                      Qt::AlignRight | Qt::AlignVCenter);
    QFont larger = ver_->font();
    larger.setBold(true);
    larger.setPointSize(larger.pointSize() + 4);
    ver_->setFont(larger);
    // Starts at 360 - 130 = 230 and is 120 wide, so the text ends at 350, 10 pixels from the right
    // edge.
    ver_->setGeometry(picture.width() - 130, 112, 120, 28);

    build_ = WhiteLabel(this, QStringLiteral("Release: %1 Build: %2").arg(version.GetRelease()).arg(version.GetBuild()),
                        Qt::AlignHCenter);
    // This line, the legal notice and the homepage are each 18 high and start at 140, 158 and 176,
    // so they end at 194 within the 200 of the picture.
    build_->setGeometry(0, 140, picture.width(), 18);
    legal_ = WhiteLabel(this, QString::fromLatin1(kLegalPrefix) + QLatin1Char(' ') +
                                  QString::fromStdString(version.GetLegalNotice()),
                        Qt::AlignHCenter);
    legal_->setGeometry(0, 158, picture.width(), 18);

    auto* homepage = new PageArea(this, kMakerPage);
    homepage->setText(QString::fromLatin1(kMakerPage));
    homepage->setAlignment(Qt::AlignHCenter);
    QFont underlined = homepage->font();
    underlined.setUnderline(true);
    homepage->setFont(underlined);
    QPalette linkColors = homepage->palette();
    linkColors.setColor(QPalette::WindowText, Qt::white);
    homepage->setPalette(linkColors);
    homepage->setGeometry(0, 176, picture.width(), 18);

    // Has no text, so it stays invisible over the picture; it ends at 20 + 90 = 110, just above
    // the version label at 112.
    auto* product = new PageArea(this, kHomePage);
    product->setGeometry(20, 20, 320, 90);
    RestoreFormPlacement(*this, kFormName);
}

void TAboutWin::showEvent(QShowEvent* event)
{
    setWindowTitle(QStringLiteral("About - ") + QString::fromStdString(version_.GetProductName()));
    // Null at the first showing and after each hiding, so the picture is fetched once for each
    // time the box is shown.
    if (image_->pixmap().isNull()) {
        const QPixmap picture = AboutPicture();
        image_->setPixmap(picture);
        image_->resize(picture.size());
        // The size of the real picture takes over from the one assumed in the constructor, before
        // the box is centred by it.
        setFixedSize(picture.size());
    }
    QDialog::showEvent(event);
    // Subtracting the box's own centre gives its top left corner: on an available area of 1920 by
    // 1040 at 0,0, a box of 360 by 200 goes to 959 - 179 = 780 and 519 - 99 = 420.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TAboutWin::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    image_->clear();
    SaveFormPlacement(*this, kFormName);
}
