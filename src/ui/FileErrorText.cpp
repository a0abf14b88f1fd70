#include "ui/FileErrorText.h"

#include <cerrno>
#include <utility>

namespace tarvik {

namespace {

// The reasons a user meets when a file of the program cannot be written or read.
const std::pair<std::errc, const char*> kReasons[] = {
    {std::errc::is_a_directory, "المسار مجلد وليس ملفا"},
    {std::errc::not_a_directory, "جزء من المسار ليس مجلدا"},
    {std::errc::no_such_file_or_directory, "الملف أو المجلد غير موجود"},
    {std::errc::permission_denied, "لا يملك البرنامج صلاحية الوصول إلى الملف"},
    {std::errc::operation_not_permitted, "لا يملك البرنامج صلاحية الوصول إلى الملف"},
    {std::errc::read_only_file_system, "القرص للقراءة فقط"},
    {std::errc::no_space_on_device, "لا توجد مساحة كافية على القرص"},
    {std::errc::file_too_large, "الملف أكبر مما يسمح به النظام"},
    {std::errc::filename_too_long, "اسم الملف أطول مما يسمح به النظام"},
    {std::errc::io_error, "خطأ في القراءة أو الكتابة على القرص"},
    {std::errc::device_or_resource_busy, "الملف مقفل من برنامج آخر"},
    {std::errc::text_file_busy, "الملف مستخدم من برنامج آخر"},
    {std::errc::too_many_files_open, "فتح البرنامج ملفات أكثر مما يسمح به النظام"},
    {std::errc::too_many_files_open_in_system, "فتح النظام ملفات أكثر مما يسمح به"},
    {std::errc::file_exists, "يوجد ملف بهذا الاسم"},
};

// A line of text that reads left to right (a path, a system message) in a right-to-left message:
// the right-to-left mark keeps the line's own direction right to left, the isolate keeps the
// text's order.
QString LeftToRightLine(const QString& text)
{
    return QStringLiteral("\u200F\u2066") + text + QChar(0x2069);
}

// A long path may wrap after each folder: a zero-width space follows every "/".
QString BreakablePath(const std::string& path)
{
    QString text = QString::fromStdString(path);
    text.replace(QChar('/'), QStringLiteral("/\u200B"));
    return text;
}

} // namespace

QString SystemReasonText(std::error_code error, const std::string& reason)
{
    if (error) {
        for (const auto& [code, text] : kReasons) {
            if (error == code)
                return QString::fromUtf8(text);
        }
#ifdef EDQUOT
        if (error == std::error_code(EDQUOT, std::generic_category()) ||
            error == std::error_code(EDQUOT, std::system_category()))
            return QStringLiteral("تم تجاوز المساحة المسموحة على القرص");
#endif
    }
    return LeftToRightLine(QString::fromStdString(reason));
}

QString FileErrorText(const QString& sentence, const std::string& fileName, std::error_code error,
                      const std::string& reason, const QString& consequence)
{
    return sentence + QChar('\n') + LeftToRightLine(BreakablePath(fileName)) + QChar('\n') +
           SystemReasonText(error, reason) + QChar('\n') + consequence;
}

QString DevicesListUnreadableText(const std::string& fileName, std::error_code error, const std::string& reason)
{
    return FileErrorText(QStringLiteral("تعذر قراءة قائمة الأجهزة من الملف"), fileName, error, reason,
                         QStringLiteral("تبدأ القائمة فارغة، وأول تغيير فيها يكتب الملف من جديد."));
}

} // namespace tarvik
