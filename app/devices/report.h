#pragma once

#include "app/report/report.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

// The receipt page of graphic mode: "rpt.txt" laid out as one detail band per line on an 85 x 150 mm
// page, printed on the receipt printer's Qt printer. The original printer driver opened the drawer and
// cut the paper through glyphs of a device font; here the same moments send the raw ESC/POS commands
// to the printer (drawer before the page, cut after it).

// One detail band as the marker lines leave it.
struct TicketBand
{
    QString text;
    bool bold = false;
    bool lineEnabled = true; // off in the empty band above a barcode
    bool barcode = false;    // the barcode band follows
};

struct TicketPageLayout
{
    std::vector<TicketBand> bands;
    bool drawer = false; // a drawer line was met: the column header band prints
    bool cut = false;    // a cut line was met: the summary band prints
};

// Reads the document's lines as the page asks for them: markers change the state of the following
// band; "#CUT" prints the band once more with the previous line, as the documents' trailing blank line.
TicketPageLayout TicketReportPage(const QList<QByteArray>& lines);

class Treport
{
public:
    // Builds the page; the logo is "logotipo.bmp", else "logotipo.jpg", in the current folder, and a
    // picture that cannot be read leaves the page without it.
    explicit Treport(const QList<QByteArray>& lines);

    Report R;
    const TicketPageLayout& layout() const { return m_layout; }
    bool hasLogo() const { return m_hasLogo; }

private:
    void RBeforePrint();

    TicketPageLayout m_layout;
    int m_current = -1;
    bool m_hasLogo = false;
};

// The graphic-mode printing of DocPrint (with printing on).
void PrintTicketReportPage();
