// dBASE headers: dBASE III+ (and the 32-byte-descriptor files of dBASE IV and FoxPro) and
// dBASE level 7 with its 68-byte fixed part and 48-byte descriptors.
#include "platform/dbase/DbfHeader.h"

#include "platform/dbase/CodePage.h"
#include "platform/dbase/FieldCodec.h"

#include <cctype>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

// Offsets inside the fixed part.
constexpr std::size_t kCountOffset = 4;
// The record count is a 32-bit value at byte 4; the header length and the record length are 16-bit
// values at bytes 8 and 10, all little-endian. parse and bytes share these offsets.
constexpr std::size_t kHeaderLengthOffset = 8;
constexpr std::size_t kRecordLengthOffset = 10;
constexpr std::size_t kLanguageDriverOffset = 29;
constexpr char kTerminator = 0x0D;

// Limits of what we write, so that the other dBASE tools of the data folder read our files:
// dBASE III+ allows 128 fields and 4,000 bytes per record, level 7 1,024 fields and 32,767 bytes.
constexpr std::size_t kMaxFieldsLevel3 = 128;
// The record limits include the deletion flag byte, because checkNewFields starts its sum at 1.
// Twenty text fields of 200 bytes make 4001 and are refused.
constexpr std::uint32_t kMaxRecordLevel3 = 4000;
// A header with this many fields still fits its 16-bit length field: 68 + 1024 * 48 + 1 = 49221
// bytes, before trailer bytes.
constexpr std::size_t kMaxFieldsLevel7 = 1024;
constexpr std::uint32_t kMaxRecordLevel7 = 32767;
// Widths dBASE accepts: text up to 254 characters, numbers up to 20 digits with 15 decimals.
constexpr int kMaxTextWidth = 254;
constexpr int kMaxNumberWidth = 20;
constexpr int kMaxDecimals = 15;

// Upper-cases byte by byte. The cast to unsigned char matters: toupper is undefined for the
// negative values a plain char may hold.
std::string upper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Gives a field as error messages show it, such as "PRET N(10,2)" or "NUME C(30)"; decimals appear
// for the numeric types alone.
std::string fieldText(const DbfField &field)
{
    std::string text = field.name + " " + field.type + "(" + std::to_string(field.length);
    if (field.type == 'N' || field.type == 'F')
        text += "," + std::to_string(field.decimals);
    return text + ")";
}

// The type as the message names it: its letter, what it holds and its width.
std::string describeType(const DbfField &field)
{
    // Stays null for a letter without a description; the message then gives just the letter and
    // the width.
    const char *what = nullptr;
    switch (field.type) {
    case 'G': what = "obiect OLE"; break;
    case 'P': what = "imagine"; break;
    case 'B': what = "memo binar"; break;
    case 'V':
    case 'Q': what = "text de lungime variabila"; break;
    case 'W': what = "memo binar"; break;
    case '0': what = "indicatori NULL"; break;
    case 'O': what = "numar real binar"; break;
    case '@': what = "marca de timp"; break;
    case 'I':
    case '+':
    case 'Y':
    case 'T': what = "binar, cu o latime neobisnuita"; break;
    default: break;
    }
    // A type byte that is not a visible ASCII character is shown by its number. Type 'G' of 10
    // bytes reads "G (obiect OLE, 10 octeti)", type byte 5 of 4 bytes reads "cod 5 (4 octeti)".
    const unsigned char c = static_cast<unsigned char>(field.type);
    std::string letter = c >= 0x21 && c < 0x7F ? std::string(1, field.type) : "cod " + std::to_string(c);
    return letter + " (" + (what ? std::string(what) + ", " : std::string()) + std::to_string(field.length) +
           " octeti)";
}

} // namespace

// Writes exactly four bytes, lowest first, whatever the byte order of the machine; the caller
// provides the room. 300 becomes 2C 01 00 00.
void putLittleEndian32(char *at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putLittleEndian16(char *at, std::uint16_t value)
{
    at[0] = static_cast<char>(value & 0xFF);
    at[1] = static_cast<char>(value >> 8);
}

// Starts at the highest byte and shifts it up, so 2C 01 00 00 gives 300. Going through unsigned
// char keeps bytes of 0x80 and above from being sign-extended into the result.
std::uint32_t readLittleEndian32(const char *at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(at[i]);
    return value;
}

std::uint16_t readLittleEndian16(const char *at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(at[0]) |
                                      (static_cast<unsigned char>(at[1]) << 8));
}

// Uses local time, so the date follows the time zone of the machine. The year must fit one byte:
// 2024 is stored as 124, and 2155 is the last year that fits.
std::string dbfTodayBytes()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string bytes(3, '\0');
    bytes[0] = static_cast<char>(local.tm_year); // years since 1900, as dBASE III+ writes it
    bytes[1] = static_cast<char>(local.tm_mon + 1);
    bytes[2] = static_cast<char>(local.tm_mday);
    return bytes;
}

// Checks go from the outside in: the file size first, then the lengths the header declares, then
// the descriptors. Each step relies on the one before for its reads to stay inside data, so the
// order must be kept.
DbfHeader DbfHeader::parse(const char *data, std::uint64_t size, const std::string &tableName)
{
    const std::string where = "Tabela " + tableName + ": ";
    if (size < 32)
        throw DbfError(where + "fisierul are " + std::to_string(size) +
                       " octeti, prea putin pentru un antet dBASE");
    DbfHeader header;
    header.version = static_cast<std::uint8_t>(data[0]);
    // 0x02 is dBASE II, whose header has another layout; 0x00 is no dBASE file at all.
    if (header.version == 0x00 || header.version == 0x02)
        throw DbfError(where + "nu este un fisier dBASE III sau mai nou");
    // The first test guaranteed 32 bytes, enough for the common fields; level 7 needs 68 before
    // its fixed part can be copied.
    if (size < header.fixedSize())
        throw DbfError(where + "antetul dBASE 7 este trunchiat");
    header.fixedPart.assign(data, header.fixedSize());
    header.recordCount = readLittleEndian32(data + kCountOffset);
    header.headerLength = readLittleEndian16(data + kHeaderLengthOffset);
    header.recordLength = readLittleEndian16(data + kRecordLengthOffset);
    header.languageDriver = static_cast<std::uint8_t>(data[kLanguageDriverOffset]);
    // From here on headerLength is a valid bound for reading data, and the descriptor loop checks
    // against it instead of the file size.
    if (header.headerLength > size)
        throw DbfError(where + "antetul declara " + std::to_string(header.headerLength) +
                       " octeti, fisierul are doar " + std::to_string(size) + " (fisier trunchiat)");
    // The extra byte is the terminator, the least that can follow the fixed part.
    if (header.headerLength < header.fixedSize() + 1)
        throw DbfError(where + "lungimea antetului (" + std::to_string(header.headerLength) +
                       ") este prea mica");
    if (header.recordLength < 1)
        throw DbfError(where + "lungimea inregistrarii este 0");

    // A pointer, because the lookup has to sit inside the try while its result is used after it.
    const CodePage *page = nullptr;
    try {
        page = &CodePage::forLanguageDriver(header.languageDriver);
    } catch (const DbfError &e) {
        // The code page error does not know the table, so it is thrown again with the table's name
        // in front.
        throw DbfError(where + e.what());
    }
    const CodePage &codePage = *page;
    // The name fills the start of the descriptor and the type byte follows it directly, which is
    // why both values are equal. Width and decimals come next in level 7, but at bytes 16 and 17
    // in the 32-byte form.
    const std::size_t nameSize = header.level7() ? 32 : 11;
    const std::size_t typeOffset = header.level7() ? 32 : 11;
    const std::size_t lengthOffset = header.level7() ? 33 : 16;
    const std::size_t decimalsOffset = header.level7() ? 34 : 17;
    std::size_t pos = header.fixedSize();
    // At most 2046 descriptors of 32 bytes fit a 16-bit header length, with up to 255 bytes of
    // width each, so this sum stays far inside an int.
    int offset = 1; // the deletion flag comes first in each record
    while (true) {
        if (pos < header.headerLength && data[pos] == kTerminator)
            break;
        // A whole descriptor must fit before the declared end of the header, otherwise the reads
        // below would run into the records or past the file.
        if (pos + header.descriptorSize() > header.headerLength)
            throw DbfError(where + "descrierea campurilor nu se incheie cu 0x0D in cei " +
                           std::to_string(header.headerLength) + " octeti ai antetului");
        const char *descriptor = data + pos;
        DbfField field;
        // The name ends at the first zero byte, or fills its whole space when there is none.
        // Trailing spaces are then dropped, so a name padded with blanks compares equal to the
        // same name padded with zeros.
        std::size_t nameLength = 0;
        while (nameLength < nameSize && descriptor[nameLength] != '\0')
            ++nameLength;
        while (nameLength > 0 && descriptor[nameLength - 1] == ' ')
            --nameLength;
        field.name = codePage.decode(descriptor, nameLength);
        field.type = static_cast<char>(std::toupper(static_cast<unsigned char>(descriptor[typeOffset])));
        field.length = static_cast<unsigned char>(descriptor[lengthOffset]);
        field.decimals = static_cast<unsigned char>(descriptor[decimalsOffset]);
        field.offset = offset;
        // Set for level 7 alone; the same type letters in a file with 32-byte descriptors leave it
        // false.
        field.sortableBinary = header.level7() && (field.type == 'I' || field.type == '+');
        offset += field.length;
        if (!isReadableField(field))
            throw DbfError(where + "campul " + field.name + " are tipul " + describeType(field) +
                           ", pe care programul nu il poate citi");
        header.fields.push_back(field);
        header.descriptors.emplace_back(descriptor, header.descriptorSize());
        pos += header.descriptorSize();
    }
    if (header.fields.empty())
        throw DbfError(where + "tabela nu are niciun camp");
    // Fields may take less than the record, but not more. Widths 10 and 8 bring offset to 19 with
    // the deletion flag, so a record length of 19 or above is accepted.
    if (static_cast<std::uint32_t>(offset) > header.recordLength)
        throw DbfError(where + "campurile ocupa " + std::to_string(offset) + " octeti, inregistrarea doar " +
                       std::to_string(header.recordLength));
    // Steps over the terminator. The loop ended with pos below headerLength, so the subtraction in
    // the next line cannot go below zero.
    const std::size_t descriptorsEnd = pos + 1;
    header.trailer.assign(data + descriptorsEnd, header.headerLength - descriptorsEnd);
    // Some writers leave bytes between the terminator and the records (level 7 field properties,
    // a FoxPro backlink), so a longer header is normal. It is a damaged header only when the
    // records do not fit after it yet fit right after the descriptors.
    const std::uint64_t records = std::uint64_t(header.recordCount) * header.recordLength;
    // With two fields the descriptors end at 97. A declared length of 150 with two 50-byte records
    // in a 197-byte file is refused, since 150 + 100 is too long and 97 + 100 fits exactly. A
    // 250-byte file passes.
    if (descriptorsEnd != header.headerLength && header.headerLength + records > size &&
        descriptorsEnd + records <= size)
        throw DbfError(where + "lungimea antetului (" + std::to_string(header.headerLength) +
                       ") nu corespunde descrierii campurilor, care se termina la " +
                       std::to_string(descriptorsEnd));
    return header;
}

// Changes newFields in place, so the caller must go on with the checked list; after a throw it may
// be partly normalised.
void DbfHeader::checkNewFields(std::vector<DbfField> &newFields, const std::string &tableName) const
{
    const std::string where = "Tabela " + tableName + ": ";
    // One byte less than the name space of the descriptor, so that a zero byte still ends the
    // longest name.
    const std::size_t maxName = level7() ? 31 : 10;
    std::vector<std::string> names;
    // Starts with the existing names and grows with each accepted one, so two new fields of the
    // same name are caught as well. Upper-casing first makes "nume" and "NUME" duplicates.
    for (const DbfField &field : fields)
        names.push_back(upper(field.name));
    for (DbfField &field : newFields) {
        field.name = upper(field.name);
        bool goodName = !field.name.empty() && field.name.size() <= maxName &&
                        std::isalpha(static_cast<unsigned char>(field.name[0]));
        for (char c : field.name)
            goodName = goodName && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
        if (!goodName)
            throw DbfError(where + "numele de camp \"" + field.name +
                           "\" nu este valid (litere, cifre si _, cel mult " + std::to_string(maxName) +
                           " caractere, incepe cu o litera)");
        for (const std::string &name : names) {
            if (name == field.name)
                throw DbfError(where + "campul " + field.name + " exista deja");
        }
        names.push_back(field.name);
        field.type = static_cast<char>(std::toupper(static_cast<unsigned char>(field.type)));
        switch (field.type) {
        case 'C':
            field.decimals = 0;
            if (field.length < 1 || field.length > kMaxTextWidth)
                throw DbfError(where + "campul " + fieldText(field) + " are o lungime nepermisa (1.." +
                               std::to_string(kMaxTextWidth) + ")");
            break;
        case 'N':
            // Decimals need room for a point and one digit before it: N(5,3) is accepted, N(5,4)
            // is refused because 4 is more than 5 - 2.
            if (field.length < 1 || field.length > kMaxNumberWidth || field.decimals < 0 ||
                field.decimals > kMaxDecimals || (field.decimals > 0 && field.decimals > field.length - 2))
                throw DbfError(where + "campul " + fieldText(field) +
                               " are lungimea sau zecimalele nepermise");
            break;
        case 'D':
            // Dates and logical fields have one possible width, so whatever the caller gave is
            // overwritten rather than refused.
            field.length = 8;
            field.decimals = 0;
            break;
        case 'L':
            field.length = 1;
            field.decimals = 0;
            break;
        default:
            throw DbfError(where + "campul " + field.name + " are tipul " + field.type +
                           ", care nu poate fi creat (doar C, N, D, L)");
        }
    }
    // Counts the deletion flag, then the old and the new fields. The widths were checked above, so
    // the casts to unsigned lose nothing.
    std::uint32_t recordLength = 1;
    for (const DbfField &field : fields)
        recordLength += static_cast<std::uint32_t>(field.length);
    for (const DbfField &field : newFields)
        recordLength += static_cast<std::uint32_t>(field.length);
    const std::size_t count = fields.size() + newFields.size();
    if (count > (level7() ? kMaxFieldsLevel7 : kMaxFieldsLevel3) ||
        recordLength > (level7() ? kMaxRecordLevel7 : kMaxRecordLevel3))
        throw DbfError(where + "prea multe campuri sau inregistrare prea lunga (" + std::to_string(count) +
                       " campuri, " + std::to_string(recordLength) + " octeti)");
}

DbfHeader DbfHeader::makeNew(std::vector<DbfField> fields, const std::string &tableName)
{
    DbfHeader header;
    header.version = 0x03;
    header.languageDriver = 0xC8;
    if (fields.empty())
        throw DbfError("Tabela " + tableName + ": o tabela are cel putin un camp");
    // The header has no fields yet, so names are compared among the new ones only and the limits
    // are those of version 0x03.
    header.checkNewFields(fields, tableName);
    // The date, the record count and both lengths stay zero here; bytes() fills them in when the
    // header is written.
    header.fixedPart.assign(32, '\0');
    header.fixedPart[0] = static_cast<char>(header.version);
    header.fixedPart[kLanguageDriverOffset] = static_cast<char>(header.languageDriver);
    // An empty keep list makes every field a new one, so all descriptors are built from scratch.
    header.replaceFields(std::move(fields), std::vector<int>());
    return header;
}

// The old fields and descriptors are read until the loop is done and replaced only at the end.
// Entries of keep that are not negative must be valid indexes into the old list.
void DbfHeader::replaceFields(std::vector<DbfField> newFields, const std::vector<int> &keep)
{
    std::vector<std::string> newDescriptors;
    bool dropped = false;
    std::vector<bool> used(fields.size(), false);
    int offset = 1;
    for (std::size_t i = 0; i < newFields.size(); ++i) {
        DbfField &field = newFields[i];
        field.offset = offset;
        offset += field.length;
        // A keep list shorter than newFields marks the rest as new, which suits columns appended
        // at the end.
        const int old = i < keep.size() ? keep[i] : -1;
        if (old >= 0) {
            used[static_cast<std::size_t>(old)] = true;
            std::string descriptor = descriptors[static_cast<std::size_t>(old)];
            // dBASE III keeps a run-time field address in bytes 12-15 (FoxPro the field's
            // offset); both are stale once the layout changes.
            if (!level7())
                std::memset(descriptor.data() + 12, 0, 4);
            // The old descriptor stays as it was, name, type and width included, so a kept field
            // must come in with the same values in newFields.
            newDescriptors.push_back(std::move(descriptor));
            continue;
        }
        std::string descriptor(descriptorSize(), '\0');
        // Copies without a length check: the name must have passed checkNewFields, which leaves at
        // least one zero byte after it.
        std::memcpy(descriptor.data(), field.name.data(), field.name.size());
        const std::size_t typeOffset = level7() ? 32 : 11;
        descriptor[typeOffset] = field.type;
        descriptor[level7() ? 33 : 16] = static_cast<char>(field.length);
        descriptor[level7() ? 34 : 17] = static_cast<char>(field.decimals);
        newDescriptors.push_back(std::move(descriptor));
    }
    for (bool u : used)
        dropped = dropped || !u;
    // Level 7 field properties name fields by number; once a field is gone they would point at
    // the wrong ones, so they go too.
    if (dropped)
        trailer.clear();
    fields = std::move(newFields);
    descriptors = std::move(newDescriptors);
    recordLength = static_cast<std::uint32_t>(offset);
    // Must follow the trailer decision and the new descriptors, since it counts both. A new table
    // with three fields gets 32 + 3 * 32 + 1 = 129.
    headerLength =
        static_cast<std::uint32_t>(fixedSize() + descriptors.size() * descriptorSize() + 1 + trailer.size());
}

// Starts from the raw fixed part, so bytes not set here, such as the change counter, pass through
// unchanged. The count comes from the argument, not from recordCount.
std::string DbfHeader::bytes(std::uint32_t count) const
{
    std::string out = fixedPart;
    const std::string today = dbfTodayBytes();
    std::memcpy(out.data() + 1, today.data(), 3);
    putLittleEndian32(out.data() + kCountOffset, count);
    putLittleEndian16(out.data() + kHeaderLengthOffset, static_cast<std::uint16_t>(headerLength));
    putLittleEndian16(out.data() + kRecordLengthOffset, static_cast<std::uint16_t>(recordLength));
    for (const std::string &descriptor : descriptors)
        out += descriptor;
    out += kTerminator;
    out += trailer;
    return out;
}

} // namespace platform
