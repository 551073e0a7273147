// Draws one row of a channel's nick list: the status icon of the member's
// highest status (none without one) and the nick beside it, elided at the
// row's right edge.
#pragma once

#include <QStyledItemDelegate>

class TNickListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Rows are this much taller than the font's character height.
    static constexpr int kExtraRowHeight = 3;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
