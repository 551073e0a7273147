// The "DCC Transfers" window: every transfer of the run with its state and
// progress, and the commands Cancel, Resend, Open file, Delete file and
// Tidy up. Each command acts only on the selected rows whose state allows
// it. A frame child; at most one exists, it frees itself when closed, and
// transfers go on without it.
#pragma once

#include "windows/FrameChild.h"
#include "windows/MySpeedButton.h"
#include "windows/dcc/AskRemoveWin.h"

#include <QPointer>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class DCCTransferModel;
class QAction;
class QMenu;
class QSortFilterProxyModel;
class QTreeView;
class TDCCMgr;
class TDCCTransfer;
class TMainWin;
class TServerWin;

class TDCCMgrWin : public TFrameChild {
    Q_OBJECT

public:
    static constexpr std::string_view kCaption = "DCC Transfers";
    static constexpr std::string_view kFormName = "DCCMgrWin";
    static constexpr std::string_view kColumnsKey = "DCCMgr\\List";

    // One asker for the whole of one Delete command.
    using AskerFactory = std::function<std::unique_ptr<DeleteAsker>()>;
    using UrlOpener = std::function<void(const QUrl&)>;

    // Binds the list to the running manager, which fills it. The frame
    // outlives the window.
    explicit TDCCMgrWin(TMainWin& frame);
    // Unbinds the list when it is still bound.
    ~TDCCMgrWin() override;

    // The open window, or null.
    static TDCCMgrWin* Instance();

    // The engine's entry points, for the window's callers.
    void SendFile(TServerWin& server, std::string_view nick, const std::string& path);
    void ReceiveFile(TServerWin& server, std::string_view nick, bool resume, std::uint16_t port, std::uint32_t address,
                     std::uint64_t size, const std::string& path);
    bool SetResumePosition(TServerWin& server, std::string_view nick, std::uint16_t port, std::uint64_t position);
    void ConnectByPort(TServerWin& server, std::string_view nick, std::uint16_t port);
    TDCCTransfer* FindByPort(std::uint16_t port) const;

    QTreeView* List() const { return list_; }
    DCCTransferModel* Model() const { return model_; }
    QAction* CancelMenu() const { return cancelMenu_; }
    QAction* ResendMenu() const { return resendMenu_; }
    QAction* OpenFileMenu() const { return openFileMenu_; }
    QAction* DeleteFileMenu() const { return deleteFileMenu_; }
    QAction* TidyUpMenu() const { return tidyUpMenu_; }
    MySpeedButton* WindowButton() const { return button_; }

    void SetAskerFactory(AskerFactory factory) { askerFactory_ = std::move(factory); }
    void SetUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }

    // The list's context menu for the selection now.
    void UpdateMenus();
    void CancelMenuClick();
    void ResendMenuClick();
    void OpenFileMenuClick();
    void DeleteFileMenuClick();
    void TidyUpMenuClick();

    // TFrameChild.
    WindowBarKind BarKind() const override { return WindowBarKind::DCCTransfers; }
    void FormActivate() override;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void FormShow();
    void Unbind();
    // The selected rows, last in the list first, as row serials.
    std::vector<std::uint64_t> SelectedSerials() const;
    std::vector<TDCCTransfer*> SelectedTransfers() const;
    // The transfer of a serial while it still has its row and is managed.
    TDCCTransfer* StillThere(std::uint64_t serial) const;
    // The command on each selected transfer still listed that the rule
    // allows, until one of them closes the window.
    void RunOnSelected(bool (*allowed)(const TDCCTransfer&), void (*command)(TDCCMgr&, TDCCTransfer&));

    TMainWin& frame_;
    QTreeView* list_ = nullptr;
    DCCTransferModel* model_ = nullptr;
    QSortFilterProxyModel* sorted_ = nullptr;
    QMenu* listPopup_ = nullptr;
    QMenu* taskbarPopup_ = nullptr;
    QAction* cancelMenu_ = nullptr;
    QAction* resendMenu_ = nullptr;
    QAction* openFileMenu_ = nullptr;
    QAction* deleteFileMenu_ = nullptr;
    QAction* tidyUpMenu_ = nullptr;
    QPointer<MySpeedButton> button_;
    AskerFactory askerFactory_;
    UrlOpener urlOpener_;
    bool shown_ = false;
};
