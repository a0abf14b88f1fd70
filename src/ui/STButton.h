#pragma once
// TSTButton: the styled button, picture and text, picture only (flat, for tool bars) or text
// only. A picture and a text stand together in the button's middle, in a right-to-left window the
// picture to the right of the text, in every window alike.

#include <QPushButton>
#include <QSize>
#include <QString>

namespace tarvik {

class TSTButton : public QPushButton {
    Q_OBJECT

public:
    // `picture` names one of the program's pictures (Pictures.h); empty for a text button.
    TSTButton(const QString& objectName, const QString& caption, const QString& picture = {},
              QWidget* parent = nullptr);

    // A picture-only button for a dark tool bar: flat, with the hint as its tool tip.
    static TSTButton* PictureOnly(const QString& objectName, const QString& picture, const QString& hint,
                                  QSize pictureSize, QWidget* parent = nullptr);

    void setPicture(const QString& picture, QSize size = {22, 22});

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tarvik
