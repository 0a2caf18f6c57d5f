// Enumerations and option sets shared by the list grid and its configuration classes; its colours
// are the controls' TColor values.
#pragma once

#include "controls/Colors.h"

#include <cstdint>
#include <initializer_list>

namespace controls {

enum class TListGridSortType { stNone, stAscending, stDescending };

enum class TListGridInplaceEditorType {
    ieStandard,
    ieImageList, // an image of the column's list picked by the integer value
    ieProgressbar,
    iePassword,
    ieHyperlink,
    ieButton
};

enum class TListGridFooterType { ftCustom, ftSum, ftCount, ftAverage, ftMin, ftMax };

enum class TListGridTextEllipsis {
    teNone,
    teEnd,   // "..." at the end of the text
    teMiddle // "..." in the middle, as for a path
};

enum class TListGridGradientDirection { fdNone, fdTopToBottom, fdBottomToTop, fdLeftToRight, fdRightToLeft };

enum class TListGridStyleKind {
    gsNormal, // no alternating rows: both colours follow the grid's colour
    gsCustom, // colours set one by one
    gsPriceList,
    gsMoney,
    gsBrick,
    gsDesert,
    gsEggplant,
    gsLilac,
    gsMaple,
    gsMarine,
    gsRose,
    gsSpruce,
    gsWheat,
    gsSoftWheat,
    gsSoftRose,
    gsAquaBlue,
    gsSoftMaple,
    gsSoftLilac,
    gsSoftDesert,
    gsSoftEggPlant,
    gsSoftBrick,
    gsSoftSpruce,
    gsSoftYellowGreen,
    gsSoftGray
};

enum class TListGridTitleHeightKind {
    hkAuto,      // tallest caption
    hkLineCount, // LineCount lines of the title font
    hkPixelCount // PixelCount pixels
};

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// The button a column's cells show with eoShowLookup.
enum class TColumnButtonStyle {
    cbsAuto,     // a drop-down button on a lookup field or a column with a pick list
    cbsEllipsis, // three dots on a column without a pick list: a click starts the editor
    cbsNone
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Extended options; the numeric value is the bit position in the stored 28-bit set.
enum class ExOption {
    eoAutoWidth,
    eoBooleanAsCheckBox,
    eoCheckBoxSelect,
    eoCellHint,
    eoDisableDelete,
    eoDisableInsert,
    eoDrawGraphicField,
    eoENTERlikeTAB,
    eoFixedLikeColumn,
    eoKeepSelection,
    eoLayout,
    eoRowNumber,
    eoRowSizing,
    eoSelectedTitle,
    eoShowFooter,
    eoShowGlyphs,
    eoShowLookup,
    eoShowRecNo,
    eoStandardPopup,
    eoTitleButtons,
    eoAutoSave,
    eoAutoLoad,
    eoDrawBands,
    eoHotTrack,
    eoBLOBEditor,
    eoBandsOverTitles,
    eoRowHeightAutofit,
    eoTitleWordWrap
};

// Options of the data grid itself (the class-library grid options the forms set).
enum class GridOption {
    dgEditing,
    dgAlwaysShowEditor,
    dgTitles,
    dgIndicator,
    dgColumnResize,
    dgColLines,
    dgRowLines,
    dgTabs,
    dgRowSelect,
    dgAlwaysShowSelection,
    dgConfirmDelete,
    dgCancelOnExit,
    dgMultiSelect
};

// A small set over one of the option enumerations, stored as bits in enumeration order.
template <typename E> class OptionSet
{
public:
    constexpr OptionSet() = default;
    constexpr OptionSet(std::initializer_list<E> items)
    {
        for (E e : items)
            bits_ |= bit(e);
    }
    static constexpr OptionSet fromBits(std::uint32_t bits)
    {
        OptionSet s;
        s.bits_ = bits;
        return s;
    }
    constexpr bool has(E e) const { return (bits_ & bit(e)) != 0; }
    constexpr OptionSet with(E e) const { return fromBits(bits_ | bit(e)); }
    constexpr OptionSet without(E e) const { return fromBits(bits_ & ~bit(e)); }
    constexpr OptionSet set(E e, bool on) const { return on ? with(e) : without(e); }
    constexpr std::uint32_t bits() const { return bits_; }
    constexpr bool operator==(const OptionSet &) const = default;

private:
    static constexpr std::uint32_t bit(E e) { return 1u << static_cast<unsigned>(e); }
    std::uint32_t bits_ = 0;
};

using ExOptions = OptionSet<ExOption>;
using GridOptions = OptionSet<GridOption>;

} // namespace controls
