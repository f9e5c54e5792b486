#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

// A long statement whose values a reader finds by name: written with ":name" where a value goes (a letter or '_',
// then letters, digits or '_'), it becomes the '?' text the Db layer runs, its values appended to `params` in the
// order they appear; a name used twice is bound twice. "::" stays a cast and quoted text stays as it is. A name the
// statement uses that `values` lacks throws std::invalid_argument: the statement is the program's own text.
QString BindNames(const QString& sql, const QHash<QString, QVariant>& values, QVariantList& params);
