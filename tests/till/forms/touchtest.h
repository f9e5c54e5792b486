#pragma once

#include "app/globals.h"
#include "app/settings.h"
#include "tests/till/tillfixture.h"
#include "till/sale.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// Each test starts from an empty sale and gives the program's state back afterwards.
class TouchState
{
public:
    TouchState() : m_sale(sale()), m_settings(settings()) { sale() = TillSale(); }
    ~TouchState()
    {
        sale() = m_sale;
        settings() = m_settings;
    }

private:
    TillSale m_sale;
    Settings m_settings;
};

template <typename T = QWidget> T* child(const QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c)
        ADD_FAILURE() << "no control " << name;
    return c;
}

inline void click(const QWidget* w, const char* name)
{
    if (auto* b = child<QPushButton>(w, name))
        QTest::mouseClick(b, Qt::LeftButton);
}

// Clicks the named buttons one after another ("bt1 bt2 btok").
inline void clicks(const QWidget* w, const char* names)
{
    for (const QString& n : QString::fromLatin1(names).split(u' ', Qt::SkipEmptyParts))
        click(w, n.toLatin1().constData());
}

inline QString text(const QWidget* w, const char* name)
{
    auto* l = child<QLabel>(w, name);
    return l ? l->text() : QString();
}

// The till fixtures' own, so that a test file using both finds one.
using tillfx::money;
