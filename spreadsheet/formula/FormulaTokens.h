// The BIFF8 formula token layout shared by the walker, the renderer and the
// parser, and a bounded reader over token bytes.
#pragma once

#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/formula/FormulaMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace spreadsheet::Tokens {

// Token ids in the reference class; the value class adds 0x20, the array class 0x40.
enum : uint8_t {
    Exp = 0x01,
    Tbl = 0x02,
    Add = 0x03,
    Sub = 0x04,
    Mul = 0x05,
    Div = 0x06,
    Power = 0x07,
    Concat = 0x08,
    LessThan = 0x09,
    LessEqual = 0x0A,
    Equal = 0x0B,
    GreaterEqual = 0x0C,
    GreaterThan = 0x0D,
    NotEqual = 0x0E,
    Isect = 0x0F,
    Union = 0x10,
    Range = 0x11,
    UnaryPlus = 0x12,
    UnaryMinus = 0x13,
    Percent = 0x14,
    Paren = 0x15,
    MissArg = 0x16,
    Str = 0x17,
    Attr = 0x19,
    Sheet = 0x1A,    // obsolete, no operands
    EndSheet = 0x1B, // obsolete, no operands
    Err = 0x1C,
    Bool = 0x1D,
    Int = 0x1E,
    Num = 0x1F,
    Array = 0x20,
    Func = 0x21,
    FuncVar = 0x22,
    Name = 0x23,
    Ref = 0x24,
    Area = 0x25,
    MemArea = 0x26,
    MemErr = 0x27,
    MemNoMem = 0x28,
    MemFunc = 0x29,
    RefErr = 0x2A,
    AreaErr = 0x2B,
    RefN = 0x2C,
    AreaN = 0x2D,
    MemAreaN = 0x2E,
    MemNoMemN = 0x2F,
    NameX = 0x39,
    Ref3d = 0x3A,
    Area3d = 0x3B,
    RefErr3d = 0x3C,
    AreaErr3d = 0x3D,
};

// Attribute option bits.
enum : uint8_t {
    AttrChoose = 0x04,
    AttrSum = 0x10,
    AttrSpace = 0x40,
};

// Column word of a reference: the column in bits 0-7.
inline constexpr uint16_t ColumnRelative = 0x4000;
inline constexpr uint16_t RowRelative = 0x8000;

// Format limits of a cell address.
inline constexpr int MaxRow = 65535;
inline constexpr int MaxColumn = 255;

// An id folded onto the reference class (0x00-0x3F), as the renderer reads it.
inline uint8_t Fold(uint8_t id)
{
    return (id & 0x40) ? uint8_t((id | 0x20) & 0x3F) : uint8_t(id & 0x3F);
}

// The id with its class bits dropped, for ids that carry a class (0x20 and up).
inline uint8_t Base(uint8_t id)
{
    return id < 0x20 ? id : uint8_t((id & 0x1F) | 0x20);
}

// A bounded view of token bytes: every read past the end is the engine's
// error, never a read outside the buffer.
class ByteReader
{
public:
    ByteReader(std::span<const uint8_t> bytes, size_t position = 0) : m_bytes(bytes), m_pos(position) {}

    size_t Position() const { return m_pos; }
    size_t Size() const { return m_bytes.size(); }
    size_t Left() const { return m_pos <= m_bytes.size() ? m_bytes.size() - m_pos : 0; }

    void Need(size_t count) const
    {
        if (m_pos > m_bytes.size() || count > m_bytes.size() - m_pos)
            throw EExcelException(FormulaMessages::ErrorReadingRecord);
    }
    void Skip(size_t count)
    {
        Need(count);
        m_pos += count;
    }
    uint8_t U8()
    {
        Need(1);
        return m_bytes[m_pos++];
    }
    uint16_t U16()
    {
        Need(2);
        const uint16_t v = uint16_t(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
        m_pos += 2;
        return v;
    }
    double F64()
    {
        Need(8);
        double v;
        std::memcpy(&v, m_bytes.data() + m_pos, 8);
        m_pos += 8;
        return v;
    }
    const uint8_t *Data() const { return m_bytes.data() + m_pos; }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_pos;
};

inline uint16_t GetU16(std::span<const uint8_t> data, size_t pos)
{
    return uint16_t(data[pos] | (data[pos + 1] << 8));
}

inline void SetU16(std::span<uint8_t> data, size_t pos, uint16_t value)
{
    data[pos] = uint8_t(value);
    data[pos + 1] = uint8_t(value >> 8);
}

} // namespace spreadsheet::Tokens
