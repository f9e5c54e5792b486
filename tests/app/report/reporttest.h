#pragma once

#include "app/report/report.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <map>

#include <gtest/gtest.h>

// Runs a command-line tool and returns its standard output ("" when it could not run).
inline QString runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF as pdftotext lays it out, one string per page.
inline QStringList pdfPages(const QString& pdf)
{
    QStringList pages =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Lines of a page's text with runs of blanks folded to one, for comparisons that ignore columns.
inline QStringList foldedLines(const QString& page)
{
    QStringList out;
    for (QString line : page.split(u'\n')) {
        line = line.simplified();
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

// Cells of the first sheet of an XLSX file: reference -> string (shared or written in the cell) or number text.
inline std::map<QString, QString> xlsxCells(const QString& path, std::map<QString, bool>* numeric)
{
    const QString strings =
        runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/sharedStrings.xml")});
    QStringList shared;
    QXmlStreamReader s(strings);
    while (!s.atEnd())
        if (s.readNext() == QXmlStreamReader::StartElement && s.name() == QLatin1String("t"))
            shared << s.readElementText();
    std::map<QString, QString> cells;
    QXmlStreamReader x(
        runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")}));
    QString ref, type;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == QLatin1String("c")) {
            ref = x.attributes().value(QLatin1String("r")).toString();
            type = x.attributes().value(QLatin1String("t")).toString();
        } else if (x.name() == QLatin1String("t") && type == QLatin1String("inlineStr")) {
            cells[ref] = x.readElementText();
            (*numeric)[ref] = false;
        } else if (x.name() == QLatin1String("v")) {
            const QString v = x.readElementText();
            cells[ref] = type == QLatin1String("s") ? shared.value(v.toInt()) : v;
            (*numeric)[ref] = type.isEmpty();
        }
    }
    return cells;
}
