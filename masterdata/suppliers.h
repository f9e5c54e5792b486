#pragma once

#include "app/mastertable.h"

#include <QDate>
#include <QList>
#include <QPair>

class DbRow;

// A row of fornecedores as its editor shows and fills it; `values` is what a save writes, with the joined
// postal code the invoicing copy keeps.
struct SupplierRow
{
    int codigo = 0;
    QString nome;
    QString morada;
    QString codpostal;
    QString codpostal1;
    QString localidade;
    QString telefone;
    QString fax;
    QString telemovel;
    QString email;
    QString web;
    QDate datacriacao; // none: NULL
    bool ivaincluido = false;
    QString contribuinte;

    static SupplierRow read(const DbRow& r);
    QVariantMap values() const;
    bool operator==(const SupplierRow&) const = default;
};

// The suppliers (table fornecedores), mirrored to the invoicing table Fornecedores.
namespace Suppliers {
const MasterTable& table();

// The editors' captions of the name, address and contact columns that suppliers and customers share, with `more`.
QMap<QString, QString> ContactCaptions(const QMap<QString, QString>& more);

// The saved-value key of the joined postal code the invoicing copy holds.
inline const QString JoinedPostcodeKey = QStringLiteral("codpostalfact");
// "4000" and "322" give "4000-322", as the invoicing copy keeps it.
QString JoinPostcode(const QString& first, const QString& second);
// The invoicing copy's postal code back into its two parts, split at the first "-"; no "-": all in the first.
QPair<QString, QString> SplitPostcode(const QString& joined);

struct Found
{
    int codigo = 0;
    QString nome;
    bool operator==(const Found&) const = default;
};
// Suppliers whose name contains the pattern or, failing that, whose code written in digits does, ignoring
// case and accents; by code. Kept in memory, so searches on several workstations never meet.
QList<Found> Search(const Db& db, const QString& pattern);
} // namespace Suppliers
