// The kept entries of a compound file, in the order they were listed; owns them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace spreadsheet {

class TXlsStorage;

class TXlsStorageList
{
public:
    TXlsStorageList();
    ~TXlsStorageList();
    TXlsStorageList(TXlsStorageList &&) noexcept;
    TXlsStorageList &operator=(TXlsStorageList &&) noexcept;

    TXlsStorage &Add(std::unique_ptr<TXlsStorage> item);
    std::size_t Count() const { return items_.size(); }
    TXlsStorage &operator[](std::size_t index) { return *items_.at(index); }
    const TXlsStorage &operator[](std::size_t index) const { return *items_.at(index); }
    void Clear();

    // The class id of the storage the entries came from (the root's for a
    // whole file), written back with them.
    std::array<std::uint8_t, 16> ClassId{};

private:
    std::vector<std::unique_ptr<TXlsStorage>> items_;
};

} // namespace spreadsheet
