#pragma once
// TSTCaptioned: what the captioned controls share, a caption beside a field. In a right-to-left
// window the caption stands to the right of the field. The control's objectName is its
// documented name; the caption label is "<name>Caption".

#include <QString>
#include <QWidget>

class QBoxLayout;
class QLabel;

namespace tarvik {

class TSTCaptioned : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    QString caption() const;
    void setCaption(const QString& caption);
    // Hidden captions take no room (the settings window's folder field).
    void setCaptionVisible(bool visible);
    // A fixed caption width lines up the fields of a column of controls.
    void setCaptionWidth(int width);
    QLabel* captionLabel() const { return FCaption; }

protected:
    TSTCaptioned(const QString& objectName, const QString& caption, QWidget* parent);
    // The field (and whatever sits beside it) goes after the caption.
    QBoxLayout* fieldLayout() const { return FLayout; }

private:
    QLabel* FCaption;
    QBoxLayout* FLayout;
};

} // namespace tarvik
