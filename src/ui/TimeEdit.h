#pragma once
// TTimeEdit: a time of day, typed or stepped, shown in the 24-hour form "HH:mm". Typing takes
// "7:30", "0730", "19:05", and the 12-hour forms with an Arabic or Latin word for the morning or the
// evening ("7:30 م", "07:30 PM"); the field's time is always what its text says, and leaving it
// writes the text back as "HH:mm" (or the last time it said, when it says none). The arrows and
// the Up and Down keys step the hours while the cursor stands in them, else the minutes, round
// the clock.

#include <QAbstractSpinBox>
#include <QTime>

namespace tarvik {

// The time of day `text` says, or an invalid time when it says none.
QTime ParseTimeOfDay(const QString& text);

class TTimeEdit : public QAbstractSpinBox {
    Q_OBJECT

public:
    explicit TTimeEdit(QWidget* parent = nullptr);

    // What the text says now, or the last time it said.
    QTime time() const;
    void setTime(QTime time);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The text anew from the time the text says (or the last one).
    void Normalise();

    QTime FTime{0, 0};
};

} // namespace tarvik
