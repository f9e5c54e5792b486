#pragma once

#include "app/db.h"

#include <QList>
#include <QString>

// The advertising videos of the customer waiting window, played in id order.
namespace Trailers {

struct Trailer
{
    int id = 0;
    QString caminho;
};

QList<Trailer> List(const Db& db);
// The new row's id.
int Add(const Db& db, const QString& path);
void Update(const Db& db, int id, const QString& path);
void Remove(const Db& db, int id);
// The row to stand on after removing row `removed` (from 0) of a list now `count` long: the same position,
// or the one before when the list got shorter than it; -1 when the list is empty.
int RowAfterRemoval(int removed, int count);

} // namespace Trailers
