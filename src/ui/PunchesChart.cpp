/*
 * Builds the operations window's chart from per-day punch counts: one bar set per terminal, a
 * bottom category axis of dd/mm days and a left value axis scaled to the largest count. It also
 * formats the line naming silent terminals. The returned chart has no parent, so whoever receives
 * it must own it.
 */
#include "ui/PunchesChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QValueAxis>
#include <algorithm>

#include "core/DayTime.h"
#include "ui/ProgramStyle.h"

namespace tarvik {

QChart* NewPunchesChart(const TPunchesPerDay& punches)
{
    auto* chart = new QChart;
    chart->setObjectName(QStringLiteral("chtPunches"));
    chart->setTitle(QStringLiteral("الحركات في اليوم خلال آخر 30 يوما"));
    chart->setTitleFont(ProgramFontPixels(TFontFace::Tahoma, 12, true));
    chart->setMargins(QMargins(4, 2, 4, 2));
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setFont(ProgramFontPixels(TFontFace::Tahoma, 11));
    auto* series = new QBarSeries;
    int64_t highest = 0;
    for (const TDevicePunches& device : punches.Devices) {
        // A terminal with an empty name is labelled by its number alone, e.g. "7"; otherwise the
        // label reads like "7 - Gate".
        auto* set = new QBarSet(
            QString::fromStdString(device.DeviceName).isEmpty()
                ? QString::number(device.DeviceId)
                : QStringLiteral("%1 - %2").arg(device.DeviceId).arg(QString::fromStdString(device.DeviceName)));
        for (const int64_t count : device.PerDay) {
            set->append(static_cast<qreal>(count));
            highest = std::max(highest, count);
        }
        series->append(set);
    }
    chart->addSeries(series);

    QStringList days;
    // The day count is taken from the first terminal's series, so every terminal is taken to have
    // as many days. With no terminals, kRecentDays days are still labelled, so an empty chart
    // keeps its date axis.
    const std::size_t count = punches.Devices.empty() ? kRecentDays : punches.Devices.front().PerDay.size();
    for (std::size_t i = 0; i < count; ++i) {
        // FirstDay plus i is the i-th day, so for example the fifth of March is labelled "05/03".
        const DateTimeParts parts = DecodeDateTime(punches.FirstDay + static_cast<double>(i));
        days << QStringLiteral("%1/%2")
                    .arg(parts.day, 2, 10, QLatin1Char('0'))
                    .arg(parts.month, 2, 10, QLatin1Char('0'));
    }
    auto* dayAxis = new QBarCategoryAxis;
    dayAxis->append(days);
    dayAxis->setLabelsAngle(-90);
    dayAxis->setLabelsFont(ProgramFontPixels(TFontFace::Tahoma, 9));
    chart->addAxis(dayAxis, Qt::AlignBottom);
    series->attachAxis(dayAxis);
    auto* countAxis = new QValueAxis;
    // Taking the maximum with 1 keeps the range non-empty when every count is 0. applyNiceNumbers
    // then rounds the top of the range to a round tick value.
    countAxis->setRange(0, static_cast<qreal>(std::max<int64_t>(highest, 1)));
    countAxis->setLabelFormat(QStringLiteral("%d"));
    countAxis->setLabelsFont(ProgramFontPixels(TFontFace::Tahoma, 9));
    countAxis->applyNiceNumbers();
    chart->addAxis(countAxis, Qt::AlignLeft);
    series->attachAxis(countAxis);
    return chart;
}

QString SilentDevicesText(const std::vector<TDevicePunches>& silent)
{
    if (silent.empty())
        return {};
    QStringList names;
    for (const TDevicePunches& device : silent)
        names << QStringLiteral("%1 - %2").arg(device.DeviceId).arg(QString::fromStdString(device.DeviceName));
    return QStringLiteral("لم تصل حركات منذ يومين من: ") + names.join(QStringLiteral("، "));
}

} // namespace tarvik
