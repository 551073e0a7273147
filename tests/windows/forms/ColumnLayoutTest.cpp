/*
 * Checks that column widths and column order saved from one table header come back in another, and
 * that a missing or unreadable entry leaves the header as it was.
 */
#include "windows/forms/ColumnLayout.h"

#include "settings/StoredBinary.h"

#include <QHeaderView>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

// A horizontal header over a three-column model.
struct Header {
    Header() : model(0, 3), view(Qt::Horizontal)
    {
        view.setModel(&model);
        view.resize(600, 20);
    }
    // Declared before the view that uses it, so it is destroyed after the view.
    QStandardItemModel model;
    QHeaderView view;
};

TEST(ColumnLayout, WidthsAndOrderComeBack)
{
    constexpr std::string_view key = "Forms\\ColumnLayoutTest\\List";
    {
        Header saved;
        saved.view.resizeSection(0, 140);
        saved.view.resizeSection(2, 55);
        // Takes positions on screen, so the order becomes 2, 0, 1. Sizes are asked for by column
        // number and stay with their column: column 2 is still 55 wide.
        saved.view.moveSection(2, 0);
        SaveColumnLayout(saved.view, key);
    }
    Header restored;
    RestoreColumnLayout(restored.view, key);
    EXPECT_EQ(restored.view.sectionSize(0), 140);
    EXPECT_EQ(restored.view.sectionSize(2), 55);
    EXPECT_EQ(restored.view.logicalIndex(0), 2);
}

TEST(ColumnLayout, NothingStoredOrGarbageLeavesTheHeader)
{
    Header header;
    header.view.resizeSection(1, 77);
    RestoreColumnLayout(header.view, "Forms\\ColumnLayoutTest\\Missing");
    // The length is given so that exactly these six bytes are stored: two control bytes and four
    // letters.
    WriteStoredBinary("Forms\\ColumnLayoutTest\\Garbage", "Columns", std::string("\x01\x02junk", 6));
    RestoreColumnLayout(header.view, "Forms\\ColumnLayoutTest\\Garbage");
    EXPECT_EQ(header.view.sectionSize(1), 77);
    EXPECT_EQ(header.view.logicalIndex(0), 0);
}

}  // namespace
