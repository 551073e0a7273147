// "Favourites": the favourite channels, joined on the connection the window
// is bound to (by its server host; empty: none). Its rows hold copies that
// every closing writes back; a window that goes with its server window
// writes nothing.
#pragma once

#include "lists/FavouritesMgr.h"
#include "windows/forms/EditDialog.h"

#include "windows/forms/ModelessDialog.h"
#include <QPointer>

#include <memory>
#include <string>
#include <string_view>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TMainWin;

class TFavouritesWin : public TModelessDialog {
    Q_OBJECT

public:
    static constexpr std::string_view kFormName = "FavouritesWin";
    static constexpr std::string_view kColumnsKey = "Forms\\FavouritesWin\\List";

    // frame finds the server window to join on; it outlives the window.
    TFavouritesWin(QWidget* owner, std::string_view host, TMainWin* frame);
    ~TFavouritesWin() override;

    // Binds the window to another connection.
    void SetServer(std::string_view host);
    const std::string& Host() const { return host_; }

    void FormShow() override;
    void ListClick();
    void AddClick();
    void EditClick();
    void DeleteClick();
    void ListDblClick();
    // Queues the JOIN on the bound connection, if it is still there, and
    // closes the window.
    void JoinClick();
    void CloseButtonClick();

    static TFavourite* FavouriteOf(QTreeWidgetItem* row);

    QTreeWidget* List;
    QPushButton* Add;
    QPushButton* Edit;
    QPushButton* Delete;
    QPushButton* Join;
    QCheckBox* ShowOnConnect;
    QPushButton* CloseButton;

protected:
    // Clears the global pointer and writes the rows back.
    void FormClose() override;

private:
    QTreeWidgetItem* AddRow(std::unique_ptr<TFavourite> favourite);
    QTreeWidgetItem* SelectedRow() const;

    std::string host_;
    QPointer<TMainWin> frame_;
};

// "Edit favourite": the modal dialog of one favourite; the key is masked.
class TFavWin : public TEditDialog {
    Q_OBJECT

public:
    TFavWin(QWidget* owner, TFavourite& favourite);

    static bool Edit(QWidget* owner, TFavourite& favourite);

    void FormShow() override;
    void OkClick() override;

    QLineEdit* Channel;
    QLineEdit* Description;
    QLineEdit* Network;
    QLineEdit* Password;

private:
    TFavourite& favourite_;
};

// The open favourites window, or null.
extern QPointer<TFavouritesWin> FavouritesWin;
