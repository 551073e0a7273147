#include "tests/windows/look/Looks.h"
#include "tests/windows_options/OptionsTestSupport.h"

#include <QListWidget>
#include <QPushButton>

TEST_F(OptionsFixture, TheDialogFitsTheScreenWithOkAndCancelInReach)
{
    for (const Look& look : Looks()) {
        AppliedLook applied(look);
        TOptionsWin* dialog = Open();
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(AvailableArea().contains(dialog->frameGeometry())) << look.name;
        for (QPushButton* button : {dialog->Ok, dialog->Cancel}) {
            EXPECT_TRUE(OnScreen(*dialog).contains(OnScreen(*button))) << button->text().toStdString() << ", "
                                                                       << look.name;
            EXPECT_TRUE(AvailableArea().contains(OnScreen(*button))) << button->text().toStdString() << ", "
                                                                     << look.name;
        }
        // Every entry of the page list is shown whole.
        for (int i = 0; i < dialog->List->count(); ++i)
            EXPECT_LE(dialog->List->fontMetrics().horizontalAdvance(dialog->List->item(i)->text()),
                      dialog->List->viewport()->width())
                << dialog->List->item(i)->text().toStdString() << ", " << look.name;
        dialog->close();
    }
}
