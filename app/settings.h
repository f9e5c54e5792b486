#pragma once

#include "app/money.h"
#include "app/notice.h"

#include <QString>

class Db;
class IniFile;

// The configuration dialog offers "Nenhum" and 1 to 15 line feeds before the paper cut.
inline constexpr int MaxCutLineFeeds = 15;

// The workstation's options ("Tavix.ini", sections OPCOES and CAMPOS) and the texts every workstation shares
// (table configuracao), read once at start-up. The rest of the program only reads them; the configuration
// dialog writes file, table and field together.
struct Settings
{
    // Section OPCOES, in the order start-up reads it.
    int WaitTime = 0;     // "Tempo de espera": seconds, read before connecting
    QString BackupFolder; // "Seguranca"
    QString BackgroundPicture = QStringLiteral("./imagens/w7.bmp"); // "Pano de Fundo"
    int StationNumber = 0;                                          // "Numero do posto"
    int CreditNoteMode = 0;            // "Utilizar notas de credito": 0 no, 1 fixed, 2 variable discount
    Money MaxTicketValue;              // "Valor maximo dos Tickets"
    int CreditNoteVat = 21;            // "Iva das notas de credito"
    Money CreditNoteDiscount;          // "Desconto das notas de credito" (percent)
    bool DiscountOnDifference = false; // "Emitir desconto na diferenca"
    int DisplayPort = 0;               // "Porta do Visor": 0 off, n = COMn
    int PosPrinterType = 0;            // "Tipo de Impressora POS": 0 off, 1 text, 2 graphic
    QString PosPrinterName;            // "Impressora POS utilizada"
    bool DrawerEnabled = true;         // "Activar gaveta"
    bool PaperCutEnabled = true;       // "Corte de papel"
    int ScalePort = 0;                 // "Utilizar Balanca": 0 off, n = COMn
    int CheckChange = 0;               // "Verificar Troco"
    int AskLogin = 0;                  // "Pedir Login"
    int LoginTimer = 0;                // "Temporizador": 0 off, 1 to 9 index LoginTimerTable
    int PrintSeller = 0;               // "Vendedor"
    int DefaultDocument = 0;           // "Documento por defeito": 0 ticket, 1 cash sale
    int LabelType = 0;                 // "Tipo de etiquetas"
    Money LabelTopMargin;              // "Margem superior" (mm)
    Money LabelLeftMargin;             // "Margem esquerda" (mm)
    Money LabelHeight;                 // "Altura" (mm)
    bool InvoicingLink = false;        // "Ligacao Facturacao"
    bool InvoicingVatIncluded = false; // "IVA facturacao incluido"
    bool StockEnabled = false;         // "ActivarStock"
    bool TransportGuides = false;      // "Guias de Transporte"
    QString LoadingPlace;              // "Local de Carga"
    QString DocTitle;                  // "Titulo": first line only
    bool TillSubfamilies = false;      // "FrontOffice com Sub-Familias"
    bool CommissionPerProduct = false; // "Comissao por produto"
    bool QtyPricePanel = false;        // "Utilizar painel qtd/preco"
    bool VideosEnabled = false;        // "Videos"
    bool AutoWaitWindow = false;       // "Espera em auto"
    QString WaitWindowMessage = QStringLiteral("Por favor aguarde a sua vez..."); // "Mensagem"
    int WaitCoordinate = 1024;                                                    // "Coordenada"
    QString WeightPrefix = QStringLiteral("--");  // "Codigo de peso": "--" none, "20" to "29"
    QString WeightPrefix2 = QStringLiteral("--"); // "Codigo de peso 2"
    int WeightDigits = 5;                         // "Digitos de peso"
    int WeightDecimals = 3;                       // "Decimais de peso"
    QString PricePrefix = QStringLiteral("--");   // "Codigo de preco"
    QString PricePrefix2 = QStringLiteral("--");  // "Codigo de preco 2"
    int PriceDigits = 5;                          // "Digitos de preco"
    int PriceCodeDecimals = 2;                    // "Decimais de preco"
    int FormatTK = 0;                             // "Formato TK": 0 receipt printer, 1 A4
    int FormatVD = 0;                             // "Formato VD"
    int FormatFA = 0;                             // "Formato FA"
    int FormatNC = 0;                             // "Formato NC"
    int FormatFS = 0;                             // "Formato FS"
    bool BarcodeOnTicket = false;                 // "Codigo de barras no talao"
    bool NetPricesOnTicket = false;               // "Precos liquidos no talao de venda"

    // Section CAMPOS: columns of the till's sales grid.
    bool ShowColCodigo = false;    // "CODIGO"
    bool ShowColQuantidade = true; // "QUANTIDADE"
    bool ShowColDescricao = true;  // "DESCRICAO"
    bool ShowColDesconto = false;  // "DESCONTO"
    bool ShowColIva = false;       // "IVA"
    bool ShowColPreco = false;     // "PRECO"
    bool ShowColValor = true;      // "VALOR"

    // Section OPCOES, continued.
    int CopiesTK = 1;                 // "Copias TK": 1 to 9
    int CopiesVD = 1;                 // "Copias VD"
    int CopiesFA = 1;                 // "Copias FA"
    int CopiesNC = 1;                 // "Copias NC"
    int SeriesIndex = 0;              // "Serie de numeracao": 0 none, 1 to 26 = A to Z
    QString SeriesLetter;             // SeriesLetters[SeriesIndex], printed before document numbers
    int CutLineFeeds = 5;             // "Espacos corte papel", 0 to MaxCutLineFeeds
    int ClosingFamily = 0;            // "Familia no fecho de caixa"
    bool UseCashSessions = false;     // "Utilizar sessoes"
    bool ValidateCashSession = false; // "Validar Sessao"
    int QuantityDecimals = 0;         // "Casas decimais na quantidade"
    int PriceDecimals = 2;            // "Casas decimais no preco": the euro's two decimals by default
    int ShowDocNotes = 0;             // "Mostrar observacoes no documento": 0 no, 1 top, 2 bottom

    // Table configuracao.
    QString DocHeader;        // cabecalho
    QString DocFooter;        // rodape
    QString CreditNoteFooter; // rodaNC
    Money DiscountMargin;     // margem

    // The shop's name and tax number on listing headers (table empresa).
    QString CompanyName;
    QString CompanyTaxNo;

    // Whether the next document goes to paper; set once the settings are loaded, toggled by the till.
    bool PrintEnabled = false;
};

Settings& settings();

// Section and key names of the file.
namespace SettingsKeys {
inline const QString Options = QStringLiteral("OPCOES");
inline const QString Fields = QStringLiteral("CAMPOS");
} // namespace SettingsKeys

// "Tavix.ini" in the given folder (the current one by default), found whatever the case of its name.
QString SettingsFilePath(const QString& folder = QString());

// Currency decimals of the regional settings (the euro's two).
int CurrencyDecimals();

// Reads "Tempo de espera" into WaitTime and returns it (start-up needs it before connecting).
int LoadWaitTime(const IniFile& ini);
// Loads DocHeader, DocFooter, CreditNoteFooter and DiscountMargin from configuracao (and the company's name and
// tax number from empresa). An empty configuracao leaves them empty and answers "Aplicação não inicializada!" for
// the operator; nothing when the texts were there. Database errors propagate as DbError.
std::optional<Notice> LoadSharedTexts(const Db& db);
// Reads every other key of OPCOES and CAMPOS in start-up order, then sets PrintEnabled. Values that do not
// convert take their fallback silently.
void LoadWorkstationSettings(const IniFile& ini);

// An amount as written to the file: decimal comma, no grouping, only the decimals needed ("0", "2,5").
QString SettingAmountText(Money amount);
// A flag as written to the file.
inline QString SettingFlagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
