/*
 * Builds two option pages and moves their values between widgets and a TPrefs. A page is
 * constructed, then Fill copies the preferences into its widgets and Store copies them back, so a
 * change made on the page reaches the TPrefs only through Store. The fonts page holds its state
 * solely as the text of six read-only fields in the form "family/size". Store and the font
 * dialog's starting font both parse that text with FontFromField. One index, numbered as in
 * FontField, selects the label, field, button and preference of a font.
 */
#include "windows/options/AppearancePages.h"

#include "windows/forms/FieldText.h"
#include "windows/QtColors.h"
#include "windows/options/OptionsControls.h"

#include <QFontDialog>
#include <QFontInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// FontFromField also falls back to this when the text has no "/" at all.
constexpr int kUnreadableFontSize = 11;

// The preferences' font of a field, const or not with them.
template <typename Prefs>
auto& FontOf(Prefs& prefs, int field)
{
    // The default case serves FontFieldInput, and with it any index that has no case of its own. A
    // new font field therefore needs a case here, or it would share the input bar's font.
    switch (field) {
    case FontFieldStatus:
        return prefs.GetStatusFont();
    case FontFieldChannel:
        return prefs.GetChannelFont();
    case FontFieldQuery:
        return prefs.GetQueryFont();
    case FontFieldNicklist:
        return prefs.GetNicklistFont();
    case FontFieldTopic:
        return prefs.GetTopicFont();
    default:
        return prefs.GetInputFont();
    }
}

}  // namespace

TAppearancePage::TAppearancePage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    ConfirmQuit = AddCheckBox(layout, this, QStringLiteral("Ask for confirmation before &quitting"));
    MinimizeTray = AddCheckBox(layout, this, QStringLiteral("&Minimize to the system tray"));
    RestoreOnPrivMsg = AddCheckBox(layout, this, QStringLiteral("Restore on &private message"));
    ShowModes = AddCheckBox(layout, this, QStringLiteral("Show &channel modes next to the topic"));
    ShowTimestamp = AddCheckBox(layout, this, QStringLiteral("&Timestamp every line"));
    AdaptiveNick = AddCheckBox(layout, this, QStringLiteral("&Dynamically adapt the width of the nick column"));
    StripColors = AddCheckBox(layout, this, QStringLiteral("St&rip color codes"));
    UseLagMeter = AddCheckBox(layout, this, QStringLiteral("Enable the &Lag-meter"));
    FlashStatusBar = AddCheckBox(layout, this,
                                 QStringLiteral("&Flash the status bar button when receiving a new private message"));
    auto* form = new QFormLayout;
    // The order of the items in both sort boxes carries meaning: Fill and Store exchange a box's
    // position with the number in the preferences, so reordering the texts would change what a
    // saved number selects.
    SortNickList = new QComboBox(this);
    SortNickList->addItems({QStringLiteral("alphabetically"), QStringLiteral("by user mode, then alphabetically")});
    SortTabBar = new QComboBox(this);
    SortTabBar->addItems({QStringLiteral("by open time"), QStringLiteral("by server"), QStringLiteral("by type")});
    form->addRow(BuddyLabel(this, QStringLiteral("Sort the nic&k list"), SortNickList), SortNickList);
    form->addRow(BuddyLabel(this, QStringLiteral("Sort the tab &bar"), SortTabBar), SortTabBar);
    layout->addLayout(form);
    layout->addStretch(1);
}

void TAppearancePage::Fill(const TPrefs& prefs)
{
    ConfirmQuit->setChecked(prefs.GetConfirmQuit());
    MinimizeTray->setChecked(prefs.GetMinimizeTray());
    RestoreOnPrivMsg->setChecked(prefs.GetRestoreOnPrivMsg());
    ShowModes->setChecked(prefs.GetShowModes());
    ShowTimestamp->setChecked(prefs.GetShowTimestamp());
    AdaptiveNick->setChecked(prefs.GetAdaptiveNick());
    StripColors->setChecked(prefs.GetStripColors());
    UseLagMeter->setChecked(prefs.GetUseLagMeter());
    FlashStatusBar->setChecked(prefs.GetFlashStatusBar());
    ShowPosition(SortNickList, prefs.GetNickSort());
    ShowPosition(SortTabBar, prefs.GetTabBarSort());
}

void TAppearancePage::Store(TPrefs& prefs) const
{
    prefs.SetConfirmQuit(ConfirmQuit->isChecked());
    prefs.SetMinimizeTray(MinimizeTray->isChecked());
    prefs.SetRestoreOnPrivMsg(RestoreOnPrivMsg->isChecked());
    prefs.SetShowModes(ShowModes->isChecked());
    prefs.SetShowTimestamp(ShowTimestamp->isChecked());
    prefs.SetAdaptiveNick(AdaptiveNick->isChecked());
    prefs.SetStripColors(StripColors->isChecked());
    prefs.SetUseLagMeter(UseLagMeter->isChecked());
    prefs.SetFlashStatusBar(FlashStatusBar->isChecked());
    // The byte starts with the stored value, so when StorePosition leaves it alone, the setter
    // writes back what was already there.
    std::uint8_t nickSort = prefs.GetNickSort();
    StorePosition(SortNickList, nickSort);
    prefs.SetNickSort(nickSort);
    std::uint8_t tabBarSort = prefs.GetTabBarSort();
    StorePosition(SortTabBar, tabBarSort);
    prefs.SetTabBarSort(tabBarSort);
}

QString FontFieldText(const FontSetting& font)
{
    return QString::fromStdString(font.Family) + QLatin1Char('/') + QString::number(font.PointSize);
}

FontSetting FontFromField(std::string_view text)
{
    FontSetting font;
    // For "Sans/9" the slash is at 4, which gives the family "Sans" and the size text "9". Without
    // a slash, find returns npos and substr takes the whole text as the family.
    const std::size_t slash = text.find('/');
    font.Family = std::string(text.substr(0, slash));
    font.PointSize = kUnreadableFontSize;
    if (slash != std::string_view::npos) {
        bool ok = false;
        const std::string_view size = text.substr(slash + 1);
        // The view need not end in a null byte, so its length is passed along. An empty,
        // non-numeric or overflowing size leaves ok false, and the fallback set above stays.
        const int value
            = QString::fromLatin1(size.data(), static_cast<qsizetype>(size.size())).trimmed().toInt(&ok, 10);
        if (ok)
            font.PointSize = value;
    }
    return font;
}

TFontsPage::TFontsPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const std::array<QString, 6> labels = {QStringLiteral("&Status window"), QStringLiteral("C&hannel window"),
                                           QStringLiteral("Quer&y window"),  QStringLiteral("Nic&k list"),
                                           QStringLiteral("To&pic"),         QStringLiteral("I&nput bar")};
    // The bound must match the labels, the Fields and Buttons arrays and the values of FontField.
    for (int i = 0; i < 6; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        auto* row = new QWidget(this);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        Fields[slot] = new QLineEdit(row);
        // Keys change nothing: only the font dialog does.
        Fields[slot]->setReadOnly(true);
        Buttons[slot] = new QToolButton(row);
        Buttons[slot]->setText(QStringLiteral("..."));
        rowLayout->addWidget(Fields[slot], 1);
        rowLayout->addWidget(Buttons[slot]);
        form->addRow(BuddyLabel(this, labels[slot], Fields[slot]), row);
        // The lambda captures i by value, so each button keeps its own field number after the loop
        // has ended.
        connect(Buttons[slot], &QToolButton::clicked, this, [this, i] { FontStatusButtonClick(i); });
    }
    layout->addLayout(form);
    layout->addStretch(1);
}

void TFontsPage::Fill(const TPrefs& prefs)
{
    for (int i = 0; i < 6; ++i) {
        const FontSetting& font = FontOf(prefs, i);
        // This is the same form as FontFieldText, but built from the stored bytes and shown
        // through ShowBytes. Store reads it back through the matching FieldBytes.
        ShowBytes(*Fields[static_cast<std::size_t>(i)], font.Family + "/" + std::to_string(font.PointSize));
    }
}

void TFontsPage::Store(TPrefs& prefs) const
{
    for (int i = 0; i < 6; ++i) {
        const FontSetting parsed = FontFromField(FieldBytes(*Fields[static_cast<std::size_t>(i)]));
        // FontOf returns a reference into the preferences. Assigning just the two members leaves
        // anything else in that FontSetting as it was, while assigning parsed as a whole would
        // overwrite it with defaults.
        FontSetting& font = FontOf(prefs, i);
        font.Family = parsed.Family;
        font.PointSize = parsed.PointSize;
    }
}

void TFontsPage::FontStatusButtonClick(int field)
{
    // exec runs its own event loop, in which the page can be destroyed, and its child dialog with
    // it. Both guarded pointers then read null, and nothing of the page may be touched.
    const QPointer<TFontsPage> self(this);
    const QFont start = ToQFont(FontFromField(FieldBytes(*Fields[static_cast<std::size_t>(field)])));
    const QPointer<QFontDialog> dialog = new QFontDialog(start, this);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!self || !dialog)
        return;
    // The font has to be read before the dialog is deleted, whether or not it was accepted.
    const QFont chosen = dialog->selectedFont();
    delete dialog;
    if (accepted)
        TakeChosenFont(field, chosen);
}

// Changes just the field's text; the preferences follow at Store. It is separate from the dialog
// code, so it works with any QFont.
void TFontsPage::TakeChosenFont(int field, const QFont& font)
{
    // A font sized in pixels has no point size of its own.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    FontSetting setting;
    setting.Family = font.family().toUtf8().toStdString();
    // The setting holds whole points, so a font of 9.75 points is stored as 10.
    setting.PointSize = static_cast<int>(std::lround(points));
    QLineEdit* edit = Fields[static_cast<std::size_t>(field)];
    edit->setText(FontFieldText(setting));
    // setText clears the modified mark of a QLineEdit, so this has to come after it. In the other
    // order the field would look untouched by the user.
    edit->setModified(true);
}
