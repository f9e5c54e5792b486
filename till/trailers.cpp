/*
 * Manages the trailers table of video paths: List reads them in id order, Add inserts a path and
 * returns the id the database generated, and Update and Remove act on one id.
 */
#include "till/trailers.h"

#include "app/dbrow.h"

QList<Trailers::Trailer> Trailers::List(const Db& db)
{
    QList<Trailer> out;
    for (const QSqlRecord& r : db.rows(QStringLiteral("SELECT id, caminho FROM trailers ORDER BY id"))) {
        const DbRow row(r);
        out << Trailer{row.toInt(QStringLiteral("id")), row.toString(QStringLiteral("caminho"))};
    }
    return out;
}

int Trailers::Add(const Db& db, const QString& path)
{
    return db.scalar(QStringLiteral("INSERT INTO trailers (caminho) VALUES (?) RETURNING id"), {path}).toInt();
}

void Trailers::Update(const Db& db, int id, const QString& path)
{
    db.exec(QStringLiteral("UPDATE trailers SET caminho = ? WHERE id = ?"), {path, id});
}

void Trailers::Remove(const Db& db, int id)
{
    db.exec(QStringLiteral("DELETE FROM trailers WHERE id = ?"), {id});
}

int Trailers::RowAfterRemoval(int removed, int count)
{
    if (count <= 0)
        return -1;
    // Removing row 4 of five leaves count 4 and gives qMin(4, 3) = 3; removing row 1 stays on 1.
    return qMin(removed, count - 1);
}
