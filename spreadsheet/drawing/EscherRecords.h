// Office Drawing (Escher) records as a tree: containers hold their children,
// data records their bytes. The tree is read from MSODRAWINGGROUP or
// MSODRAWING records (with the OBJ and TXO records that ride with client data
// records) and written back the same way, split into BIFF records.
#pragma once

#include "spreadsheet/biff/TBaseSection.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace spreadsheet {

class Stream;

namespace EscherId {
inline constexpr std::uint16_t DggContainer = 0xF000;
inline constexpr std::uint16_t BStoreContainer = 0xF001;
inline constexpr std::uint16_t DgContainer = 0xF002;
inline constexpr std::uint16_t SpgrContainer = 0xF003;
inline constexpr std::uint16_t SpContainer = 0xF004;
inline constexpr std::uint16_t SolverContainer = 0xF005;
inline constexpr std::uint16_t Dgg = 0xF006;
inline constexpr std::uint16_t BSE = 0xF007;
inline constexpr std::uint16_t Dg = 0xF008;
inline constexpr std::uint16_t Spgr = 0xF009;
inline constexpr std::uint16_t Sp = 0xF00A;
inline constexpr std::uint16_t Opt = 0xF00B;
inline constexpr std::uint16_t ClientTextbox = 0xF00D;
inline constexpr std::uint16_t ClientAnchor = 0xF010;
inline constexpr std::uint16_t ClientData = 0xF011;
inline constexpr std::uint16_t ConnectorRule = 0xF012;
inline constexpr std::uint16_t AlignRule = 0xF013;
inline constexpr std::uint16_t ArcRule = 0xF014;
inline constexpr std::uint16_t CalloutRule = 0xF017;
inline constexpr std::uint16_t SplitMenuColors = 0xF11E;
} // namespace EscherId

class TEscherContainerRecord;

class TEscherRecord
{
public:
    TEscherRecord(std::uint16_t pre, std::uint16_t id) : pre_(pre), id_(id) {}
    virtual ~TEscherRecord() = default;
    TEscherRecord(const TEscherRecord &) = delete;
    TEscherRecord &operator=(const TEscherRecord &) = delete;

    std::uint16_t Pre() const { return pre_; }
    std::uint16_t Id() const { return id_; }
    std::uint16_t Version() const { return pre_ & 15; }
    std::uint16_t Instance() const { return pre_ >> 4; }
    void SetInstance(std::uint16_t instance)
    {
        pre_ = static_cast<std::uint16_t>((pre_ & 15) | instance << 4);
    }
    TEscherContainerRecord *Parent() const { return parent_; }
    void SetParent(TEscherContainerRecord *parent) { parent_ = parent; }

    // The record written: 8 header bytes and its data or children.
    virtual std::int64_t TotalSizeNoSplit() const = 0;
    // A copy of this record (and its children), without parent.
    virtual std::unique_ptr<TEscherRecord> CopyDwg() const = 0;
    // The client data this record carries (client data and text box records).
    virtual TBaseClientData *ClientData() const { return nullptr; }
    // Called once the record is completely read.
    virtual void AfterCreate() {}

private:
    std::uint16_t pre_;
    std::uint16_t id_;
    TEscherContainerRecord *parent_ = nullptr;
};

class TEscherDataRecord : public TEscherRecord
{
public:
    TEscherDataRecord(std::uint16_t pre, std::uint16_t id, std::vector<std::uint8_t> data)
        : TEscherRecord(pre, id), data_(std::move(data))
    {
    }
    const std::vector<std::uint8_t> &Data() const { return data_; }
    std::vector<std::uint8_t> &Data() { return data_; }
    std::int64_t TotalSizeNoSplit() const override { return 8 + static_cast<std::int64_t>(data_.size()); }
    std::unique_ptr<TEscherRecord> CopyDwg() const override;

protected:
    // Copies the header and bytes into a record of the same class.
    template <class T> std::unique_ptr<TEscherRecord> CopyAs() const
    {
        return std::make_unique<T>(Pre(), Id(), data_);
    }

private:
    std::vector<std::uint8_t> data_;
};

class TEscherContainerRecord : public TEscherRecord
{
public:
    using TEscherRecord::TEscherRecord;
    std::size_t Count() const { return children_.size(); }
    TEscherRecord *Child(std::size_t index) const { return children_.at(index).get(); }
    TEscherRecord *Add(std::unique_ptr<TEscherRecord> child);
    // Removes and returns a direct child.
    std::unique_ptr<TEscherRecord> Extract(TEscherRecord *child);
    // The first direct child with this id, or null.
    TEscherRecord *Find(std::uint16_t id) const;
    std::int64_t TotalSizeNoSplit() const override;
    std::unique_ptr<TEscherRecord> CopyDwg() const override;

private:
    std::vector<std::unique_ptr<TEscherRecord>> children_;
};

// A stored picture of the workbook: blip types, MD5 uid, sizes, reference
// count, then the blip record (header and data).
class TEscherBSERecord : public TEscherDataRecord
{
public:
    // Fewer than 36 bytes, or a blip record that claims more than the data
    // holds, raise "Error loading Escher record".
    TEscherBSERecord(std::uint16_t pre, std::uint16_t id, std::vector<std::uint8_t> data);
    std::uint8_t BlipTypeWin32() const { return Data()[0]; }
    std::uint32_t RefCount() const;
    void SetRefCount(std::uint32_t count);
    // The blip record's data (after its 8-byte header), empty when the
    // picture is not held in the record.
    std::span<const std::uint8_t> BlipData() const;
    std::unique_ptr<TEscherRecord> CopyDwg() const override { return CopyAs<TEscherBSERecord>(); }
};

// A shape's property table; picture references by BStore position.
class TEscherOPTRecord : public TEscherDataRecord
{
public:
    using TEscherDataRecord::TEscherDataRecord;
    struct Property
    {
        std::uint16_t Id;
        std::uint32_t Value;
        std::size_t ValueOffset; // of the 32-bit value in the data
    };
    // The property table; a table past the data raises "Error loading Escher record".
    std::vector<Property> Properties() const;
    // The offsets of picture references (properties with bit 14, not complex).
    std::vector<std::size_t> BlipOffsets() const;
    // The shape name (property 0x0380), else the picture's file name (0x0105);
    // empty without either.
    std::u16string ShapeName() const;
    // The text of a complex property, empty without it.
    std::u16string ComplexText(std::uint16_t number) const;
    // The stored pictures the references point at, one per blip offset (null
    // when a reference points past the picture store); kept by the drawing.
    std::vector<TEscherBSERecord *> &Blips() { return blips_; }
    const std::vector<TEscherBSERecord *> &Blips() const { return blips_; }
    // A copy pointing at the same pictures (the caller counts the references).
    std::unique_ptr<TEscherRecord> CopyDwg() const override;

private:
    std::vector<TEscherBSERecord *> blips_;
};

// Client anchor: flags, then Col1, Dx1, Row1, Dy1, Col2, Dx2, Row2, Dy2.
class TEscherClientAnchorRecord : public TEscherDataRecord
{
public:
    // Fewer than 18 bytes raise "Error loading Escher record".
    TEscherClientAnchorRecord(std::uint16_t pre, std::uint16_t id, std::vector<std::uint8_t> data);
    std::uint16_t Flags() const;
    std::uint16_t Word(int index) const; // 0 flags, 1 Col1 .. 8 Dy2
    void SetWord(int index, std::uint16_t value);
    std::unique_ptr<TEscherRecord> CopyDwg() const override;

    // Where the shape stands from the sheet's origin (left, right, top,
    // bottom), saved for anchors that keep their place or size.
    struct Position
    {
        std::int64_t Left = 0, Right = 0, Top = 0, Bottom = 0;
    };
    bool HasPosition() const { return hasPosition_; }
    const Position &SavedPosition() const { return position_; }
    void SavePosition(const Position &position)
    {
        position_ = position;
        hasPosition_ = true;
    }

private:
    Position position_;
    bool hasPosition_ = false;
};

// Client data (0xF011) and client text box (0xF00D): the OBJ or TXO object.
class TEscherClientDataRecord : public TEscherDataRecord
{
public:
    using TEscherDataRecord::TEscherDataRecord;
    TBaseClientData *ClientData() const override { return client_.get(); }
    void SetClientData(std::unique_ptr<TBaseClientData> client) { client_ = std::move(client); }
    // Copies the client data too ("Can't copy OLE objects embedded on a sheet").
    std::unique_ptr<TEscherRecord> CopyDwg() const override;

private:
    std::unique_ptr<TBaseClientData> client_;
};

// Reads a tree from the BIFF records of a stream: first holds the record (with
// its CONTINUE chain) whose data starts with the root's header; further pieces
// must be records of pieceId. With sheet set, the client data records of a
// piece have their OBJ or TXO records after it, in their order.
std::unique_ptr<TEscherRecord> LoadEscherTree(Stream &stream, const TBaseRecord &first, std::uint16_t pieceId,
                                              bool sheet);
// Writes a tree as records of pieceId (a new one after each client data
// record in a sheet), CONTINUE records past 8,224 bytes, and the client data's
// records. Without a stream only counts; returns the bytes written.
std::int64_t SaveEscherTree(Stream *stream, const TEscherRecord &root, std::uint16_t pieceId, bool sheet);

} // namespace spreadsheet
