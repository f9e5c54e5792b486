/*
 * Builds the purchase editor: a header with number, date, supplier and discount, a VAT-mode
 * choice, a tab of lines, a tab of totals, and buttons to save, print and exit. The Purchase given
 * is copied into m_p, and all edits work on that copy. Line dialogs (TeditPRF) receive m_p, and
 * RecalcIncidences redraws both grids and every total from it after each change. Saving checks the
 * header, copies the header widgets into m_p, and lets Purchases::save assign the number. Keyboard
 * shortcuts reach the same handlers as the buttons through OnKeyDown.
 */
#include "masterdata/forms/editcf.h"

#include "app/controls/listframe.h"
#include "app/dates.h"
#include "app/globals.h"
#include "app/text.h"
#include "app/ui.h"
#include "masterdata/forms/calendario.h"
#include "masterdata/forms/edithooks.h"
#include "masterdata/forms/editprf.h"
#include "masterdata/purchasereport.h"
#include "masterdata/suppliernotes.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Shows a number that is never typed: it is read-only, right-aligned and left out of keyboard
// focus.
QLineEdit* readOnly(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// Creates a list grid with one column for each caption.
QTableWidget* grid(QWidget* parent, const QString& name, const QStringList& captions)
{
    QTableWidget* t = NewListGrid(name, int(captions.size()), parent);
    t->setHorizontalHeaderLabels(captions);
    return t;
}

// Cells are right-aligned only when asked, which is used for codes, quantities and money.
QTableWidgetItem* cell(const QString& text, bool right = false)
{
    auto* i = new QTableWidgetItem(text);
    if (right)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

// Auto-default is turned off so that a button with focus does not become the dialog's default.
QPushButton* button(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TeditCF::TeditCF(const Db& db, const Purchase& p, QWidget* parent) : TcsEZForm(parent), m_db(db), m_p(p)
{
    setObjectName(QStringLiteral("TeditCF"));
    setWindowTitle(QStringLiteral("Compra a Fornecedor"));
    resize(780, 560);
    auto* top = new QVBoxLayout(this);

    auto* head = new QHBoxLayout;
    auto* supplier = new QGroupBox(QStringLiteral("Opções do Fornecedor"), this);
    auto* sg = new QGridLayout(supplier);
    numero = readOnly(supplier, QStringLiteral("numero"));
    numero->setText(QStringLiteral("#"));
    numero->setMaximumWidth(90);
    sg->addWidget(new QLabel(QStringLiteral("Número"), supplier), 0, 0);
    sg->addWidget(numero, 0, 1);
    sg->addWidget(new QLabel(QStringLiteral("(# - Corresponde a uma Nova Compra)"), supplier), 0, 2, 1, 3);
    data = new QLineEdit(supplier);
    data->setObjectName(QStringLiteral("data"));
    data->setMaxLength(10);
    data->setMaximumWidth(90);
    data->setFocusPolicy(Qt::ClickFocus);
    getdata = button(supplier, QStringLiteral("getdata"), QStringLiteral("..."));
    getdata->setMaximumWidth(30);
    sg->addWidget(new QLabel(QStringLiteral("Data"), supplier), 1, 0);
    sg->addWidget(data, 1, 1);
    sg->addWidget(getdata, 1, 2);
    cliente = new QLineEdit(supplier);
    cliente->setObjectName(QStringLiteral("cliente"));
    cliente->setMaxLength(9);
    cliente->setAlignment(Qt::AlignRight);
    cliente->setMaximumWidth(90);
    getcliente = button(supplier, QStringLiteral("getcliente"), QStringLiteral("..."));
    getcliente->setMaximumWidth(30);
    nome = new QLabel(supplier);
    nome->setObjectName(QStringLiteral("nome"));
    nome->setMinimumWidth(220);
    sg->addWidget(new QLabel(QStringLiteral("Fornecedor"), supplier), 2, 0);
    sg->addWidget(cliente, 2, 1);
    sg->addWidget(getcliente, 2, 2);
    sg->addWidget(nome, 2, 3, 1, 2);
    // The discount starts at "0" and takes at most two characters, so it holds whole percentages
    // up to 99.
    dcliente = new QLineEdit(QStringLiteral("0"), supplier);
    dcliente->setObjectName(QStringLiteral("dcliente"));
    dcliente->setMaxLength(2);
    dcliente->setAlignment(Qt::AlignRight);
    dcliente->setMaximumWidth(40);
    sg->addWidget(new QLabel(QStringLiteral("Desconto %"), supplier), 3, 0);
    sg->addWidget(dcliente, 3, 1);
    sg->setColumnStretch(4, 1);
    head->addWidget(supplier, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("IVA"), this));
    modoiva = new QComboBox(this);
    modoiva->setObjectName(QStringLiteral("modoiva"));
    modoiva->addItems({QStringLiteral("NÃO INCLUIDO nos preços"), QStringLiteral("INCLUIDO nos preços")});
    right->addWidget(modoiva);
    auto* totalBox = new QGroupBox(QStringLiteral("Total do Documento"), this);
    auto* tl = new QVBoxLayout(totalBox);
    total = readOnly(totalBox, QStringLiteral("total"));
    QFont big = total->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    total->setFont(big);
    tl->addWidget(total);
    right->addWidget(totalBox);
    right->addStretch();
    head->addLayout(right);
    top->addLayout(head);

    pcontrol = new QTabWidget(this);
    pcontrol->setObjectName(QStringLiteral("pcontrol"));
    auto* body = new QWidget(pcontrol);
    auto* bl = new QVBoxLayout(body);
    // Columns 6 and 7 share the caption VALOR: column 6 holds the line's valor and column 7 its
    // total, and modoivaClick shows only one of them.
    lista = grid(body, QStringLiteral("lista"),
                 {QStringLiteral("CÓDIGO"), QStringLiteral("REFERÊNCIA"), QStringLiteral("DESIGNAÇÃO"),
                  QStringLiteral("QTD"), QStringLiteral("PREÇO UN."), QStringLiteral("IVA%"), QStringLiteral("VALOR"),
                  QStringLiteral("VALOR")});
    // A width of 0 leaves column 2 (designation) unsized; it is stretched below to take the
    // remaining width.
    const int widths[] = {70, 100, 0, 60, 84, 45, 84, 84};
    for (int c = 0; c < 8; ++c)
        if (widths[c] > 0)
            lista->setColumnWidth(c, widths[c]);
    lista->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    bl->addWidget(lista, 1);
    auto* lineBox = new QGroupBox(QStringLiteral("Opcões de Produtos"), body);
    auto* lb = new QHBoxLayout(lineBox);
    btadd = button(lineBox, QStringLiteral("btadd"), QStringLiteral("&Adicionar Produto [INS]"));
    btmod = button(lineBox, QStringLiteral("btmod"), QStringLiteral("&Modificar Produto [ESPAÇO]"));
    btmod->setFocusPolicy(Qt::ClickFocus);
    btdel = button(lineBox, QStringLiteral("btdel"), QStringLiteral("&Remover Produto [DEL]"));
    for (QPushButton* b : {btadd, btmod, btdel})
        lb->addWidget(b);
    bl->addWidget(lineBox);
    pcontrol->addTab(body, QStringLiteral("Corpo"));

    auto* sums = new QWidget(pcontrol);
    auto* sl = new QHBoxLayout(sums);
    LIncid = grid(sums, QStringLiteral("LIncid"),
                  {QStringLiteral("Tx IVA"), QStringLiteral("Incidência"), QStringLiteral("IVA")});
    LIncid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    sl->addWidget(LIncid, 1);
    auto* tg = new QGridLayout;
    iliquido = readOnly(sums, QStringLiteral("iliquido"));
    totaldesc = readOnly(sums, QStringLiteral("totaldesc"));
    iva = readOnly(sums, QStringLiteral("iva"));
    tg->addWidget(new QLabel(QStringLiteral("Total Iliquido"), sums), 0, 0);
    tg->addWidget(iliquido, 0, 1);
    tg->addWidget(new QLabel(QStringLiteral("Total Descontos"), sums), 1, 0);
    tg->addWidget(totaldesc, 1, 1);
    tg->addWidget(new QLabel(QStringLiteral("IVA Total"), sums), 2, 0);
    tg->addWidget(iva, 2, 1);
    tg->setRowStretch(3, 1);
    sl->addLayout(tg);
    pcontrol->addTab(sums, QStringLiteral("Totais"));
    top->addWidget(pcontrol, 1);

    auto* options = new QGroupBox(QStringLiteral("Opções"), this);
    auto* ol = new QHBoxLayout(options);
    btok = button(options, QStringLiteral("btok"), QStringLiteral("&Salvar Documento [F3]"));
    btprint = button(options, QStringLiteral("btprint"), QStringLiteral("&Imprimir Documento [F2]"));
    cancelar = button(options, QStringLiteral("cancelar"), QStringLiteral("&Sair [ESC]"));
    ol->addStretch();
    for (QPushButton* b : {btok, btprint, cancelar})
        ol->addWidget(b);
    top->addWidget(options);

    SetKeyFilter(data, DateOnlyKey);
    // On leaving the field, a date that parses is rewritten in the short form; a date that fails
    // shows the message and returns no value.
    SetLeaveCheck(data, [](const QString& t) -> std::optional<QString> {
        if (const auto d = ParseShortDate(t))
            return ShortDate(*d);
        Ui::error(QStringLiteral("Data incorrecta!"));
        return std::nullopt;
    });
    SetKeyFilter(cliente, FilterDigitKey);
    SetKeyFilter(dcliente, FilterDigitKey);
    // Accepts any integer and writes it back in plain form, so " 07" becomes "7".
    SetLeaveCheck(dcliente, [](const QString& t) -> std::optional<QString> {
        bool ok = false;
        const int v = t.trimmed().toInt(&ok);
        if (ok)
            return QString::number(v);
        Ui::error(QStringLiteral("Valor de desconto incorrecto!"));
        return std::nullopt;
    });
    // An emptied discount is set back to "0", so later calls to toInt read a real number rather
    // than an empty field.
    connect(dcliente, &QLineEdit::editingFinished, this, [this] {
        if (dcliente->text().trimmed().isEmpty())
            dcliente->setText(QStringLiteral("0"));
    });
    connect(cliente, &QLineEdit::editingFinished, this, [this] { Ui::guarded([this] { clienteExit(); }); });
    connect(getcliente, &QPushButton::clicked, this, [this] { Ui::guarded([this] { getclienteClick(); }); });
    connect(getdata, &QPushButton::clicked, this, [this] { Ui::guarded([this] { getdataClick(); }); });
    connect(modoiva, &QComboBox::activated, this, [this] { Ui::guarded([this] { modoivaClick(); }); });
    connect(btadd, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btaddClick(); }); });
    connect(btmod, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btmodClick(); }); });
    connect(btdel, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btdelClick(); }); });
    // A double click on a line does the same as the modify button.
    connect(lista, &QTableWidget::cellDoubleClicked, this, [this] { Ui::guarded([this] { btmodClick(); }); });
    connect(btok, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btokClick(); }); });
    connect(btprint, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btprintClick(); }); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Control, Insert, Delete, F2 and F3 run the handlers of modify, add, remove, print and save.
    // Any other key returns with the key left unchanged.
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        std::function<void()> run;
        switch (key) {
        case Qt::Key_Control:
            run = [this] { btmodClick(); };
            break;
        case Qt::Key_Insert:
            run = [this] { btaddClick(); };
            break;
        case Qt::Key_Delete:
            run = [this] { btdelClick(); };
            break;
        case Qt::Key_F2:
            run = [this] { btprintClick(); };
            break;
        case Qt::Key_F3:
            run = [this] { btokClick(); };
            break;
        default:
            return;
        }
        // Insert and Delete stay with the edit box being typed in.
        auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if ((key == Qt::Key_Insert || key == Qt::Key_Delete) && edit && !edit->isReadOnly())
            return;
        // Setting the key to 0 marks it as consumed before the handler runs.
        key = 0;
        Ui::guarded(run);
    };

    // The header of the document given: a saved one shows its own, a new one the working date.
    if (m_p.numero > 0) {
        CurrentDocNumber = m_p.numero;
        numero->setText(QString::number(m_p.numero));
        data->setText(ShortDate(m_p.data));
        cliente->setText(QString::number(m_p.cliente));
        nome->setText(m_p.nome);
        dcliente->setText(QString::number(m_p.dpercent));
    } else {
        // A new Purchase keeps its own date when that date is valid; only an invalid one is
        // replaced by the working date.
        data->setText(ShortDate(m_p.data.isValid() ? m_p.data : run().WorkDate));
    }
    // modoivaClick is called directly because setting the index in code does not emit activated,
    // which Qt sends only for user choices.
    modoiva->setCurrentIndex(m_p.ivaincluido ? 1 : 0);
    modoivaClick();
    // Draws the loaded lines and the totals. Since no row is current yet, currentKey() gives 0,
    // and the first line becomes selected.
    RecalcIncidences();
    EZSetup();
    cliente->setFocus();
}

int TeditCF::currentKey() const
{
    // The line key is stored in the UserRole data of column 0 by RecalcIncidences. No current row,
    // or a row without that cell, gives 0.
    const int row = lista->currentRow();
    if (row < 0 || !lista->item(row, 0))
        return 0;
    return lista->item(row, 0)->data(Qt::UserRole).toInt();
}

void TeditCF::modoivaClick()
{
    // Lines keep the values computed when they were confirmed; the mode only picks the column shown.
    m_p.ivaincluido = modoiva->currentIndex() == 1;
    // With VAT included, column 7 is shown and column 6 hidden; otherwise the reverse. The column
    // made visible gets a width of 84.
    lista->setColumnHidden(6, m_p.ivaincluido);
    lista->setColumnHidden(7, !m_p.ivaincluido);
    lista->setColumnWidth(m_p.ivaincluido ? 7 : 6, 84);
}

void TeditCF::RecalcIncidences(int selectKey)
{
    // The default -1 keeps the current line selected: its key is read before the rows are
    // rewritten.
    if (selectKey < 0)
        selectKey = currentKey();
    const QList<PurchaseLine>& lines = m_p.lines();
    lista->setRowCount(int(lines.size()));
    // When the key is not found (for example 0), the first row is selected; -1 means there are no
    // lines and no cell is selected.
    int select = lines.isEmpty() ? -1 : 0;
    for (int r = 0; r < lines.size(); ++r) {
        const PurchaseLine& l = lines[r];
        auto* code = cell(QString::number(l.codigo), true);
        code->setData(Qt::UserRole, l.key);
        lista->setItem(r, 0, code);
        lista->setItem(r, 1, cell(l.referencia));
        lista->setItem(r, 2, cell(l.descricao));
        lista->setItem(r, 3, cell(QuantityText(l.qtd), true));
        lista->setItem(r, 4, cell(l.preco.formatEuro(), true));
        lista->setItem(r, 5, cell(QString::number(l.iva), true));
        lista->setItem(r, 6, cell(l.valor.formatEuro(), true));
        lista->setItem(r, 7, cell(l.total.formatEuro(), true));
        if (l.key == selectKey)
            select = r;
    }
    if (select >= 0)
        lista->setCurrentCell(select, 0);

    // The totals come from m_p.totals(), with one LIncid row for each VAT rate in t.incidences.
    const PurchaseTotals t = m_p.totals();
    LIncid->setRowCount(int(t.incidences.size()));
    for (int r = 0; r < t.incidences.size(); ++r) {
        LIncid->setItem(r, 0, cell(QString::number(t.incidences[r].iva), true));
        LIncid->setItem(r, 1, cell(t.incidences[r].incid.formatEuro(), true));
        LIncid->setItem(r, 2, cell(t.incidences[r].valor.formatEuro(), true));
    }
    iliquido->setText(t.net.formatEuro());
    iva->setText(t.vat.formatEuro());
    total->setText(t.total().formatEuro());
    totaldesc->setText(t.discount.formatEuro());
}

void TeditCF::clienteExit()
{
    const QString text = cliente->text().trimmed();
    if (text.isEmpty()) {
        nome->clear();
        return;
    }
    // The code text is turned into a number and looked up; an unknown code keeps the text and
    // returns focus for correction.
    const int code = text.toInt();
    const std::optional<DocumentSupplier> s = SupplierNotes::supplier(m_db, code);
    if (!s) {
        Ui::error(QStringLiteral("Fornecedor desconhecido!"));
        cliente->setFocus();
        return;
    }
    // Rewrites the code in plain form, so "007" becomes "7".
    cliente->setText(QString::number(code));
    nome->setText(s->nome);
    // The supplier's VAT mode becomes the document's.
    modoiva->setCurrentIndex(s->ivaincluido ? 1 : 0);
    modoivaClick();
}

void TeditCF::getclienteClick()
{
    // clienteExit is handed over as well, so a picked supplier also sets the name and the VAT
    // mode.
    PickSupplier(this, cliente, nome, [this] { clienteExit(); });
}

void TeditCF::getdataClick()
{
    // The calendar opens on the typed date, or on the working date when the text does not parse;
    // when no day is picked, the text is left unchanged.
    if (const auto day = Tcalendario::pick(this, ParseShortDate(data->text()).value_or(run().WorkDate)))
        data->setText(ShortDate(*day));
}

void TeditCF::runLineDialog(TeditPRF& d)
{
    // The discount and the VAT mode are read each time a line dialog opens, so header changes
    // apply to the next line dialog.
    d.SupplierDiscount = Money::fromUnits(dcliente->text().toInt());
    d.VatIncluded = m_p.ivaincluido;
    if (LineDialogHook)
        LineDialogHook(d);
    else
        d.exec();
}

void TeditCF::btaddClick()
{
    // Lines can be added only once a supplier is chosen, as SupplierChosen decides.
    if (!SupplierChosen(cliente))
        return;
    TeditPRF d(m_db, m_p, true, this);
    d.btcancel->setText(QStringLiteral("Fechar"));
    // Every line added in the dialog redraws the grid at once and selects that line, because the
    // dialog can stay open for several lines.
    d.OnLineAdded = [this](int key) { RecalcIncidences(key); };
    runLineDialog(d);
}

void TeditCF::btmodClick()
{
    if (!SupplierChosen(cliente))
        return;
    // A null result means the key matches no line, 0 included, so the user is asked to select one.
    const PurchaseLine* l = m_p.line(currentKey());
    if (!l) {
        Ui::error(QStringLiteral("Por favor seleccione um produto da lista!"));
        return;
    }
    TeditPRF d(m_db, m_p, false, this);
    d.loadLine(*l);
    runLineDialog(d);
    // The grid is redrawn only when the dialog reports a save, and d.CurrentCode becomes the
    // selected line.
    if (d.RecordSaved)
        RecalcIncidences(d.CurrentCode);
}

void TeditCF::btdelClick()
{
    const int key = currentKey();
    if (key == 0 || !Ui::confirmOk(QStringLiteral("Deseja remover este produto da lista?")))
        return;
    // The cursor stays at the same position, or on the new last line.
    const int row = lista->currentRow();
    m_p.removeLine(key);
    const QList<PurchaseLine>& lines = m_p.lines();
    // Example: with three lines and row 1 deleted, two remain, and qMin(1, 1) selects the former
    // third line. With row 2 deleted, qMin(2, 1) selects the new last line.
    RecalcIncidences(lines.isEmpty() ? 0 : lines[qMin(row, int(lines.size()) - 1)].key);
}

bool TeditCF::checkHeader(const QString& noSupplier, bool showBody)
{
    // The date is checked before the supplier, so when both are empty only the date message shows.
    QLineEdit* missing = data->text().trimmed().isEmpty()      ? data
                         : cliente->text().trimmed().isEmpty() ? cliente
                                                               : nullptr;
    if (!missing)
        return true;
    Ui::error(missing == data ? QStringLiteral("Falta introduzir a data do documento!") : noSupplier);
    // Saving brings the lines tab forward; printing leaves the tabs as they are.
    if (showBody)
        pcontrol->setCurrentIndex(0);
    missing->setFocus();
    return false;
}

bool TeditCF::SavePurchase()
{
    // The date is parsed here, so a date that does not parse stops the save before anything is
    // written.
    const std::optional<QDate> d = ParseShortDate(data->text());
    if (!d) {
        Ui::error(QStringLiteral("Data incorrecta!"));
        data->setFocus();
        return false;
    }
    // The header widgets are copied into m_p only here. Until now only ivaincluido followed the
    // widgets, through modoivaClick.
    m_p.data = *d;
    m_p.cliente = cliente->text().toInt();
    m_p.nome = nome->text();
    m_p.dpercent = dcliente->text().toInt();
    m_p.ivaincluido = modoiva->currentIndex() == 1;
    // The number returned by the save is kept in m_p, shown in place of "#", and published in
    // CurrentDocNumber. DocumentSaved tells the caller that a save happened.
    m_p.numero = Purchases::save(m_db, m_p);
    CurrentDocNumber = m_p.numero;
    numero->setText(QString::number(m_p.numero));
    DocumentSaved = true;
    return true;
}

void TeditCF::btokClick()
{
    // The dialog closes only when the header is complete and the save succeeded.
    if (!checkHeader(QStringLiteral("Falta introduzir o fornecedor!"), true) || !SavePurchase())
        return;
    accept();
}

void TeditCF::btprintClick()
{
    // Printing saves first, so the preview shows the number just assigned; the dialog closes after
    // the preview.
    if (!checkHeader(QStringLiteral("Falta introduzir o cliente!"), false) || !SavePurchase())
        return;
    PreviewPurchase(m_db, m_p);
    accept();
}

// Fills a TrptCF report from the purchase and opens its preview through r.R.
void PreviewPurchase(const Db& db, const Purchase& p)
{
    TrptCF r;
    r.fill(db, p);
    r.R.preview();
}
