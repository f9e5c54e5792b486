#pragma once

#include "app/datalink.h"
#include "app/db.h"
#include "app/globals.h"
#include "app/settings.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

// One test's shop: its own database made from the template, a folder holding a "Tavix.UDL" that names it,
// and the current folder moved there while the test runs. The run's globals start afresh.
class ShopFolder
{
public:
    ShopFolder() : m_previous(QDir::currentPath())
    {
        run() = RunState{};
        op() = OperatorState{};
        settings() = Settings{};
        database = TestDb::create();
        writeDataLink(database);
        QDir::setCurrent(m_dir.path());
        check = TestDb::open(database, QStringLiteral("shop-check"));
    }
    ~ShopFolder()
    {
        QDir::setCurrent(m_previous);
        Db::remove(QStringLiteral("shop-check"));
        Db::remove(QStringLiteral("cn"));
        TestDb::drop(database);
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    void writeDataLink(const QString& db) const
    {
        DataLink::write(path(QStringLiteral("Tavix.UDL")),
                        DataLink::postgresInitString(QStringLiteral("postgres"), db, TestDb::dataSource()));
    }
    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QDir(m_dir.path()).mkpath(QFileInfo(path(name)).path());
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    void writeIni(const QString& text) const { writeFile(QStringLiteral("Tavix.ini"), text.toUtf8()); }
    // A small picture file the windows can load.
    void writePicture(const QString& name, QColor colour = Qt::darkGreen) const
    {
        QDir(m_dir.path()).mkpath(QFileInfo(path(name)).path());
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(colour);
        img.save(path(name), "BMP");
    }

    QString database;
    Db check; // a connection of its own, for looking at what the program wrote

private:
    QString m_previous;
    QTemporaryDir m_dir;
};
