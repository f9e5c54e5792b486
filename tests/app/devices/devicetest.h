#pragma once

#include "app/devices/document.h"
#include "app/settings.h"
#include "tests/support/scriptedui.h"
#include "tests/support/workfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A till receipt with every marker: drawer, bold heading, separator, the item line, barcode and cut.
inline void writeSampleReceipt(const QString& itemLine)
{
    DocBegin();
    DocOpenDrawer();
    DocBoldOn();
    DocLine(QStringLiteral("Loja da Esquina"));
    DocBoldOff();
    DocSeparator();
    DocLine(itemLine);
    doc().DocBarcodeText = QStringLiteral("TK 1/12");
    DocBarcode();
    DocLine(QString());
    DocCut();
    DocPrint();
}

// Runs each test in a fresh current folder (the documents' files are relative to it) and gives back the
// settings and document state afterwards.
class DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.enter());
        m_settings = settings();
        m_doc = doc();
        settings().PrintEnabled = true;
        settings().DrawerEnabled = true;
        settings().PaperCutEnabled = true;
        settings().CutLineFeeds = 5;
        settings().PosPrinterType = 1;
        doc() = DocumentState();
    }
    void TearDown() override
    {
        settings() = m_settings;
        doc() = m_doc;
        m_dir.leave();
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    static QByteArray readAll(const QString& name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // An existing file that receives what is sent to the printer.
    QString captureFile(const QString& name = QStringLiteral("printer.out"))
    {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        return f.fileName();
    }

    ScriptedUi m_ui;

private:
    WorkFolder m_dir;
    Settings m_settings;
    DocumentState m_doc;
};
