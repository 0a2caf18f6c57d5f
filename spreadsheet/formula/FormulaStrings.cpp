// Reading and writing the strings of formula tokens.
#include "spreadsheet/formula/FormulaStrings.h"

namespace spreadsheet {

// Decodes and encodes token strings. Reading takes the header and the optional sizes first, then
// the characters at the width the option byte gives; writing produces the plain form without runs
// or far-east data.
QString ReadTokenString(Tokens::ByteReader &reader, bool twoByteLength)
{
    const int count = twoByteLength ? reader.U16() : reader.U8();
    const uint8_t options = reader.U8();
    int runs = 0;
    uint32_t farEast = 0;
    if (options & 0x08)
        runs = reader.U16();
    if (options & 0x04) {
        const uint16_t low = reader.U16();
        farEast = low | (uint32_t(reader.U16()) << 16);
    }
    QString text;
    if (options & 0x01) {
        // Checked before the resize, so a length beyond the data throws before the string is
        // enlarged.
        reader.Need(size_t(count) * 2);
        text.resize(count);
        for (int i = 0; i < count; ++i)
            text[i] = QChar(reader.U16());
    } else {
        reader.Need(count);
        text.resize(count);
        for (int i = 0; i < count; ++i)
            text[i] = QChar(reader.U8());
    }
    // Runs and far-east data follow the characters; unless skipped, they would be read as the next
    // item.
    reader.Skip(size_t(runs) * 4);
    reader.Skip(farEast);
    return text;
}

void AppendTokenString(std::vector<uint8_t> &out, const QString &text)
{
    bool wide = false;
    for (QChar c : text)
        wide = wide || c.unicode() > 0xFF;
    out.push_back(uint8_t(text.size()));
    out.push_back(wide ? 0x01 : 0x00);
    for (QChar c : text) {
        out.push_back(uint8_t(c.unicode()));
        if (wide)
            out.push_back(uint8_t(c.unicode() >> 8));
    }
}

} // namespace spreadsheet
