#pragma once
// TSTComboBox: the captioned drop-down list. It accepts only its entries; the position of the
// chosen entry is the value (the devices window stores positions).

#include <QStringList>

#include "ui/STCaptioned.h"

class QComboBox;

namespace tarvik {

class TSTComboBox : public TSTCaptioned {
    Q_OBJECT

public:
    TSTComboBox(const QString& objectName, const QString& caption, QWidget* parent = nullptr);

    void setItems(const QStringList& items);
    int currentIndex() const;
    void setCurrentIndex(int index);

    // The drop-down list itself, named "<name>List".
    QComboBox* combo() const { return FCombo; }

signals:
    // A change of position, by the user or by code.
    void currentIndexChanged(int index);

private:
    QComboBox* FCombo;
};

} // namespace tarvik
