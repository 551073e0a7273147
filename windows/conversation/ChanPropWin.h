// The modal channel properties dialog: the channel's modes, key, user
// limit and topic history, and its ban, exception and invite lists as the
// server lists them while the dialog is open. OK queues the lines that
// carry out the changes; clearing a list entry's check mark removes it.
#pragma once

#include "session/channel/ChannelData.h"
#include "session/channel/ChannelProperties.h"
#include "session/targets/ChannelTarget.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <string>
#include <string_view>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class TChanWin;

class TChanPropWin : public QDialog, public ModeListSink {
    Q_OBJECT

public:
    static constexpr std::string_view kFormName = "ChanPropWin";

    // Without an owner; rejected when the channel window goes.
    explicit TChanPropWin(TChanWin& channel);
    ~TChanPropWin() override;

    // The list replies while the dialog is open; each entry checked.
    void AddListEntry(ModeListKind list, std::string_view mask, std::string_view setBy,
                      std::string_view setTime) override;

    // What the controls say now, to be compared with the channel as it was.
    ChannelPropertiesChoice Choice() const;

    QTabWidget* Pages() const { return pages_; }
    QComboBox* Topic() const { return topic_; }
    QLabel* TopicSetBy() const { return topicSetBy_; }
    QLabel* TopicSetTime() const { return topicSetTime_; }
    // The box of a letter of the mode table (n m i s p t a q r).
    QCheckBox* ModeBox(char letter) const;
    QCheckBox* UseKeyword() const { return useKeyword_; }
    QLineEdit* Keyword() const { return keyword_; }
    QCheckBox* LimitUsers() const { return limitUsers_; }
    QSpinBox* UserLimit() const { return userLimit_; }
    QTreeWidget* List(ModeListKind list) const { return lists_[list]; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int code) override;

private:
    QWidget* BuildModesPage();
    QTreeWidget* BuildList();
    void FormShow();
    void OkClick();
    bool ChannelStillJoined() const;
    void DetachFromChannel();

    QPointer<TChanWin> channel_;
    // The channel as the dialog showed it.
    TIRCChanData shown_;
    bool formShown_ = false;

    QTabWidget* pages_ = nullptr;
    QComboBox* topic_ = nullptr;
    QLabel* topicSetBy_ = nullptr;
    QLabel* topicSetTime_ = nullptr;
    std::array<QCheckBox*, kChannelModeBoxes.size()> modeBoxes_{};
    QCheckBox* useKeyword_ = nullptr;
    QLineEdit* keyword_ = nullptr;
    QCheckBox* limitUsers_ = nullptr;
    QSpinBox* userLimit_ = nullptr;
    std::array<QTreeWidget*, 3> lists_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Makes the channel windows' "&Properties..." run the dialog.
void RegisterChannelProperties();
