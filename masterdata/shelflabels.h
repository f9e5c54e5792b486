#pragma once

#include "app/db.h"
#include "app/money.h"
#include "app/report/report.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class IniFile;

// Where the labels of direct product entry go ([OPCOES] "Tipo de etiquetas").
enum class LabelFormat {
    Individual = 0, // one label per print job on the label printer
    Large = 1,      // A4, 4 x 48,5 x 25,5 mm
    Small = 2,      // A4, 5 x 35,4 x 16,9 mm, symbology of its own
    Roll = 3,       // roll of 61,7 x 20,3 mm labels
    Perforated = 4, // A4, 3 x 60 x 30 mm framed
};

// What the label printouts read from the workstation's settings and configuracao.
struct LabelSettings
{
    int LabelType = 0;
    // Sheet formats: top margin, left margin and label height in millimetres; 0 keeps the format's own.
    double TopMargin = 0, LeftMargin = 0, Height = 0;
    QString Titulo;                           // the heading: ShelfLabelTitle
    double Margem = 0;                        // [Etiquetas] "Margem": left margin of the single label
    QString Codigo = QStringLiteral("EAN13"); // [Etiquetas] "Codigo": symbology of the small labels
    bool Validacao = false;                   // [Etiquetas] "Validacao" = "1": optional check digit on
    bool ByReference = false;                 // configuracao.textoeti: the single label shows the reference
};

// The heading of every shelf label, printed and previewed: the title the configuration window stores
// (configuracao.texto); where the database has none, the [Etiquetas] "Titulo" of an older file; else empty.
QString ShelfLabelTitle(const IniFile& ini, const Db& db);

// LabelType and the three sizes from the loaded settings, the heading (ShelfLabelTitle), the other [Etiquetas]
// keys from `ini`, the label text choice from configuracao.
LabelSettings ReadLabelSettings(const IniFile& ini, const Db& db);

// One label's contents.
struct ShelfLabel
{
    QString titulo, codigo, descricao;
    Money preco;
    QString barcode;
};

// [Etiquetas] "Codigo" compared in lower case; an unknown name keeps EAN-13.
ReportBarcode::Symbology SymbologyFromName(const QString& name);

// The sheet labels of a session in table etiquetas.
namespace LabelRows {
void clear(const Db& db, int sessao);
// `count` labels of one product, idx 1..count.
void add(const Db& db, int sessao, const ShelfLabel& label, int count);
// Blank labels (idx 0, code empty) that skip the used positions of a sheet.
void addBlanks(const Db& db, int sessao, int count);
bool any(const Db& db, int sessao);
// In the order of the code as text, blank labels first.
ReportRows read(const Db& db, int sessao);
} // namespace LabelRows

// The single label of format 0: a page of 35 x 26 mm.
std::unique_ptr<Report> SingleLabelReport(const ShelfLabel& label, const LabelSettings& s);
// A sheet of labels (formats 1 to 4) over rows of LabelRows::read.
std::unique_ptr<Report> LabelSheetReport(LabelFormat format, ReportRows rows, const LabelSettings& s);
