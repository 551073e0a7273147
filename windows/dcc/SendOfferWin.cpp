/*
 * Asks whether to take an offered file and where to save it. Each edit of the path runs
 * FileChange, which decides if Accept is allowed and whether Resume is offered; SayWhatAcceptDoes
 * then writes the consequence and remembers the path and size it spoke of. OkClick compares the
 * current path and file size with that memory and goes on to the transfer only when they still
 * agree.
 */
#include "windows/dcc/SendOfferWin.h"

#include "dcc/TransferManager.h"
#include "platform/DisplayText.h"
#include "platform/FileNameGate.h"
#include "platform/Paths.h"
#include "session/ConnectionContext.h"
#include "settings/Prefs.h"
#include "windows/conversation/ServerWin.h"
#include "windows/dcc/CentreOnFrame.h"
#include "windows/dcc/OfferDialogFrame.h"
#include "windows/forms/FileEdit.h"
#include "windows/frame/MainWin.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace {

// About how many characters of the offered name the dialog is wide enough for.
constexpr int kShownNameChars = 60;

bool Exists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

bool Held(const std::string& path)
{
    TDCCMgr* engine = DCCMgr();
    return engine && !path.empty() && engine->HoldsPath(path);
}

// For a path another transfer holds: "name (2).ext" and on, the first that
// is neither there nor held.
std::string FreePath(const std::string& path)
{
    // An existing file that no transfer holds keeps its name, so the user can resume it.
    if (!Held(path))
        return path;
    const std::filesystem::path held(path);
    const std::filesystem::path folder = held.parent_path();
    const std::optional<std::string> name =
        UntakenFileName(held.filename().string(), FileNameLimit(folder), [&folder](const std::string& candidate) {
            const std::string next = (folder / candidate).string();
            return Exists(next) || Held(next);
        });
    // With no free name the held path stays, and FileChange then disables Accept.
    return name ? (folder / *name).string() : path;
}

}  // namespace

TDCCSendOfferWin::TDCCSendOfferWin(TServerWin& server, std::uint64_t size, const std::string& fileName,
                                   const HostMask& sender, std::uint16_t port, std::uint32_t address)
    : QDialog(&server), server_(&server), connection_(&server.Connection()), size_(size), address_(address),
      port_(port), nick_(sender.GetNick())
{
    SetUpOfferDialog(*this, QStringLiteral("DCC Send offer"));
    auto* layout = new QVBoxLayout(this);
    label_ = NewOfferLabel(*this, DecodeForDisplay(nick_ + " (" + sender.UserHost() + ") would like to send you a file."));
    layout->addWidget(label_);
    auto* fields = new QFormLayout;
    // A long name shows its start and its end, and whole as the tip.
    const QString offered = DecodeForDisplay(fileName);
    fileOffered_ = new QLabel(this);
    fileOffered_->setTextFormat(Qt::PlainText);
    const QFontMetrics metrics = fileOffered_->fontMetrics();
    fileOffered_->setText(metrics.elidedText(offered, Qt::ElideMiddle, metrics.averageCharWidth() * kShownNameChars));
    fileOffered_->setToolTip(offered);
    sizeLabel_ = new QLabel(QLocale().toString(static_cast<qulonglong>(size)), this);
    file_ = new TFileEdit(this, TFileEdit::Mode::SaveFile);
    fields->addRow(QStringLiteral("File:"), fileOffered_);
    fields->addRow(QStringLiteral("Size:"), sizeLabel_);
    fields->addRow(QStringLiteral("Save as"), file_);
    layout->addLayout(fields);
    resume_ = new QCheckBox(QStringLiteral("Resume"), this);
    resume_->setVisible(false);
    layout->addWidget(resume_);
    existing_ = new QLabel(this);
    existing_->setTextFormat(Qt::PlainText);
    existing_->setWordWrap(true);
    existing_->setVisible(false);
    layout->addWidget(existing_);
    const OfferButtons buttons = AddOfferButtons(*this, *layout);
    ok_ = buttons.ok;
    cancel_ = buttons.cancel;
    ignore_ = buttons.ignore;
    connect(ok_, &QPushButton::clicked, this, &TDCCSendOfferWin::OkClick);
    connect(ignore_, &QPushButton::clicked, this, &TDCCSendOfferWin::IgnoreClick);
    connect(file_->Edit(), &QLineEdit::textChanged, this, &TDCCSendOfferWin::FileChange);
    connect(resume_, &QCheckBox::toggled, this, &TDCCSendOfferWin::SayWhatAcceptDoes);

    const std::optional<std::filesystem::path> path =
        JoinInsideFolder(ResolveDataPath(Preferences.DownloadDirFor(fileName)), fileName);
    file_->ShowBytes(path ? FreePath(path->string()) : fileName);
    // Setting the text signals only when it differs from the field's old text, so the first state
    // is worked out here in any case.
    FileChange();
    adjustSize();
    CentreOnFrame(*this, &server.Frame());
}

std::string TDCCSendOfferWin::GetPath() const
{
    // One pair of enclosing quotes is taken off, so "a b" gives a b. The length test leaves a lone
    // quote, which is both first and last character, as it is.
    std::string path = file_->Bytes();
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    return path;
}

std::optional<std::uint64_t> TDCCSendOfferWin::ExistingSize(const std::string& path)
{
    // Empty when there is no manager, the path doesn't exist or the manager gives no size; callers
    // treat all three as nothing to resume or overwrite.
    TDCCMgr* engine = DCCMgr();
    return engine && Exists(path) ? engine->FileSizeOf(path) : std::nullopt;
}

void TDCCSendOfferWin::FileChange()
{
    const std::string path = GetPath();
    // A file another transfer holds is neither overwritten nor resumed.
    const bool held = Held(path);
    ok_->setEnabled(!held);
    const std::optional<std::uint64_t> existing = held ? std::nullopt : ExistingSize(path);
    resume_->setVisible(existing.has_value());
    // Ticked at first for a partial file: 400 of 1000 bytes resumes, while 1000 of 1000 leaves it
    // off and Accept overwrites.
    resume_->setChecked(existing && *existing < size_);
    // The toggled signal fires only if the tick changed, so the sentence is refreshed here as
    // well.
    SayWhatAcceptDoes();
}

void TDCCSendOfferWin::SayWhatAcceptDoes()
{
    // Stored before the early return, so OkClick has something current to compare with even when
    // there is no file to speak of.
    saidPath_ = GetPath();
    saidSize_ = Held(saidPath_) ? std::nullopt : ExistingSize(saidPath_);
    existing_->setVisible(saidSize_.has_value());
    if (!saidSize_)
        return;
    existing_->setText(QStringLiteral("This file exists (%1 bytes): Accept %2 it")
                           .arg(QLocale().toString(static_cast<qulonglong>(*saidSize_)),
                                resume_->isChecked() ? QStringLiteral("resumes") : QStringLiteral("overwrites")));
}

void TDCCSendOfferWin::OkClick()
{
    // Guards against the dialog being deleted during the calls below; members are read again only
    // after a test.
    const QPointer<TDCCSendOfferWin> self(this);
    const std::string path = GetPath();
    // If the file appeared, vanished or changed size since the sentence was written, say 400 bytes
    // then and 600 now, the click only refreshes the dialog, and the user has to press Accept
    // again.
    if (path != saidPath_ || ExistingSize(path) != saidSize_) {
        FileChange();
        return;
    }
    const bool resume = resume_->isChecked();
    if (server_)
        server_->Frame().EnsureDCCMgrWin();
    if (!self)
        return;
    TDCCMgr* engine = DCCMgr();
    if (engine && connection_)
        engine->ReceiveFile(*connection_, nick_, resume, port_, address_, size_, path);
    if (self)
        close();
}

void TDCCSendOfferWin::IgnoreClick()
{
    // Closing leads to the dialog's deletion, so it comes last, after nick_ and connection_ have
    // been used.
    IgnoreOfferingUser(connection_, nick_);
    close();
}
