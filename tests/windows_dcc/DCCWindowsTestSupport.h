// A shown frame with the DCC windows registered, its running engine, files
// in a temporary folder, and transfers put into a state without a peer.
#pragma once

#include "dcc/TransferManager.h"
#include "tests/support/TempHome.h"
#include "tests/windows/FrameTestSupport.h"
#include "tests/windows_lists/ListWindowsTestSupport.h"
#include "windows/ToolWindows.h"
#include "windows/dcc/DCCMgrWin.h"
#include "windows/dcc/DCCTransferModel.h"
#include "windows/dcc/DccWindows.h"

#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

struct RegisteredDccWindows {
    RegisteredDccWindows() { RegisterDccWindows(); }
    ~RegisteredDccWindows() { RegisteredWindows() = {}; }
};

inline bool FileExists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

class DccWindowsFixture : public testing::Test {
public:
    TDCCMgr& Engine() { return *DCCMgr(); }

protected:
    DccWindowsFixture() : frame(QuietSetup(&queries, &now))
    {
        frame.resize(900, 600);
        frame.show();
    }
    ~DccWindowsFixture() override { frame.DestroyServerWindows(); }

    TDCCMgrWin& Window() { return *qobject_cast<TDCCMgrWin*>(frame.EnsureDCCMgrWin()); }

    // A transfer of a file of `bytes` bytes named name, in state:
    // waiting, resuming, done or error.
    TDCCTransfer& Add(DCCTransferState state, const std::string& name, std::size_t bytes = 10)
    {
        const std::string path = files.Path() + "/" + name;
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
        TDCCTransfer& transfer =
            Engine().Add(std::make_unique<TDCCTransfer>(Engine(), "irc.test", "bob", path));
        switch (state) {
        case DCC_RESUMING: transfer.SetResuming(0x0100007F, 5000, bytes + 10, bytes); break;
        case DCC_DONE: transfer.Finish(false); break;
        case DCC_ERROR: transfer.Fail("test"); break;
        default: break;
        }
        return transfer;
    }
    std::string Path(const std::string& name) const { return files.Path() + "/" + name; }

    // Selects exactly these view rows.
    static void Select(TDCCMgrWin& window, std::initializer_list<int> rows)
    {
        QItemSelectionModel& selection = *window.List()->selectionModel();
        selection.clearSelection();
        for (int row : rows)
            selection.select(window.List()->model()->index(row, 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The File column, top to bottom.
    static std::vector<std::string> Files(TDCCMgrWin& window)
    {
        std::vector<std::string> files;
        QAbstractItemModel& model = *window.List()->model();
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString path = model.index(row, DCCTransferModel::FileColumn).data().toString();
            files.push_back(path.section('/', -1).toStdString());
        }
        return files;
    }

    TempHome home;
    DefaultPreferences preferences;
    RegisteredDccWindows registered;
    SilentQueries queries;
    std::time_t now = 1000000;  // the frame's and the engine's clock
    TMainWin frame;
    TempDir files;
};
