#pragma once
// TEMPORARY stub until the real table lands.
#include <QWidget>
#include <vector>
#include "LevelEnergy.h"
class TEnergyTable : public QWidget {
    Q_OBJECT
public:
    explicit TEnergyTable(QWidget* parent = nullptr) : QWidget(parent) { setObjectName("EnergyTable"); hide(); }
    void Show(const std::vector<TEnergyShare>&) { resize(width(), 100); show(); emit HeightChanged(); }
    void Clear() { hide(); emit HeightChanged(); }
signals:
    void HeightChanged();
};
