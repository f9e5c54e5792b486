#pragma once
// A shop after two years of trading, made with SQL on a fresh database: at scale 1, 100,000 products, 20,000
// customers and 207,500 documents with 1,000,000 sale lines over 2025 and 2026 (tickets 40 %, cash sales 25 %,
// invoices 18 %, receipts 9 %, credit notes 8 %), three VAT rates, five ways of paying, 2 % cancelled, one cash
// session a day, each document recorded at a moment of its day. A smaller scale keeps the mix for a quick run.
#include "app/db.h"

namespace bench {

inline void makeTwoYearShop(const Db& db, double scale)
{
    const auto n = [scale](int full) { return QString::number(qMax(1, int(full * scale))); };
    const QString products = n(100000), customers = n(20000), documents = n(207500);
    db.exec(QStringLiteral(
        "INSERT INTO familias (codigo, descricao) SELECT g, 'Família ' || g FROM generate_series(1, 40) g "
        "ON CONFLICT DO NOTHING"));
    db.exec(
        QStringLiteral("INSERT INTO produtos (codigo, descricao, familia, iva, precocompra, precovenda, referencia) "
                       "SELECT g, (ARRAY['Arroz', 'Maçã', 'Pão', 'Leite', 'Café', 'Água'])[g % 6 + 1] || ' ' || "
                       "md5(g::text), g % 40 + 1, (ARRAY[6, 13, 23])[g % 3 + 1], (g % 50) * 0.1 + 0.1, "
                       "(g % 50) * 0.2 + 0.2, 'REF' || g FROM generate_series(1, ") +
        products + QStringLiteral(") g"));
    db.exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) SELECT g, g % 200 FROM generate_series(1, ") +
            products + QStringLiteral(") g"));
    db.exec(QStringLiteral("INSERT INTO clientes (codigo, nome, telefone, valordivida, datacriacao) "
                           "SELECT g, 'Cliente ' || md5(g::text), '29' || lpad(g::text, 7, '0'), (g % 9) * 12.5, "
                           "DATE '2025-01-01' + g % 700 FROM generate_series(2, ") +
            customers + QStringLiteral(" + 1) g"));
    // Documents numbered per type in date order, as the tills number them.
    db.exec(QStringLiteral(
                "INSERT INTO documentos (doc, numero, data, cliente, nome, liquido, total, anulado, pago, pagamento, "
                "deve, idcx, emp, datahora) "
                "SELECT doc, row_number() OVER (PARTITION BY doc ORDER BY g), DATE '2025-01-01' + (g * 730 / ") +
            documents + QStringLiteral("), CASE WHEN doc IN ('FA', 'RC', 'NC') OR g % 5 = 0 THEN g % ") + customers +
            QStringLiteral(" + 2 END, CASE WHEN doc IN ('FA', 'RC', 'NC') THEN 'Cliente ' || md5((g % ") + customers +
            QStringLiteral(" + 2)::text) END, 20, 24.6, CASE WHEN g % 50 = 0 THEN 1 ELSE 0 END, "
                           "CASE WHEN doc = 'FA' AND g % 3 = 0 THEN 0 ELSE 1 END, (ARRAY[1, 2, 3, 4, 9])[g % 5 + 1], "
                           "CASE WHEN doc = 'FA' AND g % 3 = 0 THEN 24.6 ELSE 0 END, g * 730 / ") +
            documents + QStringLiteral(", g % 7, DATE '2025-01-01' + (g * 730 / ") + documents +
            // Recorded between 8:00 and 20:00, to the millisecond, as the tills write the moment.
            QStringLiteral(
                ") + make_interval(secs => 28800 + (g::bigint * 7919) % 43200 + (g % 1000) / 1000.0) FROM (SELECT "
                "g, CASE WHEN g % 100 < 40 THEN 'TK' WHEN g % 100 < 65 THEN 'VD' "
                "WHEN g % 100 < 83 THEN 'FA' WHEN g % 100 < 92 THEN 'RC' ELSE 'NC' END AS doc "
                "FROM generate_series(1, ") +
            documents + QStringLiteral(") g) s"));
    // About five lines a document (none on receipts).
    db.exec(QStringLiteral("INSERT INTO vendas (doc, numero, data, codigo, descricao, iva, qtd, punit, valor, total, "
                           "empid) SELECT d.doc, d.numero, d.data, (d.numero * 7 + l * 13) % ") +
            products +
            QStringLiteral(" + 1, 'Produto', (ARRAY[6, 13, 23])[l % 3 + 1], 1 + l % 3, 1.5, 1.22, 1.5, d.emp "
                           "FROM documentos d CROSS JOIN generate_series(0, 5) l "
                           "WHERE d.doc <> 'RC' AND l < 5 + (d.numero % 2)"));
    // As a shop's tables stand after the server's own upkeep: hint bits and the visibility map set, so that the
    // first listings do not pay for them, nor does autovacuum start on them halfway through a measure.
    db.exec(QStringLiteral("VACUUM ANALYZE"));
}

} // namespace bench
