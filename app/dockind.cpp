#include "app/dockind.h"

#include "app/db.h"

#include <array>

namespace {

constexpr std::array<DocKind, 8> AllKinds = {DocKind::Ticket,           DocKind::CashSale,      DocKind::Invoice,
                                             DocKind::CreditNote,       DocKind::Receipt,       DocKind::Purchase,
                                             DocKind::SupplierDelivery, DocKind::SupplierReturn};

} // namespace

QString DocKind::code() const
{
    switch (m_id) {
    case Id::Ticket:
        return QStringLiteral("TK");
    case Id::CashSale:
        return QStringLiteral("VD");
    case Id::Invoice:
        return QStringLiteral("FA");
    case Id::CreditNote:
        return QStringLiteral("NC");
    case Id::Receipt:
        return QStringLiteral("RC");
    case Id::Purchase:
        return QStringLiteral("CF");
    case Id::SupplierDelivery:
        return QStringLiteral("GF");
    case Id::SupplierReturn:
        return QStringLiteral("DF");
    }
    return QString();
}

std::optional<DocKind> DocKind::fromCode(QStringView code)
{
    for (DocKind k : AllKinds)
        if (code == k.code())
            return k;
    return std::nullopt;
}

DocKind DocKind::fromSql(const QString& code)
{
    if (const std::optional<DocKind> k = fromCode(code))
        return *k;
    throw DbError(QStringLiteral("Tipo de documento desconhecido: %1").arg(code));
}

int nextDocumentNumber(const Db& db, DocKind kind)
{
    // The column is the kind's own code, never outside text.
    const QString col = kind.code().toLower();
    // The step is a value, so that the statement is prepared once per link like any other with values.
    const QString take = QStringLiteral("UPDATE numdoc SET %1 = COALESCE(%1, 0) + ? RETURNING %1").arg(col);
    QVariant n = db.scalar(take, {1});
    if (n.isValid())
        return n.toInt();
    // An empty numdoc gets its row; the lock keeps two tills from each adding one.
    db.exec(QStringLiteral("LOCK TABLE numdoc IN SHARE ROW EXCLUSIVE MODE"));
    n = db.scalar(take, {1});
    if (!n.isValid())
        n = db.scalar(QStringLiteral("INSERT INTO numdoc (%1) VALUES (1) RETURNING %1").arg(col));
    return n.toInt();
}
