#pragma once

#include "app/report/report.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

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
