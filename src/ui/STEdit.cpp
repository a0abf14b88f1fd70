#include "ui/STEdit.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "ui/STButton.h"

namespace tarvik {

namespace {

// The edit box of a TSTEdit: filters keys and normalises integer text on leaving.
class TSTLineEdit : public QLineEdit {
public:
    TSTLineEdit(TInputType inputType, QWidget* parent) : QLineEdit(parent), FInputType(inputType)
    {
        if (FInputType == TInputType::Integer) {
            // Text set while the field is not being typed in (by code, by a paste into an unfocused
            // field) takes the integer rule at once.
            connect(this, &QLineEdit::textChanged, this, [this] {
                if (!hasFocus())
                    Normalise();
            });
        }
    }

    void Normalise()
    {
        const QString normal = IntegerText(text());
        if (normal != text())
            setText(normal);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (FInputType == TInputType::Integer && !IsTaken(event->text())) {
            event->accept(); // swallowed, as if never typed
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        if (FInputType == TInputType::Integer)
            Normalise();
        QLineEdit::focusOutEvent(event);
    }

private:
    // Keys without text or with a control character (backspace, Enter, shortcuts) go through;
    // of the typed characters only digits.
    static bool IsTaken(const QString& typed)
    {
        if (typed.isEmpty() || typed.at(0).unicode() < 0x20 || typed.at(0).unicode() == 0x7F)
            return true;
        for (const QChar c : typed)
            if (c < u'0' || c > u'9')
                return false;
        return true;
    }

    TInputType FInputType;
};

} // namespace

QString IntegerText(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? QString::number(value) : QStringLiteral("0");
}

TSTEdit::TSTEdit(const QString& objectName, const QString& caption, TInputType inputType, QWidget* parent)
    : TSTCaptioned(objectName, caption, parent), FInputType(inputType), FEdit(new TSTLineEdit(inputType, this))
{
    FEdit->setObjectName(objectName + QStringLiteral("Edit"));
    if (inputType == TInputType::Integer)
        FEdit->setText(QStringLiteral("0"));
    captionLabel()->setBuddy(FEdit);
    fieldLayout()->addWidget(FEdit, 1);
    setFocusProxy(FEdit);
}

QString TSTEdit::text() const
{
    return FEdit->text();
}

void TSTEdit::setText(const QString& text)
{
    FEdit->setText(FInputType == TInputType::Integer ? IntegerText(text) : text);
}

int TSTEdit::value() const
{
    return IntegerText(FEdit->text()).toInt();
}

void TSTEdit::setValue(int value)
{
    FEdit->setText(QString::number(value));
}

bool TSTEdit::isReadOnly() const
{
    return FEdit->isReadOnly();
}

void TSTEdit::setReadOnly(bool readOnly)
{
    FEdit->setReadOnly(readOnly);
}

void TSTEdit::setAlignment(Qt::Alignment alignment)
{
    FEdit->setAlignment(alignment);
}

TSTButton* TSTEdit::addSideButton(const QString& picture, const QString& hint)
{
    if (FSideButton)
        return FSideButton;
    FSideButton = new TSTButton(objectName() + QStringLiteral("Button"), QString(), picture, this);
    FSideButton->setToolTip(hint);
    FSideButton->setPicture(picture, {18, 18});
    fieldLayout()->addWidget(FSideButton);
    connect(FSideButton, &TSTButton::clicked, this, &TSTEdit::sideButtonClicked);
    return FSideButton;
}

} // namespace tarvik
