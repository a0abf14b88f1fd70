/*
 * Places a non-editable QComboBox after the caption and forwards its index, so the control's value
 * is a position in the item list.
 */
#include "ui/STComboBox.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>

namespace tarvik {

TSTComboBox::TSTComboBox(const QString& objectName, const QString& caption, QWidget* parent)
    : TSTCaptioned(objectName, caption, parent), FCombo(new QComboBox(this))
{
    FCombo->setObjectName(objectName + QStringLiteral("List"));
    FCombo->setEditable(false);
    captionLabel()->setBuddy(FCombo);
    fieldLayout()->addWidget(FCombo, 1);
    setFocusProxy(FCombo);
    // Forwarding the combo's own signal makes changes made by code reach listeners as well,
    // including the clear and refill done in setItems.
    connect(FCombo, &QComboBox::currentIndexChanged, this, &TSTComboBox::currentIndexChanged);
}

void TSTComboBox::setItems(const QStringList& items)
{
    FCombo->clear();
    FCombo->addItems(items);
}

int TSTComboBox::currentIndex() const
{
    return FCombo->currentIndex();
}

void TSTComboBox::setCurrentIndex(int index)
{
    FCombo->setCurrentIndex(index);
}

} // namespace tarvik
