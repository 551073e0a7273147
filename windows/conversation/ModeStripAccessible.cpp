/*
 * Presents a ModeStrip to Qt's accessibility layer as a tool bar with a child interface for a
 * shown letter. The factory makes the strip's interface, which makes a letter's interface when the
 * letter is first asked for, registers it and keeps its id in a map. Later lookups and state
 * changes go through that id, so a letter keeps the same interface while it is hidden and shown
 * again. The letter interfaces read checked state, hint and place from the strip at each call.
 */
#include "windows/conversation/ModeStripAccessible.h"

#include "windows/conversation/ModeStrip.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <algorithm>
#include <map>

namespace {

// No QObject stands behind a letter, so object() is null and Qt cannot tie the interface's life to
// one: it is registered and deleted by id.
class LetterAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    LetterAccessible(ModeStrip* strip, char letter) : strip_(strip), letter_(letter) {}

    bool isValid() const override { return strip_ && strip_->IsShown(letter_); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return strip_ ? strip_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(strip_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text kind) const override
    {
        if (!strip_)
            return {};
        switch (kind) {
        case QAccessible::Name: return QString(QChar(letter_));
        case QAccessible::Description: return strip_->Hint(letter_);
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!strip_)
            return {};
        const QRect local = strip_->LetterRect(letter_);
        // The strip gives places in its own coordinates, screen readers want the screen's: a
        // letter at (20, 0) in a strip at (300, 400) is told at (320, 400), its size unchanged.
        return {strip_->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.checkable = true;
        state.checked = strip_ && strip_->IsChecked(letter_);
        state.invisible = !isValid();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast must come before the pointer turns into void*: the action interface is the
        // second base and lies at another address than this.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString& name) override
    {
        // Press is taken as well as the toggle listed above. Click() tells the change as a mouse
        // click does; SetChecked() would not.
        if (strip_ && isValid() && (name == toggleAction() || name == pressAction()))
            strip_->Click(letter_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<ModeStrip> strip_;
    char letter_;
};

class StripAccessible : public QAccessibleWidget {
public:
    explicit StripAccessible(ModeStrip* strip) : QAccessibleWidget(strip, QAccessible::ToolBar) {}
    ~StripAccessible() override
    {
        // With no object to end with, the letters' interfaces would outlive the strip's unless
        // deleted here.
        for (const auto& [letter, id] : letters_)
            QAccessible::deleteAccessibleInterface(id);
    }

    // Indexes run over shown letters: with n, t and i added and t hidden, the count is 2 and
    // child(1) is i.
    int childCount() const override { return static_cast<int>(Strip()->ShownLetters().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<char> shown = Strip()->ShownLetters();
        if (index < 0 || index >= static_cast<int>(shown.size()))
            return nullptr;
        return Letter(shown[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const std::vector<char> shown = Strip()->ShownLetters();
        // Looks without making interfaces: a letter not yet asked for cannot be the child sought.
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (const auto found = letters_.find(shown[i]);
                found != letters_.end() && QAccessible::accessibleInterface(found->second) == child)
                return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = Strip()->mapFromGlobal(QPoint(x, y));
        for (const char letter : Strip()->ShownLetters())
            if (Strip()->LetterRect(letter).contains(local))
                return Letter(letter);
        return nullptr;
    }

    // Only a letter a screen reader has asked for has an interface to tell of.
    void LetterChanged(char letter) const
    {
        const auto found = letters_.find(letter);
        if (found == letters_.end())
            return;
        QAccessible::State changed;
        // Names the state that changed, not its new value, which state() gives.
        changed.checked = true;
        QAccessibleStateChangeEvent event(QAccessible::accessibleInterface(found->second), changed);
        QAccessible::updateAccessibility(&event);
    }

private:
    ModeStrip* Strip() const { return static_cast<ModeStrip*>(widget()); }
    // Fills the map from const methods, hence the mutable; registering hands the new interface to
    // Qt, to be deleted by id.
    QAccessibleInterface* Letter(char letter) const
    {
        auto found = letters_.find(letter);
        if (found == letters_.end()) {
            auto* made = new LetterAccessible(Strip(), letter);
            found = letters_.emplace(letter, QAccessible::registerAccessibleInterface(made)).first;
        }
        return QAccessible::accessibleInterface(found->second);
    }

    mutable std::map<char, QAccessible::Id> letters_;
};

QAccessibleInterface* MakeStripAccessible(const QString& className, QObject* object)
{
    // Null for another class lets Qt go on to its other factories.
    if (className == QLatin1String(ModeStrip::staticMetaObject.className()) && object && object->isWidgetType())
        return new StripAccessible(static_cast<ModeStrip*>(object));
    return nullptr;
}

}  // namespace

void InstallModeStripAccessible()
{
    // A static's initialiser runs at the first call and not again, so the factory is installed
    // once.
    static const bool installed = [] {
        QAccessible::installFactory(MakeStripAccessible);
        return true;
    }();
    (void)installed;
}

void TellModeStripLetterChanged(ModeStrip& strip, char letter)
{
    // The query makes the strip's interface if there is none yet; its map is then empty and
    // nothing is told.
    if (auto* shown = dynamic_cast<StripAccessible*>(QAccessible::queryAccessibleInterface(&strip)))
        shown->LetterChanged(letter);
}
