#pragma once

#include "app/db.h"
#include "masterdata/fieldrules.h"

#include <QString>

#include <optional>

// The family promotion dialog's input: a family code, or every product when `allFamilies`.
struct FamilyPromotion
{
    bool allFamilies = true;
    int familia = 0;
    bool promocao = false;
    QString inicioprom, fimprom, percentprom;
};

// The first failing check (only a promotion that is on is checked); nothing when it may be applied.
std::optional<CheckFailure> CheckFamilyPromotion(const FamilyPromotion& p);
// Sets the promotion columns of every product of the range in one statement; returns the rows changed.
// Empty dates and percentage are NULL, the one "no promotion" form the till also reads.
int ApplyFamilyPromotion(const Db& db, const FamilyPromotion& p);
