#pragma once

#include "app/mastertable.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPair>

#include <optional>

class DbRow;

// The rows of the code tables, as their editors show and fill them: `read` takes a row of the table by column
// name, `values` is what a save writes.
struct CodeDescriptionRow // familias, unidades, tamanhos
{
    int codigo = 0;
    QString descricao;

    static CodeDescriptionRow read(const DbRow& r);
    QVariantMap values() const;
    bool operator==(const CodeDescriptionRow&) const = default;
};

struct VatRow // iva: the code is the factor
{
    int codigo = 0;
    QString descricao;
    std::optional<int> factor; // none: NULL (an imported rate may lack it)

    static VatRow read(const DbRow& r);
    QVariantMap values() const;
    bool operator==(const VatRow&) const = default;
};

struct SubfamilyRow
{
    int codigo = 0;
    QString descricao;
    int familia = 0;

    static SubfamilyRow read(const DbRow& r);
    QVariantMap values() const;
    bool operator==(const SubfamilyRow&) const = default;
};

struct PaymentTypeRow // tipospagamento
{
    int codigo = 0;
    QString descricao;
    QByteArray foto;

    static PaymentTypeRow read(const DbRow& r);
    QVariantMap values() const;
    bool operator==(const PaymentTypeRow&) const = default;
};

struct ColourRow // cores
{
    int codigo = 0;
    QString descricao;
    int cor = 0xFFFFFF; // a Windows colour value (below)

    static ColourRow read(const DbRow& r);
    QVariantMap values() const;
    bool operator==(const ColourRow&) const = default;
};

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
