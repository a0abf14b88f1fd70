#include "ui/FileErrorText.h"

namespace tarvik {

namespace {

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

QString FileErrorText(const QString& sentence, const std::string& fileName, const std::string& reason,
                      const QString& consequence)
{
    return sentence + QChar('\n') + LeftToRightLine(BreakablePath(fileName)) + QChar('\n') +
           LeftToRightLine(QString::fromStdString(reason)) + QChar('\n') + consequence;
}

QString DevicesListUnreadableText(const std::string& fileName, const std::string& reason)
{
    return FileErrorText(QStringLiteral("تعذر قراءة قائمة الأجهزة من الملف"), fileName, reason,
                         QStringLiteral("تبدأ القائمة فارغة، وأول تغيير فيها يكتب الملف من جديد."));
}

} // namespace tarvik
