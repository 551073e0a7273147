// A file-name or folder edit with a browse button. What the browser picks
// replaces the text and counts as typed; a picked folder ends in "/".
#pragma once

#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

class QLineEdit;
class QToolButton;

class TFileEdit : public QWidget {
    Q_OBJECT

public:
    enum class Mode { OpenFile, SaveFile, Folder };

    // filter in Qt's syntax, e.g. "Sound files (*.wav)".
    TFileEdit(QWidget* parent, Mode mode, QString filter = QStringLiteral("All files (*)"),
              QString defaultSuffix = {});

    QLineEdit* Edit() const { return edit_; }
    QToolButton* Button() const { return button_; }

    void ShowBytes(std::string_view bytes);
    std::string Bytes() const;

    // Runs the file or folder dialog.
    void BrowseClick();
    // What the dialog gave back.
    void TakeChosen(const QString& path);

signals:
    void Chosen();

private:
    Mode mode_;
    QString filter_;
    QString defaultSuffix_;
    QLineEdit* edit_;
    QToolButton* button_;
};
