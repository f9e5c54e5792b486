#pragma once

#include "app/mastertable.h"

#include <QColor>
#include <QList>
#include <QPair>

// The small code tables that classify products and documents, and how each is saved and removed.
namespace CodeTables {
const MasterTable& familias();
const MasterTable& unidades();
const MasterTable& iva();
const MasterTable& subfamilias();
const MasterTable& tipospagamento();
const MasterTable& cores();
const MasterTable& tamanhos();

// The families a sub-family may belong to (code, description), placeholder row left out, by description.
QList<QPair<int, QString>> familyChoices(const Db& db);
} // namespace CodeTables

// A colour as stored in cores.cor: a Windows colour value, red in the low byte, then green, then blue.
int WindowsColour(const QColor& c);
QColor FromWindowsColour(int value);
// "0x00BBGGRR"
QString WindowsColourText(int value);
