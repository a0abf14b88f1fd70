/*
 * Fills the main window's status rows from a TProgramStatus, as rich text with colours and with
 * names and dates isolated from the right-to-left text. Show either shows only the first-steps
 * text, when the program status has no devices, or refreshes the last run, next run, receiver and
 * push terminal rows. ShowLastRun keeps the failed entries so that clicking the red link opens
 * them in a message. The silent devices row stays hidden until ShowSilentDevices has been called
 * once. The service button emits the state last shown, so the window knows whether to install or
 * to start the service.
 */
#include "ui/MainWindowStatus.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "env/LocaleTime.h"
#include "ui/PlainMessage.h"
#include "ui/ProgramStyle.h"

namespace tarvik {

namespace {

// The static_assert in the constructor ties kStatusHeight in the header to this height.
constexpr int kRowHeight = 19;
constexpr int kServiceButtonWidth = 110;
// The connection check counts a push terminal as connected while it was heard this recently.
constexpr std::chrono::minutes kHeardLately{3};

const QString kGood = QStringLiteral("#2e7d32");
const QString kBad = QStringLiteral("#c62828");

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// Escapes `text` itself, so pass plain text; the result is markup and must not be escaped again.
QString Coloured(const QString& text, const QString& colour)
{
    return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(colour, text.toHtmlEscaped());
}

// A count of a unit in Arabic: one, two (dual), three to ten (plural), eleven and more (singular).
QString Count(long long n, const char* one, const char* two, const char* few, const char* many)
{
    // One and two return the word alone, with no number. Otherwise the number comes first: 5 gives
    // "5" and the `few` word, 11 gives "11" and the `many` word. Zero also takes the `few` word,
    // since 0 <= 10.
    if (n == 1)
        return QString::fromUtf8(one);
    if (n == 2)
        return QString::fromUtf8(two);
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n <= 10 ? few : many));
}

// A date and time, or a name, kept apart from the right-to-left text around it: the date's parts
// and a name's trailing colon stay where they belong.
QString LeftToRight(const QString& text)
{
    // U+2066 and U+2069 are the Unicode left-to-right isolate and pop directional isolate
    // controls.
    return QChar(0x2066) + text + QChar(0x2069);
}
QString Isolated(const std::string& name)
{
    // U+2068 is the first strong isolate: the name keeps the direction of its own first letter.
    return QChar(0x2068) + Text(name) + QChar(0x2069);
}

// substr keeps the first 16 characters; a shorter string is kept whole.
QString Minutes(const std::string& timeStamp)
{
    // "YYYY-MM-DD HH:MM:SS" without its seconds.
    return LeftToRight(Text(timeStamp.substr(0, 16)));
}

// The state of the import service ("الخدمة", feminine) or of the receiver ("المستقبل", masculine).
QString StateWord(TService_Status state, bool feminine)
{
    // stBinding, and any value not listed, falls to the shared "starting or stopping" text below.
    switch (state) {
    case stNotInstalled:
        return feminine ? QStringLiteral("غير مثبتة") : QStringLiteral("غير مثبت");
    case stRunning:
        return feminine ? QStringLiteral("تعمل") : QStringLiteral("يعمل");
    case stStopped:
        return feminine ? QStringLiteral("متوقفة") : QStringLiteral("متوقف");
    case stPaused:
        return feminine ? QStringLiteral("موقوفة مؤقتا") : QStringLiteral("موقوف مؤقتا");
    case stBinding:
        break;
    }
    return QStringLiteral("قيد التشغيل أو الإيقاف");
}

// A device in a row that names devices: its line as the tool tip lists it, and as the row shows it.
struct TNamedDevice {
    // Plain text, used in the tool tip and to measure the width.
    QString line;
    // Rich text with colours, used in the row.
    QString shown;
};

// `heading`, then as many devices as the row holds and how many more; the tool tip has them all.
void ShowDevices(QLabel* row, const QString& heading, const std::vector<TNamedDevice>& devices)
{
    // Devices are added while the plain text, plus any "and N others" tail, fits the label's
    // width. At the first device that does not fit, the rest become one "and N others". For
    // example, with four devices where the third does not fit, i = 2 and after = 1, so the tail
    // counts 2 others.
    const QString separator = QStringLiteral("، ");
    const auto others = [](std::size_t n) {
        return QStringLiteral("و") +
               Count(static_cast<long long>(n), "جهاز آخر", "جهازان آخران", "أجهزة أخرى", "جهازا آخر");
    };
    const QFontMetrics metrics(row->font());
    QString shown = heading.toHtmlEscaped();
    QString plain = heading;
    QStringList lines;
    for (const TNamedDevice& device : devices)
        lines << device.line;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const QString lead = i > 0 ? separator : QString();
        const std::size_t after = devices.size() - i - 1;
        const QString needed = plain + lead + devices[i].line + (after > 0 ? separator + others(after) : QString());
        // The first device is always shown, however narrow the row, so the row never holds the
        // heading alone when devices exist.
        if (i > 0 && metrics.horizontalAdvance(needed) > row->width()) {
            shown += separator + others(after + 1);
            break;
        }
        shown += lead + devices[i].shown;
        plain += lead + devices[i].line;
    }
    row->setText(shown);
    row->setToolTip(lines.join(QLatin1Char('\n')));
}

QLabel* Row(const char* name, int row, int width, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Rows stack by index, kRowHeight apart, inside the panel's margin.
    label->setGeometry(TMainWindowStatus::kMargin, TMainWindowStatus::kMargin + row * kRowHeight, width, kRowHeight);
    label->setTextFormat(Qt::RichText);
    return label;
}

} // namespace

// Each unit is truncated: 90 s gives one minute (the word alone), and 7200 s gives the dual word
// for hours.
QString HeardAgoText(std::optional<std::chrono::seconds> ago)
{
    if (!ago)
        return QStringLiteral("لم يتصل بعد");
    const long long s = ago->count();
    if (s == 0)
        return QStringLiteral("الآن");
    QString count;
    if (s < 60)
        count = Count(s, "ثانية", "ثانيتين", "ثوان", "ثانية");
    else if (s < 3600)
        count = Count(s / 60, "دقيقة", "دقيقتين", "دقائق", "دقيقة");
    else if (s < 86400)
        count = Count(s / 3600, "ساعة", "ساعتين", "ساعات", "ساعة");
    else
        count = Count(s / 86400, "يوم", "يومين", "أيام", "يوما");
    return QStringLiteral("منذ ") + count;
}

TMainWindowStatus::TMainWindowStatus(int width, QWidget* parent)
    : TSTPanel(QStringLiteral("pnlStatus"), TRole::Group, parent)
{
    // Fails the build if the header's height no longer matches six rows of kRowHeight.
    static_assert(kStatusHeight == 6 * kRowHeight + 2 * kMargin);
    setFont(ProgramFontPixels(TFontFace::Tahoma, 12));
    resize(width, kStatusHeight);
    // From here on, `width` is the inner width between the margins.
    width -= 2 * kMargin;
    // Right to left: the service's button at the row's left end, its state at the right.
    lblService = Row("lblService", 0, width - kServiceButtonWidth - 6, this);
    lblService->move(kMargin + kServiceButtonWidth + 6, kMargin);
    btnService = new QPushButton(this);
    btnService->setObjectName(QStringLiteral("btnService"));
    btnService->setGeometry(kMargin, kMargin, kServiceButtonWidth, kRowHeight);
    // Sends FService, the state shown when the button was last set up, not a state read afresh.
    connect(btnService, &QPushButton::clicked, this, [this] { emit serviceActionRequested(FService); });
    lblLastRun = Row("lblLastRun", 1, width, this);
    // linkActivated fires only with this flag; a link appears only when some device failed.
    lblLastRun->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(lblLastRun, &QLabel::linkActivated, this, [this] { ShowFailedDevices(); });
    lblNextRun = Row("lblNextRun", 2, width, this);
    lblSilentDevices = Row("lblSilentDevices", 3, width, this);
    lblSilentDevices->hide();
    lblReceiver = Row("lblReceiver", 4, width, this);
    lblPushDevices = Row("lblPushDevices", 5, width, this);
    // Covers rows 1 to 5 at the same place as the other rows; Show makes only one of the two sets
    // visible.
    lblFirstSteps = Row("lblFirstSteps", 1, width, this);
    lblFirstSteps->setTextFormat(Qt::PlainText);
    lblFirstSteps->setWordWrap(true);
    lblFirstSteps->resize(width, 5 * kRowHeight);
    lblFirstSteps->setAlignment(Qt::AlignTop | Qt::AlignLeading);
}

void TMainWindowStatus::Show(const TProgramStatus& status)
{
    ShowService(status.Service);
    // FFirstSteps is kept so that a later ShowSilentDevices does not show its row over the first
    // steps.
    FFirstSteps = status.Devices == 0;
    lblFirstSteps->setVisible(FFirstSteps);
    for (QLabel* row : {lblLastRun, lblNextRun, lblReceiver, lblPushDevices})
        row->setVisible(!FFirstSteps);
    lblSilentDevices->setVisible(!FFirstSteps && FSilentKnown);
    if (FFirstSteps) {
        lblFirstSteps->setText(QStringLiteral("لم يتم تعريف أي جهاز بعد. إبدأ بتعريف الأجهزة من زر \"تعريف الأجهزة\"، "
                                              "ثم حدد مسار حفظ البيانات ووقت الإستيراد التلقائي من \"الإعدادات\"."));
        // The other rows are hidden, so they are not refreshed; FFailed keeps its last contents.
        return;
    }
    ShowLastRun(status);
    ShowNextRun(status);
    ShowReceiver(status);
}

void TMainWindowStatus::ShowService(TService_Status state)
{
    FService = state;
    const bool good = state == stRunning;
    lblService->setText(QStringLiteral("خدمة الإستيراد التلقائي: ") +
                        Coloured(StateWord(state, true), good ? kGood : kBad));
    // Closing the window starts a stopped service again when the automatic import is on.
    lblService->setToolTip(QStringLiteral("يوقف البرنامج الخدمة أثناء فتحه، ويشغلها عند إغلاقه إذا كان الإستيراد "
                                          "التلقائي مفعلا"));
    // Shown only when the service can be installed or started; running, paused and binding hide
    // it.
    btnService->setVisible(state == stNotInstalled || state == stStopped);
    btnService->setText(state == stNotInstalled ? QStringLiteral("تثبيت الخدمة") : QStringLiteral("تشغيل الخدمة"));
}

void TMainWindowStatus::ShowLastRun(const TProgramStatus& status)
{
    const QString label = QStringLiteral("آخر إستيراد تلقائي: ");
    // Cleared on every refresh, so the failure message lists only the run shown now; each early
    // return leaves it empty.
    FFailed.clear();
    if (!status.HistoryProblem.empty()) {
        lblLastRun->setText(label + Coloured(QStringLiteral("غير معروف، تعذرت قراءة سجل التشغيل"), kBad));
        lblLastRun->setToolTip(Text(status.HistoryProblem));
        return;
    }
    if (status.LastRun.empty()) {
        lblLastRun->setText(label + QStringLiteral("لم يتم بعد"));
        lblLastRun->setToolTip(QString());
        return;
    }
    for (const TRunHistoryEntry& entry : status.LastRun)
        if (!entry.Succeeded())
            FFailed.push_back(entry);
    // The time comes from the first entry only; all entries are taken as one run.
    const QString when = Minutes(status.LastRun.front().Time) + QStringLiteral(" - ");
    if (FFailed.empty()) {
        lblLastRun->setText(label + when + Coloured(QStringLiteral("نجح لكل الأجهزة"), kGood));
        lblLastRun->setToolTip(QString());
        return;
    }
    // For example, "2 of 5" when two of five entries did not succeed.
    const QString failed = QStringLiteral("فشل %1 من %2").arg(FFailed.size()).arg(status.LastRun.size());
    // The href value is not checked: any activated link opens the failure list.
    lblLastRun->setText(label + when +
                        QStringLiteral("<a href=\"failed\" style=\"color:%1\">%2</a>").arg(kBad, failed.toHtmlEscaped()));
    QStringList names;
    for (const TRunHistoryEntry& entry : FFailed)
        names << Isolated(entry.Device);
    lblLastRun->setToolTip(names.join(QLatin1Char('\n')));
}

void TMainWindowStatus::ShowNextRun(const TProgramStatus& status)
{
    const QString label = QStringLiteral("الإستيراد التلقائي التالي: ");
    // A due import wins over a known next time.
    if (status.ImportDue)
        // The window keeps the service stopped while it is open.
        lblNextRun->setText(label + QStringLiteral("حان وقته، يتم عند تشغيل الخدمة"));
    else if (status.NextRun)
        lblNextRun->setText(label + LeftToRight(Text(FormatDateTimeAs("%Y-%m-%d %H:%M", *status.NextRun))));
    else
        lblNextRun->setText(label + Coloured(QStringLiteral("متوقف من الإعدادات"), kBad));
}

void TMainWindowStatus::ShowReceiver(const TProgramStatus& status)
{
    lblReceiver->setText(QStringLiteral("مستقبل البيانات من الأجهزة: ") +
                         Coloured(StateWord(status.Receiver, false), status.Receiver == stRunning ? kGood : kBad));
    // With no push terminals the row is hidden, but ShowDevices still runs and leaves only the
    // heading in it.
    lblPushDevices->setVisible(!status.PushDevices.empty());
    std::vector<TNamedDevice> devices;
    for (const TPushDeviceHeard& device : status.PushDevices) {
        // Green only when the terminal was heard, and that was at most three minutes ago; a
        // terminal never heard is red.
        const bool lately = device.Ago && *device.Ago <= kHeardLately;
        const QString ago = HeardAgoText(device.Ago);
        devices.push_back(
            {Isolated(device.Name) + QStringLiteral(": ") + ago,
             Isolated(device.Name).toHtmlEscaped() + QStringLiteral(": ") + Coloured(ago, lately ? kGood : kBad)});
    }
    ShowDevices(lblPushDevices, QStringLiteral("آخر إتصال: "), devices);
}

void TMainWindowStatus::ShowSilentDevices(const std::vector<TSilentDevice>& silent)
{
    // From now on, Show keeps this row visible whenever the first steps are not shown.
    FSilentKnown = true;
    lblSilentDevices->setVisible(!FFirstSteps);
    const QString heading = QStringLiteral("أجهزة توقفت عن الإرسال: ");
    if (silent.empty()) {
        // Said rather than hidden: a row that is missing cannot tell "none" from "not looked".
        lblSilentDevices->setText(heading.toHtmlEscaped() + Coloured(QStringLiteral("لا يوجد"), kGood));
        lblSilentDevices->setToolTip(QStringLiteral("كل جهاز أرسل حركات خلال آخر 30 يوما أرسل حركات اليوم أو أمس"));
        return;
    }
    std::vector<TNamedDevice> devices;
    for (const TSilentDevice& device : silent) {
        // Days become seconds, so HeardAgoText takes its days branch: 3 gives three days. DaysAgo
        // 0 gives the same text as zero seconds.
        const QString since = HeardAgoText(std::chrono::days(device.DaysAgo));
        devices.push_back({Isolated(device.Name) + QLatin1Char(' ') + since,
                           Isolated(device.Name).toHtmlEscaped() + QLatin1Char(' ') + Coloured(since, kBad)});
    }
    ShowDevices(lblSilentDevices, heading, devices);
}

void TMainWindowStatus::ShowFailedDevices()
{
    QStringList lines;
    // Lists the failures kept by the last ShowLastRun, each error kept left to right after the
    // device's name.
    for (const TRunHistoryEntry& entry : FFailed)
        lines << Isolated(entry.Device) + QStringLiteral(": ") + LeftToRight(Text(entry.Error));
    // The message is parented to the main window that holds this panel.
    ShowPlainMessage(QStringLiteral("الأجهزة التي فشل إستيرادها :\n") + lines.join(QLatin1Char('\n')), window());
}

} // namespace tarvik
