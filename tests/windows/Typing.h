// Typing into an edit as the user does: the old text selected and replaced
// key by key, so the edit counts as edited and reports each change.
#pragma once

#include <QLineEdit>
#include <QTest>

inline void Type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}
