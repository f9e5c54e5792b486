/*
 * Builds the modal configuration dialog as five tabbed pages. Its choice lists, number fields and
 * column check boxes come from the shared tables ConfigurationChoices, ConfigurationNumbers and
 * ConfigurationColumns, and are kept by name in m_choices, m_numbers and m_columns. On each show
 * the program asks for, FormShow loads the configuration from the main connection, fills every
 * control, applies the show and enable rules, and records the shown values in m_shown. Confirming
 * gathers the controls over the loaded values. ConvertConfiguration may refuse, naming a message
 * and a control to focus; otherwise the loaded, shown and converted values go to SaveConfiguration
 * and the dialog is accepted.
 */
#include "app/forms/configuracao.h"

#include "app/controls/alignedit.h"
#include "app/controls/euroedit.h"
#include "app/controls/ezform.h"
#include "app/devices/printerlist.h"
#include "app/dm.h"
#include "app/fonts.h"
#include "app/globals.h"
#include "app/text.h"
#include "app/ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A bold label two points larger than the default label font, used for page titles.
QLabel* heading(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    l->setFont(f);
    return l;
}

QLabel* note(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: #555;"));
    return l;
}

// The label is created under the buddy's parent and set as its buddy, so its mnemonic focuses the
// control; the caller places the control itself.
QLabel* caption(QGridLayout* grid, int row, int column, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, buddy->parentWidget());
    label->setBuddy(buddy);
    grid->addWidget(label, row, column);
    return label;
}

// A caption and its control on one row of a grid, from the given column on.
QLabel* addRow(QGridLayout* grid, int row, int column, const QString& text, QWidget* control)
{
    // The caption takes column and the control takes column + 1, so a pair started at column 2
    // fills columns 2 and 3.
    QLabel* label = caption(grid, row, column, text, control);
    grid->addWidget(control, row, column + 1);
    return label;
}

QWidget* page(QWidget* parent)
{
    return new QWidget(parent);
}

// A key filter and an exit check on an edit box.
class FieldWatch : public QObject
{
public:
    // The watcher is a QObject child of the field it filters, so it is deleted with that field and
    // needs no other owner.
    FieldWatch(QLineEdit* field, QChar (*keyFilter)(QChar), std::function<void()> onExit)
        : QObject(field), m_field(field), m_keyFilter(keyFilter), m_onExit(std::move(onExit))
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Only a single printable character goes through the key filter; control keys, empty text
        // and multi-character input pass through untouched.
        if (e->type() == QEvent::KeyPress && m_keyFilter) {
            const QString text = static_cast<QKeyEvent*>(e)->text();
            if (text.size() == 1 && text[0] >= QChar(0x20)) {
                const QChar k = m_keyFilter(text[0]);
                // A filter that returns the same character lets the key through. A different
                // character is inserted instead of the key, and a null QChar swallows the key with
                // nothing inserted.
                if (k != text[0]) {
                    if (!k.isNull())
                        m_field->insert(QString(k));
                    return true;
                }
            }
        } else if (e->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(e)->reason();
            // Another window taking the activation (a message box) is not leaving the field.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                Ui::guarded(m_onExit);
        }
        // Every event not swallowed above goes on to the field's own handling.
        return QObject::eventFilter(watched, e);
    }

private:
    QLineEdit* m_field;
    QChar (*m_keyFilter)(QChar);
    std::function<void()> m_onExit;
};

} // namespace

Tconfiguracao::Tconfiguracao(QWidget* parent) : TcsEZForm(parent)
{
    setObjectName(QStringLiteral("configuracao"));
    setWindowTitle(QStringLiteral("Configuração do software"));
    setModal(true);
    setStyleSheet(QStringLiteral("Tconfiguracao { background: white; }"));

    pg = new QTabWidget(this);
    pg->setObjectName(QStringLiteral("pg"));
    pg->addTab(buildPontoDeVenda(), QStringLiteral("Ponto de Venda"));
    pg->addTab(buildAplicacao(), QStringLiteral("Aplicação"));
    pg->addTab(buildEtiquetas(), QStringLiteral("Etiquetas e Código de Barras"));
    pg->addTab(buildFrontoffice(), QStringLiteral("Frontoffice"));
    pg->addTab(buildOpcoes(), QStringLiteral("Opções"));

    btok = new QPushButton(QStringLiteral("Confirmar"), this);
    btok->setObjectName(QStringLiteral("btok"));
    btcancel = new QPushButton(QStringLiteral("Sair"), this);
    btcancel->setObjectName(QStringLiteral("btcancel"));
    // Confirm runs btokClick through Ui::guarded, while Sair only rejects the dialog, so nothing
    // is written.
    connect(btok, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btokClick(); }); });
    connect(btcancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btok);
    buttons->addWidget(btcancel);

    auto* main = new QVBoxLayout(this);
    main->addWidget(pg);
    main->addLayout(buttons);
    // The pages' controls are made before their rows are laid out.
    FollowLayoutOrder(this);

    // These look up combos by name in m_choices, so they must follow the addTab calls whose page
    // builders created them through choice().
    for (const char* name : {"fPrinterType", "fespacoscorte"})
        connect(m_choices.value(QString::fromLatin1(name)), &QComboBox::currentIndexChanged, this,
                &Tconfiguracao::fPrinterTypeClick);
    connect(m_choices.value(QStringLiteral("fligfact")), &QComboBox::currentIndexChanged, this,
            &Tconfiguracao::fligfactChange);
    connect(m_choices.value(QStringLiteral("fusesessoes")), &QComboBox::currentIndexChanged, this,
            &Tconfiguracao::fusesessoesClick);
    connect(m_choices.value(QStringLiteral("fusenotacredito")), &QComboBox::currentIndexChanged, this,
            &Tconfiguracao::fusenotacreditoClick);

    // FormCreate: the printers and the families the lists offer.
    m_printers = PrinterSource ? PrinterSource() : ReceiptPrinterChoices();
    // m_printers is also what FormShow and gather use to match the stored printer name against the
    // listed queues.
    fPrinterName->addItems(m_printers);
    // Index 0 is "Nenhuma" with code 0, and each family adds its item and its code together, so
    // fcxfam's index k always maps to m_familyCodes[k].
    fcxfam->addItem(QStringLiteral("Nenhuma"));
    m_familyCodes << QStringLiteral("0");
    // Families are read under Ui::guarded; whatever was added before a failure stays, still
    // index-aligned.
    Ui::guarded([this] {
        for (const auto& [code, description] : ClosingFamilies(Db(Tdm::MainConnection))) {
            fcxfam->addItem(description);
            m_familyCodes << QString::number(code);
        }
    });
    EZSetup();
}

// The combo takes the items of every table entry whose control matches name, in table order, and
// the assert expects at least one. The combo's index is what ChoicePosition and SetChoice
// translate to and from the stored value.
QComboBox* Tconfiguracao::choice(const QString& name)
{
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    for (const ConfigChoice& ch : ConfigurationChoices())
        if (ch.control == name)
            c->addItems(ch.items);
    Q_ASSERT(c->count() > 0);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_choices.insert(name, c);
    return c;
}

// Builds a right-aligned edit whose length and key filter, digits or decimal, come from the
// ConfigNumber entry of the same name; leaving the field runs numberExit.
QLineEdit* Tconfiguracao::number(const QString& name)
{
    const ConfigNumber* n = FindConfigNumber(name);
    Q_ASSERT(n);
    auto* e = new TAlignEdit(this);
    e->setObjectName(name);
    e->SetAlignment(taRightJustify);
    e->setMaxLength(n->maxLength);
    // The width allows maxLength + 2 zero widths plus 16 px; with maxLength 3 and a zero 7 px
    // wide, that is 7×5+16 = 51 px.
    e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (n->maxLength + 2) + 16);
    // The FieldWatch is parented to e, so no member needs to hold it.
    new FieldWatch(e, n->decimal ? FilterDecimalKey : FilterDigitKey, [this, e] { numberExit(e); });
    m_numbers.insert(name, e);
    return e;
}

QPlainTextEdit* Tconfiguracao::memo(const QString& name, int lines)
{
    auto* m = new QPlainTextEdit(this);
    m->setObjectName(name);
    // Laid out for the receipt's 40 columns.
    m->setFont(Fonts::mono(0));
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setTabChangesFocus(true);
    const QFontMetrics fm(m->font());
    // The width is exactly 40 'M' widths plus 28 px, and NoWrap keeps each typed line as a single
    // line.
    m->setFixedWidth(fm.horizontalAdvance(QString(40, u'M')) + 28);
    m->setFixedHeight(fm.lineSpacing() * lines + 14);
    // Text longer than ConfigLimits::Memo, typed or pasted, is cut to the limit and the cursor is
    // put at the end. The blocker stops the cut from firing textChanged again.
    connect(m, &QPlainTextEdit::textChanged, m, [m] {
        const QString t = m->toPlainText();
        if (t.size() > ConfigLimits::Memo) {
            QSignalBlocker block(m);
            m->setPlainText(t.left(ConfigLimits::Memo));
            m->moveCursor(QTextCursor::End);
        }
    });
    return m;
}

QLineEdit* Tconfiguracao::edit(const QString& name, int maxLength)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    return e;
}

// Controls are created with the dialog as parent; installing the layout on w at the end reparents
// them into the page.
QWidget* Tconfiguracao::buildPontoDeVenda()
{
    QWidget* w = page(pg);
    fFundo = edit(QStringLiteral("fFundo"), 254);
    auto* get = new QPushButton(QStringLiteral("..."), w);
    get->setObjectName(QStringLiteral("get"));
    get->setFixedWidth(32);
    connect(get, &QPushButton::clicked, this, [this] { Ui::guarded([this] { getClick(); }); });
    auto* fundo = new QHBoxLayout;
    fundo->addWidget(fFundo);
    fundo->addWidget(get);

    fPrinterName = new QComboBox(this);
    fPrinterName->setObjectName(QStringLiteral("fPrinterName"));
    fPrinterName->setEditable(true); // a device path or a network printer's host:port is typed
    fPrinterName->setInsertPolicy(QComboBox::NoInsert);
    fPrinterName->setMinimumWidth(200);
    fabrirgaveta = new QCheckBox(QStringLiteral("Activar gaveta"), this);
    fabrirgaveta->setObjectName(QStringLiteral("fabrirgaveta"));
    fcortepapel = new QCheckBox(QStringLiteral("Activar corte de papel"), this);
    fcortepapel->setObjectName(QStringLiteral("fcortepapel"));
    fmaxtk = new TEuroEdit(this);
    fmaxtk->setObjectName(QStringLiteral("fmaxtk"));
    fmaxtk->setMaximumWidth(110);

    auto* top = new QGridLayout;
    caption(top, 0, 0, QStringLiteral("Imagem de fundo"), fFundo);
    // The picture path and its button span columns 1 to 3, and column 3 takes the spare width.
    top->addLayout(fundo, 0, 1, 1, 3);
    addRow(top, 1, 0, QStringLiteral("Visor de Cliente"), choice(QStringLiteral("fLCDPort")));
    top->setColumnStretch(3, 1);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    int r = 0;
    // Two caption-and-control columns: r counts down from 0 in column 0, then restarts at 0 for
    // column 2.
    addRow(grid, r++, 0, QStringLiteral("Tipo de impressora POS"), choice(QStringLiteral("fPrinterType")));
    addRow(grid, r++, 0, QStringLiteral("Impressora POS utilizada"), fPrinterName);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(fabrirgaveta);
    boxes->addWidget(fcortepapel);
    boxes->addStretch();
    // The two check boxes sit without a caption in the control column, under the printer name.
    grid->addLayout(boxes, r++, 1);
    addRow(grid, r++, 0, QStringLiteral("Espaços antes do corte"), choice(QStringLiteral("fespacoscorte")));
    addRow(grid, r++, 0, QStringLiteral("Utilizar balança série"), choice(QStringLiteral("fbalanca")));
    addRow(grid, r++, 0, QStringLiteral("Verificar Troco"), choice(QStringLiteral("fCheckTroco")));
    addRow(grid, r++, 0, QStringLiteral("Pedir login no movimento"), choice(QStringLiteral("fCheckLogin")));
    addRow(grid, r++, 0, QStringLiteral("Temporizador de Inactividade"), choice(QStringLiteral("fLoginTimer")));
    r = 0;
    addRow(grid, r++, 2, QStringLiteral("Indicar vendedor nos talões"), choice(QStringLiteral("fVendedor")));
    addRow(grid, r++, 2, QStringLiteral("Documento por defeito"), choice(QStringLiteral("fTKMode")));
    addRow(grid, r++, 2, QStringLiteral("Preços no talão de venda"), choice(QStringLiteral("fShowLiquido")));
    addRow(grid, r++, 2, QStringLiteral("Código de barras no talão"), choice(QStringLiteral("fShowBarCode")));
    // The note takes its own row in column 3, under the barcode choice, so the numbering-series
    // row comes one lower.
    grid->addWidget(note(w, QStringLiteral("* Apenas em impressoras gráficas")), r++, 3);
    addRow(grid, r++, 2, QStringLiteral("Serie de numeração"), choice(QStringLiteral("fserienum")));
    addRow(grid, r++, 2, QStringLiteral("Valor limite dos tickets"), fmaxtk);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* v = new QVBoxLayout(w);
    v->addWidget(heading(w, QStringLiteral("Configuração Ponto de venda")));
    v->addWidget(note(w, QStringLiteral("Nesta página as opções são específicas deste ponto de venda")));
    v->addLayout(top);
    v->addSpacing(8);
    v->addWidget(heading(w, QStringLiteral("  Impressoras e Outras Opções")));
    v->addLayout(grid);
    v->addStretch();
    return w;
}

QWidget* Tconfiguracao::buildAplicacao()
{
    QWidget* w = page(pg);
    titulo = memo(QStringLiteral("titulo"), 2);
    fCabecalho = memo(QStringLiteral("fCabecalho"), 5);
    fRodape = memo(QStringLiteral("fRodape"), 5);
    fRodaNC = memo(QStringLiteral("fRodaNC"), 4);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    addRow(grid, 0, 0, QStringLiteral("Título nos documentos"), titulo);
    addRow(grid, 1, 0, QStringLiteral("Cabeçalho dos Talões"), fCabecalho);
    addRow(grid, 2, 0, QStringLiteral("Rodapé dos Talões"), fRodape);
    addRow(grid, 3, 0, QStringLiteral("Rodapé das Notas de Crédito"), fRodaNC);
    // Each of the four memo captions is aligned to the top of its taller memo.
    for (int r = 0; r < 4; ++r)
        grid->itemAtPosition(r, 0)->setAlignment(Qt::AlignTop);
    grid->setColumnStretch(2, 1);
    // The discount margin is carried, never shown.
    QLabel* lmargem = addRow(grid, 4, 0, QStringLiteral("Margem de desconto (%)"), number(QStringLiteral("fmargem")));
    lmargem->setObjectName(QStringLiteral("lmargem"));
    lmargem->hide();
    // The field is still created and registered in m_numbers, so FormShow fills it and gather
    // carries its value; only its row is hidden.
    m_numbers.value(QStringLiteral("fmargem"))->hide();

    auto* v = new QVBoxLayout(w);
    v->addWidget(heading(w, QStringLiteral("Cabeçalhos e Rodapé dos Documentos")));
    v->addLayout(grid);
    v->addStretch();
    return w;
}

QWidget* Tconfiguracao::buildEtiquetas()
{
    QWidget* w = page(pg);
    texto = edit(QStringLiteral("texto"), ConfigLimits::LabelTitle);

    auto* labels = new QGroupBox(QStringLiteral("Etiquetas"), w);
    auto* lg = new QGridLayout(labels);
    addRow(lg, 0, 0, QStringLiteral("Formato de etiquetas"), choice(QStringLiteral("ftipoetiq")));
    addRow(lg, 1, 0, QStringLiteral("Texto"), choice(QStringLiteral("textoeti")));
    addRow(lg, 2, 0, QStringLiteral("Título"), texto);
    addRow(lg, 3, 0, QStringLiteral("Margem superior (mm)*"), number(QStringLiteral("fmargemtop")));
    addRow(lg, 4, 0, QStringLiteral("Margem esquerda (mm)*"), number(QStringLiteral("fmargemesq")));
    addRow(lg, 5, 0, QStringLiteral("Altura da etiqueta (mm)*"), number(QStringLiteral("faltura")));
    // The note spans rows 3 to 5 in column 2, beside the three millimetre fields it explains.
    lg->addWidget(note(labels, QStringLiteral("* Deve deixar estes campos=0 para valores por defeito")), 3, 2, 3, 1);
    lg->setColumnStretch(2, 1);

    // Each call builds one group from a suffix; "peso" gives the combos fcodpeso, fcodpeso2,
    // fdigitospeso and fdecimaispeso.
    const auto barcodes = [this, w](const QString& title, const QString& kind) {
        auto* g = new QGroupBox(title, w);
        auto* gl = new QGridLayout(g);
        addRow(gl, 0, 0, QStringLiteral("Inicio do código"), choice(QStringLiteral("fcod") + kind));
        addRow(gl, 0, 2, QStringLiteral("Ou"), choice(QStringLiteral("fcod") + kind + u'2'));
        addRow(gl, 1, 0, QStringLiteral("Digitos do código do produto"), choice(QStringLiteral("fdigitos") + kind));
        addRow(gl, 2, 0, QStringLiteral("Casas decimais"), choice(QStringLiteral("fdecimais") + kind));
        gl->setColumnStretch(4, 1);
        return g;
    };

    auto* v = new QVBoxLayout(w);
    v->addWidget(labels);
    v->addWidget(barcodes(QStringLiteral("Códigos de Barras de Peso e Quantidade"), QStringLiteral("peso")));
    v->addWidget(barcodes(QStringLiteral("Códigos de Barras de Preço"), QStringLiteral("preco")));
    v->addStretch();
    return w;
}

QWidget* Tconfiguracao::buildFrontoffice()
{
    QWidget* w = page(pg);
    auto* columns = new QGridLayout;
    int i = 0;
    for (const ConfigColumn& col : ConfigurationColumns()) {
        auto* box = new QCheckBox(col.caption, w);
        box->setObjectName(col.control);
        m_columns.insert(col.control, box);
        // Four boxes per row in table order; the sixth (i=5) goes to row 1, column 1.
        columns->addWidget(box, i / 4, i % 4);
        ++i;
    }

    fcxfam = new QComboBox(this);
    fcxfam->setObjectName(QStringLiteral("fcxfam"));
    fcxfam->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    int r = 0;
    addRow(grid, r++, 0, QStringLiteral("Familia a incluir no fecho de caixa"), fcxfam);
    addRow(grid, r++, 0, QStringLiteral("Número do posto"), number(QStringLiteral("fnumposto")));
    addRow(grid, r++, 0, QStringLiteral("Utilizar sessões de caixa"), choice(QStringLiteral("fusesessoes")));
    addRow(grid, r++, 0, QStringLiteral("Validar utilizadores"), choice(QStringLiteral("fvalidarsessao")));
    addRow(grid, r++, 0, QStringLiteral("Desconto por nota de crédito"), choice(QStringLiteral("fusenotacredito")));
    addRow(grid, r++, 0, QStringLiteral("Iva da nota de crédito"), number(QStringLiteral("fivanotacredito")));
    addRow(grid, r++, 0, QStringLiteral("Percentagem de desconto"), number(QStringLiteral("fdescontonotacredito")));
    addRow(grid, r++, 0, QStringLiteral("Emitir desconto na diferença"), choice(QStringLiteral("fdescontodiferenca")));
    addRow(grid, r++, 0, QStringLiteral("Casa decimais no preço"), choice(QStringLiteral("fcasasdecimais")));
    // Shown, not saved: the key is set by editing the file.
    m_choices.value(QStringLiteral("fcasasdecimais"))->setEnabled(false);
    QLabel* qtd = addRow(grid, r++, 0, QStringLiteral("Casa decimais na quantidade"),
                         choice(QStringLiteral("fcasasdecimaisqtd")));
    // The combo is hidden but stays registered, so its value is still filled and gathered.
    qtd->hide();
    m_choices.value(QStringLiteral("fcasasdecimaisqtd"))->hide();
    addRow(grid, r++, 0, QStringLiteral("Utilizar 2ª Quantid./Preços"), choice(QStringLiteral("fuseqtdpreco")));
    addRow(grid, r++, 0, QStringLiteral("Mostrar Obs. no documento"), choice(QStringLiteral("fMostrarObs")));
    grid->setColumnStretch(2, 1);

    auto* v = new QVBoxLayout(w);
    v->addLayout(columns);
    v->addSpacing(8);
    v->addLayout(grid);
    v->addStretch();
    return w;
}

QWidget* Tconfiguracao::buildOpcoes()
{
    QWidget* w = page(pg);
    fLocCarga = edit(QStringLiteral("fLocCarga"), ConfigLimits::LoadingPlace);
    fmensagemspot = edit(QStringLiteral("fmensagemspot"), ConfigLimits::WaitMessage);
    for (QLineEdit* e : {fLocCarga, fmensagemspot})
        new FieldWatch(e, nullptr, [e] { e->setText(e->text().trimmed()); });

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    int r = 0;
    addRow(grid, r++, 0, QStringLiteral("Ligação ao programa de facturação"), choice(QStringLiteral("fligfact")));
    // ivalabel is kept so that fligfactChange can hide the caption together with its combo.
    ivalabel = addRow(grid, r++, 0, QStringLiteral("Iva incluido no programa de facturação"),
                      choice(QStringLiteral("fivafact")));
    ivalabel->setObjectName(QStringLiteral("ivalabel"));
    addRow(grid, r++, 0, QStringLiteral("Activar sempre stocks ao introduzir produtos"),
           choice(QStringLiteral("factivastock")));
    addRow(grid, r++, 0, QStringLiteral("Utilizar guia de transporte nas Vendas a Dinheiro"),
           choice(QStringLiteral("fUseGT")));
    caption(grid, r, 0, QStringLiteral("Local de Carga na Guia de Transporte"), fLocCarga);
    grid->addWidget(fLocCarga, r++, 1, 1, 3);
    addRow(grid, r++, 0, QStringLiteral("Sub-familias no frontoffice"), choice(QStringLiteral("fusesubfam")));
    addRow(grid, r++, 0, QStringLiteral("Lançamento automático da janela de espera"),
           choice(QStringLiteral("fautoespera")));
    addRow(grid, r++, 0, QStringLiteral("Posição da janela de espera"), number(QStringLiteral("fcoordenada")));
    addRow(grid, r++, 0, QStringLiteral("Mostrar videos publicitários na janela de espera"),
           choice(QStringLiteral("fvideos")));
    caption(grid, r, 0, QStringLiteral("Mensagem circulante na janela de espera"), fmensagemspot);
    grid->addWidget(fmensagemspot, r++, 1, 1, 4);
    addRow(grid, r++, 0, QStringLiteral("Atribuir venda por documento ou por produto"),
           choice(QStringLiteral("fusevendid")));
    const QStringList docs = {QStringLiteral("tk"), QStringLiteral("VD"), QStringLiteral("FA"), QStringLiteral("NC"),
                              QStringLiteral("FS")};
    const QStringList captions = {
        QStringLiteral("Formato dos Tickets"), QStringLiteral("Formato das Vendas a Dinheiro"),
        QStringLiteral("Formato das Facturas"), QStringLiteral("Formato das Notas de Crédito"),
        QStringLiteral("Formato da folha de serviços")};
    // r advances with i, so each document gets its own row. Only the first four also get a copies
    // combo named from the upper-cased code, so "tk" gives fnumcopiasTK, while "FS" has none.
    for (int i = 0; i < docs.size(); ++i, ++r) {
        addRow(grid, r, 0, captions[i], choice(QStringLiteral("fform") + docs[i]));
        if (i < 4)
            addRow(grid, r, 2, QStringLiteral("Nº de cópias"),
                   choice(QStringLiteral("fnumcopias") + docs[i].toUpper()));
    }
    grid->setColumnStretch(4, 1);

    auto* v = new QVBoxLayout(w);
    v->addLayout(grid);
    v->addStretch();
    return w;
}

void Tconfiguracao::showEvent(QShowEvent* e)
{
    TcsEZForm::showEvent(e);
    // Only a show the program asks for reloads; a spontaneous one keeps whatever is being edited.
    if (!e->spontaneous())
        Ui::guarded([this] { FormShow(); });
}

void Tconfiguracao::FormShow()
{
    // m_loaded keeps every field, including those with no control, and gather starts from it so
    // those fields are passed on as read.
    m_loaded = LoadConfiguration(Db(Tdm::MainConnection));
    const Configuration& c = m_loaded;
    for (const ConfigChoice& ch : ConfigurationChoices())
        m_choices.value(ch.control)->setCurrentIndex(ChoicePosition(ch, c));
    for (const ConfigNumber& n : ConfigurationNumbers())
        m_numbers.value(n.control)->setText(NumberText(n, c));
    for (const ConfigColumn& col : ConfigurationColumns())
        m_columns.value(col.control)->setChecked(c.*col.field);

    fFundo->setText(c.BackgroundPicture);
    // A queue that is no longer installed shows no selection; a typed device or host:port shows as typed.
    const int printer = int(m_printers.indexOf(c.PosPrinterName));
    // An index of -1 clears the selection, and for this editable combo the text is then set on its
    // own line.
    fPrinterName->setCurrentIndex(printer);
    if (printer < 0)
        fPrinterName->setEditText(IsRawPrinterTarget(c.PosPrinterName) ? c.PosPrinterName : QString());
    fabrirgaveta->setChecked(c.DrawerEnabled);
    fcortepapel->setChecked(c.PaperCutEnabled);
    // The limit is shown as plain text with CurrencyDecimals() places.
    fmaxtk->setText(c.MaxTicketValue.toPlain(CurrencyDecimals()));
    titulo->setPlainText(c.DocTitle);
    fCabecalho->setPlainText(c.DocHeader);
    fRodape->setPlainText(c.DocFooter);
    fRodaNC->setPlainText(c.CreditNoteFooter);
    texto->setText(c.LabelTitle);
    fLocCarga->setText(c.LoadingPlace);
    fmensagemspot->setText(c.WaitWindowMessage);
    // A family that no longer exists shows no selection.
    fcxfam->setCurrentIndex(int(m_familyCodes.indexOf(QString::number(c.ClosingFamily))));

    // The dependent rules run once every control is filled, because each handler reads the current
    // index of the combos it depends on.
    fPrinterTypeClick();
    fligfactChange();
    fusesessoesClick();
    fusenotacreditoClick();
    // Only what differs from this is written on confirming.
    m_shown = ConfigurationValues(gather());
}

void Tconfiguracao::getClick()
{
    // The dialog starts in the folder of the current path; a bare file name or an empty field
    // gives ".".
    QFileDialog op(this, QStringLiteral("Abrir"), QFileInfo(fFundo->text()).path(), QStringLiteral("Bitmaps (*.bmp)"));
    // Qt's own dialog is used so the Portuguese labels set below apply.
    op.setOption(QFileDialog::DontUseNativeDialog);
    op.setFileMode(QFileDialog::ExistingFile);
    op.setLabelText(QFileDialog::LookIn, QStringLiteral("Procurar em:"));
    op.setLabelText(QFileDialog::FileName, QStringLiteral("Nome do ficheiro:"));
    op.setLabelText(QFileDialog::FileType, QStringLiteral("Tipo de ficheiro:"));
    op.setLabelText(QFileDialog::Accept, QStringLiteral("Abrir"));
    op.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
    // A cancelled dialog leaves fFundo unchanged.
    if (op.exec() == QDialog::Accepted && !op.selectedFiles().isEmpty())
        fFundo->setText(op.selectedFiles().constFirst());
    // The current directory is set back to run().AppDir after the dialog, whether or not a file
    // was chosen, unless AppDir is empty.
    if (!run().AppDir.isEmpty())
        QDir::setCurrent(run().AppDir);
}

void Tconfiguracao::fPrinterTypeClick()
{
    // This also runs when the cut-spaces choice changes, and it reads only the printer type.
    const int type = m_choices.value(QStringLiteral("fPrinterType"))->currentIndex();
    fabrirgaveta->setVisible(DrawerBoxShown(type));
    fcortepapel->setVisible(CutBoxShown(type));
}

void Tconfiguracao::fligfactChange()
{
    // Index 1 switches the billing link on, and only then is the VAT-included question shown.
    const bool on = m_choices.value(QStringLiteral("fligfact"))->currentIndex() == 1;
    ivalabel->setVisible(on);
    m_choices.value(QStringLiteral("fivafact"))->setVisible(on);
}

void Tconfiguracao::fusesessoesClick()
{
    // Session validation can be changed only while sessions are on (index 1).
    m_choices.value(QStringLiteral("fvalidarsessao"))
        ->setEnabled(m_choices.value(QStringLiteral("fusesessoes"))->currentIndex() == 1);
}

void Tconfiguracao::fusenotacreditoClick()
{
    const int mode = m_choices.value(QStringLiteral("fusenotacredito"))->currentIndex();
    m_numbers.value(QStringLiteral("fivanotacredito"))->setEnabled(mode == 1);
    m_numbers.value(QStringLiteral("fdescontonotacredito"))->setEnabled(mode == 1);
    // Mode 1 enables the VAT field, the percentage field and the difference choice; mode 2 enables
    // only the difference choice; any other index disables all three.
    m_choices.value(QStringLiteral("fdescontodiferenca"))->setEnabled(mode == 1 || mode == 2);
}

void Tconfiguracao::numberExit(QLineEdit* edit)
{
    const ConfigNumber* n = FindConfigNumber(edit->objectName());
    // When NormalNumberText accepts the text, its normal form replaces it and nothing else
    // happens. Otherwise an empty field becomes "0", the entry's message is shown, and focus
    // returns to the field.
    if (const auto normal = NormalNumberText(*n, edit->text())) {
        edit->setText(*normal);
        return;
    }
    if (edit->text().trimmed().isEmpty())
        edit->setText(QStringLiteral("0"));
    Ui::error(n->message);
    // Focus is set back on the next event-loop pass, after the current focus change has finished.
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
}

void Tconfiguracao::goTo(QWidget* control)
{
    // The control's page is made current before focusing it, so the focused control is on the page
    // in view.
    for (int i = 0; i < pg->count(); ++i)
        if (pg->widget(i)->isAncestorOf(control))
            pg->setCurrentIndex(i);
    control->setFocus(Qt::OtherFocusReason);
}

ConfigurationInput Tconfiguracao::gather() const
{
    ConfigurationInput in;
    // Gathering starts from m_loaded, so values no control holds keep what was loaded, and each
    // control then overwrites its own value.
    in.values = m_loaded;
    Configuration& v = in.values;
    for (const ConfigChoice& ch : ConfigurationChoices())
        SetChoice(ch, v, m_choices.value(ch.control)->currentIndex());
    for (const ConfigColumn& col : ConfigurationColumns())
        v.*col.field = m_columns.value(col.control)->isChecked();
    // Numbers and the ticket limit go through as text for ConvertConfiguration to check; the limit
    // also carries its amount.
    for (const ConfigNumber& n : ConfigurationNumbers())
        in.numbers.insert(n.control, m_numbers.value(n.control)->text());
    v.BackgroundPicture = fFundo->text();
    // currentText gives the typed text for a device or host:port, or the listed name when one is
    // selected.
    v.PosPrinterName = fPrinterName->currentText();
    v.DrawerEnabled = fabrirgaveta->isChecked();
    v.PaperCutEnabled = fcortepapel->isChecked();
    v.DocTitle = titulo->toPlainText();
    v.DocHeader = fCabecalho->toPlainText();
    v.DocFooter = fRodape->toPlainText();
    v.CreditNoteFooter = fRodaNC->toPlainText();
    v.LabelTitle = texto->text();
    v.LoadingPlace = fLocCarga->text();
    v.WaitWindowMessage = fmensagemspot->text();
    in.maxTicketText = fmaxtk->text();
    in.maxTicketValue = fmaxtk->Amount();
    const int family = fcxfam->currentIndex();
    // ClosingFamily is written only for an index within m_familyCodes, so with no selection (-1)
    // the loaded code stays.
    in.familyChosen = family >= 0 && family < m_familyCodes.size();
    if (in.familyChosen)
        v.ClosingFamily = m_familyCodes[family].toInt();
    in.printers = m_printers;
    return in;
}

void Tconfiguracao::btokClick()
{
    auto converted = ConvertConfiguration(gather());
    // A refusal shows its message and, when a child with the named control exists, goes to its
    // page and focuses it; the dialog stays open.
    if (const auto* refusal = std::get_if<ConfigurationRefusal>(&converted)) {
        Ui::error(refusal->message);
        if (auto* control = findChild<QWidget*>(refusal->control))
            goTo(control);
        return;
    }
    // SettingsFile, when set, supplies the path in place of SettingsFilePath().
    const QString file = SettingsFile ? SettingsFile() : SettingsFilePath();
    const ConfigurationSaved saved =
        SaveConfiguration(Db(Tdm::MainConnection), file, m_loaded, m_shown, std::get<Configuration>(converted));
    // A failed save shows its reason and leaves the dialog open for another try.
    if (!saved) {
        Ui::error(saved.refusal);
        return;
    }
    accept();
}
