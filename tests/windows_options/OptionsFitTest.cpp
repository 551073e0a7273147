/*
 * Measures the options dialog against the screen under each look: the frame and its buttons must
 * stay in reach, and pages may scroll only when room is short. Each round applies a look, opens a
 * dialog, lets pending layout events run and then measures. The look lasts until the round ends,
 * so the dialog is closed or hidden before that.
 */
#include "tests/windows/look/Looks.h"
#include "tests/windows_options/OptionsTestSupport.h"
#include "windows/forms/FormStorage.h"

#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

TEST_F(OptionsFixture, TheDialogFitsTheScreenWithOkAndCancelInReach)
{
    for (const Look& look : Looks()) {
        AppliedLook applied(look);
        TOptionsWin* dialog = Open();
        // Qt posts layout requests as events; measuring before they are delivered would read
        // outdated sizes.
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(AvailableArea().contains(dialog->frameGeometry())) << look.name;
        for (QPushButton* button : {dialog->Ok, dialog->Cancel}) {
            // A button can be on the screen and still be cut off by the dialog, so both are
            // checked.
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

TEST_F(OptionsFixture, APageThatFitsDoesNotScrollForALargerOne)
{
    for (const Look& look : Looks()) {
        AppliedLook applied(look);
        TOptionsWin* dialog = Open();
        // QScrollArea puts its widget inside a viewport, hence two parents up. Another nesting
        // gives null.
        auto* area = qobject_cast<QScrollArea*>(dialog->Pages->parentWidget()->parentWidget());
        ASSERT_NE(area, nullptr);
        for (int row = 0; row < dialog->List->count(); ++row) {
            dialog->List->setCurrentRow(row);
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
            // A QStackedWidget takes its size from its largest page, so the current page is
            // measured by itself.
            const QSize needs = dialog->Pages->currentWidget()->minimumSizeHint();
            if (needs.width() > area->width() || needs.height() > area->height())
                continue;
            EXPECT_FALSE(area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible())
                << dialog->List->item(row)->text().trimmed().toStdString() << ", " << look.name;
        }
        dialog->close();
    }
}

TEST_F(OptionsFixture, TheFirstPageShowsWholeWhereTheScreenHasRoomForIt)
{
    for (const Look& look : Looks()) {
        AppliedLook applied(look);
        TOptionsWin* dialog = Open();
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        auto* area = qobject_cast<QScrollArea*>(dialog->Pages->parentWidget()->parentWidget());
        ASSERT_NE(area, nullptr);
        // Adds what surrounds the scroll area: with a 600x500 dialog, a 400x400 area and a 420x380
        // page, 620x480 is needed.
        const QSize needs = dialog->Pages->currentWidget()->minimumSizeHint() + (dialog->size() - area->size());
        // Holds only if both width and height fit.
        if (ScreenRoom(*dialog).size().boundedTo(needs) == needs) {
            EXPECT_FALSE(area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible())
                << look.name;
        }
        // Hidden, not closed: no look leaves its placement to the next.
        dialog->hide();
    }
}
