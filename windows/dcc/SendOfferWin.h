// The question about a peer's file offer: where to save it, whether to
// resume what is there, Accept, Refuse or Ignore user. A file already at the
// save-as path is said, with what Accept does to it. Non-modal, on top, a
// child of the server window; it frees itself when closed.
#pragma once

#include "irc/HostMask.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class ConnectionContext;
class TFileEdit;
class TServerWin;

class TDCCSendOfferWin : public QDialog {
    Q_OBJECT

public:
    // fileName: the safe base name; address in network order.
    TDCCSendOfferWin(TServerWin& server, std::uint64_t size, const std::string& fileName, const HostMask& sender,
                     std::uint16_t port, std::uint32_t address);

    // The save-as text, without a pair of enclosing double quotes (bytes).
    std::string GetPath() const;

    QLabel* Label() const { return label_; }
    QLabel* FileOffered() const { return fileOffered_; }
    QLabel* SizeLabel() const { return sizeLabel_; }
    TFileEdit* File() const { return file_; }
    QCheckBox* Resume() const { return resume_; }
    // "This file exists (N bytes): Accept overwrites it" or "... resumes it";
    // hidden when there is none.
    QLabel* ExistingFile() const { return existing_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* IgnoreButton() const { return ignore_; }

    // Resume is offered when a file is there, and ticked when it is smaller
    // than the offer: resuming from a file as long or longer never ends.
    void FileChange();
    // A file that came, went or changed since the dialog said what Accept
    // does to it is looked at again, and Accept waits for the next click.
    void OkClick();
    void IgnoreClick();

private:
    // The size of the regular file at the path; none when there is none.
    static std::optional<std::uint64_t> ExistingSize(const std::string& path);
    void SayWhatAcceptDoes();

    QPointer<TServerWin> server_;
    QPointer<ConnectionContext> connection_;
    std::uint64_t size_;
    std::uint32_t address_;
    std::uint16_t port_;
    std::string nick_;
    QLabel* label_;
    QLabel* fileOffered_;
    QLabel* sizeLabel_;
    TFileEdit* file_;
    QCheckBox* resume_;
    QLabel* existing_;
    // The file the word is about, as it was then.
    std::optional<std::uint64_t> saidSize_;
    std::string saidPath_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QPushButton* ignore_;
};
