#include "backoffice/forms/grafmes.h"

#include "app/dates.h"
#include "app/globals.h"
#include "app/text.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMargins>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointF>
#include <QPushButton>
#include <QSizeF>
#include <QTableWidget>
#include <QValueAxis>

namespace {

const QStringList MonthChoices = {QStringLiteral("JANEIRO"), QStringLiteral("FEVEREIRO"), QStringLiteral("MARÇO"),
                                  QStringLiteral("ABRIL"),   QStringLiteral("MAIO"),      QStringLiteral("JUNHO"),
                                  QStringLiteral("JULHO"),   QStringLiteral("AGOSTO"),    QStringLiteral("SETEMBRO"),
                                  QStringLiteral("OUTUBRO"), QStringLiteral("NOVEMBRO"),  QStringLiteral("DEZEMBRO")};

// "#,##0.00" as the value marks show it.
QString markText(Money m)
{
    return m.format(2);
}

// Where a month's mark goes beside its bar or point (at): over it, or under a loss's bar. A line would run
// through a mark over a point where it rises on either side: one where it rises on both sides (or its only side)
// has its mark under it, one on a slope has it over, on the side the line falls away to.
QPointF markPosition(const QList<MonthTotal>& totals, int i, bool line, QPointF at, QSizeF size)
{
    const qreal gap = line ? 6 : 4; // clear of the thick line too
    const QPointF over(at.x() - size.width() / 2, at.y() - size.height() - gap);
    const QPointF under(at.x() - size.width() / 2, at.y() + gap);
    const Money m = totals[i].total;
    if (!line)
        return m < Money() ? under : over;
    const bool first = i == 0, last = i + 1 == totals.size();
    const bool risesBefore = !first && totals[i - 1].total > m;
    const bool risesAfter = !last && totals[i + 1].total > m;
    if ((first || risesBefore) && (last || risesAfter))
        return under;
    if (risesAfter)
        return {at.x() - size.width() - 2, over.y()};
    if (risesBefore)
        return {at.x() + 2, over.y()};
    return over;
}

// The value marks of a bar or line series and the months' names beneath, which the chart itself writes as raw
// numbers and cuts short: drawn here instead, each mark over its bar or point (or under it: markPosition),
// each name under its month, and moved whenever the plot area changes.
void addMarks(QChart* chart, QAbstractSeries* series, QAbstractAxis* months, const QList<MonthTotal>& totals, bool line)
{
    months->setLabelsVisible(false);
    QList<QGraphicsSimpleTextItem*> marks, names;
    for (const MonthTotal& m : totals) {
        marks << new QGraphicsSimpleTextItem(markText(m.total), chart);
        marks.last()->setZValue(10);
        names << new QGraphicsSimpleTextItem(m.mes, chart);
    }
    QMargins room = chart->margins();
    room.setBottom(room.bottom() + int(names.value(0) ? names[0]->boundingRect().height() : 0) + 6);
    chart->setMargins(room);
    const auto place = [chart, series, marks, names, totals, line] {
        for (int i = 0; i < marks.size(); ++i) {
            const QPointF at = chart->mapToPosition(QPointF(i, totals[i].total.toDouble()), series);
            const QRectF r = marks[i]->boundingRect();
            marks[i]->setPos(markPosition(totals, i, line, at, r.size()));
            names[i]->setPos(at.x() - names[i]->boundingRect().width() / 2, chart->plotArea().bottom() + 4);
        }
    };
    QObject::connect(chart, &QChart::plotAreaChanged, chart, place);
}

QChart* bareChart()
{
    auto* c = new QChart;
    c->legend()->hide();
    c->setBackgroundRoundness(0);
    return c;
}

// The values from zero (or the lowest loss) with room above the highest for the value marks, and below the lowest
// for a line's, which may sit under their points.
void valueRange(QValueAxis* y, const QList<MonthTotal>& months, bool line)
{
    double low = 0, high = 0;
    for (const MonthTotal& m : months) {
        low = std::min(low, m.total.toDouble());
        high = std::max(high, m.total.toDouble());
    }
    // The room is a share of the whole span, so that a small loss beside large sales still has it.
    const double span = std::max(high - low, 1.0);
    y->setRange(low < 0 || line ? low - span * 0.15 : 0, high + span * 0.15);
}

// Month names along the bottom; no axis on the left.
void monthAxis(QChart* chart, QAbstractSeries* series, const QStringList& names, const QList<MonthTotal>& months)
{
    auto* x = new QBarCategoryAxis;
    x->append(names);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    y->setVisible(false);
    valueRange(y, months, false);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    addMarks(chart, series, x, months, false);
}

QChartView* lineChart(const QList<MonthTotal>& months, const QStringList& names, bool depth)
{
    QChart* c = bareChart();
    auto* s = new QLineSeries;
    s->setName(QStringLiteral("Totais"));
    for (int i = 0; i < months.size(); ++i)
        s->append(i, months[i].total.toDouble());
    QPen pen(depth ? QColor(0x30, 0x60, 0xc0) : QColor(Qt::darkGreen));
    pen.setWidth(depth ? 6 : 2);
    s->setPen(pen);
    s->setPointsVisible(!depth);
    c->addSeries(s);
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (int i = 0; i < names.size(); ++i)
        x->append(names[i], i);
    x->setRange(-0.5, names.size() - 0.5);
    c->addAxis(x, Qt::AlignBottom);
    s->attachAxis(x);
    auto* y = new QValueAxis;
    y->setVisible(false);
    valueRange(y, months, true);
    c->addAxis(y, Qt::AlignLeft);
    s->attachAxis(y);
    addMarks(c, s, x, months, true);
    return new QChartView(c);
}

} // namespace

Tgrafmes::Tgrafmes(QWidget* parent)
    : ListingDialog(QStringLiteral("Tgrafmes"), QStringLiteral("Gráfico de Vendas entre Meses"), parent),
      m_year(new QLineEdit(this)), m_grid(new QTableWidget(this))
{
    addCombo(QStringLiteral("mesinicial"), QStringLiteral("Mês Inicial"), MonthChoices);
    addCombo(QStringLiteral("mesfinal"), QStringLiteral("Mês Final"), MonthChoices)->setCurrentIndex(11);
    m_year->setObjectName(QStringLiteral("ano"));
    m_year->setMaxLength(4);
    m_year->setFixedWidth(70);
    m_year->setValidator(new QIntValidator(1, 9999, m_year));
    const QDate work = run().workDateOrToday();
    m_year->setText(QString::number(work.year()));
    addRow(QStringLiteral("Ano"), m_year);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    m_grid->setColumnCount(2);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Mês"), QStringLiteral("Total")});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setMinimumSize(360, 280);
    addWide(m_grid);
    addButtons(QStringLiteral("Confirmar"), {{QStringLiteral("btgraf"), QStringLiteral("Gráfico")}});
    QPushButton* chart = button(QStringLiteral("btgraf"));
    chart->setEnabled(false);
    connect(chart, &QPushButton::clicked, this, [this] {
        Tgrafico g(m_months, this);
        g.exec();
    });
}

void Tgrafmes::confirm()
{
    if (m_year->text().trimmed().isEmpty())
        m_year->setText(QString::number(run().workDateOrToday().year()));
    const int year = m_year->text().toInt();
    const int first = combo(QStringLiteral("mesinicial"))->currentIndex() + 1;
    const int last = combo(QStringLiteral("mesfinal"))->currentIndex() + 1;
    if (last < first)
        fail(nullptr, QStringLiteral("O mês final não pode ser inferior ao mês inicial!"));
    if (year < 1)
        fail(m_year, QStringLiteral("Ano inválido"));
    m_months = monthlySales(db(), year, first, last);
    m_grid->setRowCount(int(m_months.size()));
    for (int i = 0; i < m_months.size(); ++i) {
        m_grid->setItem(i, 0, new QTableWidgetItem(m_months[i].mes));
        auto* t = new QTableWidgetItem(m_months[i].total.formatEuro());
        t->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setItem(i, 1, t);
    }
    button(QStringLiteral("btgraf"))->setEnabled(true);
}

Tgrafico::Tgrafico(const QList<MonthTotal>& months, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tgrafico"));
    setWindowTitle(QStringLiteral("Gráfico de Vendas"));
    QStringList names;
    for (const MonthTotal& m : months)
        names << m.mes;

    QChart* bars = bareChart();
    auto* set = new QBarSet(QStringLiteral("Totais"));
    QLinearGradient red(0, 0, 0, 1);
    red.setCoordinateMode(QGradient::ObjectBoundingMode);
    red.setColorAt(0, QColor(0xff, 0x60, 0x60));
    red.setColorAt(1, QColor(0xa0, 0, 0));
    set->setBrush(red);
    for (const MonthTotal& m : months)
        *set << m.total.toDouble();
    auto* barSeries = new QBarSeries;
    barSeries->append(set);
    bars->addSeries(barSeries);
    monthAxis(bars, barSeries, names, months);

    QChart* pie = bareChart();
    auto* pieSeries = new QPieSeries;
    pieSeries->setName(QStringLiteral("Totais"));
    for (const MonthTotal& m : months)
        if (m.total > Money())
            pieSeries->append(m.mes + QStringLiteral(" ") + markText(m.total), m.total.toDouble())
                ->setLabelVisible(true);
    pie->addSeries(pieSeries);

    m_charts = {new QChartView(bars), new QChartView(pie), lineChart(months, names, false),
                lineChart(months, names, true)};
    const char* names4[] = {"ch", "ch2", "ch3", "ch4"};
    auto* kind = new QComboBox(this);
    kind->setObjectName(QStringLiteral("tipo"));
    kind->addItems(
        {QStringLiteral("Barras"), QStringLiteral("Queijo"), QStringLiteral("Linhas"), QStringLiteral("Linhas 3D")});
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Tipo de Gráfico"), this));
    top->addWidget(kind);
    top->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("&Sair"), this);
    close->setObjectName(QStringLiteral("cancelar"));
    top->addWidget(close);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    for (int i = 0; i < 4; ++i) {
        m_charts[i]->setObjectName(QLatin1String(names4[i]));
        m_charts[i]->setRenderHint(QPainter::Antialiasing);
        m_charts[i]->setParent(this);
        main->addWidget(m_charts[i], 1);
    }
    connect(kind, &QComboBox::currentIndexChanged, this, &Tgrafico::showKind);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    showKind(0);
    // Twelve months' names and marks side by side need the width of the back office's smallest screen
    // (1024 x 768).
    resize(1000, 600);
}

void Tgrafico::showKind(int index)
{
    for (int i = 0; i < m_charts.size(); ++i)
        m_charts[i]->setVisible(i == index);
}

QChartView* Tgrafico::visibleChart() const
{
    for (QChartView* c : m_charts)
        if (!c->isHidden())
            return c;
    return nullptr;
}
