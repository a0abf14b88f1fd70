/*
 * Base of the captioned controls: a caption label placed first in a horizontal layout with no
 * margins. Subclasses add their field through fieldLayout, and the caption accessors only forward
 * to the label.
 */
#include "ui/STCaptioned.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tarvik {

TSTCaptioned::TSTCaptioned(const QString& objectName, const QString& caption, QWidget* parent)
    : QWidget(parent), FCaption(new QLabel(caption, this)), FLayout(new QHBoxLayout(this))
{
    setObjectName(objectName);
    FCaption->setObjectName(objectName + QStringLiteral("Caption"));
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(6);
    FLayout->addWidget(FCaption);
}

QString TSTCaptioned::caption() const
{
    return FCaption->text();
}

void TSTCaptioned::setCaption(const QString& caption)
{
    FCaption->setText(caption);
}

void TSTCaptioned::setCaptionVisible(bool visible)
{
    FCaption->setVisible(visible);
}

void TSTCaptioned::setCaptionWidth(int width)
{
    FCaption->setFixedWidth(width);
}

} // namespace tarvik
