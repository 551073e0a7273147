// The about box: the program's picture with its version, build, legal
// notice and home page over it. Always on top, centred; closing only hides it.
// The picture is held only while the box is shown.
#pragma once

#include <QDialog>

class QLabel;
class VersionInfo;

class TAboutWin : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kLegalPrefix = "Legal:";

    explicit TAboutWin(QWidget* parent = nullptr);
    TAboutWin(const VersionInfo& version, QWidget* parent = nullptr);

    QLabel* Ver() const { return ver_; }
    QLabel* Build() const { return build_; }
    QLabel* Legal() const { return legal_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    const VersionInfo& version_;
    QLabel* image_;
    QLabel* ver_;
    QLabel* build_;
    QLabel* legal_;
};
