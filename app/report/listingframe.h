#pragma once

#include "app/report/report.h"

#include <QList>
#include <QString>

#include <utility>

// The frame of the A4 listings: page header "Orvane Tavix" and the page number, a title band with the
// listing's title, date and filter lines, and the company's name and tax number at the foot of each page.
// It prints even without rows.
struct ListingFrameOptions
{
    // "Título da Listagem:" and "Data da Listagem :" before the title and the date; without them the
    // title alone (with the date beneath unless `withDate` is off).
    bool captions = true;
    bool withDate = true;
    bool companyFooter = true;
    QString pageCaption = QStringLiteral("Página");
};

using ListingLines = QList<std::pair<QString, QString>>;

// Frames `r` with `title` and the caption/value lines under it; returns the title band.
ReportBand& setListingFrame(Report& r, const QString& title, const ListingLines& lines = {},
                            const ListingFrameOptions& o = {});
// "Fim da listagem" centred in the summary band.
void addEndOfListing(Report& r);

// A column of a listing: its caption over the detail field.
struct ListingColumn
{
    QString caption;
    QString field;
    double width;
    QString mask = {};
    Qt::Alignment align = Qt::AlignLeft;
};

// Captions in `header` (none without one) and fields in `detail`, laid left to right across the page.
void addColumns(ReportBand* header, ReportBand& detail, const QList<ListingColumn>& cols, double left = 0);
// Captions only (a group band that repeats them).
void addCaptions(ReportBand& band, const QList<ListingColumn>& cols, double y = 0, double left = 0);
// Where a column starts, and its width.
std::pair<double, double> columnSpan(const QList<ListingColumn>& cols, const QString& field, double left = 0);
// A SUM of `field` under its column in `band` (a group footer, the summary).
ReportText& addSumUnder(ReportBand& band, const QList<ListingColumn>& cols, const QString& field, const QString& mask,
                        double y = 1, double left = 0);

// Masks of the listings.
inline const QString EuroMask = QStringLiteral(",#0.00 €");
inline const QString MoneyMask = QStringLiteral(",#0.00");
inline const QString QtyMask = QStringLiteral(",#0.####");
