// "Favourites": the favourite channels, joined on the connection the window
// is bound to (by its server host; empty: none). Its rows hold copies that
// every closing writes back; a window that goes with its server window
// writes nothing.
#pragma once

#include "lists/FavouritesMgr.h"

#include <QDialog>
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

class TFavouritesWin : public QDialog {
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

    void FormShow();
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
    void showEvent(QShowEvent* event) override;
    void done(int code) override;

private:
    QTreeWidgetItem* AddRow(std::unique_ptr<TFavourite> favourite);
    QTreeWidgetItem* SelectedRow() const;

    std::string host_;
    QPointer<TMainWin> frame_;
    bool shown_ = false;
};

// "Edit favourite": the modal dialog of one favourite; the key is masked.
class TFavWin : public QDialog {
    Q_OBJECT

public:
    TFavWin(QWidget* owner, TFavourite& favourite);

    static bool Edit(QWidget* owner, TFavourite& favourite);

    void FormShow();
    void OkClick();

    QLineEdit* Channel;
    QLineEdit* Description;
    QLineEdit* Network;
    QLineEdit* Password;
    QPushButton* Ok;
    QPushButton* Cancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TFavourite& favourite_;
    bool shown_ = false;
};

// The open favourites window, or null.
extern QPointer<TFavouritesWin> FavouritesWin;
