// The token walker's error: a token it cannot walk, carrying the token id so
// that the record holding the formula can name the cell or name in its message.
#pragma once

#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/formula/FormulaMessages.h"

#include <cstdint>

namespace spreadsheet {

class ETokenException : public EExcelException
{
public:
    explicit ETokenException(uint32_t tokenId)
        : EExcelException(FormulaMessages::Format(FormulaMessages::TokenNotSupported, {(long long)tokenId})),
          m_tokenId(tokenId)
    {
    }

    uint32_t TokenId() const { return m_tokenId; }

private:
    uint32_t m_tokenId;
};

} // namespace spreadsheet
