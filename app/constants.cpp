/*
 * Defines the name tables declared in the header, each a fixed-size std::array of QString built
 * once during static initialisation. Every table except the series letters is listed literally;
 * the series letters are computed by makeSeries so that the table's index equals the letter's
 * place in the alphabet.
 */
#include "app/constants.h"

namespace Constants {

// Index 0 is the first day, so a day number counted from 0 picks its name directly; a number
// counted from 1 must first drop by one.
const std::array<QString, 7> WeekdayNames = {
    QStringLiteral("Domingo"), QStringLiteral("Segunda"), QStringLiteral("Terça"), QStringLiteral("Quarta"),
    QStringLiteral("Quinta"),  QStringLiteral("Sexta"),   QStringLiteral("sábado")};

// Index n names copy n + 1; for example, index 2 gives "Triplicado". An index of 9 or more falls
// outside the table.
const std::array<QString, 9> CopyNames = {
    QStringLiteral("Original"),      QStringLiteral("Duplicado"),     QStringLiteral("Triplicado"),
    QStringLiteral("Quadruplicado"), QStringLiteral("Quintuplicado"), QStringLiteral("Sextuplicado"),
    QStringLiteral("Septuplicado"),  QStringLiteral("Octuplicado"),   QStringLiteral("Nonuplicado")};

// Slot i gets the i-th capital letter; for example, i = 3 gives u'A' + 2, which is "C". Slot 0 is
// never written and keeps a default-constructed QString.
static std::array<QString, 27> makeSeries()
{
    std::array<QString, 27> a;
    for (int i = 1; i <= 26; ++i)
        a[i] = QString(QChar(u'A' + i - 1));
    return a;
}
// Filled by a function call at static initialisation. Code in another file that reads it during
// its own static initialisation could find it still unfilled, because the order of initialisation
// across files is unspecified.
const std::array<QString, 27> SeriesLetters = makeSeries();

// Month 1 sits at index 0, so a QDate month (1 to 12) needs one subtracted before it indexes here.
const std::array<QString, 12> MonthNames = {
    QStringLiteral("Janeiro"),  QStringLiteral("Fevereiro"), QStringLiteral("Março"),    QStringLiteral("Abril"),
    QStringLiteral("Maio"),     QStringLiteral("Junho"),     QStringLiteral("Julho"),    QStringLiteral("Agosto"),
    QStringLiteral("Setembro"), QStringLiteral("Outubro"),   QStringLiteral("Novembro"), QStringLiteral("Dezembro")};

// Sixteen names at indices 0 to 15; the position of a name in this list is its only key.
const std::array<QString, 16> ColourNames = {QStringLiteral("Preto"),
                                             QStringLiteral("Magenta"),
                                             QStringLiteral("Verde"),
                                             QStringLiteral("Amarelo Torrado"),
                                             QStringLiteral("Azul Escuro"),
                                             QStringLiteral("Roxo"),
                                             QStringLiteral("Verde Marinho"),
                                             QStringLiteral("Cinzento Claro"),
                                             QStringLiteral("Cinzento Escuro"),
                                             QStringLiteral("Vermelho"),
                                             QStringLiteral("Verde"),
                                             QStringLiteral("Amarelo"),
                                             QStringLiteral("Azul"),
                                             QStringLiteral("Côr de Rosa"),
                                             QStringLiteral("Azul Celeste"),
                                             QStringLiteral("Branco")};

} // namespace Constants
