#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

// One field of a row that a window showed and the user may have changed, as its save finds it once the row is
// locked. A save writes a field only when the user changed it, so what another workstation wrote meanwhile stays;
// a field both changed refuses the save.
struct FieldEdit
{
    QString caption; // as the window names it
    QVariant loaded; // as read when the window opened
    QVariant shown;  // as the window showed it (the form of `typed`)
    QVariant typed;  // as confirmed
    QVariant stored; // as the row holds it now (the form of `loaded`)
    // How a value is told in a refusal; none: the field is named without its values.
    std::function<QString(const QVariant&)> told = {};
    // The same change made elsewhere agrees with the user's, unless the user's means something only against what
    // was shown (a balance switched on with the quantity typed).
    bool sameChangeAgrees = true;
    // Changed through fields that hang on it (the limits and quantity of a balance, which need the balance kept).
    bool alsoChanged = false;

    bool changed() const { return alsoChanged || typed != shown; }
    // Changed by the user and, since the window read it, elsewhere to something else.
    bool clashes() const { return changed() && stored != loaded && (!sameChangeAgrees || stored != typed); }
};

namespace FieldEdits {

// The refusal naming the fields that clash (with their values where told: as read, as stored now), after which
// nothing was written; empty when none does.
QString refusal(const QList<FieldEdit>& fields);
// The first field that clashes; -1 when none does.
qsizetype firstClash(const QList<FieldEdit>& fields);

// How values are told: an amount ("3,50", empty for none), a day, a short text in quotes, a yes or no.
QString money(const QVariant& v);
QString date(const QVariant& v);
QString text(const QVariant& v);
QString yesNo(const QVariant& v);

} // namespace FieldEdits
