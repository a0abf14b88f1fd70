/*
 * Turns the outcome of a connection test into the text of a message box. ConnectionTestText picks
 * the success or failure heading and adds one line for each fact that was reported. Unbroken keeps
 * each of those lines from wrapping. DriftText and Span build the clock line.
 */
#include "ui/ConnectionTestText.h"

#include <cstdlib>

namespace tarvik {

namespace {

// A span of time in the largest two units that say it.
QString Span(long long seconds)
{
    // Each unit comes from the whole count, and only the remainders below take the units apart.
    // For example, 3725 seconds gives minutes 62, hours 1 and days 0, so the hours branch yields 1
    // hour and 62 % 60 = 2 minutes.
    const long long minutes = seconds / 60, hours = minutes / 60, days = hours / 24;
    const auto unit = [](long long count, const char* word) {
        return QString::number(count) + QChar(' ') + QString::fromUtf8(word);
    };
    // The smaller unit is dropped when it is zero, and nothing below it is ever shown. For
    // example, 90061 seconds gives "1 day and 1 hour", and 120 seconds gives just "2 minutes".
    const auto pair = [&](long long big, const char* bigWord, long long small, const char* smallWord) {
        return small == 0 ? unit(big, bigWord) : unit(big, bigWord) + QStringLiteral(" و ") + unit(small, smallWord);
    };
    if (days > 0)
        return pair(days, "يوم", hours % 24, "ساعة");
    if (hours > 0)
        return pair(hours, "ساعة", minutes % 60, "دقيقة");
    if (minutes > 0)
        return pair(minutes, "دقيقة", seconds % 60, "ثانية");
    return unit(seconds, "ثانية");
}

QString DriftText(std::chrono::seconds drift)
{
    // A positive count means the device's clock is ahead and a negative one means it is behind.
    // Span gets only the magnitude, so -90 and 90 produce the same duration under different
    // headings.
    const long long seconds = drift.count();
    if (seconds == 0)
        return QStringLiteral("ساعة الجهاز مطابقة لهذا الحاسب");
    return (seconds > 0 ? QStringLiteral("ساعة الجهاز متقدمة عن هذا الحاسب ")
                        : QStringLiteral("ساعة الجهاز متأخرة عن هذا الحاسب ")) +
           Span(std::llabs(seconds));
}

// A line that the message does not wrap: the message grows wide enough for it instead.
QString Unbroken(QString line)
{
    // A no-break space offers no wrap point, so the whole line stays one unbreakable run.
    return line.replace(QChar(' '), QChar(0x00A0));
}

} // namespace

QString ConnectFailureText(TConnectFailure failure)
{
    switch (failure) {
    case TConnectFailure::None:
        break;
    case TConnectFailure::NoAnswer:
        return QStringLiteral("لا يوجد رد من الجهاز");
    case TConnectFailure::Refused:
        return QStringLiteral("رفض الإتصال: لا يوجد جهاز على هذا المنفذ");
    case TConnectFailure::WrongKey:
        return QStringLiteral("الشيفرة غير صحيحة");
    case TConnectFailure::NameNotFound:
        return QStringLiteral("اسم الجهاز غير موجود في الشبكة");
    case TConnectFailure::NotReachable:
        return QStringLiteral("لا يمكن الإتصال بهذا الجهاز على هذا النظام");
    }
    // This is reached for None and for any value outside the listed cases; ConnectionTestText
    // treats the empty result as "no reason".
    return {};
}

QString ConnectionTestText(const TConnectionTest& test)
{
    if (!test.connected) {
        const QString why = ConnectFailureText(test.failure);
        return QStringLiteral("فشل الإتصال") + (why.isEmpty() ? QString() : QChar('\n') + Unbroken(why));
    }
    QString text = QStringLiteral("تم الإتصال بنجاح");
    if (!test.serial.empty())
        text += QChar('\n') + Unbroken(QStringLiteral("الرقم التسلسلي : ") + QString::fromStdString(test.serial));
    // The count is shown whenever the device reported one, even when it is zero. The capacity is
    // added only when it was reported and is positive.
    if (test.records) {
        QString records = QStringLiteral("الحركات في الجهاز : ") + QString::number(*test.records);
        if (test.capacity && *test.capacity > 0)
            records += QStringLiteral(" من ") + QString::number(*test.capacity);
        text += QChar('\n') + Unbroken(records);
    }
    if (test.drift)
        text += QChar('\n') + Unbroken(DriftText(*test.drift));
    return text;
}

} // namespace tarvik
