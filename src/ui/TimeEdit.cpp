#include "ui/TimeEdit.h"

#include <QLineEdit>
#include <QRegularExpression>

namespace tarvik {

namespace {

const QString kFormat = QStringLiteral("HH:mm");
constexpr int kLongestText = 16;

// The words for the morning and the evening, Arabic (with and without the tanween) and Latin.
bool IsMorningWord(const QString& word)
{
    static const QStringList words{QStringLiteral("ص"), QStringLiteral("صباحا"), QStringLiteral("صباحاً"),
                                   QStringLiteral("am"), QStringLiteral("a")};
    return words.contains(word, Qt::CaseInsensitive);
}

bool IsEveningWord(const QString& word)
{
    static const QStringList words{QStringLiteral("م"),     QStringLiteral("مساء"), QStringLiteral("مساءً"),
                                   QStringLiteral("مساءا"), QStringLiteral("pm"),   QStringLiteral("p")};
    return words.contains(word, Qt::CaseInsensitive);
}

// Hours, then optionally a separator and two digits of minutes, then optionally a word.
const QRegularExpression kTimeText(QStringLiteral("^\\s*(\\d{1,2})(?:\\s*[:.]?\\s*(\\d{2}))?\\s*([^\\d\\s]*)\\s*$"));

} // namespace

QTime ParseTimeOfDay(const QString& text)
{
    const QRegularExpressionMatch match = kTimeText.match(text);
    if (!match.hasMatch())
        return {};
    int hour = match.captured(1).toInt();
    const int minute = match.capturedLength(2) > 0 ? match.captured(2).toInt() : 0;
    const QString word = match.captured(3);
    if (!word.isEmpty()) {
        const bool morning = IsMorningWord(word);
        if ((!morning && !IsEveningWord(word)) || hour < 1 || hour > 12)
            return {};
        hour = hour % 12 + (morning ? 0 : 12);
    }
    return QTime(hour, minute); // invalid beyond 23:59
}

TTimeEdit::TTimeEdit(QWidget* parent) : QAbstractSpinBox(parent)
{
    setAccelerated(true);
    lineEdit()->setMaxLength(kLongestText);
    setTime(FTime);
    connect(this, &QAbstractSpinBox::editingFinished, this, &TTimeEdit::Normalise);
}

QTime TTimeEdit::time() const
{
    const QTime typed = ParseTimeOfDay(text());
    return typed.isValid() ? typed : FTime;
}

void TTimeEdit::setTime(QTime time)
{
    if (!time.isValid())
        return;
    FTime = QTime(time.hour(), time.minute());
    lineEdit()->setText(FTime.toString(kFormat));
}

void TTimeEdit::stepBy(int steps)
{
    const QTime from = time();
    // The hours while the cursor stands in them, else the minutes.
    const bool hours = lineEdit()->cursorPosition() <= text().indexOf(QChar(':'));
    setTime(from.addSecs(steps * (hours ? 3600 : 60)));
    lineEdit()->setCursorPosition(hours ? 0 : int(text().size()));
}

QValidator::State TTimeEdit::validate(QString& input, int&) const
{
    if (ParseTimeOfDay(input).isValid())
        return QValidator::Acceptable;
    // Digits, separators, blanks and the letters of the words may be on their way to a time.
    static const QRegularExpression underWay(QStringLiteral("^[\\d:. صباحمساءًaAmMpP]*$"));
    return underWay.match(input).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

void TTimeEdit::fixup(QString& input) const
{
    input = time().toString(kFormat);
}

QAbstractSpinBox::StepEnabled TTimeEdit::stepEnabled() const
{
    return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
}

void TTimeEdit::focusOutEvent(QFocusEvent* event)
{
    Normalise();
    QAbstractSpinBox::focusOutEvent(event);
}

void TTimeEdit::Normalise()
{
    setTime(time());
}

} // namespace tarvik
