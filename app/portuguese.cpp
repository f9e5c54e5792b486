/*
 * Forces European Portuguese on the process. UsePortugueseLocale writes the environment before the
 * application object reads it and reports whether the C library can build that locale.
 * EuropeanPortuguese answers a fixed set of Qt's own dialog strings and returns an empty string
 * for everything else, so the translators installed after it, which Qt searches first, answer
 * those instead. The catalogue is a plain array searched in order, comparing the context and the
 * source text byte for byte.
 */
#include "app/portuguese.h"

#include <QByteArrayView>

#include <clocale>
#include <cstdlib>
#include <locale.h>

bool UsePortugueseLocale()
{
    constexpr const char* Name = "pt_PT.UTF-8";
    // Qt sets the C library from LC_ALL when the application object is made and takes its system locale from it;
    // LANGUAGE would otherwise put another language first in the search of message catalogues.
    setenv("LC_ALL", Name, 1);
    // The last argument, 1, overwrites whatever the session had already set, so the machine's own
    // choice never wins.
    setenv("LANGUAGE", "pt_PT:pt", 1);
    // newlocale only tests that the locale can be built; the handle is freed at once and does not
    // change the process's locale.
    const locale_t have = newlocale(LC_ALL_MASK, Name, locale_t(nullptr));
    if (have)
        freelocale(have);
    // True only when the C library knows the locale; the environment variables are set either way.
    return have != locale_t(nullptr);
}

namespace {

struct Entry
{
    const char* context;
    const char* source;
    const char* text;
};

// Each entry holds a context, an English source and the text to show. The context is the Qt class
// name Qt passes when it translates. The source must match to the character, including the
// accelerator '&' and placeholders such as %1, or the entry is never found and Qt's catalogue
// answers.
constexpr Entry Catalogue[] = {
    {"QAbstractFileIconProvider", "Drive", "Unidade"},
    {"QAbstractFileIconProvider", "Folder", "Pasta"},
    {"QAbstractFileIconProvider", "Shortcut", "Atalho"},
    {"QAbstractFileIconProvider", "Unknown", "Desconhecido"},
    {"QColorDialog", "&Add to Custom Colors", "&Adicionar às cores personalizadas"},
    {"QColorDialog", "&Custom colors", "Cores &personalizadas"},
    {"QColorDialog", "&Pick Screen Color", "&Escolher cor no ecrã"},
    {"QColorDialog", "Cursor at %1, %2\nPress ESC to cancel", "Cursor em %1, %2\nPrima ESC para cancelar"},
    {"QColorDialog", "Select Color", "Seleccionar cor"},
    {"QFileDialog", "%1 File", "Ficheiro %1"},
    {"QFileDialog", "All files (*)", "Todos os ficheiros (*)"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "Deseja mesmo apagar '%1'?"},
    {"QFileDialog", "Change to detail view mode", "Mudar para a vista detalhada"},
    {"QFileDialog", "Change to list view mode", "Mudar para a vista em lista"},
    {"QFileDialog", "Delete", "Apagar"},
    {"QFileDialog", "File Folder", "Pasta de ficheiros"},
    {"QFileDialog", "Files", "Ficheiros"},
    {"QFileDialog", "Files of type:", "Ficheiros do tipo:"},
    {"QFileSystemModel", "Invalid filename", "Nome de ficheiro inválido"},
    {"QPlatformTheme", "Restore Defaults", "Repor predefinições"},
    {"QPlatformTheme", "Save", "Guardar"},
    {"QPlatformTheme", "Save All", "Guardar tudo"},
    {"QPrintDialog", "%1 is a directory.\nPlease choose a different file name.",
     "%1 é uma pasta.\nEscolha outro nome de ficheiro."},
    {"QPrintDialog", "Local file", "Ficheiro local"},
    {"QPrintDialog", "Print to File (PDF)", "Imprimir para ficheiro (PDF)"},
    {"QPrintDialog", "Write PDF file", "Gravar ficheiro PDF"},
    {"QPrintPreviewDialog", "Next page", "Página seguinte"},
    {"QPrintPreviewDialog", "Print Preview", "Pré-visualização da impressão"},
    {"QPrintSettingsOutput", "Color", "Cor"},
    {"QPrintSettingsOutput", "Current Page", "Página actual"},
    {"QPrintSettingsOutput", "Grayscale", "Tons de cinzento"},
    {"QPrintSettingsOutput", "Output Settings", "Definições de saída"},
    {"QPrintWidget", "Output &file:", "&Ficheiro de saída:"},
    {"QPrintWidget", "Preview", "Pré-visualização"},
    {"QWidgetTextControl", "&Copy", "&Copiar"},
    {"QWidgetTextControl", "&Paste", "Co&lar"},
    {"QWidgetTextControl", "&Redo", "&Refazer"},
    {"QWidgetTextControl", "&Undo", "&Desfazer"},
    {"QWidgetTextControl", "Copy &Link Location", "Copiar &endereço da ligação"},
    {"QWidgetTextControl", "Cu&t", "Cor&tar"},
    {"QWidgetTextControl", "Delete", "Apagar"},
    {"QWidgetTextControl", "Select All", "Seleccionar tudo"},
};

} // namespace

QString EuropeanPortuguese::translate(const char* context, const char* sourceText, const char*, int) const
{
    // A null context or source gets an empty string, which a QTranslator returns to mean it has no
    // translation.
    if (!context || !sourceText)
        return {};
    const QByteArrayView c(context);
    const QByteArrayView s(sourceText);
    // Disambiguation and plural count are ignored; the first entry with the same context and
    // source wins, and the two 'Delete' entries do not clash because their contexts differ.
    for (const Entry& e : Catalogue)
        if (c == QByteArrayView(e.context) && s == QByteArrayView(e.source))
            return QString::fromUtf8(e.text);
    return {};
}
