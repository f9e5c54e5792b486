#pragma once

#include "app/paymentkind.h"

#include <QString>

#include <optional>

class Db;

// A document's kind: the sales documents of documentos.doc ("TK" ticket, "VD" cash sale, "FA" invoice, "NC"
// credit note, "RC" receipt) and the purchasing documents with tables of their own ("CF" purchase, "GF" supplier
// delivery note, "DF" supplier return note). Every kind is numbered by its column of numdoc. The database keeps
// the codes; the program speaks the names.
class DocKind
{
public:
    static const DocKind Ticket;
    static const DocKind CashSale;
    static const DocKind Invoice;
    static const DocKind CreditNote;
    static const DocKind Receipt;
    static const DocKind Purchase;
    static const DocKind SupplierDelivery;
    static const DocKind SupplierReturn;

    // The stored code, "TK" ...; also the name of its numdoc column.
    QString code() const;
    // The kind a stored code names, exactly as stored; nothing for any other text.
    static std::optional<DocKind> fromCode(QStringView code);
    // The same for a value the program reads back and relies on: any other text throws DbError.
    static DocKind fromSql(const QString& code);

    // A sale of goods: a ticket, cash sale or invoice. A credit note takes goods back, a receipt pays invoices.
    constexpr bool isSale() const { return m_id == Id::Ticket || m_id == Id::CashSale || m_id == Id::Invoice; }
    // Its lines took their goods out of stock, which a cancellation may put back and a reactivation take out
    // again: the sales. The back office never moves stock for a credit note or a receipt.
    constexpr bool restocksOnCancel() const { return isSale(); }

    friend constexpr bool operator==(DocKind, DocKind) = default;

private:
    enum class Id : unsigned char {
        Ticket,
        CashSale,
        Invoice,
        CreditNote,
        Receipt,
        Purchase,
        SupplierDelivery,
        SupplierReturn
    };
    constexpr explicit DocKind(Id id) : m_id(id) {}
    Id m_id;
};

inline constexpr DocKind DocKind::Ticket{Id::Ticket};
inline constexpr DocKind DocKind::CashSale{Id::CashSale};
inline constexpr DocKind DocKind::Invoice{Id::Invoice};
inline constexpr DocKind DocKind::CreditNote{Id::CreditNote};
inline constexpr DocKind DocKind::Receipt{Id::Receipt};
inline constexpr DocKind DocKind::Purchase{Id::Purchase};
inline constexpr DocKind DocKind::SupplierDelivery{Id::SupplierDelivery};
inline constexpr DocKind DocKind::SupplierReturn{Id::SupplierReturn};

// Whether an unpaid document is a debt on its customer's account, which cancelling it takes off and reactivating
// puts back: a sale to a customer on file (code above 1), unless it was internal consumption, which the operator
// owes. A credit note or a receipt owes nothing. The recalculation of a day's totals states the same rule in SQL.
constexpr bool OwedOnAccount(DocKind kind, PaymentKind payment, int customer)
{
    return kind.isSale() && customer > 1 && payment != PaymentKind::InternalConsumption;
}

// The kind's next number from the one-row table numdoc, taken inside the caller's transaction so two
// workstations never get the same number and a rolled-back document leaves no gap. Take it last: numdoc stays
// locked until the commit.
int nextDocumentNumber(const Db& db, DocKind kind);
