/*
 * Paints a nick list row from the back forwards: background, status glyph, nick, focus frame. The
 * painting and the size hint keep the same columns, the glyph's width plus 2 pixels and then the
 * text, so a change to one needs the other. Text and background colours follow the row's selected
 * state.
 */
#include "windows/conversation/NickListDelegate.h"

#include "session/channel/NickList.h"
#include "windows/conversation/StatusGlyphs.h"

#include <QApplication>
#include <QPainter>

void TNickListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect& rect = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
    const QVariant icon = index.data(NickList::StatusIconRole);
    // Without an icon the glyph's column stays blank, so the nicks still line up.
    if (icon.isValid())
        DrawStatusGlyph(*painter, QPoint(rect.left() + 1, rect.top() + (rect.height() - kStatusGlyphSize) / 2),
                        icon.toInt());

    const QRect textRect(rect.left() + kStatusGlyphSize + 2, rect.top(), rect.width() - kStatusGlyphSize - 2,
                         rect.height());
    // Keeps the clip, font and pen from reaching the focus frame and the rows painted next.
    painter->save();
    painter->setClipRect(textRect);
    painter->setFont(option.font);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // A nick too long for the row ends in an ellipsis.
    const QString nick = QFontMetrics(option.font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                              textRect.width());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, nick);
    painter->restore();

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies just the base part (rectangle, state, palette); the background colour belongs to
        // the focus option and is set apart.
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = option.palette.color(selected ? QPalette::Highlight : QPalette::Base);
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter,
                                                                          widget);
    }
}

QSize TNickListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // As narrow as an elided nick: the list gives every row its whole width
    // and never scrolls sideways.
    const QFontMetrics metrics(option.font);
    // A font 13 pixels high gives rows of 16.
    return {kStatusGlyphSize + 2 + metrics.horizontalAdvance(QChar(0x2026)), metrics.height() + kExtraRowHeight};
}
