// The table of Qt's texts the program's users meet, by the context Qt asks them in.
#include "platform/system/RomanianQtTexts.h"

#include "platform/system/FileDialogDates.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstring>

namespace platform {

namespace {

// Supplies the Romanian wording of Qt's own dialogs and menus from a constant table built into the
// program. installRomanianQtTexts() puts a RomanianQtTexts object on the application; from then on
// Qt passes each text it is about to show, with its context, to translate(), which searches kTexts
// for that pair. A pair that is not in the table gets a null string, and Qt goes on to its other
// translators or shows the English. The lookups change nothing, so the order in which texts are
// asked for does not matter.
struct Text
{
    // The name under which Qt files the text, usually the class that shows it. It is part of the
    // key: "Open" is "Deschide" under QPlatformTheme but "Deschidere" under QFileDialog.
    const char *context;
    // The whole source text exactly as Qt passes it, including "&", "%1", line breaks and trailing
    // spaces, as in "Show ". A text spelt differently here is never found.
    const char *english;
    // UTF-8 text returned with its placeholders unfilled, because Qt puts the values in
    // afterwards. Each "%1" must therefore survive, though it may move: "%1 File" becomes "Fisier
    // %1".
    const char *romanian;
};

// Accelerator letters (&) are kept on a letter of the Romanian word.
constexpr Text kTexts[] = {
    // Buttons of the standard dialogs.
    {"QPlatformTheme", "OK", "OK"},
    {"QPlatformTheme", "Save", "Salvare"},
    {"QPlatformTheme", "Save All", "Salvare toate"},
    {"QPlatformTheme", "Open", "Deschide"},
    {"QPlatformTheme", "&Yes", "&Da"},
    {"QPlatformTheme", "Yes to &All", "Da la &toate"},
    {"QPlatformTheme", "&No", "&Nu"},
    {"QPlatformTheme", "N&o to All", "N&u la toate"},
    {"QPlatformTheme", "Abort", "Abandon"},
    {"QPlatformTheme", "Retry", "Reincercare"},
    {"QPlatformTheme", "Ignore", "Ignora"},
    {"QPlatformTheme", "Close", "Inchide"},
    {"QPlatformTheme", "Cancel", "Renunt"},
    {"QPlatformTheme", "Discard", "Renunta la modificari"},
    {"QPlatformTheme", "Help", "Ajutor"},
    {"QPlatformTheme", "Apply", "Aplica"},
    {"QPlatformTheme", "Reset", "Reface"},
    {"QPlatformTheme", "Restore Defaults", "Valori implicite"},
    {"QMessageBox", "Show Details...", "Detalii..."},
    {"QMessageBox", "Hide Details...", "Ascunde detaliile..."},
    {"QMessageBox", "OK", "OK"},
    {"QMessageBox", "Help", "Ajutor"},
    // The file dialog.
    {"QFileDialog", "Look in:", "Cauta in:"},
    {"QFileDialog", "Back", "Inapoi"},
    {"QFileDialog", "Go back", "Inapoi"},
    {"QFileDialog", "Forward", "Inainte"},
    {"QFileDialog", "Go forward", "Inainte"},
    {"QFileDialog", "Parent Directory", "Dosarul parinte"},
    {"QFileDialog", "Go to the parent directory", "Urca la dosarul parinte"},
    {"QFileDialog", "Create New Folder", "Dosar nou"},
    {"QFileDialog", "Create a New Folder", "Creeaza un dosar nou"},
    {"QFileDialog", "List View", "Lista"},
    {"QFileDialog", "Change to list view mode", "Arata ca lista"},
    {"QFileDialog", "Detail View", "Detalii"},
    {"QFileDialog", "Change to detail view mode", "Arata cu detalii"},
    {"QFileDialog", "Sidebar", "Locuri"},
    {"QFileDialog", "List of places and bookmarks", "Locuri si semne de carte"},
    {"QFileDialog", "Files", "Fisiere"},
    {"QFileDialog", "Files of type:", "Fisiere de tipul:"},
    {"QFileDialog", "File &name:", "&Nume fisier:"},
    {"QFileDialog", "Directory:", "Dosar:"},
    {"QFileDialog", "&Open", "&Deschide"},
    {"QFileDialog", "&Save", "&Salveaza"},
    {"QFileDialog", "&Choose", "&Alege"},
    {"QFileDialog", "Open", "Deschidere"},
    {"QFileDialog", "Save As", "Salvare ca"},
    {"QFileDialog", "Find Directory", "Alegere dosar"},
    {"QFileDialog", "All Files (*)", "Toate fisierele (*)"},
    {"QFileDialog", "Directories", "Dosare"},
    {"QFileDialog", "Directory", "Dosar"},
    {"QFileDialog", "File", "Fisier"},
    {"QFileDialog", "File Folder", "Dosar"},
    {"QFileDialog", "Folder", "Dosar"},
    {"QFileDialog", "Alias", "Legatura"},
    {"QFileDialog", "Shortcut", "Legatura"},
    {"QFileDialog", "Unknown", "Necunoscut"},
    {"QFileDialog", "Show ", "Arata "},
    {"QFileDialog", "&Rename", "&Redenumeste"},
    {"QFileDialog", "&Delete", "&Sterge"},
    {"QFileDialog", "Show &hidden files", "Arata fisierele &ascunse"},
    {"QFileDialog", "&New Folder", "Dosar &nou"},
    {"QFileDialog", "New Folder", "Dosar nou"},
    {"QFileDialog", "Delete", "Stergere"},
    {"QFileDialog", "My Computer", "Calculatorul meu"},
    {"QFileDialog", "Recent Places", "Locuri recente"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "Sigur stergeti '%1'?"},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
     "'%1' este protejat la scriere.\nIl stergeti totusi?"},
    {"QFileDialog", "Could not delete directory.", "Dosarul nu poate fi sters."},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "%1 exista deja.\nIl inlocuiti?"},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     "%1\nFisierul nu exista.\nVerificati numele fisierului."},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     "%1\nDosarul nu exista.\nVerificati numele dosarului."},
    {"QFileSystemModel", "Name", "Nume"},
    {"QFileSystemModel", "Size", "Marime"},
    {"QFileSystemModel", "Type", "Tip"},
    {"QFileSystemModel", "Kind", "Tip"},
    {"QFileSystemModel", "Date Modified", "Modificat"},
    {"QFileSystemModel", "Computer", "Calculator"},
    {"QFileSystemModel", "My Computer", "Calculatorul meu"},
    {"QFileSystemModel", "Invalid filename", "Nume de fisier gresit"},
    {"QFileSystemModel",
     "<b>The name \"%1\" cannot be used.</b><p>Try using another name, with fewer characters or no "
     "punctuation marks.",
     "<b>Numele \"%1\" nu poate fi folosit.</b><p>Alegeti alt nume, mai scurt sau fara semne de "
     "punctuatie."},
    {"QFileSystemModel", "%1 TB", "%1 TB"},
    {"QFileSystemModel", "%1 GB", "%1 GB"},
    {"QFileSystemModel", "%1 MB", "%1 MB"},
    {"QFileSystemModel", "%1 KB", "%1 KB"},
    {"QFileSystemModel", "%1 bytes", "%1 octeti"},
    {"QAbstractFileIconProvider", "Drive", "Unitate"},
    {"QAbstractFileIconProvider", "Folder", "Dosar"},
    {"QAbstractFileIconProvider", "File", "Fisier"},
    {"QAbstractFileIconProvider", "Shortcut", "Legatura"},
    {"QAbstractFileIconProvider", "Unknown", "Necunoscut"},
    {"QAbstractFileIconProvider", "%1 File", "Fisier %1"},
    // The edit menu of a text field.
    {"QLineEdit", "&Undo", "&Anuleaza"},
    {"QLineEdit", "&Redo", "&Refa"},
    {"QLineEdit", "Cu&t", "&Taie"},
    {"QLineEdit", "&Copy", "&Copiaza"},
    {"QLineEdit", "&Paste", "&Lipeste"},
    {"QLineEdit", "Delete", "Sterge"},
    {"QLineEdit", "Select All", "Selecteaza tot"},
    {"QWidgetTextControl", "&Undo", "&Anuleaza"},
    {"QWidgetTextControl", "&Redo", "&Refa"},
    {"QWidgetTextControl", "Cu&t", "&Taie"},
    {"QWidgetTextControl", "&Copy", "&Copiaza"},
    {"QWidgetTextControl", "&Paste", "&Lipeste"},
    {"QWidgetTextControl", "Delete", "Sterge"},
    {"QWidgetTextControl", "Select All", "Selecteaza tot"},
    {"QWidgetTextControl", "Copy &Link Location", "Copiaza &legatura"},
};

} // namespace

// Searches the table from the top and returns the first entry whose context and English text both
// match. The disambiguation and the plural count are ignored, so one entry serves every variant of
// its text.
QString RomanianQtTexts::translate(const char *context, const char *sourceText, const char *, int) const
{
    // strcmp() must not be given a null pointer, so a request without a context or a text counts
    // as unknown.
    if (!context || !sourceText)
        return {};
    // The comparison is exact, so "&Delete" and "Delete" under QFileDialog are two entries with
    // different answers, "&Sterge" and "Stergere". If a pair were entered twice, the later entry
    // would never be reached.
    for (const Text &text : kTexts)
        if (std::strcmp(text.context, context) == 0 && std::strcmp(text.english, sourceText) == 0)
            return QString::fromUtf8(text.romanian);
    // This has to be a null string, not merely an empty one: Qt takes a non-null result as the
    // translation, and the button or label would then appear blank.
    return {};
}

// Needs the application object to exist, since the translator is installed on it and owned by it.
// Call it once, before the first dialog is built: a text already fetched stays as it was, and a
// second call would install a second translator.
void installRomanianQtTexts()
{
    // Month and day names, in the calendars too, whatever the system's own language.
    QLocale::setDefault(QLocale(QLocale::Romanian, QLocale::Romania));
    // A native dialog does not ask Qt's translators for its texts, so the table would have no
    // effect on it.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // installTranslator() does not take ownership. The application as parent keeps the translator
    // alive as long as it can be asked and deletes it at the end.
    QCoreApplication::installTranslator(new RomanianQtTexts(QCoreApplication::instance()));
    installFileDialogDates();
}

} // namespace platform
