// The options page "Colours": the colour and style of every line kind and
// view surface in the dialog's working colour set, with a live preview,
// and the named colour sets of the colour-set file.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

class ColorSet;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class TColourPanel;
class TIRCList;

class TColoursPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kEntryCount = 30;

    explicit TColoursPage(QWidget* parent);

    // The set names of the file, the preview of the working colours, and
    // the first entry chosen. The working set outlives the preview.
    void Fill(ColorSet& working);
    TIRCList* Preview() const { return preview_; }
    // The name typed or chosen: stored bytes for a listed name, else UTF-8.
    std::string SetName() const;
    const std::vector<std::string>& SetNames() const { return names_; }

    void ColoursListClick();
    void PanelColourPicked(std::uint32_t colour);
    void ColoursBoldClick();
    void ColoursItalicClick();
    void ColoursSetNameChange();
    void ColoursLoadClick();
    void ColoursSaveClick();
    void ColoursDeleteClick();

    QListWidget* ColoursList;
    TColourPanel* PanelColour;
    QCheckBox* ColoursBold;
    QCheckBox* ColoursItalic;
    QComboBox* ColoursSetName;
    QPushButton* ColoursLoad;
    QPushButton* ColoursSave;
    QPushButton* ColoursDelete;
    QWidget* PanelColoursExample;

private:
    int ChosenEntry() const;
    void ShowNames(const QString& typed);
    void BuildPreview();

    ColorSet* working_ = nullptr;
    TIRCList* preview_ = nullptr;
    std::vector<std::string> names_;  // sorted
};
