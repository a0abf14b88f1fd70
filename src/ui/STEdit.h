#pragma once
// TSTEdit: the captioned edit box, for text or for integers, optionally with a button at its side
// (the settings window's folder choice).
//
// Integer input: while typing only the digits 0 to 9 and backspace are taken (editing keys and
// shortcuts such as Ctrl+V still work); any text put into the field, or left in it when it loses
// the focus, becomes its integer value, a text that is not a number becoming "0" (so an emptied
// integer field shows "0" once the focus has left it).

#include <QString>

#include "ui/STCaptioned.h"

class QLineEdit;

namespace tarvik {

class TSTButton;

enum class TInputType { Text, Integer };

// The integer field's rule: the decimal value of `text` (blanks around it and a sign allowed,
// 32-bit range), or "0" when it is not such a number.
QString IntegerText(const QString& text);

class TSTEdit : public TSTCaptioned {
    Q_OBJECT

public:
    TSTEdit(const QString& objectName, const QString& caption, TInputType inputType = TInputType::Text,
            QWidget* parent = nullptr);

    TInputType inputType() const { return FInputType; }

    QString text() const;
    // An integer field keeps IntegerText(text).
    void setText(const QString& text);
    // The integer value (for text fields too): 0 when the text is not a number.
    int value() const;
    void setValue(int value);

    bool isReadOnly() const;
    void setReadOnly(bool readOnly);
    void setAlignment(Qt::Alignment alignment);

    // The edit box itself, named "<name>Edit".
    QLineEdit* edit() const { return FEdit; }

    // Adds the side button (named "<name>Button"); its clicks arrive as sideButtonClicked.
    TSTButton* addSideButton(const QString& picture, const QString& hint);
    TSTButton* sideButton() const { return FSideButton; }

signals:
    void sideButtonClicked();

private:
    TInputType FInputType;
    QLineEdit* FEdit;
    TSTButton* FSideButton = nullptr;
};

} // namespace tarvik
