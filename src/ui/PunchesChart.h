#pragma once
// The operations window's chart: punches per day of the last days, a bar set per terminal.

#include <QString>

#include "history/DailyPunches.h"

class QChart;

namespace tarvik {

// A new chart of the punches, its days named "dd/mm" along the bottom.
QChart* NewPunchesChart(const TPunchesPerDay& punches);

// The line that names the terminals that stopped sending, or empty text when none did.
QString SilentDevicesText(const std::vector<TDevicePunches>& silent);

} // namespace tarvik
