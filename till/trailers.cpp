#include "till/trailers.h"

QList<Trailers::Trailer> Trailers::List(const Db& db)
{
    QList<Trailer> out;
    QSqlQuery q = db.query(QStringLiteral("SELECT id, caminho FROM trailers ORDER BY id"));
    while (q.next())
        out << Trailer{q.value(0).toInt(), q.value(1).toString()};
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
    return qMin(removed, count - 1);
}
