// Fills an RTF template, read as text lines, with named fields ("[NUMEP]"): the
// invoices, receipts and letters. It knows only where the header ends (the first
// "\pard"), the closing brace of the document group and the page break.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
class ReplacingFile;
}
namespace frame {
struct ClaimedName;
}

namespace documents {

// A value as RTF text: braces print as round brackets, a backslash as "\\", every
// other non-ASCII character as "\'xx" in code page 1250 or else as "\uN?", so no
// value can bring a control word or a group of its own into the document. Control
// characters other than tab and line ends (and DEL) are dropped, as the XML writers
// drop them: they print as nothing a reader could make sense of.
QByteArray RtfEscape(const QString &value);

class TRTFReplace
{
public:
    TRTFReplace();
    ~TRTFReplace();
    TRTFReplace(const TRTFReplace &) = delete;
    TRTFReplace &operator=(const TRTFReplace &) = delete;

    // Full path of the template, and of the output document.
    QString RTFSursa;
    QString RTFDest;

    // The first name base + n + ".rtf", n from 0 to 99, that is free or may be
    // replaced (frame::FileMayBeReplaced) becomes RTFDest; false, RTFDest kept,
    // when all are taken. An earlier document there stays until the new one is whole. Names
    // other processes keep or claim are passed over, and this one is claimed (frame::ClaimNextName):
    // held while the document is written, then, once FinishDocument put it in place, kept on the
    // document until the process asks for its next name of the same base (frame::KeepName).
    bool FindFreeDestName(const QString &base);
    // A name claimed elsewhere (frame::Folders::ClaimTempName) becomes RTFDest, held and kept the
    // same way; answers RTFDest, empty when nothing was found.
    const QString &HoldDest(frame::ClaimedName found);

    // Starts the output with the template's header (the lines before the first
    // "\pard"). False, with nothing written, when the template is missing, empty,
    // has no "\pard" (LastError says so) or the output cannot be created.
    bool BeginDocument();

    // Adds a field; the same name k times in a row is a repeated field of k rows.
    void AddField(const QString &name, const QString &value);
    void AddField(const QString &name, QString &&value);
    void ClearFields();

    // Appends count filled copies of the template body, separated by "\page".
    void MergeRecords(int count = 1);
    // Appends "\par \page", before every document of a file but the first.
    void AppendPageBreak();
    // Writes the whole template again, filling fields from the first line that
    // holds marker on (the letters pass "\pard").
    void ReplaceWhole(const QByteArray &marker);
    // Closes the document group when the output's braces are not balanced, then
    // puts the finished file in place under RTFDest. False when it could not be written.
    bool FinishDocument();
    // Shows the finished document through the desktop (platform::openWithDefaultApp).
    void OpenResult() const;

    // "{" count minus "}" count of a line, escaped braces included.
    static int BraceBalance(const QByteArray &line);

    // Why the last BeginDocument or FinishDocument failed, in Romanian.
    const QString &LastError() const { return m_error; }
    // Whether that failure was the output's (it could not be created or written;
    // LastError names the file and the cause), not the template's.
    bool OutputFailed() const { return m_outputFailed; }

private:
    // The name of the field about to be added at the end, as it is matched.
    void nameNext(const QString &name);
    const QByteArray &upperName(std::size_t field) const { return m_upperNames[field].second; }

    // A run of equal names is one group: a repeated field when the run is longer than one.
    struct Group
    {
        std::size_t start;
        std::size_t count;
    };
    // The groups of the fields and the look-ups that find them in a line; worked out
    // again only after the fields changed.
    void regroup();

    // Where each field of a template line stands, and which group it is.
    struct Place
    {
        qsizetype pos;
        qsizetype length;
        std::size_t group;
        bool capitals; // the token is typed in capitals, five characters or more
    };
    // The fields of an upper-cased line, left to right; a field's text is taken
    // once and never searched again. Linear in the length of the line.
    std::vector<Place> findPlaces(const QByteArray &upper);
    // The same with each place's capitals, read in the line as typed.
    std::vector<Place> findPlaces(const QByteArray &line, const QByteArray &upper);
    // The same for the template's line `index` as MergeRecords writes it (its first
    // line from "\pard" on, its last one cut), kept while the fields' names stay the
    // ones they were: a period's invoices all fill the same places.
    enum class Cut { Whole, FromPard, LastLine };
    // A template line's places, and what writing it filled does to the brace depth and to a
    // pending backslash (by whether one is pending before it): values bring no braces and end no
    // escape, so that is the template line's own doing.
    struct PlacedLine
    {
        std::vector<Place> places;
        int depthChange[2] = {0, 0};
        bool backslashAfter[2] = {false, false};
    };
    const PlacedLine &templatePlaces(std::size_t index, Cut cut, const QByteArray &line);

    void writeLine(const QByteArray &line);
    void writeLine(const char *data, std::size_t size);
    // Fills one template line, once per pending row of its repeated fields.
    void writeFilled(const QByteArray &line, const std::vector<Place> &places, bool repeat);
    // Hands over the body's template lines in the order they are written, with their places; the
    // last is the line that closes the document group, without its "}".
    template <class Visit> void forEachBodyLine(Visit visit);

    // The body as MergeRecords writes it when every field stands once (an invoice, a receipt):
    // the template's own text between the places, line ends included, and after each stretch the
    // group whose value goes there. Worked out once while the template and the fields' names stay
    // the ones they were, with what writing it does to the brace depth and to a pending backslash.
    struct BodyPlace
    {
        std::size_t fixedEnd; // where the template's text before the place ends in `fixed`
        std::size_t group;
        bool capitals;
    };
    struct BodyPlan
    {
        bool known = false;
        std::string fixed;
        std::vector<BodyPlace> places;
        int depthChange[2] = {0, 0};
        bool backslashAfter[2] = {false, false};
    };
    void planBody();
    // Writes the body once, each value escaped once however many places it fills.
    void writeBody();
    // A group's value as written (escaped, in capitals or not), worked out for the record `record`.
    const std::string &writtenValue(std::size_t group, bool capitals);

    // Appends to the output; what is gathered goes to the file in large blocks.
    void put(const char *data, std::size_t size);
    void flushBlock();
    bool openOutput();
    bool loadTemplate();

    // The fields' values; their names are m_upperNames' at the same places.
    std::vector<QString> m_fields;
    std::vector<Group> m_groups;
    // Each name's first group.
    std::unordered_map<QByteArray, std::size_t> m_groupOfName;
    // Every name is "[...]" with its only "]" at the end: a place is then the
    // text from a "[" to the next "]", looked up by name.
    bool m_bracketed = false;
    qsizetype m_longestName = 0;
    // Otherwise the groups by the first byte of their names, in order.
    std::vector<std::vector<std::size_t>> m_groupsByFirstByte;
    bool m_grouped = false;
    // How many names the places below were found for, and the places of each template line by cut.
    std::size_t m_placedNames = 0;
    std::vector<PlacedLine> m_placesOfLine[3];
    std::vector<bool> m_placesKnown[3];
    std::vector<QByteArray> m_lines;
    std::vector<int> m_balances; // BraceBalance of each template line
    int m_pardLine = -1;
    QByteArray m_bodyFirstLine; // the line of the first "\pard", from it on
    // The line that closed the document group the last time, without its "}", and its index.
    std::size_t m_closingLine = std::size_t(-1);
    QByteArray m_closingCut;
    std::unique_ptr<platform::ReplacingFile> m_out;
    // RTFDest's claim until the document is in place.
    std::unique_ptr<frame::ClaimedName> m_destClaim;
    bool m_outputFailed = false;
    // Brace depth of what was written, escapes ("\{", "\}", "\\") not counted.
    int m_depth = 0;
    bool m_pendingBackslash = false;
    BodyPlan m_body;
    // Each group's value as written, plain [0] and in capitals [1], and the record it was written for.
    struct WrittenValue
    {
        std::uint64_t record[2] = {0, 0};
        std::string text[2];
    };
    std::vector<WrittenValue> m_written;
    std::uint64_t m_record = 0;
    // What was written and not yet handed to the file.
    std::string m_block;
    // Field names as given and as they are matched (upper case, Latin-1), by their place in the
    // list of fields: a print adds the same names for every document.
    std::vector<std::pair<QString, QByteArray>> m_upperNames;
    // Counts the changes of m_upperNames: places found for the names stay good while it stands.
    std::uint64_t m_namesChanged = 0;
    std::uint64_t m_placedAt = 0;
    QString m_error;
};

} // namespace documents
