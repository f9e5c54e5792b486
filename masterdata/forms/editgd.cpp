/*
 * Builds the return-note editor on top of TSupplierNoteEditor. It adds a week field, a calendar
 * button, a button that loads the products to return in that week, a clear-all button and a
 * print-and-save button. The base class gets the return texts and header. This class supplies the
 * cells of each line, the week text, line adding and modifying through TeditPRD, and saving
 * through ReturnNotes::save. m_lines holds the lines in memory. Weeks are checked against
 * m_weekYear: picking a day in the calendar sets it to that day's ISO year, and typing sets it
 * back to the working date's year.
 */
#include "masterdata/forms/editgd.h"

#include "app/controls/alignedit.h"
#include "app/globals.h"
#include "app/text.h"
#include "app/ui.h"
#include "masterdata/forms/calendario.h"
#include "masterdata/forms/edithooks.h"
#include "masterdata/forms/editprd.h"
#include "masterdata/isoweek.h"
#include "masterdata/rptgf.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The six column captions follow the order of the six cells that lineCells returns.
TSupplierNoteEditor::Texts returnTexts()
{
    return {QStringLiteral("Guia de Devolução de Artigos com Edições"),
            QStringLiteral("(# - Corresponde a uma Nova Devolução)"),
            QStringLiteral("&Salvar Devolução de Artigos [F3]"),
            {QStringLiteral("CÓD. BARRAS"), QStringLiteral("CÓDIGO"), QStringLiteral("EDIÇÃO"),
             QStringLiteral("DESIGNAÇÃO"), QStringLiteral("EXIST."), QStringLiteral("DEVOL.")},
            {1, 2, 4, 5},
            false};
}

} // namespace

TeditGD::TeditGD(QWidget* parent, const ReturnNote* loaded)
    : TSupplierNoteEditor(SupplierNoteKind::Return, returnTexts(), loaded ? &loaded->header : nullptr, parent),
      m_weekYear(IsoWeeks::of(run().workDateOrToday()).year)
{
    setObjectName(QStringLiteral("TeditGD"));
    QWidget* head = numero->parentWidget();
    semana = new TAlignEdit(head);
    semana->setObjectName(QStringLiteral("semana"));
    semana->SetAlignment(taRightJustify);
    semana->setMaxLength(2);
    semana->setFixedWidth(50);
    SetKeyFilter(semana, FilterDigitKey);
    // The leave check runs semanaExit, which returns the accepted number, or nothing after showing
    // an error.
    SetLeaveCheck(semana, [this](const QString& t) { return semanaExit(t); });
    // A week typed by hand is a week of the working date's year.
    connect(semana, &QLineEdit::textEdited, this, [this] { m_weekYear = IsoWeeks::of(run().workDateOrToday()).year; });
    btiniciodev = new QToolButton(head);
    btiniciodev->setObjectName(QStringLiteral("btiniciodev"));
    btiniciodev->setText(QStringLiteral("..."));
    btiniciodev->setFocusPolicy(Qt::NoFocus);
    getdev = new QPushButton(QStringLiteral("Produtos a devolver na semana indicada"), head);
    getdev->setObjectName(QStringLiteral("getdev"));
    getdev->setAutoDefault(false);
    auto* weekRow = new QHBoxLayout;
    weekRow->addWidget(semana);
    weekRow->addWidget(btiniciodev);
    weekRow->addWidget(getdev);
    weekRow->addStretch();
    m_head->addWidget(new QLabel(QStringLiteral("Semana"), head), 3, 0);
    m_head->addLayout(weekRow, 3, 1, 1, 3);
    // Tab moves from the supplier straight to the week.
    setTabOrder(cliente, semana);

    btclean = new QPushButton(QStringLiteral("Limpar todos"), m_lineButtons);
    btclean->setObjectName(QStringLiteral("btclean"));
    btclean->setAutoDefault(false);
    m_lineButtonsLayout->addWidget(btclean);
    btprint = new QPushButton(QStringLiteral("&Imprimir e Salvar Devolução (F2)"), m_options);
    btprint->setObjectName(QStringLiteral("btprint"));
    btprint->setAutoDefault(false);
    // The print button is inserted in the first position among the options.
    m_optionsLayout->insertWidget(0, btprint);

    connect(btiniciodev, &QToolButton::clicked, this, [this] {
        Ui::guarded([this] {
            if (const auto day = Tcalendario::pick(this))
                pickWeek(*day);
        });
    });
    connect(getdev, &QPushButton::clicked, this, [this] { Ui::guarded([this] { getdevClick(); }); });
    connect(btclean, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btcleanClick(); }); });
    connect(btprint, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btprintClick(); }); });

    // A loaded note brings its lines and its week; the week year stays the working date's year.
    if (loaded) {
        m_lines = loaded->lines;
        semana->setText(QString::number(loaded->header.semana));
    }
    refreshGrid(0);
    EZSetup();
}

QStringList TeditGD::lineCells(int i) const
{
    const ReturnLine& l = m_lines[i];
    return {l.codbarras, QString::number(l.codigo), QString::number(l.edicao),
            l.descricao, QString::number(l.qtd),    QString::number(l.devolver)};
}

QString TeditGD::weekText() const
{
    return semana->text();
}

std::optional<QString> TeditGD::semanaExit(const QString& text)
{
    // WholeNumber rejects text that is not a number. IsoWeeks::check then returns a message for a
    // week that m_weekYear lacks, or empty text when the week is valid.
    const std::optional<QString> n = WholeNumber(text);
    if (!n) {
        Ui::error(QStringLiteral("Semana incorrecta!"));
        return std::nullopt;
    }
    const QString bad = IsoWeeks::check(m_weekYear, n->toInt());
    if (!bad.isEmpty()) {
        Ui::error(bad);
        return std::nullopt;
    }
    return n;
}

void TeditGD::pickWeek(const QDate& day)
{
    // A day's ISO week can belong to a neighbouring year; for example, 1 January can fall in week
    // 52 or 53 of the year before. So the year is taken from w, not from the day.
    const IsoWeek w = IsoWeeks::of(day);
    semana->setText(QString::number(w.week));
    m_weekYear = w.year;
}

void TeditGD::getdevClick()
{
    // The supplier is checked first, then the week; each missing field gets its own message and
    // takes focus.
    if (cliente->text().trimmed().isEmpty()) {
        Ui::error(QStringLiteral("Por favor seleccione o fornecedor!"));
        cliente->setFocus();
        return;
    }
    if (semana->text().trimmed().isEmpty()) {
        Ui::error(QStringLiteral("Por favor seleccione a semana de devolução!"));
        semana->setFocus();
        return;
    }
    // period() returns nothing for a week the year lacks, and the same check then supplies the
    // message.
    const std::optional<WeekPeriod> week = IsoWeeks::period(m_weekYear, semana->text().toInt());
    if (!week) {
        Ui::error(IsoWeeks::check(m_weekYear, semana->text().toInt()));
        semana->setFocus();
        return;
    }
    // A non-empty result replaces the whole list; an empty one leaves the current lines as they
    // were.
    const QList<ReturnLine> found = ReturnNotes::toReturn(m_db, supplier(), *week);
    if (found.isEmpty()) {
        Ui::error(QStringLiteral("Não existem produtos para devolver!"));
        return;
    }
    m_lines = found;
    refreshGrid(0);
}

void TeditGD::btcleanClick()
{
    if (m_lines.isEmpty())
        return;
    // The question is asked only when there are lines; any answer other than OK keeps them.
    if (Ui::show({QStringLiteral("Confirmação"), QStringLiteral("Deseja remover todos os produtos da lista?"),
                  Ui::Icon::Question, Ui::Buttons::OkCancel, true}) != Ui::Answer::Ok)
        return;
    m_lines.clear();
    refreshGrid(-1);
}

void TeditGD::btprintClick()
{
    if (!save())
        return;
    ReturnNote note;
    // The header of the note just saved is read back by CurrentCode, so the print uses the stored
    // values.
    note.header = *SupplierNotes::header(m_db, SupplierNoteKind::Return, CurrentCode);
    note.lines = m_lines;
    TrptGD report(note);
    // The note is saved whatever the printer does.
    if (!report.print())
        Ui::error(QStringLiteral("Não foi possível imprimir a devolução."));
    // The dialog closes after the note is saved, even when printing fails.
    accept();
}

int TeditGD::addLines()
{
    // Every line in Added is appended. The result is the index of the last line, or -1 when
    // nothing was added.
    TeditPRD editor(this, supplier(), nullptr);
    editor.exec();
    if (editor.Added.isEmpty())
        return -1;
    m_lines << editor.Added;
    return int(m_lines.size()) - 1;
}

bool TeditGD::modifyLine(int i)
{
    // The editor receives the line to modify; m_lines changes only when it reports a save.
    TeditPRD editor(this, supplier(), &m_lines[i]);
    editor.exec();
    if (!editor.RecordSaved)
        return false;
    m_lines[i] = editor.Line;
    return true;
}

int TeditGD::saveNote(SupplierNoteHeader& h)
{
    // The header is copied back into h after the save, so the caller also gets any values the save
    // filled in, along with the returned number.
    ReturnNote note{h, m_lines};
    const int number = ReturnNotes::save(m_db, note);
    h = note.header;
    return number;
}
