/*
 * Builds a folder of demo import data and opens the operations window over it at a chosen stage,
 * for screenshots and window tests. WriteDemoOperations fills the folder with three terminals'
 * operation files across 30 days, a damaged file and held records of terminal 2.
 * OperationsWindowShot points TARVIK_COMMON_APPDATA at a temporary program folder, writes the demo
 * data there on its first call, then opens the window. WaitForReading pumps the event loop until
 * the window stops reading, and each stage waits for it before its next step.
 */
#include "OperationsWindowShots.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

#include "../history/OperationFiles.h"
#include "core/DayTime.h"
#include "env/HeldRecords.h"
#include "env/ProgramFolder.h"
#include "history/OperationList.h"
#include "ui/OperationsWindow.h"

namespace tarvik {

void WriteDemoOperations(const std::string& folder)
{
    // Whole day number of now; fractions are times of day, so day + 0.75 is that day's 18:00.
    const auto today = static_cast<int32_t>(std::floor(Now()));
    int32_t operId = 100;
    // Each employee, numbered from 1001, gets a state-0 punch between 07:30 and 08:19 and a
    // state-1 punch between 15:00 and 16:09, in minutes over 1440. For e = 2 and seed 0: 450 + 14
    // = 464 minutes, 07:44, and 900 + 22 = 922 minutes, 15:22.
    const auto punches = [](int employees, double day, int seed) {
        std::vector<TEnrollMovement> moves;
        for (int e = 0; e < employees; ++e) {
            moves.emplace_back(1001 + e, 0, day, (7 * 60 + 30 + (e * 7 + seed) % 50) / 1440.0);
            moves.emplace_back(1001 + e, 1, day, (15 * 60 + (e * 11 + seed) % 70) / 1440.0);
        }
        return moves;
    };
    // Terminal 1 writes every day with 18 to 28 employees; terminal 2 writes only while back >= 3,
    // so it is silent for the last three days.
    for (int back = 29; back >= 0; --back) {
        const double day = today - back;
        test::WriteOperationFile(
            folder, {1, "البوابة الرئيسية", ++operId, day + 0.75, punches(18 + (back * 7) % 11, day, back)});
        if (back >= 3)
            test::WriteOperationFile(folder,
                                     {2, "المستودع", ++operId, day + 0.76, punches(6 + back % 4, day, back + 3)});
        if (back % 3 == 1) {
            // Collected every third day: the day before and the day itself in one operation.
            auto moves = punches(9, day - 1, back);
            for (const TEnrollMovement& move : punches(8, day, back + 1))
                moves.push_back(move);
            test::WriteOperationFile(folder, {3, "قاعة التدريب", ++operId, day + 0.77, moves});
        }
    }
    // A file named like an operation file but holding cut-short content, for the list to mark as
    // damaged.
    QFile damaged(QDir(QString::fromStdString(folder)).filePath(QStringLiteral("D4_2024-05-01_10-00.edf")));
    if (damaged.open(QIODevice::WriteOnly))
        damaged.write("HC7 cut short");
    GetProgramFolder(true);
    AppendHeldRecords(
        2, {{"employee number is not a number", {{"UserId", "A-17"}, {"Time", "2024-05-07 08:30:00"}, {"State", "0"}}},
            {"date does not exist", {{"UserId", "1044"}, {"Time", "2024-02-30 17:05:00"}, {"State", "1"}}}});
}

bool WaitForReading(TfrmOperations& window)
{
    // Bounded by a minute; processEvents waits up to 50 ms for events, so the loop does not spin
    // while the window's events keep being handled.
    const QDeadlineTimer deadline(60000);
    while (window.isReading() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Read again after the loop, so a reading that ends right at the deadline still counts as
    // finished.
    return !window.isReading();
}

QWidget* OperationsWindowShot(TOperationsShot stage)
{
    // Static, so every shot in the process shares one folder and the demo data is written only
    // once.
    static QTemporaryDir programFolder;
    static bool written = false;
    qputenv("TARVIK_COMMON_APPDATA", QFile::encodeName(programFolder.path()));
    const std::string folder = QDir(programFolder.path()).filePath(QStringLiteral("Imported")).toStdString();
    if (!written) {
        QDir().mkpath(QString::fromStdString(folder));
        WriteDemoOperations(folder);
        written = true;
    }
    // The window is created with new and handed to the caller, who owns it.
    auto* window = new TfrmOperations(folder, std::make_shared<TOperationCache>());
    window->show();
    WaitForReading(*window);
    if (stage == TOperationsShot::Search) {
        // Employee 1004 (1001 + 3) exists in every terminal's punches, so the search finds records
        // across all three.
        window->findChild<QLineEdit*>(QStringLiteral("edtSearch"))->setText(QStringLiteral("1004"));
        window->SearchEmployee();
        WaitForReading(*window);
    } else if (stage == TOperationsShot::Held) {
        auto* devices = window->findChild<QComboBox*>(QStringLiteral("cmbDevice"));
        // Selecting terminal 2 by its item data brings up the held records tab, index 2.
        devices->setCurrentIndex(devices->findData(2));
        window->findChild<QTabWidget*>(QStringLiteral("tabs"))->setCurrentIndex(2);
    }
    return window;
}

} // namespace tarvik
